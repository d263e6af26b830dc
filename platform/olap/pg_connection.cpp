#include "olap/pg_connection.h"

#include "olap/olap_error.h"
#include "runtime/waiting.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <libpq-fe.h>
#include <poll.h>
#include <sys/socket.h>
#include <vector>

namespace vt::olap {

namespace {

// The service files libpq reads, in its order.
QStringList serviceFiles() {
    QStringList files;
    const QString own = qEnvironmentVariable("PGSERVICEFILE");
    files << (own.isEmpty() ? QDir::homePath() + QStringLiteral("/.pg_service.conf") : own);
    const QString sysconf = qEnvironmentVariable("PGSYSCONFDIR");
    files << (sysconf.isEmpty() ? QStringLiteral("/etc/postgresql-common") : sysconf) + QStringLiteral("/pg_service.conf");
    return files;
}

bool serviceDefined(const QString& name) {
    const QString section = QLatin1Char('[') + name + QLatin1Char(']');
    for (const QString& path : serviceFiles()) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) continue;
        while (!f.atEnd())
            if (QString::fromUtf8(f.readLine()).trimmed() == section) return true;
    }
    return false;
}

// libpq's message on one line: its lines are sentences (the reason, then a hint), kept apart.
QString oneLine(const char* message) {
    QStringList parts;
    for (const QString& line : QString::fromUtf8(message).split(QLatin1Char('\n'))) {
        const QString piece = line.simplified();
        if (!piece.isEmpty()) parts << piece;
    }
    QString out;
    for (const QString& piece : parts) {
        if (!out.isEmpty()) {
            const QChar last = out.back();
            out += (last == QLatin1Char('.') || last == QLatin1Char('?') || last == QLatin1Char('!') || last == QLatin1Char(':') ||
                    last == QLatin1Char(';'))
                       ? QStringLiteral(" ")
                       : QStringLiteral(". ");
        }
        out += piece;
    }
    return out;
}

// libpq's last message of a connection, fit to show.
QString reasonOf(pg_conn* conn) {
    if (!conn) return QStringLiteral("out of memory");
    const QString r = oneLine(PQerrorMessage(conn));
    return r.isEmpty() ? QStringLiteral("the connection was refused") : r;
}

// The current time limits and activity of this thread.
struct CallSettings {
    int commandMs = 0;
    int connectSeconds = -1;  // -1: the default
    QString activity;
};
thread_local CallSettings t_settings;

// This thread's work to do while its next statement is on the server, and the connection whose
// answer it waits for while doing it.
thread_local PgMeanwhile* t_meanwhile = nullptr;
thread_local const PgConnection* t_meanwhileOn = nullptr;

int defaultConnectSeconds() {
    bool ok = false;
    const int fromEnvironment = qEnvironmentVariableIntValue("PGCONNECT_TIMEOUT", &ok);
    return ok && fromEnvironment >= 0 ? fromEnvironment : 15;
}

// The shared connections, by server text and the environment that names the database.
struct SharedConnections {
    std::mutex mutex;
    QHash<QString, std::weak_ptr<PgConnection>> byKey;
};
SharedConnections& sharedConnections() {
    static SharedConnections s;
    return s;
}
QString sharedKey(const QString& server) {
    QStringList key{server.trimmed()};
    for (const char* name : {"PGDATABASE", "PGSERVICE", "PGSERVICEFILE", "PGHOST", "PGPORT", "PGUSER"})
        key << qEnvironmentVariable(name);
    return key.join(QChar(1));
}

// An array of int4 in the server's binary form: dimensions, no nulls, the element type, then each
// element's length and value, every number big-endian.
QByteArray int4ArrayBinary(const std::vector<int32_t>& values) {
    constexpr uint32_t kInt4 = 23;
    const bool empty = values.empty();
    QByteArray out(static_cast<qsizetype>((empty ? 12 : 20) + 8 * values.size()), Qt::Uninitialized);
    char* at = out.data();
    auto put = [&](uint32_t v) {
        qToBigEndian(v, at);
        at += 4;
    };
    put(empty ? 0 : 1);
    put(0);
    put(kInt4);
    if (!empty) {
        put(static_cast<uint32_t>(values.size()));
        put(1);
    }
    for (const int32_t v : values) {
        put(4);
        put(static_cast<uint32_t>(v));
    }
    return out;
}

}  // namespace

