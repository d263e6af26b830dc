#pragma once
// The base of every control. Developer guide: see form.h.
//
// ControlBase: what every member of a form's Controls collection has (Name, Index, Tag, Parent).
// Lines, timers and menus derive from it directly and so have no Left, Top, Width or Height: reading
// those late-bound fails with error 438, as the resizer expects.
// Control: a visible control with a widget, a place in twips, focus, mouse, key and drag events.
//
// Members carry the old names: Q_PROPERTY names are the old property names (`Caption`, `ListIndex`)
// for late-bound access; the C++ accessors are lower camel case (caption(), setCaption()).

#include "ui/event.h"
#include "ui/units.h"
#include "runtime/variant.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QColor>
#include <QWidget>

namespace vt::ui {

class Form;
class ControlHost;

class ControlBase : public QObject, public EventSource {
    Q_OBJECT
    Q_PROPERTY(QString Name READ name)
    Q_PROPERTY(int Index READ index)
    Q_PROPERTY(QString Tag READ tag WRITE setTag)
    Q_PROPERTY(QObject* Parent READ parentObject)
public:
    ControlBase(Form* form, const QString& name, int index = -1);
    ~ControlBase() override;

    QString name() const { return objectName(); }
    int index() const { return index_; }  // -1 when not an element of an array
    const QString& tag() const { return tag_; }
    void setTag(const QString& t) { tag_ = t; }
    Form* form() const { return form_; }
    QObject* parentObject() const;
    // The control this one sits in (frame, picture box, tab page), or nullptr for the form itself.
    ControlBase* container() const { return container_; }

    // The widget a contained control is placed in; nullptr for controls that hold none.
    virtual QWidget* childArea() const { return nullptr; }
    // The control's widget, or nullptr for windowless ones (timer, menu, line).
    virtual QWidget* widget() const { return nullptr; }

    // Called once by the form after construction: places the control in its container.
    virtual void attach(ControlBase* container);
    // Called once when the control is in place (a user control builds itself and runs Initialize).
    virtual void afterCreate() {}
    // The form or user control that created this control.
    ControlHost* host() const { return host_; }
    void setHost(ControlHost* h) { host_ = h; }

private:
    Form* form_;
    int index_;
    QString tag_;
    ControlBase* container_ = nullptr;
    ControlHost* host_ = nullptr;
};

class Control : public ControlBase {
    Q_OBJECT
    Q_PROPERTY(bool Visible READ visible WRITE setVisible)
    Q_PROPERTY(bool Enabled READ enabled WRITE setEnabled)
    Q_PROPERTY(int Left READ left WRITE setLeft)
    Q_PROPERTY(int Top READ top WRITE setTop)
    Q_PROPERTY(int Width READ width WRITE setWidth)
    Q_PROPERTY(int Height READ height WRITE setHeight)
    Q_PROPERTY(QString ToolTipText READ toolTipText WRITE setToolTipText)
    Q_PROPERTY(int MousePointer READ mousePointer WRITE setMousePointer)
    Q_PROPERTY(int TabIndex READ tabIndex WRITE setTabIndex)
    Q_PROPERTY(int hWnd READ hWnd)
public:
    Control(Form* form, const QString& name, int index = -1);
    ~Control() override;

    QWidget* widget() const override { return widget_; }
    void attach(ControlBase* container) override;

    bool visible() const { return visible_; }
    virtual void setVisible(bool v);
    bool enabled() const { return enabled_; }
    virtual void setEnabled(bool e);
    int left() const { return geom_.left; }
    int top() const { return geom_.top; }
    int width() const { return geom_.width; }
    int height() const { return geom_.height; }
    void setLeft(int v) { move(v, geom_.top, geom_.width, geom_.height); }
    void setTop(int v) { move(geom_.left, v, geom_.width, geom_.height); }
    void setWidth(int v) { move(geom_.left, geom_.top, v, geom_.height); }
    void setHeight(int v) { move(geom_.left, geom_.top, geom_.width, v); }
    // The old Move: a negative size is clamped to 0.
    void move(int left, int top, int width, int height);
    Geom geometry() const { return geom_; }

    const QString& toolTipText() const { return toolTip_; }
    void setToolTipText(const QString& t);
    int mousePointer() const { return mousePointer_; }
    void setMousePointer(int pointer);
    int tabIndex() const { return tabIndex_; }
    void setTabIndex(int i) { tabIndex_ = i; }
    // The window handle (registered in the handle table on first use).
    int32_t hWnd() const;

