#include "runtime/waiting.h"

#include "runtime/timers.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QPointer>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vt {

namespace {

using Clock = std::chrono::steady_clock;

// A wait this short turns no events: most answers come at once.
constexpr auto kQuiet = std::chrono::milliseconds(30);
// How long work that was asked to stop may take before it is cut off.
constexpr auto kCutOffAfter = std::chrono::milliseconds(3000);

std::atomic<uint64_t> g_cancelledWaits{0};
thread_local WaitDisplay* t_display = nullptr;

// The waits of this thread whose display turns its events, and the calls held until they end.
struct HeldCall {
    QPointer<QObject> context;
    bool hasContext = false;
    std::function<void()> call;
};
thread_local int t_turning = 0;
thread_local std::vector<HeldCall> t_held;
// The event deliveries on the thread's stack, and the depth of the one in which the outermost wait
// that holds calls came (-1: none holds them): they are held until that delivery is over.
thread_local int t_delivering = 0;
thread_local int t_holdAt = -1;

// The calls held during the waits that just ended go to the event loop, in their order.
void releaseHeld() {
    if (t_held.empty() || !QCoreApplication::instance()) return;
    std::vector<HeldCall> held;
    held.swap(t_held);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [held = std::move(held)] {
            for (const HeldCall& h : held)
                if (!h.hasContext || h.context) afterWaiting(h.context.data(), h.call);
        },
        Qt::QueuedConnection);
}

struct Ending {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
};

// Threads kept between waits: most waits are short, and starting a thread for each would cost
// about as much as the answer. A thread is started only when none is idle; none ever ends (the
// pool is never destroyed, so one still waiting at exit holds nothing that goes away).
class WorkerPool {
public:
    static WorkerPool& instance() {
        static WorkerPool* pool = new WorkerPool;
        return *pool;
    }
    void post(std::function<void()> job) {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
        if (idle_ < jobs_.size()) std::thread([this] { serve(); }).detach();
        else queued_.notify_one();
    }

private:
    void serve() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            if (jobs_.empty()) {
                ++idle_;
                queued_.wait(lock, [&] { return !jobs_.empty(); });
                --idle_;
            }
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            job = nullptr;
            lock.lock();
        }
    }
    std::mutex mutex_;
    std::condition_variable queued_;
    std::deque<std::function<void()>> jobs_;
    size_t idle_ = 0;
};

// Once no wait turns the events and the delivery the outermost one came in is over, what was held
// goes to the event loop.
void releaseWhenOver() {
    if (t_turning > 0 || t_holdAt < 0 || (t_holdAt > 0 && t_delivering >= t_holdAt)) return;
    t_holdAt = -1;
    releaseHeld();
}

// While one lives, the thread's events turn in a wait.
// What the waits of this thread whose display turns its events wait for, the innermost last.
thread_local QStringList t_waitingFor;

struct Turning {
    Turning() {
        ++t_turning;
        if (t_holdAt < 0 || t_delivering < t_holdAt) t_holdAt = t_delivering;
    }
    ~Turning() {
        --t_turning;
        releaseWhenOver();
    }
    Turning(const Turning&) = delete;
    Turning& operator=(const Turning&) = delete;
};

}  // namespace

void setWaitDisplay(WaitDisplay* display) { t_display = display; }

bool eventsTurnInAWait() { return t_turning > 0; }

QString waitingFor() { return t_waitingFor.isEmpty() ? QString() : t_waitingFor.last(); }

EventDelivery::EventDelivery() { ++t_delivering; }
EventDelivery::~EventDelivery() {
    --t_delivering;
    releaseWhenOver();
}

void afterWaiting(QObject* context, std::function<void()> call) {
    if (t_turning == 0 && t_holdAt < 0) {
        call();
        return;
    }
    t_held.push_back(HeldCall{context, context != nullptr, std::move(call)});
}

void postCall(QObject* context, std::function<void()> call) {
    QObject* receiver = context ? context : QCoreApplication::instance();
    if (!receiver) return;
    const bool hasContext = context != nullptr;
    QMetaObject::invokeMethod(
        receiver, [receiver, hasContext, call = std::move(call)] { afterWaiting(hasContext ? receiver : nullptr, call); },
        Qt::QueuedConnection);
}

CancelWatch::CancelWatch() : start_(g_cancelledWaits.load()) {}
bool CancelWatch::cancelled() const { return g_cancelledWaits.load() != start_; }

WaitEnd waitOutside(const OutsideWork& work) {
    const auto ending = std::make_shared<Ending>();
    WaitDisplay* display = t_display;
    QAbstractEventDispatcher* dispatcher = display ? QAbstractEventDispatcher::instance() : nullptr;
    // `work` is not touched once `done` is set: the caller may return then.
    WorkerPool::instance().post([&work, ending, dispatcher] {
        work.run();
        std::lock_guard<std::mutex> lock(ending->mutex);
        ending->done = true;
        ending->ended.notify_all();
        if (dispatcher) dispatcher->wakeUp();
    });

    const Clock::time_point start = Clock::now();
    bool cancelStarted = false, personCancelled = false, timedOut = false, cutOff = false;
    Clock::time_point cancelledAt;
    auto startCancel = [&] {
        if (cancelStarted) return;
        cancelStarted = true;
        cancelledAt = Clock::now();
        // The cancel may block (it reaches the server anew): it runs on a thread of its own, which
        // holds what it needs and may end after this wait.
        if (work.cancel) std::thread([cancel = work.cancel] { cancel(); }).detach();
    };
    auto done = [&] {
        std::lock_guard<std::mutex> lock(ending->mutex);
        return ending->done;
    };
    // Asked again and again while waiting: the time limit and the cut-off.
    auto finished = [&] {
        if (done()) return true;
        const Clock::time_point now = Clock::now();
        if (work.timeoutMs > 0 && !cancelStarted && now - start >= std::chrono::milliseconds(work.timeoutMs)) {
            timedOut = true;
            startCancel();
        }
        if (cancelStarted && !cutOff && now - cancelledAt >= kCutOffAfter) {
            cutOff = true;
            if (work.cutOff) work.cutOff();
        }
        return false;
    };
    {
        std::unique_lock<std::mutex> lock(ending->mutex);
        ending->ended.wait_for(lock, kQuiet, [&] { return ending->done; });
    }
    if (display && !done()) {
        Timer::HoldTicks held;
        const Turning turning;
        struct Said {
            explicit Said(const QString& what) { t_waitingFor << what; }
            ~Said() { t_waitingFor.removeLast(); }
            Said(const Said&) = delete;
            Said& operator=(const Said&) = delete;
        } said(work.what);
        display->wait(work.what, finished, [&] {
            if (cancelStarted || done()) return;
            personCancelled = true;
            ++g_cancelledWaits;
            startCancel();
        });
    }
    while (!finished()) {
        std::unique_lock<std::mutex> lock(ending->mutex);
        ending->ended.wait_for(lock, std::chrono::milliseconds(50), [&] { return ending->done; });
    }
    if (personCancelled) return WaitEnd::Cancelled;
    if (timedOut) return WaitEnd::TimedOut;
    return WaitEnd::Finished;
}

}  // namespace vt
