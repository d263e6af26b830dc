#pragma once
// Forms: windows with controls, following the old forms' rules.
//
// ----- Developer guide -------------------------------------------------------------------------
// Declaring a form. Derive from Form, give it its name, declare its controls as handles and create
// them in build(), which runs at every load (controls are made afresh after an Unload; the
// form's own member variables survive it). Handle the form's events by overriding the Form_
// members; wire control events in build():
//
//     class frmName : public vt::ui::Form {
//     public:
//         explicit frmName(vt::ui::FormSet* set) : Form(set, "frmName") {}
//         Ctl<TextBox> txtName{this, "txtName"};
//         Ctl<CommandButton> butOK{this, "butOK"};
//         CtlArray<OptionButton> optnKind{this, "optnKind"};
//         QString theAnswer;                        // survives Unload
//     protected:
//         void build() override {
//             setCaption("Name");
//             resizeClient(4800, 1800);             // inner size in twips
//             add(txtName, {120, 120, 3000, 315});
//             add(butOK, {3240, 120, 1215, 375})->setDefault(true);
//             add(optnKind, 0, {120, 600, 1500, 255})->setCaption("One");
//             add(optnKind, 1, {120, 900, 1500, 255})->setCaption("Two");
//             butOK->Click = [this] { butOK_Click(); };
//             optnKind.wire([this](OptionButton* o, int i) { o->Click = [this, i] { optnKind_Click(i); }; });
//         }
//         void Form_Load() override { txtName->setText(theAnswer); }
//         void Form_QueryUnload(int16_t& Cancel, int16_t UnloadMode) override { ... }
//     private:
//         void butOK_Click() { theAnswer = txtName->text(); hide(); }
//         void optnKind_Click(int Index) { ... }
//     };
//
// One instance per form name per deliverable: a deliverable keeps a FormSet (its default instances)
// (ui::forms(deliverable()) gives it) and reaches its forms as `forms(deliverable()).get<frmName>()`;
// a form's code finds its deliverable's other forms through formSet(). Touching a form (any member, or a control
// through its handle) loads it first: Form_Initialize (first time only), build(), Form_Load.
// show() is modeless, show(vbModal) returns when the form is hidden or unloaded; a modeless show
// while a modal form is up fails with error 401. unload() runs Form_QueryUnload and Form_Unload
// (either may cancel), the hosted controls' Terminate, then hides and detaches the window: its
// controls raise no more events and stay valid until the outermost event dispatch has returned to
// the event loop (they are destroyed then; tests call ui::flushDeferred()).
//
// Activate is raised when a form is shown and whenever it becomes the active window coming from
// another form of the same deliverable (also when that form is hidden or unloaded); never when
// the user comes from the spreadsheet window, another deliverable's form or another program, nor
// when a message box, input box, file dialog or popup menu closes.
//
// Geometry is in twips (15 per pixel). Controls are placed absolutely; no layouts.
// Hosting a user control: see usercontrol.h. Scripting the user in tests: see user.h.
// ------------------------------------------------------------------------------------------------

#include "ui/control.h"
#include "ui/event.h"
#include "ui/units.h"
#include "runtime/deliverable.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <typeindex>

namespace vt::ui {

class Form;
class FormSet;
class CommandButton;
class Menu;
class UserControl;

// Show styles and unload modes.
enum FormShow : int { vbModeless = 0, vbModal = 1 };
enum UnloadMode : int16_t {
    vbFormControlMenu = 0,
    vbFormCode = 1,
    vbAppWindows = 2,
    vbAppTaskManager = 3,
    vbFormMDIForm = 4,
    vbFormOwner = 5,
};
enum WindowStateValue : int { vbNormal = 0, vbMinimized = 1, vbMaximized = 2 };
enum StartUpPositionValue : int { vbStartUpManual = 0, vbStartUpOwner = 1, vbStartUpScreen = 2, vbStartUpWindowsDefault = 3 };
enum BorderStyleValue : int { vbBSNone = 0, vbFixedSingle = 1, vbSizable = 2, vbFixedDialog = 3 };


template <class T>
class Ctl;
template <class T>
class CtlArray;

// What owns controls: a form, or a user control for the controls on its surface.
class ControlHost {
public:
    virtual ~ControlHost() = default;

