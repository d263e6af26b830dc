#include "olap/server_turns.h"

#include "olap/olap_error.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace vt::olap {

namespace {

// Who holds what a server process waits for: asked on a connection of its own, once a second
// after the first, while the statement waits.
class HolderWatch {
public:
    HolderWatch(QString server, int pid, QString what, std::function<void(const QString&)> say, QString context)
        : server_(std::move(server)), pid_(pid), what_(std::move(what)), say_(std::move(say)), context_(std::move(context)),
          thread_([this] { watch(); }) {}
    ~HolderWatch() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopped_ = true;
        }
        stop_.notify_all();
        thread_.join();
    }
    HolderWatch(const HolderWatch&) = delete;
    HolderWatch& operator=(const HolderWatch&) = delete;
    // Who held it when last asked ("" when no one was found).
    QString holder() {
        std::lock_guard<std::mutex> lock(mutex_);
        return holder_;
    }

private:
    void watch() {
        std::shared_ptr<PgConnection> watcher;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                if (stop_.wait_for(lock, std::chrono::seconds(1), [&] { return stopped_; })) return;
            }
            try {
                if (!watcher) watcher = PgConnection::open(server_);
                // The time of another role's transaction is shown to a superuser only: a publisher's
                // is the one it wrote taking the turn; without either, the time is left out.
                const PgResult r = watcher->exec(
                    "SELECT a.usename, a.pid, a.application_name, to_char(coalesce(a.xact_start, t.since), 'HH24:MI:SS') "
                    "FROM pg_stat_activity a LEFT JOIN vantrel.turns t ON t.pid = a.pid AND a.application_name = 'vantrel publish' "
                    "WHERE a.pid = ANY(pg_blocking_pids($1::integer)) ORDER BY a.pid LIMIT 1",
                    {QString::number(pid_)}, context_);
                if (r.rows() != 1) continue;
                const QString since = r.isNull(0, 3) ? QString() : QStringLiteral(" since ") + r.text(0, 3);
                const QString doing = r.text(0, 2) == QLatin1String("vantrel publish")
                                          ? QStringLiteral("who is publishing to %1%2").arg(what_, since)
                                          : QStringLiteral("who has held %1 in an open transaction%2").arg(what_, since);
                const QString now = QStringLiteral("%1 (process %2), %3").arg(r.text(0, 0), r.text(0, 1), doing);
                bool changed = false;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    changed = now != holder_;
                    holder_ = now;
                }
                if (changed && say_) say_(QStringLiteral("Waiting for ") + now);
            } catch (const VtError&) {
                // Only the message is missed.
            }
        }
    }

    const QString server_;
    const int pid_;
    const QString what_;
    const std::function<void(const QString&)> say_;
    const QString context_;
    std::mutex mutex_;
    std::condition_variable stop_;
    bool stopped_ = false;
    QString holder_;
    std::thread thread_;
};

}  // namespace

PgResult execWaiting(PgConnection& pg, const QByteArray& sql, const QStringList& params, const QString& what, const LockWait& wait,
                     const QString& context) {
    HolderWatch watch(pg.server(), pg.backendPid(), what, wait.say, context);
    try {
        // Not waiting at all still gives the server a moment to grant what no one holds.
        const PgLimits limits(wait.seconds > 0 ? std::chrono::milliseconds(wait.seconds * 1000LL) : std::chrono::milliseconds(200),
                              PgLimits::connectSeconds());
        return pg.exec(sql, params, context);
    } catch (const VtError& e) {
        if (e.number() != kErrTimeout) throw;
        const QString holder = watch.holder();
        raiseOlap(QStringLiteral("Gave up after %1 s waiting for %2").arg(wait.seconds).arg(holder.isEmpty() ? what : holder));
    }
}

}  // namespace vt::olap
