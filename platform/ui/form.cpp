#include "ui/form.h"

#include "ui/controls/basic.h"
#include "ui/owner.h"
#include "ui/screen.h"
#include "ui/shown.h"
#include "ui/prompter.h"
#include "ui/usercontrol.h"
#include "ui/windows.h"
#include "runtime/error.h"
#include "runtime/waiting.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QApplication>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QWidget>
#include <QWindow>

namespace vt::ui {
namespace {

int g_modalDepth = 0;
bool g_followPending = false;
// The window a show asked the window system to activate, until it is (or a second has passed: the
// window manager refused), and when it asked.
QPointer<QWidget> g_requested;
QElapsedTimer g_requestedAt;
QPointer<Form> g_current;
QList<QPointer<Form>> g_mru;

int ncWidth(int borderStyle) { return borderStyle == vbBSNone ? 0 : (borderStyle == vbSizable ? 120 : 90); }
int ncHeight(int borderStyle) { return borderStyle == vbBSNone ? 0 : (borderStyle == vbSizable ? 405 : 375); }

}  // namespace

// Owns the window and the controls of one load of a form.
class FormInstance : public QObject {
public:
    FormInstance(Form* form) : form_(form) {}
    ~FormInstance() override {
        if (window_) delete window_.data();
        // Controls (children of this object) go after their widgets.
        const auto kids = children();
        for (QObject* k : kids) delete k;
        if (form_) form_->holderDestroyed(this);
    }
    QPointer<Form> form_;
    QPointer<QWidget> window_;
};

void followActiveWindow();

// The top-level window of a form.
class FormWindow : public QWidget {
public:
    explicit FormWindow(Form* f) : form_(f) { setAttribute(Qt::WA_DeleteOnClose, false); }
    Form* form() const { return form_.data(); }
    // Shown with an owner window: a dialog, which the window manager keeps above its owner.
    bool owned = false;

    // The window it opens from owns it: the owner form when that is shown, else the window the
    // person works in (the spreadsheet's, another form's, a modal dialog's).
    void takeOpener() {
        if (!form_) return;
        Form* ownerForm = form_->owner_;
        QWidget* opener = ownerForm && ownerForm->isLoaded() && ownerForm->window_ && ownerForm->window_->isVisible()
                              ? ownerForm->window_.data()
                              : openerFor(this);
        if (owned != (opener != nullptr)) {
            owned = opener != nullptr;
            form_->applyWindowGeometry();
        }
        setOwner(this, opener);
    }

    // Makes the window the active one once it is on the screen, if its form is still the one in
    // use then. (Asked before, a window system would answer it late, after a window shown since.)
    void activateWhenOnScreen() {
        QWindow* handle = windowHandle();
        if (handle && handle->isExposed()) {
            activateWindow();
            return;
        }
        activatePending_ = true;
        if (handle) handle->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Expose && activatePending_ && o == windowHandle() && windowHandle()->isExposed()) {
            activatePending_ = false;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (form_ && form_->isLoaded() && Activation::current() == form_ && isVisible() && !isActiveWindow())
                        activateWindow();
                },
                Qt::QueuedConnection);
        }
        return QWidget::eventFilter(o, e);
    }
    void closeEvent(QCloseEvent* e) override {
        if (!form_ || !form_->isLoaded()) {
            e->accept();
            return;
        }
        e->ignore();
        form_->userClose();
    }
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        if (form_ && form_->isLoaded() && !form_->applyingGeometry_) form_->windowResizedByUser(width(), height());
    }
    void moveEvent(QMoveEvent* e) override {
        QWidget::moveEvent(e);
        if (form_ && form_->isLoaded() && !form_->applyingGeometry_) form_->windowMovedByUser(x(), y());
    }
    void changeEvent(QEvent* e) override {
        QWidget::changeEvent(e);
        if (e->type() == QEvent::ActivationChange && isActiveWindow()) {
            if (g_requested == this) g_requested = nullptr;  // the request is answered
            if (form_ && form_->isLoaded()) followActiveWindow();
        }
    }
    void keyPressEvent(QKeyEvent* k) override {
        // A key with no control to take it: the form's preview and its default and cancel buttons.
        if (!form_ || !form_->isLoaded()) return;
        int16_t code = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter ? vbKeyReturn
                       : k->key() == Qt::Key_Escape                            ? vbKeyEscape
                                                                               : 0;
        const QString t = k->text();
        int16_t ascii = t.size() == 1 ? static_cast<int16_t>(t[0].unicode()) : code;
        if (code == 0 && ascii == 0) return;
        if (!form_->previewKeyDown(code, 0, nullptr)) return;
        if (ascii) form_->previewKeyPress(ascii);
    }