// A statement's parameters as libpq takes them: UTF-8 texts (a null QString as SQL NULL), or
// arrays of int4 in binary form.
struct PgConnection::WireParams {
    std::vector<QByteArray> data;
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    bool binary = false;
    explicit WireParams(const QStringList& params) {
        data.reserve(params.size());
        for (const QString& p : params) {
            data.push_back(p.toUtf8());
            values.push_back(p.isNull() ? nullptr : data.back().constData());
        }
    }
    explicit WireParams(const std::vector<std::vector<int32_t>>& arrays) : binary(true) {
        data.reserve(arrays.size());
        for (const auto& a : arrays) {
            data.push_back(int4ArrayBinary(a));
            values.push_back(data.back().constData());
            lengths.push_back(static_cast<int>(data.back().size()));
            formats.push_back(1);
        }
    }
    // Numbers as int4 in binary form, each a parameter of its own.
    struct Int4s {};
    WireParams(Int4s, const std::vector<int32_t>& numbers) : binary(true) {
        data.reserve(numbers.size());
        for (const int32_t v : numbers) {
            QByteArray& d = data.emplace_back(4, Qt::Uninitialized);
            qToBigEndian(static_cast<uint32_t>(v), d.data());
            values.push_back(d.constData());
            lengths.push_back(4);
            formats.push_back(1);
        }
    }
    int count() const { return static_cast<int>(values.size()); }
    const int* lengthsOrNull() const { return binary ? lengths.data() : nullptr; }
    const int* formatsOrNull() const { return binary ? formats.data() : nullptr; }
};

