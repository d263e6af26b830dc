#include "ui/control.h"

#include "ui/drag.h"
#include "ui/form.h"
#include "ui/screen.h"
#include "ui/windows.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QKeyEvent>
#include <QMouseEvent>

namespace vt::ui {
namespace {

const char* kControlProperty = "vtControl";

int16_t shiftOf(Qt::KeyboardModifiers m) {
    int16_t s = 0;
    if (m & Qt::ShiftModifier) s |= vbShiftMask;
    if (m & Qt::ControlModifier) s |= vbCtrlMask;
    if (m & Qt::AltModifier) s |= vbAltMask;
    return s;
}

int16_t buttonOf(Qt::MouseButton b) {
    switch (b) {
    case Qt::LeftButton: return vbLeftButton;
    case Qt::RightButton: return vbRightButton;
    case Qt::MiddleButton: return vbMiddleButton;
    default: return 0;
    }
}

int16_t buttonsOf(Qt::MouseButtons b) {
    int16_t r = 0;
    if (b & Qt::LeftButton) r |= vbLeftButton;
    if (b & Qt::RightButton) r |= vbRightButton;
    if (b & Qt::MiddleButton) r |= vbMiddleButton;
    return r;
}

}  // namespace

// Translates the real widget's focus, mouse and key events into the control's user actions.
class ControlEventFilter : public QObject {
public:
    explicit ControlEventFilter(Control* c) : QObject(c), c_(c) {}
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (c_->detached()) return false;
        switch (e->type()) {
        case QEvent::FocusIn:
            c_->userFocus();
            break;
        case QEvent::MouseMove: {
            auto* m = static_cast<QMouseEvent*>(e);
            const QPoint p = mapped(watched, m->position().toPoint());
            c_->userMouseMove(buttonsOf(m->buttons()), shiftOf(m->modifiers()), toTwips(p.x()), toTwips(p.y()));
            break;
        }
        case QEvent::KeyPress: {
            auto* k = static_cast<QKeyEvent*>(e);
            int16_t code = 0;
            switch (k->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter: code = vbKeyReturn; break;
            case Qt::Key_Escape: code = vbKeyEscape; break;
            case Qt::Key_Backspace: code = vbKeyBack; break;
            case Qt::Key_Up: code = vbKeyUp; break;
            case Qt::Key_Down: code = vbKeyDown; break;
            case Qt::Key_PageUp: code = vbKeyPageUp; break;
            case Qt::Key_PageDown: code = vbKeyPageDown; break;
            case Qt::Key_Home: code = vbKeyHome; break;
            case Qt::Key_End: code = vbKeyEnd; break;
            case Qt::Key_Delete: code = vbKeyDelete; break;
            default:
                if (k->key() >= Qt::Key_Space && k->key() <= Qt::Key_AsciiTilde) code = static_cast<int16_t>(QChar(k->key()).toUpper().unicode());
                break;
            }
            if (code == 0) return false;
            const QString t = k->text();
            const QChar ch = t.size() == 1 && t[0].isPrint() ? t[0] : QChar();
            return !c_->userKey(code, shiftOf(k->modifiers()), ch, false);
        }
        case QEvent::MouseButtonPress: {
            auto* m = static_cast<QMouseEvent*>(e);
            const QPoint p = mapped(watched, m->position().toPoint());
            c_->userMouseDown(buttonOf(m->button()), shiftOf(m->modifiers()), toTwips(p.x()), toTwips(p.y()));
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto* m = static_cast<QMouseEvent*>(e);
            const QPoint p = mapped(watched, m->position().toPoint());
            c_->userMouseUp(buttonOf(m->button()), shiftOf(m->modifiers()), toTwips(p.x()), toTwips(p.y()));
            if (c_->clickOnRelease() && m->button() == Qt::LeftButton) c_->Click();
            break;
        }
        case QEvent::MouseButtonDblClick:
            if (c_->clickOnRelease()) c_->DblClick();
            break;
        default:
            break;
        }
        return false;
    }

private:
    QPoint mapped(QObject* watched, QPoint p) const {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && c_->widget() && w != c_->widget()) return w->mapTo(c_->widget(), p);
        return p;
    }
    Control* c_;
};

ControlBase::ControlBase(Form* form, const QString& name, int index) : form_(form), index_(index) {
    setObjectName(name);
}

ControlBase::~ControlBase() = default;

QObject* ControlBase::parentObject() const { return form_; }

void ControlBase::attach(ControlBase* container) { container_ = container; }

Control::Control(Form* form, const QString& name, int index) : ControlBase(form, name, index) {}

Control::~Control() {
    if (widget_) delete widget_.data();
}