private:
    QPointer<Form> form_;
    bool activatePending_ = false;
};

// The form whose window is active once the window system's activations have all arrived: a window
// shown right after another gets its activation after the first one's, and only the last counts.
void followActiveWindow() {
    if (g_followPending) return;
    g_followPending = true;
    postCall(qApp, [] {
        g_followPending = false;
        QWidget* active = QApplication::activeWindow();
        if (g_requested && g_requested->isVisible() && active != g_requested && g_requestedAt.elapsed() < 1000)
            return;  // an earlier request answered late: the window shown since comes next
        g_requested = nullptr;
        auto* w = dynamic_cast<FormWindow*>(active);
        if (w && w->isVisible() && w->form() && w->form()->isLoaded()) Activation::activate(w->form());
    });
}

Form::Form(FormSet* set, const QString& name) : set_(set) { setObjectName(name); }

Form::~Form() {
    g_mru.removeAll(this);
    if (holder_) {
        auto* h = static_cast<FormInstance*>(holder_);
        h->form_ = nullptr;
        holder_ = nullptr;
        delete h;
    }
}

QObject* Form::instanceHolder() {
    if (!holder_) load();
    return holder_;
}

void Form::holderDestroyed(QObject* holder) {
    if (holder_ != holder) return;
    holder_ = nullptr;
    window_ = nullptr;
    client_ = nullptr;
    controls_.clear();
    hosted_.clear();
    state_ = State::NotLoaded;
}

void Form::touch() {
    if (state_ == State::NotLoaded) load();
}

void Form::load() {
    if (state_ == State::Loaded) return;
    state_ = State::Loaded;
    // Design values; build() sets the form's own.
    caption_ = objectName();
    left_ = 0;
    top_ = 0;
    scaleWidth_ = 4800;
    scaleHeight_ = 3600;
    borderStyle_ = vbSizable;
    controlBox_ = minButton_ = maxButton_ = showInTaskbar_ = true;
    windowState_ = vbNormal;
    startUpPosition_ = vbStartUpWindowsDefault;
    enabled_ = true;
    mousePointer_ = 0;
    keyPreview_ = false;
    modal_ = false;
    shownOnce_ = false;
    aside_ = false;
    controls_.clear();
    hosted_.clear();
    defaultButton_ = nullptr;
    cancelButton_ = nullptr;
    activeControl_ = nullptr;
    setDetached(false);

    auto* holder = new FormInstance(this);
    holder_ = holder;
    auto* w = new FormWindow(this);
    holder->window_ = w;
    window_ = w;
    client_ = w;
    w->setObjectName(objectName());

    WindowEntry e;
    e.widget = w;
    e.windowClass = QStringLiteral("ThunderRT6FormDC");
    e.text = [this] { return caption_; };
    e.message = [this](int32_t msg, int32_t, int32_t) -> int32_t {
        if (msg == WM_CLOSE) userClose();
        return 0;
    };
    e.getStyle = [this] {
        int32_t s = WS_CAPTION;
        if (controlBox_) s |= WS_SYSMENU;
        if (borderStyle_ == vbSizable) s |= WS_THICKFRAME;
        if (minButton_) s |= WS_MINIMIZEBOX;
        if (maxButton_) s |= WS_MAXIMIZEBOX;
        if (windowState_ == vbMinimized) s |= WS_MINIMIZE;
        if (windowState_ == vbMaximized) s |= WS_MAXIMIZE;
        if (window_ && window_->isVisible()) s |= WS_VISIBLE;
        return s;
    };
    e.setStyle = [this](int32_t s) {
        if (s & WS_THICKFRAME)
            borderStyle_ = vbSizable;
        else if (borderStyle_ == vbSizable)
            borderStyle_ = vbFixedSingle;
        minButton_ = (s & WS_MINIMIZEBOX) != 0;
        maxButton_ = (s & WS_MAXIMIZEBOX) != 0;
        applyWindowGeometry();
    };
    e.show = [this](int32_t cmd) {
        if (cmd == SW_HIDE)
            hide();
        else if (cmd == SW_SHOWNORMAL)
            setWindowState(vbNormal);
        else if (cmd == SW_SHOWMINIMIZED || cmd == SW_MINIMIZE)
            setWindowState(vbMinimized);
        else if (cmd == SW_SHOWMAXIMIZED)
            setWindowState(vbMaximized);
        if (cmd != SW_HIDE && window_ && !window_->isVisible()) show();
    };
    hwnd_ = WindowTable::registerWindow(e);

    if (!initialized_) {
        initialized_ = true;
        DispatchScope scope;
        Form_Initialize();
    }
    build();
    applyWindowGeometry();
    DispatchScope scope;
    Form_Load();
}