PgTarget pgTargetOf(const QString& server) {
    const QString text = server.trimmed();
    PgTarget t;
    // "host:port": one colon, a port of one to five digits (looked at by hand: a pattern compiled
    // for it cost a fresh program's connecting most of a millisecond).
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    const QStringView host = QStringView(text).left(colon), port = QStringView(text).mid(colon + 1);
    const bool digits = !port.isEmpty() && port.size() <= 5 &&
                        std::all_of(port.begin(), port.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    if (colon > 0 && digits && !host.contains(QLatin1Char('\n'))) {
        t.host = host.toString();
        t.port = port.toString();
    } else if (serviceDefined(text)) {
        t.service = text;
    } else {
        t.host = text;
    }
    return t;
}

std::vector<std::pair<QByteArray, QByteArray>> pgTargetKeywords(const QString& server) {
    const PgTarget t = pgTargetOf(server);
    std::vector<std::pair<QByteArray, QByteArray>> out;
    if (!t.service.isEmpty()) out.emplace_back("service", t.service.toUtf8());
    if (!t.host.isEmpty()) out.emplace_back("host", t.host.toUtf8());
    if (!t.port.isEmpty()) out.emplace_back("port", t.port.toUtf8());
    if (t.service.isEmpty() && qEnvironmentVariableIsEmpty("PGDATABASE") && qEnvironmentVariableIsEmpty("PGSERVICE"))
        out.emplace_back("dbname", "vantrel");
    return out;
}

QString expectedDatabase(const QString& server) {
    if (!pgTargetOf(server).service.isEmpty() || !qEnvironmentVariableIsEmpty("PGSERVICE")) return QString();
    const QString named = qEnvironmentVariable("PGDATABASE");
    return named.isEmpty() ? QStringLiteral("vantrel") : named;
}

// ----- PgResult -----

namespace {

// The type numbers of the server's binary answers a figure may come in.
constexpr Oid kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kFloat4 = 700, kFloat8 = 701, kTimestamp = 1114, kTimestampTz = 1184;

// A value sent in binary: the server's own bytes, most significant first.
template <typename T>
T bigEndian(const char* bytes) {
    T v;
    std::memcpy(&v, bytes, sizeof v);
    return qFromBigEndian(v);
}

}  // namespace

// How each column's figures are read, worked out once for the answer rather than asked of it at
// every value (an aggregation's thousands of rows, each of a dozen figures).
enum class PgResult::Kind : uint8_t { Text, Int2, Int4, Int8, Float4, Float8, Bool, Timestamp, OtherBinary };

PgResult::PgResult(pg_result* r) : result_(r, PQclear) {
    if (!r) return;
    const int columns = PQnfields(r);
    kinds_.reserve(size_t(std::max(columns, 0)));
    for (int c = 0; c < columns; ++c) {
        Kind kind = Kind::Text;
        if (PQfformat(r, c) != 0) {
            switch (PQftype(r, c)) {
            case kInt2: kind = Kind::Int2; break;
            case kInt4: kind = Kind::Int4; break;
            case kInt8: kind = Kind::Int8; break;
            case kFloat4: kind = Kind::Float4; break;
            case kFloat8: kind = Kind::Float8; break;
            case kBool: kind = Kind::Bool; break;
            case kTimestamp:
            case kTimestampTz: kind = Kind::Timestamp; break;
            default: kind = Kind::OtherBinary; break;
            }
        }
        kinds_.push_back(kind);
    }
}
int PgResult::rows() const { return result_ ? PQntuples(result_.get()) : 0; }
bool PgResult::isNull(int row, int column) const { return PQgetisnull(result_.get(), row, column) != 0; }
QString PgResult::text(int row, int column) const {
    return QString::fromUtf8(PQgetvalue(result_.get(), row, column), PQgetlength(result_.get(), row, column));
}

PgResult::Kind PgResult::kindOf(int column) const {
    return column >= 0 && size_t(column) < kinds_.size() ? kinds_[size_t(column)] : Kind::Text;
}

// An integer column's value in binary (`kind` Int2, Int4 or Int8): 0 where it has not the type's bytes.
int64_t PgResult::binaryInteger(Kind kind, const char* v, int length) {
    switch (kind) {
    case Kind::Int2: return length == 2 ? bigEndian<int16_t>(v) : 0;
    case Kind::Int4: return length == 4 ? bigEndian<int32_t>(v) : 0;
    default: return length == 8 ? bigEndian<int64_t>(v) : 0;
    }
}

int64_t PgResult::integer(int row, int column) const {
    const pg_result* r = result_.get();
    const Kind kind = kindOf(column);
    if (kind == Kind::Text) return std::strtoll(PQgetvalue(r, row, column), nullptr, 10);
    if (kind == Kind::Int2 || kind == Kind::Int4 || kind == Kind::Int8) return binaryInteger(kind, PQgetvalue(r, row, column), PQgetlength(r, row, column));
    return static_cast<int64_t>(number(row, column));
}
double PgResult::number(int row, int column) const {
    const pg_result* r = result_.get();
    const Kind kind = kindOf(column);
    if (kind == Kind::Text) return std::strtod(PQgetvalue(r, row, column), nullptr);
    const char* v = PQgetvalue(r, row, column);
    const int length = PQgetlength(r, row, column);
    switch (kind) {
    case Kind::Int2:
    case Kind::Int4:
    case Kind::Int8: return static_cast<double>(binaryInteger(kind, v, length));
    case Kind::Float4: return length == 4 ? std::bit_cast<float>(bigEndian<uint32_t>(v)) : 0;
    case Kind::Float8: return length == 8 ? std::bit_cast<double>(bigEndian<uint64_t>(v)) : 0;
    default: return std::strtod(QByteArray(v, length).constData(), nullptr);
    }
}
QByteArray PgResult::bytes(int row, int column) const {
    return QByteArray(PQgetvalue(result_.get(), row, column), PQgetlength(result_.get(), row, column));
}
bool PgResult::boolean(int row, int column) const {
    const char* v = PQgetvalue(result_.get(), row, column);
    const int length = PQgetlength(result_.get(), row, column);
    if (kindOf(column) == Kind::Bool) return length == 1 && v[0] != 0;
    return length == 1 && v[0] == 't';
}
std::optional<int64_t> PgResult::microsecondsFrom2000(int row, int column) const {
    const pg_result* r = result_.get();
    if (kindOf(column) != Kind::Timestamp || PQgetisnull(r, row, column) || PQgetlength(r, row, column) != 8) return std::nullopt;
    const int64_t us = bigEndian<int64_t>(PQgetvalue(r, row, column));
    // The server's infinities.
    if (us == std::numeric_limits<int64_t>::max() || us == std::numeric_limits<int64_t>::min()) return std::nullopt;
    return us;
}

// ----- limits and activity -----

PgLimits::PgLimits(int commandSeconds, int connectSeconds) : PgLimits(std::chrono::seconds(std::max(0, commandSeconds)), connectSeconds) {}
PgLimits::PgLimits(std::chrono::milliseconds command, int connectSeconds) : command_(t_settings.commandMs), connect_(t_settings.connectSeconds) {
    t_settings.commandMs = static_cast<int>(std::max<int64_t>(0, command.count()));
    t_settings.connectSeconds = std::max(0, connectSeconds);
}
PgLimits::~PgLimits() {
    t_settings.commandMs = command_;
    t_settings.connectSeconds = connect_;
}
int PgLimits::commandSeconds() { return (t_settings.commandMs + 999) / 1000; }
int PgLimits::connectSeconds() { return t_settings.connectSeconds < 0 ? defaultConnectSeconds() : t_settings.connectSeconds; }

PgMeanwhile::PgMeanwhile(std::function<void()> work) : work_(std::move(work)), previous_(t_meanwhile) { t_meanwhile = this; }
PgMeanwhile::~PgMeanwhile() { t_meanwhile = previous_; }

void PgMeanwhile::runNow(const PgConnection* on) {
    if (!t_meanwhile || !t_meanwhile->work_ || t_meanwhileOn) return;
    const std::function<void()> work = std::move(t_meanwhile->work_);
    t_meanwhile->work_ = nullptr;
    t_meanwhileOn = on;
    try {
        work();
    } catch (...) {
        // Left to the caller, who does the work again after the answer and meets what failed then.
    }
    t_meanwhileOn = nullptr;
}

// A statement sent on the connection whose answer the thread waits for while it works meanwhile
// would wait for the connection the thread holds itself.
void PgConnection::refuseMeanwhile() const {
    if (t_meanwhileOn == this)
        raiseOlap(QStringLiteral("A statement was sent to the OLAP server '%1' while the answer to another was awaited").arg(server_));
}

PgActivity::PgActivity(QString text) : previous_(std::move(t_settings.activity)) { t_settings.activity = std::move(text); }
PgActivity::~PgActivity() { t_settings.activity = std::move(previous_); }
QString PgActivity::current() { return t_settings.activity; }

// ----- PgConnection -----

// One call's state, shared by the worker, the waiting thread and the thread that cancels it.
struct PgConnection::Call {
    std::mutex mutex;
    bool cancelRequested = false;
    bool running = false;  // a statement is on the server
    std::shared_ptr<pg_cancel> cancel;
    int socket = -1;
    std::atomic<bool> stop{false};
    bool cut = false;  // the socket was shut down under the statement
};

struct PgConnection::Outcome {
    WaitEnd end = WaitEnd::Finished;
    bool connected = false;
    bool abandoned = false;  // cancelled before the statement was sent
    QString why;             // why no connection was made
    // Taken while the call held the connection, for what a failure raises.
    bool lost = false;  // the connection broke during the call
    QString reason;     // libpq's last message, as reasonOf says it
};

bool PgConnection::connectLocked(Call& call, int connectSeconds, QString& why) {
    const PgTarget t = pgTargetOf(server_);
    std::vector<QByteArray> keys, values;
    auto add = [&](const char* k, const QString& v) {
        keys.emplace_back(k);
        values.push_back(v.toUtf8());
    };
    for (auto& [k, v] : pgTargetKeywords(server_)) {
        keys.push_back(std::move(k));
        values.push_back(std::move(v));
    }
    if (connectSeconds > 0) add("connect_timeout", QString::number(std::max(2, connectSeconds)));
    add("application_name", QStringLiteral("vantrel"));
    add("client_encoding", QStringLiteral("UTF8"));
    // Starting parallel workers took 45 ms a statement on the servers measured, where the planner
    // counts it as 1,000 units (about a millisecond): the cells of a commit, 1,600 searches of the
    // facts' index, went to workers and took 60 ms instead of 15. Counted at 10,000 units, workers
    // are left to statements that read hundreds of thousands of rows. Settings the account gives in
    // PGOPTIONS come after and win; a service file's options are left as they are.
    // The server's notices below warnings are not wanted either: asked for here, a new server
    // process need not be sent a statement for it.
    const bool ownOptions = t.service.isEmpty() && qEnvironmentVariableIsEmpty("PGSERVICE");
    if (ownOptions)
        add("options", QStringLiteral("-c parallel_setup_cost=10000 -c client_min_messages=warning ") + QString::fromLocal8Bit(qgetenv("PGOPTIONS")));
    // A server that went away without a word is noticed within a minute or so.
    add("keepalives_idle", QStringLiteral("30"));
    add("keepalives_interval", QStringLiteral("10"));
    add("keepalives_count", QStringLiteral("3"));
    std::vector<const char*> k, v;
    for (size_t i = 0; i < keys.size(); ++i) {
        k.push_back(keys[i].constData());
        v.push_back(values[i].constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);

    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(connectSeconds);
    pg_conn* fresh = PQconnectStartParams(k.data(), v.data(), 0);
    if (!fresh) {
        why = QStringLiteral("out of memory");
        return false;
    }
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (PQstatus(fresh) != CONNECTION_BAD && state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
        if (call.stop.load()) {
            PQfinish(fresh);
            why = QStringLiteral("the connection was not waited for");
            return false;
        }
        if (connectSeconds > 0 && Clock::now() >= deadline) {
            PQfinish(fresh);
            why = QStringLiteral("timeout expired");
            return false;
        }
        pollfd p{PQsocket(fresh), static_cast<short>(state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        const int ready = p.fd >= 0 ? ::poll(&p, 1, 50) : 1;
        if (ready != 0) state = PQconnectPoll(fresh);
    }
    if (PQstatus(fresh) != CONNECTION_OK) {
        why = oneLine(PQerrorMessage(fresh));
        if (why.isEmpty()) why = QStringLiteral("the connection was refused");
        PQfinish(fresh);
        return false;
    }
    if (!ownOptions) PQclear(PQexec(fresh, "SET client_min_messages = warning"));
    // Publishing and removing a cube say so on this channel, so that a reader
    // need not ask at each query whether its cube is still the one published.
    PQclear(PQexec(fresh, "LISTEN vantrel_cubes"));
    ++cubesChanged_;  // what was said while no connection listened is not known
    ++connections_;   // nor is any statement prepared on the one before
    if (conn_) PQfinish(conn_);
    conn_ = fresh;
    return true;
}

namespace {

// How long a statement's answer is waited for on the calling thread before a worker takes over.
constexpr auto kQuickAnswer = std::chrono::milliseconds(30);

// Takes the next result of a statement into what its answer keeps: the first failure, else the
// last result. Answers whether the answer ends there (a COPY begins).
bool keepResult(pg_result*& kept, pg_result* r) {
    const ExecStatusType s = PQresultStatus(r);
    if (kept && PQresultStatus(kept) == PGRES_FATAL_ERROR) {
        PQclear(r);
    } else {
        if (kept) PQclear(kept);
        kept = r;
    }
    return s == PGRES_COPY_IN || s == PGRES_COPY_OUT || s == PGRES_COPY_BOTH;
}

// Reads the answer of the statement sent on from `sofar` (what came already); blocks until it is
// whole.
pg_result* restOfAnswer(pg_conn* c, pg_result* sofar) {
    pg_result* kept = sofar;
    while (pg_result* r = PQgetResult(c))
        if (keepResult(kept, r)) break;
    return kept;
}

// Lets the connection go at the end of a scope, unless told it was handed on.
struct Holding {
    std::binary_semaphore& busy;
    bool held = true;
    ~Holding() {
        if (held) busy.release();
    }
};

}  // namespace

uint64_t PgConnection::cubesChanged() {
    if (!busy_.try_acquire()) return ++cubesChanged_;
    const Holding holding{busy_};
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK || PQconsumeInput(conn_) == 0) return ++cubesChanged_;
    while (PGnotify* notice = PQnotifies(conn_)) {
        ++cubesChanged_;
        PQfreemem(notice);
    }
    return cubesChanged_;
}

template <class Read>
auto PgConnection::whileHeld(Read read) {
    busy_.acquire();
    const Holding holding{busy_};
    return read(conn_);
}

QString PgConnection::user() {
    return whileHeld([](pg_conn* c) { return c && PQstatus(c) == CONNECTION_OK ? QString::fromUtf8(PQuser(c)) : QString(); });
}

int PgConnection::backendPid() {
    return whileHeld([](pg_conn* c) { return c && PQstatus(c) == CONNECTION_OK ? PQbackendPID(c) : 0; });
}

PgConnection::AtOnce PgConnection::answerAtOnce(const std::function<int(pg_conn*)>& send, pg_result*& result, Outcome& outcome, bool meanwhile) {
    using Clock = std::chrono::steady_clock;
    result = nullptr;
    refuseMeanwhile();
    if (!busy_.try_acquire()) return AtOnce::NotSent;
    Holding holding{busy_};
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK || PQisBusy(conn_) || send(conn_) != 1) return AtOnce::NotSent;
    outcome.connected = true;
    if (meanwhile) PgMeanwhile::runNow(this);
    auto answered = [&] {
        outcome.lost = PQstatus(conn_) != CONNECTION_OK;
        outcome.reason = reasonOf(conn_);
        return AtOnce::Answered;
    };
    const Clock::time_point until = Clock::now() + kQuickAnswer;
    for (;;) {
        // A connection that broke: PQgetResult says so.
        const bool broken = PQconsumeInput(conn_) == 0;
        while (broken || !PQisBusy(conn_)) {
            pg_result* r = PQgetResult(conn_);
            if (!r || keepResult(result, r)) return answered();
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) {
            holding.held = false;  // the worker that reads the rest lets it go
            return AtOnce::Coming;
        }
        pollfd f{PQsocket(conn_), POLLIN, 0};
        if (f.fd < 0) return answered();
        ::poll(&f, 1, static_cast<int>(left));
    }
}

PgConnection::Outcome PgConnection::run(const std::function<void(pg_conn*)>& work, bool held, bool copying) {
    if (!held) refuseMeanwhile();
    lastSqlState_.clear();
    const auto call = std::make_shared<Call>();
    Outcome outcome;
    const int connectSeconds = PgLimits::connectSeconds();
    // A caller that holds the connection has a statement on the server. Else the connection is
    // looked at only when no other call holds it; one that does is not waited for here.
    bool connecting = false;
    if (!held && busy_.try_acquire()) {
        const Holding holding{busy_};
        connecting = !conn_ || PQstatus(conn_) != CONNECTION_OK;
    }
    const QString waitingFor = connecting ? QStringLiteral("Connecting to the OLAP server '%1'...").arg(server_)
                                          : QStringLiteral("Waiting for the OLAP server '%1'...").arg(server_);
    const QString activity = PgActivity::current();

    OutsideWork outside;
    outside.what = activity.isEmpty() || connecting ? waitingFor : activity + QLatin1Char('\n') + waitingFor;
    outside.timeoutMs = t_settings.commandMs;
    outside.run = [&] {
        if (!held) busy_.acquire();
        const Holding holding{busy_};
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
            if (!connectLocked(*call, connectSeconds, outcome.why)) return;
        }
        outcome.connected = true;
        bool cancelNow = false;
        {
            std::lock_guard<std::mutex> state(call->mutex);
            if (call->cancelRequested) {
                // Nothing was sent yet: nothing to stop. A statement the caller sent is on the
                // server: it is cancelled there and its answer read to its end below.
                if (!held) {
                    outcome.abandoned = true;
                    return;
                }
                cancelNow = true;
            }
            call->cancel = std::shared_ptr<pg_cancel>(PQgetCancel(conn_), PQfreeCancel);
            call->socket = PQsocket(conn_);
            call->running = true;
        }
        if (cancelNow && call->cancel) {
            char message[256];
            PQcancel(call->cancel.get(), message, sizeof message);
        }
        work(conn_);
        outcome.lost = PQstatus(conn_) != CONNECTION_OK;
        outcome.reason = reasonOf(conn_);
        std::lock_guard<std::mutex> state(call->mutex);
        call->running = false;
        // A connection whose socket was cut under a statement, or whose statement's answer was not
        // read to its end, would hand the rest of that answer to the next statement: it is closed,
        // and made anew for the next call.
        const bool unread = !copying && PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) == PQTRANS_ACTIVE;
        if (call->cut || unread) {
            if (unread && !outcome.lost) {
                outcome.lost = true;
                outcome.reason = QStringLiteral("the answer to a statement was cut off");
            }
            PQfinish(conn_);
            conn_ = nullptr;
            ++cubesChanged_;
        }
    };
    outside.cancel = [call] {
        std::shared_ptr<pg_cancel> cancel;
        {
            std::lock_guard<std::mutex> state(call->mutex);
            call->cancelRequested = true;
            if (call->running) cancel = call->cancel;
        }
        call->stop = true;
        if (cancel) {
            char message[256];
            PQcancel(cancel.get(), message, sizeof message);
        }
    };
    // A server that does not answer the cancel request either: the connection is cut, and made
    // anew for the next call.
    outside.cutOff = [call] {
        std::lock_guard<std::mutex> state(call->mutex);
        if (call->running && call->socket >= 0) {
            ::shutdown(call->socket, SHUT_RDWR);
            call->cut = true;
        }
    };
    outcome.end = waitOutside(outside);
    return outcome;
}

