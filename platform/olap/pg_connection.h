#pragma once
// A connection to a PostgreSQL server that holds OLAP server cubes (server_cube.h).
//
// The server text a person types is a host name, "host:port", or a libpq service name. It reaches
// libpq as keyword/value parameters only, never inside a connection string, so no text of it
// becomes an option the person did not type. No user or password is passed: the person's own
// account connects, with ~/.pgpass, the service file and the PG* environment applying as usual.
// The database is PGDATABASE when set, else the service's, else "vantrel".
//
//   auto pg = PgConnection::shared("db.example.com:5433");   // raises "The OLAP server ... cannot be reached: ..."
//   PgResult r = pg->exec("SELECT cube FROM vantrel.cubes WHERE catalog = $1", {"Budgets"}, context);
//
// The program holds one connection per server (`shared`): every cube, pivot table and data entry
// sheet of the process that reads from that server uses it, one call at a time. Publishing and
// administration take one of their own (`open`).
//
// Every call runs on a worker thread while the calling thread waits (runtime/waiting.h): on the
// window's thread the window keeps repainting and, after a short delay, shows what it waits for
// with a Cancel that stops the statement on the server (libpq's cancel request). A call the
// person cancelled raises err::UserInterrupt; a statement that runs past the command time limit
// of the calling code (PgLimits) is cancelled and raises kErrTimeout; a connection that is not made
// within the connection time limit raises the "cannot be reached" text.
//
// Every statement is sent with bound parameters; names that must be identifiers go through
// `identifier`. A connection that broke (the server restarted) is made anew before the next
// statement; a statement that fails because the server went away raises the "cannot be reached"
// text with libpq's reason.
//
// libpq's connection is touched only by the thread that holds the connection (`busy_`): the one
// that makes a call, or the worker it hands the call to, which may replace a broken connection.
// What a failure raises (libpq's reason, whether the connection is lost) is taken while the call
// still holds it.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <utility>
#include <vector>

struct pg_conn;
struct pg_result;

namespace vt::olap {

class PgResult {
public:
    PgResult() = default;
    explicit PgResult(pg_result* r);
    int rows() const;
    bool isNull(int row, int column) const;
    QString text(int row, int column) const;
    // A number column's value, from its text or its binary form.
    int64_t integer(int row, int column) const;
    double number(int row, int column) const;
    QByteArray bytes(int row, int column) const;  // a bytea column sent in binary
    // A boolean column's value: "t" as text, a byte other than 0 in binary.
    bool boolean(int row, int column) const;
    // A timestamp column (with or without time zone) sent in binary: microseconds from
    // 2000-01-01 00:00 UTC; nothing for a null, an infinite time or a column of another kind.
    std::optional<int64_t> microsecondsFrom2000(int row, int column) const;
    pg_result* handle() const { return result_.get(); }

private:
    enum class Kind : uint8_t;
    Kind kindOf(int column) const;
    static int64_t binaryInteger(Kind kind, const char* v, int length);
    std::shared_ptr<pg_result> result_;
    std::vector<Kind> kinds_;  // by column
};

// The time limits of the server calls made while one lives (the ADO connection's CommandTimeout
// and ConnectionTimeout), in seconds; 0 is no limit. Outside any: no command limit, 15 seconds to
// connect (PGCONNECT_TIMEOUT, when set, stands for the latter).
class PgLimits {
public:
    PgLimits(int commandSeconds, int connectSeconds);
    // A command limit finer than seconds.
    PgLimits(std::chrono::milliseconds command, int connectSeconds);
    ~PgLimits();
    PgLimits(const PgLimits&) = delete;
    PgLimits& operator=(const PgLimits&) = delete;
    static int commandSeconds();
    static int connectSeconds();

private:
    int command_, connect_;
};

// What the server calls made while one lives are for, as the wait window names it ("Reading the
// cells of cube Sales").
class PgActivity {
public:
    explicit PgActivity(QString text);
    ~PgActivity();
    PgActivity(const PgActivity&) = delete;
    PgActivity& operator=(const PgActivity&) = delete;
    static QString current();

private:
    QString previous_;
};

// Work the calling thread has to do anyway, done while the server works on its next statement:
// given here, it runs once that statement is sent from this thread and before its answer is read
// (a grid's cells read from the server while the write-back's sums over them are made ready). It
// runs once at most, and not at all where no statement is sent from this thread while one lives
// (the connection was busy or was being made: the worker that sends it waits for the answer); the
// caller then does the work after the answer, as it would have. The work sends no statement on
// that connection (one it tries raises), and what it raises is dropped.
class PgConnection;
class PgMeanwhile {
public:
    explicit PgMeanwhile(std::function<void()> work);
    ~PgMeanwhile();
    PgMeanwhile(const PgMeanwhile&) = delete;
    PgMeanwhile& operator=(const PgMeanwhile&) = delete;
    // Runs this thread's work, if it has one not run yet, while the answer of `on` is awaited (the
    // connection calls it).
    static void runNow(const PgConnection* on);

private:
    std::function<void()> work_;
    PgMeanwhile* previous_;
};

class PgConnection {
public:
    // A connection of its own; raises "The OLAP server '<server>' cannot be reached: <libpq's reason>".
    static std::shared_ptr<PgConnection> open(const QString& server);
    // The program's one connection to that server, made on first use and kept while anything uses
    // it; raises as `open` when it has to connect and cannot.
    static std::shared_ptr<PgConnection> shared(const QString& server);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    const QString& server() const { return server_; }
    // The role the connection logged in as, and the server process that serves it (0 when not
    // connected).
    QString user();
    int backendPid();