void Form::applyWindowGeometry() {
    if (!window_) return;
    applyingGeometry_ = true;
    const auto* formWindow = dynamic_cast<const FormWindow*>(window_.data());
    Qt::WindowFlags f = formWindow && formWindow->owned ? Qt::Dialog : Qt::Window;
    if (borderStyle_ == vbBSNone) f |= Qt::FramelessWindowHint;
    if (!showInTaskbar_ && owner_) f |= Qt::Tool;
    if (!controlBox_) f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    else {
        f |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (minButton_) f |= Qt::WindowMinimizeButtonHint;
        if (maxButton_) f |= Qt::WindowMaximizeButtonHint;
    }
    const bool vis = window_->isVisible();
    if (window_->windowFlags() != f) {
        window_->setWindowFlags(f);
        if (vis) window_->show();
    }
    window_->setWindowTitle(caption_);
    window_->setGeometry(toPixels(left_ + ncWidth(borderStyle_) / 2), toPixels(top_ + ncHeight(borderStyle_) - ncWidth(borderStyle_) / 2),
                         toPixels(scaleWidth_), toPixels(scaleHeight_));
    if (borderStyle_ == vbFixedSingle || borderStyle_ == vbFixedDialog)
        window_->setFixedSize(toPixels(scaleWidth_), toPixels(scaleHeight_));
    else
        window_->setMinimumSize(0, 0), window_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    applyingGeometry_ = false;
}

void Form::placeOnFirstShow() {
    switch (startUpPosition_) {
    case vbStartUpWindowsDefault: {
        // Over the window the person is working in (the owner when it is shown, else the active
        // window), so that a dialog never opens in a corner of the screen away from what opened it.
        auto shown = [this](QWidget* w) { return w && w != window_ && w->isVisible() ? w : nullptr; };
        QWidget* over = shown(owner_ && owner_->isLoaded() && owner_->window_ ? owner_->window_.data() : nullptr);
        if (!over) over = workingWindow(window_);
        if (over && over != window_ && over->isVisible()) {
            const QRect g = over->frameGeometry();
            left_ = std::max(0, toTwips(g.x()) + (toTwips(g.width()) - width()) / 2);
            top_ = std::max(0, toTwips(g.y()) + (toTwips(g.height()) - height()) / 2);
            break;
        }
        left_ = std::max(0, (Screen::width() - width()) / 2);
        top_ = std::max(0, (Screen::height() - height()) / 2);
        break;
    }
    case vbStartUpOwner:
        if (owner_ && owner_->isLoaded()) {
            left_ = owner_->left_ + (owner_->width() - width()) / 2;
            top_ = owner_->top_ + (owner_->height() - height()) / 2;
            break;
        }
        [[fallthrough]];
    case vbStartUpScreen:
        left_ = (Screen::width() - width()) / 2;
        top_ = (Screen::height() - height()) / 2;
        break;
    default:
        break;
    }
    applyWindowGeometry();
}

