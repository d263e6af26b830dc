#pragma once
// Events of forms and controls, and the dispatch bookkeeping behind deferred destruction.
//
// An event is a member of its control, named as the old control named it (`Click`, `Change`,
// `KeyPress`). The form that owns the control assigns its handler, usually in build():
//
//     butNext->Click = [this] { butNext_Click(); };
//     txtName->KeyPress = [this](int16_t& KeyAscii) { txtName_KeyPress(KeyAscii); };
//
// Events run synchronously, inside the call that causes them (a code write or a user action),
// and may re-enter. Arguments the old control passed by reference are C++ references: a handler
// that sets KeyAscii to 0 swallows the key, one that sets Cancel keeps the form open.
//
// A control whose form was unloaded is detached: it raises no more events, and it is destroyed
// only when the outermost event dispatch has returned to the event loop (see deferDelete).

#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

namespace vt::ui {

// Anything that raises events: knows whether it is still attached to a loaded form.
class EventSource {
public:
    virtual ~EventSource() = default;
    bool detached() const { return detached_; }
    void setDetached(bool d) { detached_ = d; }

private:
    bool detached_ = false;
};

// Counts the event dispatches running on the stack. Every event raise opens one.
class DispatchScope {
public:
    DispatchScope();
    ~DispatchScope();
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;
    static int depth();
};

// Destroy an object once no event dispatch is running: at the end of the outermost dispatch that
// is running now, or, when none runs, the next time the event loop (or pump()) gets control.
void deferDelete(QObject* object);
// Destroy everything deferred now (tests; the pump calls it when no dispatch runs).
void flushDeferred();
// Number of objects waiting for destruction.
int deferredCount();

template <class... A>
class Event {
public:
    explicit Event(EventSource* owner) : owner_(owner) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // Replaces every handler with this one (an empty function removes them).
    Event& operator=(std::function<void(A...)> handler) {
        handlers_.clear();
        if (handler) handlers_.push_back(std::move(handler));
        return *this;
    }
    // Adds a further handler (tests listen beside the form's own handler).
    void add(std::function<void(A...)> handler) { handlers_.push_back(std::move(handler)); }
    bool connected() const { return !handlers_.empty(); }

    // Raises the event. A detached source raises nothing.
    void operator()(A... args) const {
        if (owner_ && owner_->detached()) return;
        if (handlers_.empty()) return;
        DispatchScope scope;
        auto copy = handlers_;  // a handler may replace the handlers
        for (auto& h : copy) h(args...);
    }

private:
    EventSource* owner_;
    std::vector<std::function<void(A...)>> handlers_;
};

}  // namespace vt::ui