    // Runs one statement with text parameters (a null QString is SQL NULL). A failure raises
    // `context` followed by the server's reason, or the "cannot be reached" text when the
    // connection is lost.
    PgResult exec(const QByteArray& sql, const QStringList& params, const QString& context);
    PgResult exec(const QByteArray& sql, const QString& context) { return exec(sql, {}, context); }
    // The same with the answer's columns in binary form: a bytea column comes as its bytes
    // (`PgResult::bytes`), half of what its text form takes and with nothing to decode; numbers
    // (int2, int4, int8, float4, float8) as the server holds them, read by `PgResult::integer`
    // and `number`, with no text to write on the server or parse here.
    PgResult execBinaryAnswer(const QByteArray& sql, const QStringList& params, const QString& context);
    // The same with every parameter an array of int4, sent in binary form: a list of members is
    // neither written out as text here nor parsed there (29,000 of them took a server 2.5 ms to
    // parse, most of a small grid's read).
    PgResult execBinaryArrays(const QByteArray& sql, const std::vector<std::vector<int32_t>>& int4Arrays, const QString& context);
    // The same with int4 parameters, each a number sent in binary form, for a statement run again
    // and again with other numbers: prepared on the server the first time its text comes and kept
    // there under a name of its own, each later run skips its parsing and, once the server keeps a
    // plan for it, its planning (a data entry sheet's cell took 0.15 ms of the server so, where
    // its own reading took 0.02 ms). The answer's columns come in binary form.
    PgResult execKept(const QByteArray& sql, const std::vector<int32_t>& int4s, const QString& context);
    // A statement whose one parameter is binary (bytea).
    PgResult execBinary(const QByteArray& sql, const QStringList& params, const QByteArray& binary, const QString& context);
    // Runs statements without parameters (BEGIN, COMMIT, DDL with quoted identifiers).
    void command(const QByteArray& sql, const QString& context) { exec(sql, {}, context); }
    // Whether the connection is there (false once it broke, until the next call makes it anew).
    bool connected();
    // Whether the connection is there and outside any transaction (a statement that fails then
    // aborts nothing).
    bool idle();
    // Ends the open transaction, if any, when the connection is still there; raises nothing (it
    // runs where a failure is being raised already).
    void rollback() noexcept;
    // Sends rows in COPY text format to a "COPY ... FROM STDIN" statement.
    void copyIn(const QByteArray& copySql, const QByteArray& data, const QString& context);
    // The same in pieces: the statement, its data as it comes, and its end.
    void copyInStart(const QByteArray& copySql, const QString& context);
    void copyInPut(const QByteArray& data, const QString& context);
    void copyInFinish(const QString& context);

    // The SQLSTATE of the last statement of this connection that failed ("" when the connection
    // was lost, the wait was cancelled or ran out of time), read by the thread that made the call.
    const QString& lastSqlState() const { return lastSqlState_; }