void Form::show(int modal, Form* owner) {
    if (state_ != State::Loaded) load();
    if (modal == vbModeless && (g_modalDepth > 0 || openPrompts() > 0) && !(modal_ && window_ && window_->isVisible()))
        raiseError(err::CantShowNonModal);
    if (owner) owner_ = owner;
    if (aside_) stepBack();
    const bool wasVisible = window_ && window_->isVisible();
    if (!wasVisible) {
        if (!shownOnce_) placeOnFirstShow();
        if (auto* formWindow = dynamic_cast<FormWindow*>(window_.data())) formWindow->takeOpener();
        window_->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
        window_->show();
        if (windowState_ == vbMaximized)
            window_->showMaximized();
        else if (windowState_ == vbMinimized)
            window_->showMinimized();
        if (!shownOnce_) {
            shownOnce_ = true;
            raiseResize();
        }
        if (state_ != State::Loaded) return;  // unloaded by its own Resize
        Activation::formShown(this);
    } else if (Activation::current() != this) {
        Activation::formShown(this);
    }
    // A form shown is the one the person works in from then on: it takes the keyboard, even on a
    // desktop whose window manager (or lack of one) gives a new window no focus.
    if (state_ == State::Loaded && window_ && window_->isVisible() && windowState_ != vbMinimized) {
        window_->raise();
        if (auto* formWindow = dynamic_cast<FormWindow*>(window_.data()))
            formWindow->activateWhenOnScreen();
        else
            window_->activateWindow();
        g_requested = window_;
        g_requestedAt.start();
    }
    if (state_ == State::Loaded && window_ && window_->isVisible()) windowShown(window_);
    if (modal != vbModeless && state_ == State::Loaded && window_ && window_->isVisible()) {
        modal_ = true;
        ++g_modalDepth;
        QPointer<Form> self(this);
        prompter().runModal(*this);
        --g_modalDepth;
        if (self) modal_ = false;
    }
}

void Form::stepAside() {
    touch();
    if (aside_ || !window_ || !window_->isVisible()) return;
    aside_ = true;
    handOnOwned(window_);
    window_->hide();
    if (Activation::current() == this) Activation::activateExternal();
}

void Form::stepBack() {
    if (!aside_) return;
    aside_ = false;
    if (state_ != State::Loaded || !window_ || window_->isVisible()) return;
    // Back with the owner it had: the window it opened from is still the one it belongs to.
    auto* formWindow = dynamic_cast<FormWindow*>(window_.data());
    window_->show();
    if (windowState_ == vbMaximized) window_->showMaximized();
    Activation::resume(this);
    window_->raise();
    if (formWindow)
        formWindow->activateWhenOnScreen();
    else
        window_->activateWindow();
    g_requested = window_;
    g_requestedAt.start();
    windowShown(window_);
}

void Form::hide() {
    touch();
    if (aside_) {
        // Hidden while away: it stays hidden when it would have come back.
        aside_ = false;
        Activation::formGone(this);
        return;
    }
    if (!window_ || !window_->isVisible()) return;
    handOnOwned(window_);
    window_->hide();
    Activation::formGone(this);
    if (modal_) emit closedModal();
}

bool Form::unload(int16_t unloadMode) {
    if (state_ != State::Loaded || unloading_) return true;
    unloading_ = true;
    struct Reset {
        bool& b;
        ~Reset() { b = false; }
    } reset{unloading_};
    {
        int16_t cancel = 0;
        DispatchScope scope;
        Form_QueryUnload(cancel, unloadMode);
        if (cancel) return false;
    }
    {
        int16_t cancel = 0;
        DispatchScope scope;
        Form_Unload(cancel);
        if (cancel) return false;
    }
    if (state_ != State::Loaded) return true;
    for (auto& c : controls_)
        if (auto* uc = qobject_cast<UserControl*>(c.data())) uc->terminate();
    detachWindow();
    return true;
}