std::shared_ptr<PgConnection> PgConnection::open(const QString& server) {
    std::shared_ptr<PgConnection> pg(new PgConnection());
    pg->server_ = server.trimmed();
    const Outcome o = pg->run([](pg_conn*) {});
    if (!o.connected) {
        if (o.end == WaitEnd::Cancelled) pg->raiseCancelled();
        raiseError(kErrUnreachable,
                   QStringLiteral("The OLAP server '%1' cannot be reached: %2")
                       .arg(pg->server_, o.end == WaitEnd::TimedOut ? QStringLiteral("timeout expired") : o.why),
                   olapErrorSource());
    }
    return pg;
}

std::shared_ptr<PgConnection> PgConnection::shared(const QString& server) {
    SharedConnections& all = sharedConnections();
    const QString key = sharedKey(server);
    {
        std::lock_guard<std::mutex> lock(all.mutex);
        if (std::shared_ptr<PgConnection> live = all.byKey.value(key).lock()) return live;
    }
    std::shared_ptr<PgConnection> pg = open(server);
    std::lock_guard<std::mutex> lock(all.mutex);
    // Another call may have made one meanwhile (a wait lets events run): the first one stays.
    if (std::shared_ptr<PgConnection> live = all.byKey.value(key).lock()) return live;
    for (auto it = all.byKey.begin(); it != all.byKey.end();) it = it->expired() ? all.byKey.erase(it) : std::next(it);
    all.byKey.insert(key, pg);
    return pg;
}