    // Creates a control. The container is a frame, picture box, tab page or user control surface;
    // nullptr places it on the host (the form, or the user control's surface).
    template <class T>
    T* add(const QString& name, Geom g = {}, ControlBase* container = nullptr, int index = -1) {
        auto* c = new T(hostForm(), name, index);
        c->setParent(hostHolder());
        c->setHost(this);
        c->attach(container ? container : defaultContainer());
        registerControl(c);
        if constexpr (std::is_base_of_v<Control, T>) {
            if (g.width || g.height || g.left || g.top) c->move(g.left, g.top, g.width, g.height);
        }
        c->afterCreate();
        return c;
    }
    template <class T>
    T* add(Ctl<T>& handle, Geom g = {}, ControlBase* container = nullptr) {
        T* c = add<T>(handle.name(), g, container);
        handle = c;
        return c;
    }
    template <class T>
    T* add(CtlArray<T>& array, int index, Geom g = {}, ControlBase* container = nullptr);

    // The controls this host created, in creation order.
    QList<ControlBase*> hostedControls() const;
    // Touching a control of the host through a handle (a form loads itself).
    virtual void touchHost() {}
    virtual Form* hostForm() = 0;

protected:
    virtual QObject* hostHolder() = 0;
    virtual ControlBase* defaultContainer() { return nullptr; }
    virtual void registerControl(ControlBase* c) { hosted_.append(c); }
    QList<QPointer<ControlBase>> hosted_;
};

// A handle to a control of a form: touching it loads the form first.
template <class T>
class Ctl {
public:
    Ctl(ControlHost* form, const char* name) : form_(form), name_(QString::fromLatin1(name)) {}
    Ctl(const Ctl&) = delete;
    Ctl& operator=(const Ctl&) = delete;
    Ctl& operator=(T* control) {
        ptr_ = control;
        return *this;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    operator T*() const { return get(); }
    T* get() const;
    const QString& name() const { return name_; }

private:
    ControlHost* form_;
    QString name_;
    QPointer<T> ptr_;
};

// A handle to a control array (elements by index; elements may be loaded at run time).
template <class T>
class CtlArray {
public:
    CtlArray(ControlHost* form, const char* name) : form_(form), name_(QString::fromLatin1(name)) {}
    CtlArray(const CtlArray&) = delete;
    CtlArray& operator=(const CtlArray&) = delete;

    // The element of that index; error 340 ("Control array element does not exist") when missing.
    T* operator()(int index) const;
    T* find(int index) const;  // nullptr when missing
    bool exists(int index) const { return find(index) != nullptr; }
    QList<int> indexes() const;
    int lbound() const;
    int ubound() const;
    int count() const { return static_cast<int>(indexes().size()); }
    const QString& name() const { return name_; }

    // Load X(n): a new element copying the lowest element's kind, container and place, hidden.
    T* load(int index);
    // Unload X(n): removes an element loaded at run time.
    void unload(int index);
    // Runs for every element, now and whenever one is created (build or load); replaces the
    // earlier wiring, so build() may call it at every load.
    void wire(std::function<void(T*, int)> f);

private:
    friend class ControlHost;
    void prune() const;
    ControlHost* form_;
    QString name_;
    mutable std::map<int, QPointer<T>> elements_;
    std::function<void(T*, int)> wiring_;
};

class Form : public QObject, public EventSource, public ControlHost, public ClosableOwner {
    Q_OBJECT
    Q_PROPERTY(QString Name READ name)
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
    Q_PROPERTY(int Left READ left WRITE setLeft)
    Q_PROPERTY(int Top READ top WRITE setTop)
    Q_PROPERTY(int Width READ width WRITE setWidth)
    Q_PROPERTY(int Height READ height WRITE setHeight)
    Q_PROPERTY(int ScaleWidth READ scaleWidth)
    Q_PROPERTY(int ScaleHeight READ scaleHeight)
    Q_PROPERTY(bool Visible READ visible WRITE setVisible)
    Q_PROPERTY(bool Enabled READ enabled WRITE setEnabled)
    Q_PROPERTY(int hWnd READ hWnd)
    Q_PROPERTY(int MousePointer READ mousePointer WRITE setMousePointer)
    Q_PROPERTY(int WindowState READ windowState WRITE setWindowState)
public:
    Form(FormSet* set, const QString& name);
    ~Form() override;