bool Form::mayUnload(int16_t unloadMode) {
    if (state_ != State::Loaded || unloading_) return true;
    int16_t cancel = 0;
    DispatchScope scope;
    Form_QueryUnload(cancel, unloadMode);
    return cancel == 0;
}

bool shownFormsMayClose(int16_t unloadMode) {
    QList<QPointer<Form>> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = dynamic_cast<FormWindow*>(w); window && window->isVisible() && window->form())
            shown << window->form();
    for (const QPointer<Form>& f : shown)
        if (f && f->isLoaded() && !f->mayUnload(unloadMode)) return false;
    return true;
}

void Form::closeAfterError() {
    if (state_ != State::Loaded) return;
    if (!unload(vbFormCode) && state_ == State::Loaded) {
        // Its own handlers refused: it is hidden and its controls go quiet all the same.
        detachWindow();
    }
}

void Form::detachWindow() {
    const bool wasVisible = window_ && window_->isVisible();
    for (auto& c : controls_)
        if (c) c->setDetached(true);
    if (window_) {
        handOnOwned(window_);
        window_->hide();
    }
    state_ = State::Pending;
    if (wasVisible) Activation::formGone(this);
    if (modal_) emit closedModal();
    {
        DispatchScope scope;
        Unloaded();
    }
    setDetached(true);
    if (holder_) deferDelete(holder_);
}

// ----- members -----

QString Form::caption() {
    touch();
    return caption_;
}
void Form::setCaption(const QString& c) {
    touch();
    caption_ = c;
    if (window_) window_->setWindowTitle(c);
}
int Form::left() {
    touch();
    return left_;
}
int Form::top() {
    touch();
    return top_;
}
int Form::width() {
    touch();
    return scaleWidth_ + ncWidth(borderStyle_);
}
int Form::height() {
    touch();
    return scaleHeight_ + ncHeight(borderStyle_);
}
void Form::setLeft(int v) { move(v, top()); }
void Form::setTop(int v) { move(left(), v); }
void Form::setWidth(int v) { move(left(), top(), v, height()); }
void Form::setHeight(int v) { move(left(), top(), width(), v); }

void Form::move(int left, int top, int width, int height) {
    touch();
    left_ = left;
    top_ = top;
    const int oldW = scaleWidth_, oldH = scaleHeight_;
    if (width >= 0) scaleWidth_ = std::max(0, width - ncWidth(borderStyle_));
    if (height >= 0) scaleHeight_ = std::max(0, height - ncHeight(borderStyle_));
    applyWindowGeometry();
    if (oldW != scaleWidth_ || oldH != scaleHeight_) raiseResize();
}

