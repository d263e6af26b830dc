#pragma once
// Waiting on something outside the program (a server): the work runs on a worker thread while the
// thread that asked for it waits. On a thread with a wait display (the window layer puts one in
// place for the window's thread, ui/wait_window.h) the display keeps the thread's events turning, so
// the windows repaint, and after a short delay shows what the program waits for with a Cancel;
// anywhere else the caller just blocks. Nothing of the program runs in the middle of the operation
// that waits: its own timers do not tick meanwhile (Timer::HoldTicks), and what an event would start
// then (a close request from another process, a queued call, a refresh) waits for the wait to end
// (afterWaiting, postCall).
//
//   vt::OutsideWork work;
//   work.what = QStringLiteral("Waiting for the OLAP server 'db'");
//   work.run = [&] { answer = PQexec(conn, sql); };           // on the worker; must not throw
//   work.cancel = [&] { PQcancel(handle, buffer, size); };     // makes `run` end soon
//   work.timeoutMs = 30000;                                    // cancel() when it runs out
//   switch (vt::waitOutside(work)) {
//   case vt::WaitEnd::Finished: ...
//   case vt::WaitEnd::Cancelled: ...   // the person pressed Cancel
//   case vt::WaitEnd::TimedOut: ...
//   }

#include <QString>
#include <cstdint>
#include <functional>

class QObject;

namespace vt {

enum class WaitEnd { Finished, Cancelled, TimedOut };

struct OutsideWork {
    // What the program waits for, as the person reads it.
    QString what;
    // The work, run on a worker thread; it must not throw.
    std::function<void()> run;
    // Called on a thread of its own (it may block) when the person cancels or the time runs out,
    // once; it makes `run` end soon. That thread may outlive the wait: it must own what it uses.
    std::function<void()> cancel;
    // When `run` has not ended this long after cancel() was called, this is called (once, on the
    // waiting thread) to cut it off; nothing when empty.
    std::function<void()> cutOff;
    // 0: no limit.
    int timeoutMs = 0;
};

// Runs the work and waits for it to end; says how the wait ended (the work has ended in each case).
WaitEnd waitOutside(const OutsideWork& work);

// Counts the waits the person cancelled from its making on: a caller whose failure path cannot see
// the error asks it whether the person stopped the work (and then says nothing about a failure).
class CancelWatch {
public:
    CancelWatch();
    bool cancelled() const;

private:
    uint64_t start_;
};

// Whether the calling thread waits on something outside with its events turning (its wait display
// runs): what an event started now would run in the middle of the operation that waits.
bool eventsTurnInAWait();
// What the calling thread waits for while its events turn (the innermost wait's `what`), for a
// status bar to say; empty when it waits for nothing.
QString waitingFor();
// Runs `call` now; or, while the calling thread waits with its events turning, once the operation
// that waits is over: the wait, and the delivery of the event the wait came in (a click whose handler
// goes on to show a message after the wait); then from the thread's event loop, the calls held
// meanwhile in the order held. A call whose `context` (when given) has gone by then is dropped.
void afterWaiting(QObject* context, std::function<void()> call);
// While one lives, the thread delivers an event (the window layer opens one for each): what a wait
// in it holds runs once it is over.
class EventDelivery {
public:
    EventDelivery();
    ~EventDelivery();
    EventDelivery(const EventDelivery&) = delete;
    EventDelivery& operator=(const EventDelivery&) = delete;
};
// A queued call: run from the thread's event loop, as a queued connection runs it, and held as
// afterWaiting holds it when it comes up while the thread waits. Dropped when `context` goes first.
void postCall(QObject* context, std::function<void()> call);

// The wait display of a thread, put in place by the window layer.
class WaitDisplay {
public:
    virtual ~WaitDisplay() = default;
    // Keeps the thread's events turning until finished() holds (it is asked again whenever an event
    // came in, and at least every 50 ms); calls cancel() when the person presses Cancel.
    virtual void wait(const QString& what, const std::function<bool()>& finished, const std::function<void()>& cancel) = 0;
};
// Puts a display in place for the calling thread (not owned); nullptr takes it away.
void setWaitDisplay(WaitDisplay* display);

}  // namespace vt