    QString name() const { return objectName(); }
    FormSet* formSet() const { return set_; }

    // ----- lifecycle -----
    bool isLoaded() const { return state_ == State::Loaded; }
    // True from an unload until the old window is destroyed.
    bool isUnloadPending() const { return state_ == State::Pending; }
    void load();
    // show(): modeless; show(vbModal): returns when the form is hidden or unloaded. A modeless show
    // while a modal form is displayed raises error 401.
    void show(int modal = vbModeless, Form* owner = nullptr);
    void hide();
    // Out of the person's way while they work in another window (picking cells on a sheet): the
    // window leaves the screen as hidden, handing the windows it owns to its own owner, while the
    // form stays loaded and Visible. stepBack() brings it back where it was, the window the person
    // works in again; neither raises Activate (the form never stopped being shown).
    void stepAside();
    void stepBack();
    bool isSteppedAside() const { return aside_; }
    // Unload; returns false when Form_QueryUnload or Form_Unload cancelled it. Does nothing when the
    // form is not loaded or an unload of it is already running.
    bool unload(int16_t unloadMode = vbFormCode);
    // The close box (UnloadMode 0), as the user clicking it.
    bool userClose() { return unload(vbFormControlMenu); }
    // Asks the form whether it may close (its Form_QueryUnload with the mode) without unloading
    // it; false when it refused.
    bool mayUnload(int16_t unloadMode);
    // Touching the form: loads it unless it is loaded or its unload is pending.
    void touch();
    bool isModal() const { return modal_; }
    // The trap's window rule: the form unloads itself (hidden and detached at once, destroyed when
    // the outermost event dispatch has ended).
    void closeAfterError() override;
    Form* owner() const { return owner_; }

    // ----- members -----
    QString caption();
    void setCaption(const QString& c);
    int left();
    int top();
    int width();
    int height();
    void setLeft(int v);
    void setTop(int v);
    void setWidth(int v);
    void setHeight(int v);
    void move(int left, int top, int width = -1, int height = -1);
    int scaleWidth();
    int scaleHeight();
    // Sets the inner size (ScaleWidth, ScaleHeight) in twips.
    void resizeClient(int scaleWidth, int scaleHeight);
    int borderStyle();
    void setBorderStyle(int style);
    bool controlBox();
    void setControlBox(bool b);
    // A modeless window that Escape closes as a dialog does (through its close box) when it has
    // no Cancel button; a modal one always is.
    void setEscapeCloses(bool b) { escapeCloses_ = b; }
    bool minButton();
    void setMinButton(bool b);
    bool maxButton();
    void setMaxButton(bool b);
    bool showInTaskbar();
    void setShowInTaskbar(bool b);
    int windowState();
    void setWindowState(int s);
    int startUpPosition();
    void setStartUpPosition(int p);
    bool visible();
    void setVisible(bool v);
    bool enabled();
    void setEnabled(bool e);
    int32_t hWnd();
    int mousePointer();
    void setMousePointer(int p);
    bool keyPreview();
    void setKeyPreview(bool b);
    OleColor backColor();
    void setBackColor(OleColor c);
    void refresh();
    void setFocus();
    void zOrder(int position = 0);

    // The Controls collection: every control in creation order (menus, timers, lines included).
    QList<ControlBase*> controls();
    // A control by name (and index for array elements); nullptr when missing.
    ControlBase* control(const QString& name, int index = -1);
    Control* activeControl() const { return activeControl_; }

    // The default and cancel buttons (Enter and Escape press them).
    CommandButton* defaultButton() const;
    CommandButton* cancelButton() const;

    // PopupMenu: runs the menu's own Click (its builder), shows its entries modally at the pointer
    // (or at x, y in twips of the form) and runs the chosen entry's Click before returning.
    void popupMenu(Menu* menu, int flags = 0, float x = -1, float y = -1);

    // The form's top-level window (nullptr while not loaded).
    QWidget* window() const;
    // The area controls are placed in.
    QWidget* clientArea() const;

    // Form-level events for code that is not the form itself (the form overrides Form_...).
    Event<> Activated{this};
    Event<> Unloaded{this};

Q_SIGNALS:
    // The form was hidden or unloaded while shown modally (ends the modal loop).
    void closedModal();

public:

    // ----- called by the kit -----
    void controlCreated(ControlBase* c);
    void setDefaultButton(CommandButton* b, bool on);
    void setCancelButton(CommandButton* b, bool on);
    void setActiveControl(Control* c);
    void raiseActivate();
    void raiseResize();
    // Before a control sees a key: Form_KeyDown when KeyPreview is on, then Enter and Escape go to
    // the default and cancel buttons. False when the key is used up.
    bool previewKeyDown(int16_t& keyCode, int16_t shift, Control* from);
    // Form_KeyPress when KeyPreview is on. False when the key is swallowed.
    bool previewKeyPress(int16_t& keyAscii);
    void windowResizedByUser(int clientWidthPx, int clientHeightPx);
    void windowMovedByUser(int xPx, int yPx);
    int activateCount() const { return activateCount_; }
    void ensureLoadedForTouch() { touch(); }

protected:
    // Creates the controls; runs at every load.
    virtual void build() {}

    // The form's events.
    virtual void Form_Initialize() {}
    virtual void Form_Load() {}
    virtual void Form_Activate() {}
    virtual void Form_Deactivate() {}
    virtual void Form_Resize() {}
    virtual void Form_QueryUnload(int16_t& Cancel, int16_t UnloadMode) {}
    virtual void Form_Unload(int16_t& Cancel) {}
    virtual void Form_Terminate() {}
    virtual void Form_GotFocus() {}
    virtual void Form_LostFocus() {}
    virtual void Form_KeyPress(int16_t& KeyAscii) {}
    virtual void Form_KeyDown(int16_t& KeyCode, int16_t Shift) {}
    virtual void Form_Click() {}
    virtual void Form_MouseMove(int16_t Button, int16_t Shift, float X, float Y) {}

public:
    using ControlHost::add;
    Form* hostForm() override { return this; }
    void touchHost() override { touch(); }

protected:
    QObject* hostHolder() override { return instanceHolder(); }
    void registerControl(ControlBase* c) override { controlCreated(c); }

private:
    enum class State { NotLoaded, Loaded, Pending };
    friend class FormInstance;
    friend class FormWindow;
    QObject* instanceHolder();
    void holderDestroyed(QObject* holder);
    void applyWindowGeometry();
    void placeOnFirstShow();
    void runModalLoop();
    void detachWindow();

    FormSet* set_;
    State state_ = State::NotLoaded;
    bool initialized_ = false;
    bool unloading_ = false;
    bool modal_ = false;
    bool shownOnce_ = false;
    bool aside_ = false;
    int activateCount_ = 0;
    int32_t hwnd_ = 0;
    bool applyingGeometry_ = false;
    QPointer<Form> owner_;
    QObject* holder_ = nullptr;  // owns the window and the controls of the current load
    QPointer<QWidget> window_;
    QPointer<QWidget> client_;
    QList<QPointer<ControlBase>> controls_;
    QPointer<QObject> defaultButton_;
    QPointer<QObject> cancelButton_;
    QPointer<Control> activeControl_;

    // Properties of the current load (reset at each load, then set by build()).
    QString caption_;
    int left_ = 0, top_ = 0, scaleWidth_ = 4800, scaleHeight_ = 3600;
    int borderStyle_ = vbSizable;
    bool controlBox_ = true, minButton_ = true, maxButton_ = true, showInTaskbar_ = true;
    bool escapeCloses_ = false;
    int windowState_ = vbNormal;
    int startUpPosition_ = vbStartUpWindowsDefault;
    bool enabled_ = true;
    int mousePointer_ = 0;
    bool keyPreview_ = false;
    OleColor backColor_ = 0x8000000F;
};

// The default instances of one deliverable: one form per form class.
class FormSet {
public:
    explicit FormSet(const QString& deliverable = QString()) : deliverable_(deliverable) {}
    ~FormSet();
    FormSet(const FormSet&) = delete;
    FormSet& operator=(const FormSet&) = delete;

    const QString& deliverable() const { return deliverable_; }

