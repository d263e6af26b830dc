#pragma once
// A connection to a PostgreSQL server that holds OLAP server cubes (server_cube.h).
//
// The server text a person types is a host name, "host:port", or a libpq service name. It reaches
// libpq as keyword/value parameters only, never inside a connection string, so no text of it
// becomes an option the person did not type. No user or password is passed: the person's own
// account connects, with ~/.pgpass, the service file and the PG* environment applying as usual.
// The database is PGDATABASE when set, else the service's, else "vantrel".
//
//   auto pg = PgConnection::open("db.example.com:5433");   // raises "The OLAP server ... cannot be reached: ..."
//   PgResult r = pg->exec("SELECT cube FROM vantrel.cubes WHERE catalog = $1", {"Budgets"}, context);
//
// Every statement is sent with bound parameters; names that must be identifiers go through
// `identifier` (PQescapeIdentifier). A connection that broke (the server restarted) is reset before
// the next statement; a statement that fails because the server went away raises the
// "cannot be reached" text with libpq's reason.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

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
    int64_t integer(int row, int column) const;
    double number(int row, int column) const;
    QByteArray bytes(int row, int column) const;  // a bytea column sent in binary
    pg_result* handle() const { return result_.get(); }

private:
    std::shared_ptr<pg_result> result_;
};

class PgConnection {
public:
    // Connects; raises "The OLAP server '<server>' cannot be reached: <libpq's reason>".
    static std::shared_ptr<PgConnection> open(const QString& server);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    const QString& server() const { return server_; }
    pg_conn* handle() const { return conn_; }

    // Runs one statement with text parameters (a null QString is SQL NULL). A failure raises
    // `context` followed by the server's reason, or the "cannot be reached" text when the
    // connection is lost.
    PgResult exec(const QByteArray& sql, const QStringList& params, const QString& context);
    PgResult exec(const QByteArray& sql, const QString& context) { return exec(sql, {}, context); }
    // A statement whose one parameter is binary (bytea).
    PgResult execBinary(const QByteArray& sql, const QStringList& params, const QByteArray& binary, const QString& context);
    // Runs statements without parameters (BEGIN, COMMIT, DDL with quoted identifiers).
    void command(const QByteArray& sql, const QString& context) { exec(sql, {}, context); }
    // Sends rows in COPY text format to a "COPY ... FROM STDIN" statement.
    void copyIn(const QByteArray& copySql, const QByteArray& data, const QString& context);
    // The same in pieces: the statement, its data as it comes, and its end.
    void copyInStart(const QByteArray& copySql, const QString& context);
    void copyInPut(const QByteArray& data, const QString& context);
    void copyInFinish(const QString& context);

    // A name quoted as an identifier.
    QByteArray identifier(const QString& name) const;
    // A reason fit to show: libpq's last message on one line.
    QString reason() const;
    // "The OLAP server '<server>' cannot be reached: <reason>".
    [[noreturn]] void raiseUnreachable() const;

private:
    PgConnection() = default;
    void ensureConnected();
    [[noreturn]] void raiseFailure(const QString& context, pg_result* result) const;
    pg_conn* conn_ = nullptr;
    QString server_;
};

// The keyword/value parameters libpq gets for a server text (exposed for tests of the parsing).
struct PgTarget {
    QString host, port, service;
};
PgTarget pgTargetOf(const QString& server);

}  // namespace vt::olap