PgConnection::~PgConnection() {
    if (conn_) PQfinish(conn_);
}

void PgConnection::raiseUnreachable(const QString& why) const {
    raiseError(kErrUnreachable, QStringLiteral("The OLAP server '%1' cannot be reached: %2").arg(server_, why), olapErrorSource());
}

void PgConnection::raiseCancelled() const {
    raiseError(err::UserInterrupt, QStringLiteral("Waiting for the OLAP server '%1' was cancelled").arg(server_), olapErrorSource());
}

void PgConnection::raiseTimedOut() const {
    raiseError(kErrTimeout,
               QStringLiteral("The OLAP server '%1' did not answer within %2 seconds").arg(server_).arg(PgLimits::commandSeconds()),
               olapErrorSource());
}

void PgConnection::raiseFailure(const QString& context, pg_result* result, const Outcome& outcome) const {
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    lastSqlState_ = state ? QString::fromLatin1(state) : QString();
    if (outcome.lost) {
        lastSqlState_.clear();
        if (result) PQclear(result);
        raiseUnreachable(outcome.reason);
    }
    // The server's own words, without the lines that say where in its code it was (a function's
    // CONTEXT) or how to go on in psql.
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const char* detail = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL) : nullptr;
    QString why = primary ? oneLine(primary) + (detail ? QStringLiteral(": ") + oneLine(detail) : QString())
                          : result ? oneLine(PQresultErrorMessage(result)) : outcome.reason;
    if (result) PQclear(result);
    if (why.startsWith(QLatin1String("ERROR:"))) why = why.mid(6).trimmed();
    // A time limit the server's administrator set, not the program's.
    if (lastSqlState_ == QLatin1String("57014") && why.contains(QLatin1String("statement timeout")))
        raiseError(kErrTimeout,
                   QStringLiteral("%1: the OLAP server '%2' stopped the work, as it took longer than the server allows").arg(context, server_),
                   olapErrorSource());
    raiseOlap(context + QStringLiteral(": ") + why);
}