    // The default instance of F (constructed as F(FormSet*) on first use; not loaded yet).
    template <class F>
    F& get() {
        auto it = forms_.find(std::type_index(typeid(F)));
        if (it == forms_.end()) {
            auto* f = new F(this);
            it = forms_.emplace(std::type_index(typeid(F)), std::unique_ptr<Form>(f)).first;
        }
        return static_cast<F&>(*it->second);
    }
    // Whether the default instance of F exists (without creating it).
    template <class F>
    bool has() const {
        return forms_.count(std::type_index(typeid(F))) != 0;
    }
    // A form by name, or nullptr.
    Form* byName(const QString& name) const;
    QList<Form*> forms() const;
    // Unloads every loaded form (shutdown); forms that cancel stay.
    void unloadAll(int16_t unloadMode = vbFormCode);

private:
    QString deliverable_;
    std::map<std::type_index, std::unique_ptr<Form>> forms_;
};

// The default instances of a deliverable's forms, kept in its context.
inline FormSet& forms(DeliverableContext& deliverable) { return deliverable.singleton<FormSet>(); }

// Which form is active, for the Activate rule. nullptr: the spreadsheet window or another program.
class Activation {
public:
    static Form* current();
    // The user (or the simulator) makes a form the active window.
    static void activate(Form* form);
    // The active window moves to the spreadsheet window or another program.
    static void activateExternal();
    // Called by forms.
    static void formShown(Form* form);
    static void formGone(Form* form);
    // A form back from stepping aside is the active one again, without an Activate.
    static void resume(Form* form);
};

// Number of modal forms displayed now (a modeless show then fails with 401).
int modalDepth();

// The form whose window holds this widget; nullptr for any other window.
Form* formOfWidget(const QWidget* widget);

// Asks every form shown now, of every deliverable, whether it may close because the program ends
// (Form::mayUnload); false as soon as one refuses. Nothing is unloaded.
bool shownFormsMayClose(int16_t unloadMode = vbAppWindows);

// ----- template members -----

template <class T>
T* ControlHost::add(CtlArray<T>& array, int index, Geom g, ControlBase* container) {
    T* c = add<T>(array.name(), g, container, index);
    array.elements_[index] = c;
    if (array.wiring_) array.wiring_(c, index);
    return c;
}

template <class T>
T* Ctl<T>::get() const {
    if (form_) form_->touchHost();
    return ptr_.data();
}

template <class T>
void CtlArray<T>::prune() const {
    for (auto it = elements_.begin(); it != elements_.end();) {
        if (it->second.isNull())
            it = elements_.erase(it);
        else
            ++it;
    }
}

template <class T>
T* CtlArray<T>::find(int index) const {
    if (form_) form_->touchHost();
    prune();
    auto it = elements_.find(index);
    return it == elements_.end() ? nullptr : it->second.data();
}

template <class T>
T* CtlArray<T>::operator()(int index) const {
    T* c = find(index);
    if (!c) raiseError(340, QStringLiteral("Control array element '%1' doesn't exist").arg(index));
    return c;
}

template <class T>
QList<int> CtlArray<T>::indexes() const {
    if (form_) form_->touchHost();
    prune();
    QList<int> r;
    for (auto& [i, p] : elements_) r.append(i);
    return r;
}

template <class T>
int CtlArray<T>::lbound() const {
    auto ix = indexes();
    if (ix.isEmpty()) raiseError(340);
    return ix.first();
}

template <class T>
int CtlArray<T>::ubound() const {
    auto ix = indexes();
    if (ix.isEmpty()) raiseError(340);
    return ix.last();
}

template <class T>
T* CtlArray<T>::load(int index) {
    if (find(index)) raiseError(360, QStringLiteral("Object already loaded"));
    auto ix = indexes();
    if (ix.isEmpty()) raiseError(340);
    T* first = find(ix.first());
    T* c = form_->template add<T>(name_, Geom{}, first->container(), index);
    if constexpr (std::is_base_of_v<Control, T>) {
        Geom g = first->geometry();
        c->move(g.left, g.top, g.width, g.height);
        c->setVisible(false);
    }
    elements_[index] = c;
    if (wiring_) wiring_(c, index);
    return c;
}

template <class T>
void CtlArray<T>::unload(int index) {
    T* c = find(index);
    if (!c) raiseError(340);
    elements_.erase(index);
    if constexpr (std::is_base_of_v<Control, T>) c->setVisible(false);
    c->setDetached(true);
    deferDelete(c);
}

template <class T>
void CtlArray<T>::wire(std::function<void(T*, int)> f) {
    prune();
    for (auto& [i, p] : elements_) f(p.data(), i);
    wiring_ = std::move(f);
}

}  // namespace vt::ui