int Form::scaleWidth() {
    touch();
    return scaleWidth_;
}
int Form::scaleHeight() {
    touch();
    return scaleHeight_;
}
void Form::resizeClient(int w, int h) {
    touch();
    const bool changed = w != scaleWidth_ || h != scaleHeight_;
    scaleWidth_ = std::max(0, w);
    scaleHeight_ = std::max(0, h);
    applyWindowGeometry();
    if (changed && shownOnce_) raiseResize();
}
int Form::borderStyle() {
    touch();
    return borderStyle_;
}
void Form::setBorderStyle(int s) {
    touch();
    borderStyle_ = s;
    applyWindowGeometry();
}
bool Form::controlBox() {
    touch();
    return controlBox_;
}
void Form::setControlBox(bool b) {
    touch();
    controlBox_ = b;
    applyWindowGeometry();
}
bool Form::minButton() {
    touch();
    return minButton_;
}
void Form::setMinButton(bool b) {
    touch();
    minButton_ = b;
    applyWindowGeometry();
}
bool Form::maxButton() {
    touch();
    return maxButton_;
}
void Form::setMaxButton(bool b) {
    touch();
    maxButton_ = b;
    applyWindowGeometry();
}
bool Form::showInTaskbar() {
    touch();
    return showInTaskbar_;
}
void Form::setShowInTaskbar(bool b) {
    touch();
    showInTaskbar_ = b;
}
int Form::windowState() {
    touch();
    return windowState_;
}
void Form::setWindowState(int s) {
    touch();
    if (s == windowState_) return;
    windowState_ = s;
    if (window_ && window_->isVisible()) {
        if (s == vbMaximized)
            window_->showMaximized();
        else if (s == vbMinimized)
            window_->showMinimized();
        else
            window_->showNormal();
    }
}
int Form::startUpPosition() {
    touch();
    return startUpPosition_;
}
void Form::setStartUpPosition(int p) {
    touch();
    startUpPosition_ = p;
}
bool Form::visible() {
    touch();
    return aside_ || (window_ && window_->isVisible());
}
void Form::setVisible(bool v) {
    if (v)
        show();
    else
        hide();
}
bool Form::enabled() {
    touch();
    return enabled_;
}
void Form::setEnabled(bool e) {
    touch();
    enabled_ = e;
    if (window_) window_->setEnabled(e);
}
int32_t Form::hWnd() {
    touch();
    return hwnd_;
}
int Form::mousePointer() {
    touch();
    return mousePointer_;
}
void Form::setMousePointer(int p) {
    touch();
    mousePointer_ = p;
    if (!window_) return;
    if (p == 0)
        window_->unsetCursor();
    else
        window_->setCursor(cursorFor(p));
}
bool Form::keyPreview() {
    touch();
    return keyPreview_;
}
void Form::setKeyPreview(bool b) {
    touch();
    keyPreview_ = b;
}
OleColor Form::backColor() {
    touch();
    return backColor_;
}
void Form::setBackColor(OleColor c) {
    touch();
    backColor_ = c;
}
void Form::refresh() {
    touch();
    if (window_) window_->repaint();
}
void Form::setFocus() {
    touch();
    if (!window_ || !window_->isVisible() || !enabled_) raiseError(err::InvalidProcedureCall);
    Activation::activate(this);
}
void Form::zOrder(int position) {
    touch();
    if (!window_) return;
    if (position == 0)
        window_->raise();
    else
        window_->lower();
}

QList<ControlBase*> ControlHost::hostedControls() const {
    QList<ControlBase*> r;
    for (auto& c : hosted_)
        if (c) r.append(c.data());
    return r;
}

QList<ControlBase*> Form::controls() {
    touch();
    QList<ControlBase*> r;
    for (auto& c : controls_)
        if (c) r.append(c.data());
    return r;
}

ControlBase* Form::control(const QString& name, int index) {
    for (ControlBase* c : controls())
        if (c->name().compare(name, Qt::CaseInsensitive) == 0 && c->index() == index) return c;
    return nullptr;
}

QWidget* Form::window() const { return window_; }

Form* formOfWidget(const QWidget* widget) {
    const auto* top = widget ? dynamic_cast<const FormWindow*>(widget->window()) : nullptr;
    return top ? top->form() : nullptr;
}
QWidget* Form::clientArea() const { return client_; }

void Form::controlCreated(ControlBase* c) {
    controls_.append(c);
    hosted_.append(c);
}

CommandButton* Form::defaultButton() const { return static_cast<CommandButton*>(defaultButton_.data()); }
CommandButton* Form::cancelButton() const { return static_cast<CommandButton*>(cancelButton_.data()); }

void Form::setDefaultButton(CommandButton* b, bool on) {
    if (on) {
        if (defaultButton() && defaultButton() != b) defaultButton()->clearDefaultFlag();
        defaultButton_ = b;
    } else if (defaultButton_ == b) {
        defaultButton_ = nullptr;
    }
}

void Form::setCancelButton(CommandButton* b, bool on) {
    if (on) {
        if (cancelButton() && cancelButton() != b) cancelButton()->clearCancelFlag();
        cancelButton_ = b;
    } else if (cancelButton_ == b) {
        cancelButton_ = nullptr;
    }
}

void Form::setActiveControl(Control* c) {
    if (activeControl_ == c) return;
    QPointer<Control> old = activeControl_;
    activeControl_ = c;
    if (old) old->LostFocus();
    if (c) c->GotFocus();
}