PgResult PgConnection::answer(const Outcome& outcome, pg_result* result, const QString& context) {
    const ExecStatusType s = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    // Work the server finished stands, even when the person pressed Cancel a moment too late.
    if (outcome.connected && (s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK)) return PgResult(result);
    if (result) PQclear(result);
    if (outcome.end == WaitEnd::Cancelled) raiseCancelled();
    if (outcome.end == WaitEnd::TimedOut) raiseTimedOut();
    if (!outcome.connected) raiseUnreachable(outcome.why);
    // Nothing to show but libpq's own message: the statement did not come back.
    if (!result) raiseFailure(context, nullptr, outcome);
    return PgResult();  // not reached
}

PgResult PgConnection::exec(const QByteArray& sql, const QStringList& params, const QString& context) {
    return execFormat(sql, params, context, 0);
}

PgResult PgConnection::execBinaryAnswer(const QByteArray& sql, const QStringList& params, const QString& context) {
    return execFormat(sql, params, context, 1);
}

PgResult PgConnection::execBinaryArrays(const QByteArray& sql, const std::vector<std::vector<int32_t>>& int4Arrays, const QString& context) {
    return execWire(sql, WireParams(int4Arrays), context, 1);
}

PgResult PgConnection::execFormat(const QByteArray& sql, const QStringList& params, const QString& context, int resultFormat) {
    return execWire(sql, WireParams(params), context, resultFormat);
}