    // A name quoted as an identifier (the connection's client encoding is UTF-8).
    static QByteArray identifier(const QString& name);
    // Counts the notices that a cube was published or removed on the server (any cube): a caller
    // that saw the same count before knows nothing changed since. Counts on, without asking the
    // server, whenever it cannot tell (the connection is in use, or was made anew and may have
    // missed some).
    uint64_t cubesChanged();

private:
    struct Call;
    struct Outcome;
    PgConnection() = default;
    // Runs `work` on a worker with the connection made (anew when it broke) while the caller waits.
    // `held`: the caller holds the connection already (a statement it sent is on the server); the
    // worker lets it go when done. `copying`: the work leaves a COPY going, to be fed by the next
    // call; any other work reads its statement's answer to the end.
    Outcome run(const std::function<void(pg_conn*)>& work, bool held = false, bool copying = false);
    // What sending a statement from the calling thread came to (answerAtOnce).
    enum class AtOnce {
        NotSent,   // the connection was in use or broken: the statement goes by run() alone
        Coming,    // sent, the answer still coming: the connection stays held for run(..., true)
        Answered,  // the whole answer came
    };
    // Raises where the calling thread works meanwhile (PgMeanwhile) while it awaits this
    // connection's answer.
    void refuseMeanwhile() const;
    // Sends a statement from the calling thread (`send` answers PQsendQuery's 1 or 0) and waits a
    // moment there for its answer, which `result` keeps as far as it came; `outcome` takes what a
    // failure raises. `meanwhile`: whether this thread's PgMeanwhile work runs once it is sent.
    AtOnce answerAtOnce(const std::function<int(pg_conn*)>& send, pg_result*& result, Outcome& outcome, bool meanwhile);
    // Runs `read` on libpq's connection (null when there is none) with the connection held.
    template <class Read>
    auto whileHeld(Read read);
    PgResult answer(const Outcome& outcome, pg_result* result, const QString& context);
    PgResult execFormat(const QByteArray& sql, const QStringList& params, const QString& context, int resultFormat);
    struct WireParams;
    PgResult execWire(const QByteArray& sql, const WireParams& params, const QString& context, int resultFormat);
    // Sends a statement by `send` (answers libpq's 1 or 0) and reads its answer.
    PgResult execSent(const std::function<int(pg_conn*)>& send, const QString& context, bool meanwhile = true);
    [[noreturn]] void raiseFailure(const QString& context, pg_result* result, const Outcome& outcome) const;
    [[noreturn]] void raiseUnreachable(const QString& why) const;
    [[noreturn]] void raiseCancelled() const;
    [[noreturn]] void raiseTimedOut() const;
    // On the worker: a fresh connection within the limits; false (and why) when none was made.
    bool connectLocked(Call& call, int connectSeconds, QString& why);

    pg_conn* conn_ = nullptr;
    QString server_;
    // One call at a time. A call begun on the caller's thread may end on a worker, which lets the
    // connection go: a semaphore, not a mutex.
    std::binary_semaphore busy_{1};
    mutable QString lastSqlState_;
    std::atomic<uint64_t> cubesChanged_{0};
    // Connections made so far: a statement prepared on one is not on the next.
    std::atomic<uint64_t> connections_{0};
    // The statements kept prepared (execKept), by their text: the name and the connection.
    struct Kept {
        QByteArray name;
        uint64_t connection = 0;
    };
    static constexpr size_t kMostKept = 64;
    std::mutex keptMutex_;
    QHash<QByteArray, Kept> kept_;
    uint64_t keptNamed_ = 0;
};

// The keyword/value parameters libpq gets for a server text (exposed for tests of the parsing).
struct PgTarget {
    QString host, port, service;
};
PgTarget pgTargetOf(const QString& server);
// Where a server text leads, as libpq's keywords and values (service, host, port, and the database
// "vantrel" unless the environment names one), before the program's own settings.
std::vector<std::pair<QByteArray, QByteArray>> pgTargetKeywords(const QString& server);
// The database a connection to the server opens, as far as that is known before connecting (empty
// when a service may name it).
QString expectedDatabase(const QString& server);

}  // namespace vt::olap