    // Gives the control the focus; error 5 when it cannot take it (form not shown, control hidden
    // or disabled, or a kind that takes no focus).
    void setFocus();
    bool canTakeFocus() const;
    virtual bool takesFocus() const { return true; }
    // Whether Enter is the control's own key (a multi-line text box, a button) rather than the
    // form's default button's.
    virtual bool wantsReturn() const { return false; }
    // 0 brings the control to the front of its container, 1 sends it to the back.
    void zOrder(int position = 0);
    // Position among the controls of its container, 0 the back-most.
    int zIndex() const;
    void refresh();

    // Manual drag: 1 begins, 0 cancels, 2 ends with a drop where the pointer is.
    void drag(int action = vbBeginDrag);
    // OLE drag mode: 0 manual, 1 automatic (the control starts an OLE drag by itself).
    int oleDragMode() const { return oleDragMode_; }
    void setOleDragMode(int mode) { oleDragMode_ = mode; }
    // Starts an OLE drag: raises OLEStartDrag; the system has no drop target.
    void oleDrag();

    // Events common to visible controls.
    Event<> Click{this};
    Event<> DblClick{this};
    Event<> GotFocus{this};
    Event<> LostFocus{this};
    Event<int16_t, int16_t, float, float> MouseDown{this};  // Button, Shift, x, y (twips)
    Event<int16_t, int16_t, float, float> MouseMove{this};
    Event<int16_t, int16_t, float, float> MouseUp{this};
    Event<int16_t&, int16_t> KeyDown{this};  // KeyCode, Shift
    Event<int16_t&, int16_t> KeyUp{this};
    Event<int16_t&> KeyPress{this};  // KeyAscii
    Event<Control*, float, float, int16_t> DragOver{this};  // Source, x, y, State
    Event<Control*, float, float> DragDrop{this};           // Source, x, y
    Event<Variant&, int32_t&> OLEStartDrag{this};           // Data, AllowedEffects

    // User actions. The simulator and the real widgets both come through here, so a user's action
    // and a simulated one raise the same events in the same order.
    virtual void userMouseDown(int16_t button, int16_t shift, float x, float y);
    virtual void userMouseMove(int16_t button, int16_t shift, float x, float y);
    virtual void userMouseUp(int16_t button, int16_t shift, float x, float y);
    virtual void userClick();
    virtual void userDblClick();
    // A key pressed while the control has the focus: KeyDown, then KeyPress for a character key
    // (each may swallow it by setting its argument to 0), then the control's own handling of it.
    // Returns whether the key got through (a real widget then does its own work with it; a
    // simulated key is done by keyAction()).
    virtual bool userKey(int16_t keyCode, int16_t shift, QChar ch = QChar(), bool simulated = true);
    // Whether a real mouse release on the widget raises Click (labels, images, frames).
    virtual bool clickOnRelease() const { return false; }
    void userFocus();  // moves the focus here as a click would

    // ----- the real widget's input (x, y in twips of the control) -----
    // A button goes down: MouseDown. True keeps the press from the widget's own handling.
    virtual bool realMousePress(int16_t button, int16_t shift, float x, float y);
    // A button comes up: MouseUp, then Click where the control raises it (not after a double click).
    virtual void realMouseRelease(int16_t button, int16_t shift, float x, float y, bool endsDoubleClick);
    // The second press of a double click: DblClick where the control raises it.
    virtual void realDoubleClick(int16_t button, int16_t shift, float x, float y);
    // The context menu key (the menu key, Shift+F10): a right click where the person is working.
    virtual void realContextKey();
    // A key that KeyDown and KeyPress let through, before the widget's own handling; true when the
    // control did all there is to do with it.
    virtual bool realKeyAction(int16_t keyCode, int16_t shift, QChar ch) { return false; }
    // Where realContextKey() clicks: the selected node or item, else the middle (twips).
    virtual QPointF contextPoint() const;

protected:
    // Called by the constructor of a concrete control with its widget.
    void setWidget(QWidget* w);
    // Replaces the widget (a text box turning multi-line), keeping place and state.
    void replaceWidget(QWidget* w);
    // The key after KeyDown and KeyPress let it through.
    virtual void keyAction(int16_t keyCode, int16_t shift, QChar ch) {}
    // Applies Enabled to the widget (containers pass it on).
    virtual void applyEnabled();
    // Width or Height changed (a user control raises Resize).
    virtual void sizeChanged() {}

private:
    friend class Form;
    void applyGeometry();
    QPointer<QWidget> widget_;
    Geom geom_;
    bool visible_ = true;
    bool enabled_ = true;
    QString toolTip_;
    int mousePointer_ = 0;
    int tabIndex_ = 0;
    int oleDragMode_ = 0;
};

// Widget helpers: the control that owns a widget (or one of its ancestors), if any.
Control* controlOf(QWidget* widget);

// An old colour value as a Qt colour (system colours by their index).
QColor toQColor(OleColor c);

}  // namespace vt::ui
