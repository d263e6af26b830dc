/*
 * Translates Qt widget input into control events and pushes control state such as place,
 * visibility and cursor onto the widget. An event filter converts buttons, keys and pixel
 * positions and calls the control's real-input methods, which share the user-action methods with
 * simulated input. State lives in the control's own fields, so it can be reapplied when a widget
 * is replaced or given a new parent. Event handlers may destroy the control, which is why several
 * paths check a QPointer before they go on.
 */
#include "ui/control.h"

#include "ui/drag.h"
#include "ui/form.h"
#include "ui/screen.h"
#include "ui/windows.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QPalette>
#include <QAbstractScrollArea>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

namespace vt::ui {
namespace {

// Dynamic property linking a widget to its control: setWidget() writes it and controlOf() looks
// for it.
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

// A move reports the set of buttons held, so bits are combined here, while buttonOf() names the
// single button that changed.
int16_t buttonsOf(Qt::MouseButtons b) {
    int16_t r = 0;
    if (b & Qt::LeftButton) r |= vbLeftButton;
    if (b & Qt::RightButton) r |= vbRightButton;
    if (b & Qt::MiddleButton) r |= vbMiddleButton;
    return r;
}

// Answers 0 for a key without a code; the filter then raises no key events and leaves the key to
// the widget.
int16_t keyCodeOf(const QKeyEvent* k) {
    switch (k->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return vbKeyReturn;
    case Qt::Key_Escape: return vbKeyEscape;
    case Qt::Key_Backspace: return vbKeyBack;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Up: return vbKeyUp;
    case Qt::Key_Down: return vbKeyDown;
    case Qt::Key_Left: return 37;
    case Qt::Key_Right: return 39;
    case Qt::Key_PageUp: return vbKeyPageUp;
    case Qt::Key_PageDown: return vbKeyPageDown;
    case Qt::Key_Home: return vbKeyHome;
    case Qt::Key_End: return vbKeyEnd;
    case Qt::Key_Delete: return vbKeyDelete;
    case Qt::Key_Insert: return 45;
    default: break;
    }
    // F1 to F12 are consecutive in both numberings: F5 gives 112 + 4 = 116.
    if (k->key() >= Qt::Key_F1 && k->key() <= Qt::Key_F12) return static_cast<int16_t>(112 + (k->key() - Qt::Key_F1));
    // Letters give their upper-case code whatever Shift is, so the A key gives 65; the typed case
    // travels separately as the character.
    if (k->key() >= Qt::Key_Space && k->key() <= Qt::Key_AsciiTilde) return static_cast<int16_t>(QChar(k->key()).toUpper().unicode());
    // Any other key that types a character (letters beyond ASCII).
    const QString t = k->text();
    // A non-zero code is enough to get such a key past the filter's zero check; KeyPress takes its
    // value from the character, not from this code.
    if (!t.isEmpty() && t[0].isPrint()) return 255;
    return 0;
}

}  // namespace

// Translates the real widget's focus, mouse and key events into the control's user actions. It
// watches the control's widget and, for scrolling views, their viewport, where the mouse goes.
class ControlEventFilter : public QObject {
public:
    // The control is the filter's QObject parent, so the filter is deleted with it and c_ needs no
    // guard of its own at the start of an event.
    explicit ControlEventFilter(Control* c) : QObject(c), c_(c) {}
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (c_->detached()) return false;
        switch (e->type()) {
        case QEvent::FocusIn:
            c_->userFocus();
            break;
        case QEvent::MouseMove: {
            auto* m = static_cast<QMouseEvent*>(e);
            if (raisedInside(watched, m)) break;
            const QPoint p = mapped(watched, m->position().toPoint());
            c_->userMouseMove(buttonsOf(m->buttons()), shiftOf(m->modifiers()), toTwips(p.x()), toTwips(p.y()));
            break;
        }
        case QEvent::KeyPress: {
            auto* k = static_cast<QKeyEvent*>(e);
            if (isContextKey(k) && !ownsContextMenu(watched)) {
                // Not every window system turns these keys into a context menu event (X11 never
                // does for Shift+F10, the offscreen platform for neither): the key opens the
                // control's menu itself, and a context menu event sent after it is passed over.
                contextKeyTaken_ = true;
                c_->realContextKey();
                return true;
            }
            // Any other key press ends the wait for a matching context menu event, so a later
            // keyboard one is acted on.
            contextKeyTaken_ = false;
            const int16_t code = keyCodeOf(k);
            if (code == 0) return false;
            const QString t = k->text();
            const QChar ch = t.size() >= 1 && t[0].isPrint() ? t[0] : QChar();
            // A key handler may destroy the control, and this filter with it. The local guard is
            // tested before c_ is touched again, and answering true then keeps the key from the
            // widget.
            QPointer<Control> self(c_);
            if (!c_->userKey(code, shiftOf(k->modifiers()), ch, false)) return true;
            if (!self || c_->detached()) return true;
            return c_->realKeyAction(code, shiftOf(k->modifiers()), ch);
        }
        case QEvent::ContextMenu: {
            auto* m = static_cast<QContextMenuEvent*>(e);
            if (m->reason() == QContextMenuEvent::Keyboard) {
                if (contextKeyTaken_) {
                    contextKeyTaken_ = false;
                    return true;
                }
                c_->realContextKey();
                return true;
            }
            // A right click is the control's MouseUp; only text boxes keep their own edit menu.
            return ownsContextMenu(watched) ? false : true;
        }
        case QEvent::MouseButtonPress: {
            auto* m = static_cast<QMouseEvent*>(e);
            if (raisedInside(watched, m)) break;
            const QPoint p = mapped(watched, m->position().toPoint());
            afterDouble_ = false;
            // Clears the flag on every way out, an exception included. It holds a QPointer because
            // a MouseDown handler may destroy the control and so this filter.
            struct Pressing {
                QPointer<ControlEventFilter> filter;
                ~Pressing() {
                    if (filter) filter->pressing_ = false;
                }
            } pressing{this};
            pressing_ = true;
            return c_->realMousePress(buttonOf(m->button()), shiftOf(m->modifiers()), toTwips(p.x()), toTwips(p.y()));
        }
        case QEvent::MouseButtonRelease: {
            auto* m = static_cast<QMouseEvent*>(e);
            // The event queue takes ownership of what is posted, while the current event still
            // belongs to its sender, hence the clone.
            if (pressing_) {
                // A quick click's release is already waiting when a handler of its press lets
                // pending events run: it waits in turn until the widget has had the press, or the
                // widget would never see the click whole (a check box would not tick).
                QCoreApplication::postEvent(watched, m->clone());
                return true;
            }
            if (raisedInside(watched, m)) break;
            const QPoint p = mapped(watched, m->position().toPoint());
            // Qt delivers a double click as press, release, double click, release. With the base
            // handlers, a control that clicks on release raises MouseDown, MouseUp, Click,
            // DblClick, MouseUp: the flag holds back a second Click.
            const bool twice = afterDouble_;
            afterDouble_ = false;
            c_->realMouseRelease(buttonOf(m->button()), shiftOf(m->modifiers()), toTwips(p.x()), toTwips(p.y()), twice);
            break;
        }
        case QEvent::MouseButtonDblClick: {
            auto* m = static_cast<QMouseEvent*>(e);
            if (raisedInside(watched, m)) break;
            const QPoint p = mapped(watched, m->position().toPoint());
            afterDouble_ = true;
            c_->realDoubleClick(buttonOf(m->button()), shiftOf(m->modifiers()), toTwips(p.x()), toTwips(p.y()));
            break;
        }
        default:
            break;
        }
        // False passes the event on, so the widget still does its own work after the control's
        // events.
        return false;
    }

private:
    // A mouse event that a widget leaves unaccepted travels up to its parents. Once a control
    // inside this one has raised it, it is that control's alone: a click on a label or a picture
    // is not also a click on the frame that holds it.
    struct RaisedMouse {
        quint64 time = 0;
        QEvent::Type type = QEvent::None;
        QPointF global;
        QPointer<QWidget> by;
    };
    // One record is shared by all filters, since the inner control and the frame around it each
    // have their own.
    static RaisedMouse& raised() {
        static RaisedMouse r;
        return r;
    }
    // An event counts as already raised when time, type and global position match the record and
    // the recording widget lies inside the watched one. Otherwise the watched widget becomes the
    // new record. This also stops a scrolling view from raising again what its viewport has just
    // raised.
    static bool raisedInside(QObject* watched, const QMouseEvent* m) {
        RaisedMouse& r = raised();
        auto* w = qobject_cast<QWidget*>(watched);
        const bool inside = r.by && w && r.by != w && r.time == m->timestamp() && r.type == m->type() &&
                            r.global == m->globalPosition() && w->isAncestorOf(r.by);
        if (!inside) r = {m->timestamp(), m->type(), m->globalPosition(), w};
        return inside;
    }
    static bool isContextKey(const QKeyEvent* k) {
        return k->key() == Qt::Key_Menu || (k->key() == Qt::Key_F10 && (k->modifiers() & Qt::ShiftModifier));
    }
    // The walk up the parents is needed because the watched object may be the viewport of a text
    // edit rather than the edit itself.
    static bool ownsContextMenu(QObject* watched) {
        for (QObject* o = watched; o; o = o->parent())
            if (o->inherits("QLineEdit") || o->inherits("QPlainTextEdit") || o->inherits("QTextEdit")) return true;
        return false;
    }
    // Viewport positions are relative to the viewport. If it sits 2 pixels inside the control's
    // widget, x = 10 there becomes 12 here.
    QPoint mapped(QObject* watched, QPoint p) const {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && c_->widget() && w != c_->widget()) return w->mapTo(c_->widget(), p);
        return p;
    }
    Control* c_;
    // Set by a double click, and cleared by the next press or used up by the next release.
    bool afterDouble_ = false;
    // Set when a key press has already done the right click; it swallows one keyboard context menu
    // event.
    bool contextKeyTaken_ = false;
    bool pressing_ = false;  // a press is being handled
};