PgResult PgConnection::execWire(const QByteArray& sql, const WireParams& p, const QString& context, int resultFormat) {
    return execSent(
        [&](pg_conn* c) {
            return PQsendQueryParams(c, sql.constData(), p.count(), nullptr, p.values.data(), p.lengthsOrNull(), p.formatsOrNull(), resultFormat);
        },
        context);
}

PgResult PgConnection::execSent(const std::function<int(pg_conn*)>& send, const QString& context, bool meanwhile) {
    pg_result* r = nullptr;
    lastSqlState_.clear();
    // Most answers come at once: read on this thread. The others are waited for as any call.
    Outcome quick;
    const AtOnce sent = answerAtOnce(send, r, quick, meanwhile);
    if (sent == AtOnce::Answered) {
        const ExecStatusType s = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
        if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) raiseFailure(context, r, quick);
        return answer(quick, r, context);
    }
    // Not sent (the connection was in use, or is to be made anew): sent by the worker, and its
    // answer read there.
    const Outcome o = run(
        [&](pg_conn* c) {
            if (sent == AtOnce::Coming) r = restOfAnswer(c, r);
            else r = send(c) == 1 ? restOfAnswer(c, nullptr) : nullptr;
        },
        sent == AtOnce::Coming);
    const ExecStatusType s = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (o.connected && o.end == WaitEnd::Finished && s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) raiseFailure(context, r, o);
    return answer(o, r, context);
}

PgResult PgConnection::execKept(const QByteArray& sql, const std::vector<int32_t>& int4s, const QString& context) {
    const WireParams p(WireParams::Int4s{}, int4s);
    for (int attempt = 0;; ++attempt) {
        QByteArray name;
        bool full = false;
        {
            const std::lock_guard lock(keptMutex_);
            const auto it = kept_.constFind(sql);
            if (it != kept_.cend() && it->connection == connections_.load()) name = it->name;
            full = kept_.size() >= static_cast<qsizetype>(kMostKept);
        }
        if (name.isEmpty()) {
            // A bounded number stay prepared: past it, all of them go and are prepared again as
            // they come.
            if (full) {
                command("DEALLOCATE ALL", context);
                const std::lock_guard lock(keptMutex_);
                kept_.clear();
            }
            {
                const std::lock_guard lock(keptMutex_);
                name = "vantrel_" + QByteArray::number(++keptNamed_);
            }
            const std::vector<Oid> types(int4s.size(), kInt4);
            execSent([&](pg_conn* c) { return PQsendPrepare(c, name.constData(), sql.constData(), p.count(), types.data()); }, context, false);
            const std::lock_guard lock(keptMutex_);
            kept_.insert(sql, Kept{name, connections_.load()});
        }
        try {
            return execSent(
                [&](pg_conn* c) {
                    return PQsendQueryPrepared(c, name.constData(), p.count(), p.values.data(), p.lengthsOrNull(), p.formatsOrNull(), 1);
                },
                context);
        } catch (const VtError&) {
            // The connection was made anew between preparing and running (the statement is not
            // there): prepared again, once.
            if (attempt > 0 || lastSqlState_ != QLatin1String("26000")) throw;
            const std::lock_guard lock(keptMutex_);
            kept_.remove(sql);
        }
    }
}