void Form::raiseActivate() {
    if (state_ != State::Loaded) return;
    ++activateCount_;
    DispatchScope scope;
    Form_Activate();
    Activated();
}

void Form::raiseResize() {
    if (state_ != State::Loaded) return;
    DispatchScope scope;
    Form_Resize();
}

bool Form::previewKeyDown(int16_t& keyCode, int16_t shift, Control* from) {
    if (keyPreview_) {
        DispatchScope scope;
        Form_KeyDown(keyCode, shift);
        if (keyCode == 0) return false;
    }
    CommandButton* def = defaultButton();
    CommandButton* can = cancelButton();
    if (keyCode == vbKeyReturn && def && !(from && from->wantsReturn()) && def->visible() && def->enabled()) {
        def->userClick();
        return false;
    }
    if (keyCode == vbKeyEscape && can && can->visible() && can->enabled()) {
        can->userClick();
        return false;
    }
    // A dialog without a Cancel button (shown modal, or a modeless one such as a wizard's window):
    // Escape is its close box.
    if (keyCode == vbKeyEscape && !can && (modal_ || escapeCloses_) && controlBox_) {
        userClose();
        return false;
    }
    return true;
}

bool Form::previewKeyPress(int16_t& keyAscii) {
    if (!keyPreview_) return true;
    DispatchScope scope;
    Form_KeyPress(keyAscii);
    return keyAscii != 0;
}

void Form::windowResizedByUser(int w, int h) {
    const int nw = toTwips(w), nh = toTwips(h);
    if (nw == scaleWidth_ && nh == scaleHeight_) return;
    scaleWidth_ = nw;
    scaleHeight_ = nh;
    raiseResize();
}

void Form::windowMovedByUser(int x, int y) {
    left_ = toTwips(x) - ncWidth(borderStyle_) / 2;
    top_ = toTwips(y) - ncHeight(borderStyle_) + ncWidth(borderStyle_) / 2;
}

// ----- FormSet -----

FormSet::~FormSet() {
    for (auto& [t, f] : forms_) g_mru.removeAll(f.get());
}

Form* FormSet::byName(const QString& name) const {
    for (auto& [t, f] : forms_)
        if (f->name().compare(name, Qt::CaseInsensitive) == 0) return f.get();
    return nullptr;
}

QList<Form*> FormSet::forms() const {
    QList<Form*> r;
    for (auto& [t, f] : forms_) r.append(f.get());
    return r;
}

void FormSet::unloadAll(int16_t unloadMode) {
    for (Form* f : forms())
        if (f->isLoaded()) f->unload(unloadMode);
}

// ----- Activation -----

namespace {
bool sameDeliverable(Form* a, Form* b) { return a && b && a->formSet() == b->formSet(); }
void toFront(Form* f) {
    g_mru.removeAll(f);
    g_mru.prepend(f);
}
}  // namespace

Form* Activation::current() { return g_current; }

void Activation::activate(Form* form) {
    if (g_current == form) return;
    QPointer<Form> prev = g_current;
    g_current = form;
    if (form) toFront(form);
    if (form && sameDeliverable(prev, form)) form->raiseActivate();
}

void Activation::activateExternal() { g_current = nullptr; }

void Activation::formShown(Form* form) {
    g_current = form;
    toFront(form);
    form->raiseActivate();
}

void Activation::resume(Form* form) {
    g_current = form;
    toFront(form);
}

void Activation::formGone(Form* form) {
    g_mru.removeAll(form);
    g_mru.removeAll(nullptr);
    if (g_current != form) return;
    Form* next = nullptr;
    if (form->owner() && form->owner()->isLoaded() && form->owner()->window() && form->owner()->window()->isVisible())
        next = form->owner();
    for (int i = 0; !next && i < g_mru.size(); ++i) {
        Form* f = g_mru[i];
        if (f && f->isLoaded() && f->window() && f->window()->isVisible()) next = f;
    }
    g_current = next;
    if (next) {
        toFront(next);
        if (sameDeliverable(form, next)) next->raiseActivate();
    }
}

int modalDepth() { return g_modalDepth; }

}  // namespace vt::ui
