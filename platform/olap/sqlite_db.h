#pragma once
// A thin owner of a SQLite connection and its prepared statements, for the layer's own files (the
// cube file) and for the read-only connection on a fact database. Failures raise the layer's error
// (0x80004005) with SQLite's message after the given context.

#include <QByteArray>
#include <QString>
#include <sqlite3.h>

namespace vt::olap {

class SqliteStatement;

class SqliteDb {
public:
    enum class Mode { ReadOnly, ReadWriteCreate };

    SqliteDb() = default;
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    // Opens `path`; returns false (and leaves the object closed) when the file cannot be opened.
    bool open(const QString& path, Mode mode);
    void close();
    bool isOpen() const { return db_ != nullptr; }
    sqlite3* handle() const { return db_; }
    QString lastMessage() const;

    // Runs statements without results; raises with `context` on failure.
    void exec(const char* sql, const QString& context);

private:
    sqlite3* db_ = nullptr;
};

class SqliteStatement {
public:
    SqliteStatement() = default;
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Prepares one statement; raises with `context` on failure. When `tail` is given it receives the
    // text after the statement.
    void prepare(const SqliteDb& db, const QByteArray& sql, const QString& context, QByteArray* tail = nullptr);
    // Prepares and returns false instead of raising; `message` receives SQLite's text.
    bool tryPrepare(const SqliteDb& db, const QByteArray& sql, QString* message, QByteArray* tail = nullptr);

    // Steps once: true for a row, false when done; raises with `context` on failure.
    bool step(const QString& context);
    void reset();
    // Releases the statement (so that its connection can close).
    void finalize();

    void bind(int index, const QString& text);
    void bind(int index, double value);
    void bind(int index, qint64 value);
    void bindNull(int index);
    void bindBlob(int index, const void* data, int size);

    int columnCount() const { return sqlite3_column_count(stmt_); }
    int columnType(int i) const { return sqlite3_column_type(stmt_, i); }
    bool isNull(int i) const { return columnType(i) == SQLITE_NULL; }
    QString text(int i) const;
    // The raw UTF-8 bytes of a column and their length (valid until the next step).
    const char* rawText(int i, int* size) const;
    double number(int i) const { return sqlite3_column_double(stmt_, i); }
    qint64 integer(int i) const { return sqlite3_column_int64(stmt_, i); }
    QByteArray blob(int i) const;
    QString columnName(int i) const { return QString::fromUtf8(sqlite3_column_name(stmt_, i)); }

    sqlite3_stmt* handle() const { return stmt_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
    sqlite3* db_ = nullptr;
};

// Raises the layer's error with `context` + ": " + SQLite's message of `db`.
[[noreturn]] void raiseSqlite(sqlite3* db, const QString& context);

}  // namespace vt::olap