ControlBase::ControlBase(Form* form, const QString& name, int index) : form_(form), index_(index) {
    setObjectName(name);
}

ControlBase::~ControlBase() = default;

QObject* ControlBase::parentObject() const { return form_; }

void ControlBase::attach(ControlBase* container) { container_ = container; }

Control::Control(Form* form, const QString& name, int index) : ControlBase(form, name, index) {}

// A parent widget may have deleted this one already; the QPointer is then null and nothing is
// deleted twice.
Control::~Control() {
    if (widget_) delete widget_.data();
}

// Does not delete an earlier widget; replaceWidget() does that. Each call adds a filter, which
// lives as long as the control.
void Control::setWidget(QWidget* w) {
    widget_ = w;
    w->setProperty(kControlProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    w->setObjectName(name());
    auto* filter = new ControlEventFilter(this);
    w->installEventFilter(filter);
    // The mouse of a scrolling view goes to its viewport.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) area->viewport()->installEventFilter(filter);
}

// The old widget and its parent are read first because setWidget() overwrites widget_. Visibility
// is applied after setParent(), which hides a widget, and comes from visible_, because a widget on
// a form not yet shown reports itself as not visible.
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

// The container's child area is preferred; the form's client area serves when there is no
// container or it offers no area.
void Control::attach(ControlBase* container) {
    ControlBase::attach(container);
    QWidget* parent = nullptr;
    if (container) parent = container->childArea();
    if (!parent && form()) parent = form()->clientArea();
    if (widget_ && parent) {
        widget_->setParent(parent);
        // Changing the parent hides a widget, so its own visibility has to be applied again.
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
    // Sizes are compared after clamping: going from width 0 to -50 stores 0 again and reports no
    // change. A move that keeps the size reports none either. The widget already has its new
    // geometry when sizeChanged() runs.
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
    if (!widget_) return;
    // Pointer 0 removes the widget's own cursor, so it shows its parent's again.
    if (pointer == 0)
        widget_->unsetCursor();
    else
        widget_->setCursor(cursorFor(pointer));
}

int32_t Control::hWnd() const { return WindowTable::handleOf(widget_); }

bool Control::canTakeFocus() const {
    if (!takesFocus() || detached() || !visible_ || !enabled_) return false;
    // visible_ and enabled_ hold only the control's own setting, so a hidden or disabled container
    // has to be found by walking outwards.
    for (ControlBase* c = container(); c; c = c->container()) {
        auto* cc = qobject_cast<Control*>(c);
        if (cc && (!cc->visible() || !cc->enabled())) return false;
    }
    return form() && form()->isLoaded() && form()->visible() && form()->enabled();
}

void Control::setFocus() {
    if (!canTakeFocus()) raiseError(err::InvalidProcedureCall);
    // The form learns of the new active control before Qt moves the focus. The resulting FocusIn
    // can come back through the filter and call userFocus() again for the same control.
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

// Qt keeps child widgets in stacking order, and raise() and lower() reorder that list. Children
// that are not widgets are left out of the count: with a layout, A and B as children, B has index
// 1.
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
    // The handler gets effects by reference, so the value noted afterwards is the one it left
    // there.
    OLEStartDrag(data, effects);
    DragManager::noteOleDrag(this, effects);
}

void Control::userMouseDown(int16_t button, int16_t shift, float x, float y) {
    // Focus moves first, so a MouseDown handler already finds this control active on the form.
    userFocus();
    MouseDown(button, shift, x, y);
}

void Control::userMouseMove(int16_t button, int16_t shift, float x, float y) { MouseMove(button, shift, x, y); }

void Control::userMouseUp(int16_t button, int16_t shift, float x, float y) { MouseUp(button, shift, x, y); }

bool Control::realMousePress(int16_t button, int16_t shift, float x, float y) {
    userMouseDown(button, shift, x, y);
    return false;
}

void Control::realMouseRelease(int16_t button, int16_t shift, float x, float y, bool endsDoubleClick) {
    // The MouseUp handler may destroy the control, so the guard is tested before any virtual call
    // or Click.
    QPointer<Control> self(this);
    userMouseUp(button, shift, x, y);
    if (self && !detached() && clickOnRelease() && button == vbLeftButton && !endsDoubleClick) Click();
}

void Control::realDoubleClick(int16_t button, int16_t, float, float) {
    if (clickOnRelease() && button == vbLeftButton) DblClick();
}

QPointF Control::contextPoint() const { return {geom_.width / 2.0, geom_.height / 2.0}; }

void Control::realContextKey() {
    // The point is taken once, before MouseDown, so both events carry the same position even if
    // the handler changes the selection.
    const QPointF p = contextPoint();
    QPointer<Control> self(this);
    userMouseDown(vbRightButton, 0, static_cast<float>(p.x()), static_cast<float>(p.y()));
    if (self && !detached()) userMouseUp(vbRightButton, 0, static_cast<float>(p.x()), static_cast<float>(p.y()));
}

void Control::userClick() {
    userMouseDown(vbLeftButton, 0, 0, 0);
    userMouseUp(vbLeftButton, 0, 0, 0);
    // Raised directly because userMouseUp() does not raise Click; clickOnRelease() matters only
    // for real mouse input.
    Click();
}

void Control::userDblClick() {
    userClick();
    DblClick();
}

// The form's preview goes before the control's own event, for the key and again for the character.
// KeyDown and KeyPress handlers work on these local copies by reference. Setting one to 0 ends the
// sequence, so neither keyAction() nor KeyUp follows.
bool Control::userKey(int16_t keyCode, int16_t shift, QChar ch, bool simulated) {
    Form* f = form();
    if (f && !f->previewKeyDown(keyCode, shift, this)) return false;
    if (keyCode == 0) return false;
    KeyDown(keyCode, shift);
    if (keyCode == 0) return false;
    // 0 means no character, so an arrow key goes from KeyDown past KeyPress. Enter, Escape and
    // Backspace raise KeyPress with their key code when no printable character came with them.
    int16_t ascii = 0;
    if (!ch.isNull())
        ascii = static_cast<int16_t>(ch.unicode());
    else if (keyCode == vbKeyReturn || keyCode == vbKeyEscape || keyCode == vbKeyBack)
        ascii = keyCode;
    if (ascii != 0) {
        if (f && !f->previewKeyPress(ascii)) return false;
        KeyPress(ascii);
        if (ascii == 0) return false;
        // Carries a handler's change on: if it turns 97 into 65, a simulated key types A instead
        // of a. Codes below 32 become a null character, leaving keyAction() to go by the key code.
        ch = ascii >= 32 ? QChar(ascii) : QChar();
    }
    // A real key is left to the widget after the filter returns, so doing it here too would apply
    // it twice.
    if (simulated) keyAction(keyCode, shift, ch);
    KeyUp(keyCode, shift);
    return true;
}

// With the top bit set, the low byte is an index into the role table: 0x8000000D gives index 13,
// Highlight. An index past the end falls back to the Window colour.
QColor toQColor(OleColor c) {
    if (c & 0x80000000u) {
        // Position in this table is the system colour index, so entries must keep their order.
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
    // Red is in the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Inner widgets such as a viewport carry no property of their own, so the search climbs to the
// nearest widget that does.
Control* controlOf(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant v = w->property(kControlProperty);
        if (v.isValid()) return qobject_cast<Control*>(v.value<QObject*>());
    }
    return nullptr;
}

}  // namespace vt::ui