bool PgConnection::connected() {
    return whileHeld([](pg_conn* c) { return c && PQstatus(c) == CONNECTION_OK; });
}

bool PgConnection::idle() {
    return whileHeld([](pg_conn* c) { return c && PQstatus(c) == CONNECTION_OK && PQtransactionStatus(c) == PQTRANS_IDLE; });
}

void PgConnection::rollback() noexcept {
    if (!connected()) return;
    try {
        command("ROLLBACK", QStringLiteral("rollback"));
    } catch (...) {
        // The connection went away meanwhile: the server ended the transaction with it.
    }
}

PgResult PgConnection::execBinary(const QByteArray& sql, const QStringList& params, const QByteArray& binary,
                                  const QString& context) {
    std::vector<QByteArray> texts;
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    texts.reserve(params.size());
    for (const QString& p : params) {
        texts.push_back(p.toUtf8());
        values.push_back(p.isNull() ? nullptr : texts.back().constData());
        lengths.push_back(0);
        formats.push_back(0);
    }
    values.push_back(binary.constData());
    lengths.push_back(static_cast<int>(binary.size()));
    formats.push_back(1);
    pg_result* r = nullptr;
    const Outcome o = run([&](pg_conn* c) {
        r = PQexecParams(c, sql.constData(), static_cast<int>(values.size()), nullptr, values.data(), lengths.data(),
                         formats.data(), 0);
    });
    const ExecStatusType s = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (o.connected && o.end == WaitEnd::Finished && s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) raiseFailure(context, r, o);
    return answer(o, r, context);
}

void PgConnection::copyIn(const QByteArray& copySql, const QByteArray& data, const QString& context) {
    copyInStart(copySql, context);
    copyInPut(data, context);
    copyInFinish(context);
}

namespace {

// On the worker: ends a COPY (failing it with `error` when given) and keeps the first result that
// was not a success.
void endCopy(pg_conn* c, const char* error, pg_result*& failed, bool& sendFailed) {
    if (PQputCopyEnd(c, error) != 1) sendFailed = true;
    while (pg_result* r = PQgetResult(c)) {
        if (!failed && PQresultStatus(r) != PGRES_COMMAND_OK)
            failed = r;
        else
            PQclear(r);
    }
}

}  // namespace

void PgConnection::copyInStart(const QByteArray& copySql, const QString& context) {
    pg_result* failed = nullptr;
    bool started = false;
    const Outcome o = run(
        [&](pg_conn* c) {
            pg_result* r = PQexec(c, copySql.constData());
            started = r && PQresultStatus(r) == PGRES_COPY_IN;
            if (started)
                PQclear(r);
            else
                failed = r;
        },
        false, true);
    if (o.connected && started && !o.abandoned) return;
    if (o.end == WaitEnd::Finished && o.connected && !o.abandoned) raiseFailure(context, failed, o);
    if (failed) PQclear(failed);
    answer(o, nullptr, context);
}

void PgConnection::copyInPut(const QByteArray& data, const QString& context) {
    pg_result* failed = nullptr;
    bool sendFailed = false;
    const Outcome o = run([&](pg_conn* c) {
        // Blocks of a few pages: libpq moves what a send leaves in its buffer to the front.
        constexpr qsizetype kBlock = 1 << 15;
        for (qsizetype at = 0; at < data.size() && !sendFailed; at += kBlock) {
            const int n = static_cast<int>(std::min(kBlock, data.size() - at));
            if (PQputCopyData(c, data.constData() + at, n) != 1) sendFailed = true;
        }
        // Rows that could not be sent end the COPY, with the server's reason when it gave one.
        if (sendFailed) endCopy(c, "the rows could not be sent", failed, sendFailed);
    }, false, true);
    if (o.connected && !sendFailed && !o.abandoned) return;
    if (o.end == WaitEnd::Finished && o.connected && !o.abandoned) raiseFailure(context, failed, o);
    if (failed) PQclear(failed);
    answer(o, nullptr, context);
}

void PgConnection::copyInFinish(const QString& context) {
    pg_result* failed = nullptr;  // the first result that was not a success
    bool sendFailed = false;
    const Outcome o = run([&](pg_conn* c) { endCopy(c, nullptr, failed, sendFailed); });
    if (o.connected && !failed && !sendFailed && !o.abandoned) return;
    if (o.end == WaitEnd::Finished && o.connected && !o.abandoned) raiseFailure(context, failed, o);
    if (failed) PQclear(failed);
    answer(o, nullptr, context);
}

QByteArray PgConnection::identifier(const QString& name) {
    QByteArray out = name.toUtf8();
    if (out.contains('\0')) raiseOlap(QStringLiteral("The name '%1' cannot be used on the OLAP server: it holds a zero character").arg(name));
    out.replace('"', "\"\"");
    return '"' + out + '"';
}

}  // namespace vt::olap