void Control::setWidget(QWidget* w) {
    widget_ = w;
    w->setProperty(kControlProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    w->setObjectName(name());
    w->installEventFilter(new ControlEventFilter(this));
}

void Control::replaceWidget(QWidget* w) {
    QWidget* old = widget_;
    QWidget* parent = old ? old->parentWidget() : nullptr;
    setWidget(w);
    if (parent) w->setParent(parent);
    applyGeometry();
    w->setVisible(visible_);
    applyEnabled();
    w->setToolTip(toolTip_);
    if (mousePointer_) w->setCursor(cursorFor(mousePointer_));
    delete old;
}

void Control::attach(ControlBase* container) {
    ControlBase::attach(container);
    QWidget* parent = nullptr;
    if (container) parent = container->childArea();
    if (!parent && form()) parent = form()->clientArea();
    if (widget_ && parent) {
        widget_->setParent(parent);
        widget_->setVisible(visible_);
    }
}

void Control::setVisible(bool v) {
    visible_ = v;
    if (widget_) widget_->setVisible(v);
}

void Control::setEnabled(bool e) {
    enabled_ = e;
    applyEnabled();
}

void Control::applyEnabled() {
    if (widget_) widget_->setEnabled(enabled_);
}

void Control::move(int left, int top, int width, int height) {
    const Geom old = geom_;
    geom_ = {left, top, std::max(0, width), std::max(0, height)};
    applyGeometry();
    if (old.width != geom_.width || old.height != geom_.height) sizeChanged();
}

void Control::applyGeometry() {
    if (widget_) widget_->setGeometry(toPixels(geom_.left), toPixels(geom_.top), toPixels(geom_.width), toPixels(geom_.height));
}

void Control::setToolTipText(const QString& t) {
    toolTip_ = t;
    if (widget_) widget_->setToolTip(t);
}

void Control::setMousePointer(int pointer) {
    mousePointer_ = pointer;
    recordPointer(name(), pointer);
    if (!widget_) return;
    if (pointer == 0)
        widget_->unsetCursor();
    else
        widget_->setCursor(cursorFor(pointer));
}

int32_t Control::hWnd() const { return WindowTable::handleOf(widget_); }

bool Control::canTakeFocus() const {
    if (!takesFocus() || detached() || !visible_ || !enabled_) return false;
    for (ControlBase* c = container(); c; c = c->container()) {
        auto* cc = qobject_cast<Control*>(c);
        if (cc && (!cc->visible() || !cc->enabled())) return false;
    }
    return form() && form()->isLoaded() && form()->visible() && form()->enabled();
}

void Control::setFocus() {
    if (!canTakeFocus()) raiseError(err::InvalidProcedureCall);
    userFocus();
    if (widget_) widget_->setFocus(Qt::OtherFocusReason);
}

void Control::userFocus() {
    if (form()) form()->setActiveControl(this);
}

void Control::zOrder(int position) {
    if (!widget_) return;
    if (position == 0)
        widget_->raise();
    else
        widget_->lower();
}

int Control::zIndex() const {
    if (!widget_ || !widget_->parentWidget()) return 0;
    int i = 0;
    for (QObject* o : widget_->parentWidget()->children()) {
        if (o == widget_) return i;
        if (o->isWidgetType()) ++i;
    }
    return i;
}

void Control::refresh() {
    if (widget_) widget_->repaint();
}

void Control::drag(int action) {
    switch (action) {
    case vbBeginDrag: DragManager::begin(this); break;
    case vbEndDrag: DragManager::dropAtPointer(); break;
    default: DragManager::cancel(this); break;
    }
}

void Control::oleDrag() {
    Variant data;
    int32_t effects = 3;  // copy and move
    OLEStartDrag(data, effects);
    DragManager::noteOleDrag(this, effects);
}

void Control::userMouseDown(int16_t button, int16_t shift, float x, float y) {
    userFocus();
    MouseDown(button, shift, x, y);
}

void Control::userMouseMove(int16_t button, int16_t shift, float x, float y) { MouseMove(button, shift, x, y); }

void Control::userMouseUp(int16_t button, int16_t shift, float x, float y) { MouseUp(button, shift, x, y); }

void Control::userClick() {
    userMouseDown(vbLeftButton, 0, 0, 0);
    userMouseUp(vbLeftButton, 0, 0, 0);
    Click();
}

void Control::userDblClick() {
    userClick();
    DblClick();
}

bool Control::userKey(int16_t keyCode, int16_t shift, QChar ch, bool simulated) {
    Form* f = form();
    if (f && !f->previewKeyDown(keyCode, shift, this)) return false;
    if (keyCode == 0) return false;
    KeyDown(keyCode, shift);
    if (keyCode == 0) return false;
    int16_t ascii = 0;
    if (!ch.isNull())
        ascii = static_cast<int16_t>(ch.unicode());
    else if (keyCode == vbKeyReturn || keyCode == vbKeyEscape || keyCode == vbKeyBack)
        ascii = keyCode;
    if (ascii != 0) {
        if (f && !f->previewKeyPress(ascii)) return false;
        KeyPress(ascii);
        if (ascii == 0) return false;
        ch = ascii >= 32 ? QChar(ascii) : QChar();
    }
    if (simulated) keyAction(keyCode, shift, ch);
    KeyUp(keyCode, shift);
    return true;
}

QColor toQColor(OleColor c) {
    if (c & 0x80000000u) {
        static const QPalette::ColorRole roles[] = {
            QPalette::Base,   QPalette::Window,     QPalette::Window, QPalette::Window,     QPalette::Window,
            QPalette::Base,   QPalette::WindowText, QPalette::Text,   QPalette::WindowText, QPalette::HighlightedText,
            QPalette::Window, QPalette::Window,     QPalette::Window, QPalette::Highlight,  QPalette::HighlightedText,
            QPalette::Button, QPalette::Dark,       QPalette::PlaceholderText, QPalette::ButtonText,
        };
        const unsigned i = c & 0xFF;
        const QPalette pal = QApplication::palette();
        return i < std::size(roles) ? pal.color(roles[i]) : pal.color(QPalette::Window);
    }
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

Control* controlOf(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant v = w->property(kControlProperty);
        if (v.isValid()) return qobject_cast<Control*>(v.value<QObject*>());
    }
    return nullptr;
}

}  // namespace vt::ui
