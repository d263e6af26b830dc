/*
 * Opens SQLite files and runs SQL on them, turning SQLite's result codes into raised errors that
 * carry the caller's context. A statement is prepared on an open connection, its parameters are
 * bound, and it is stepped until no row is left; the column readers apply to the row of the last
 * step. It keeps the connection's handle too, as SQLite leaves the text of an error there.
 */
#include "olap/sqlite_db.h"

#include "olap/olap_error.h"

namespace vt::olap {

void raiseSqlite(sqlite3* db, const QString& context) {
    const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
    raiseOlap(context + QStringLiteral(": ") + message);
}

SqliteDb::~SqliteDb() { close(); }

// A failed open leaves the object closed, so lastMessage() is then empty.
bool SqliteDb::open(const QString& path, Mode mode) {
    close();
    const int flags = mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY
                                             : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    sqlite3* db = nullptr;
    // Without SQLite's own mutex, two threads must not use the connection at once.
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it has to be closed all
        // the same.
        sqlite3_close(db);
        return false;
    }
    sqlite3_busy_timeout(db, 5000);
    db_ = db;
    return true;
}

void SqliteDb::close() {
    // With statements still unfinalized, the connection lives on until the last of them is
    // finalized.
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

QString SqliteDb::lastMessage() const {
    return db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString();
}

void SqliteDb::exec(const char* sql, const QString& context) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        // Copied before the free below, which has to come before the raise.
        const QString text = QString::fromUtf8(message ? message : sqlite3_errmsg(db_));
        sqlite3_free(message);
        raiseOlap(context + QStringLiteral(": ") + text);
    }
}

SqliteStatement::~SqliteStatement() { finalize(); }

bool SqliteStatement::tryPrepare(const SqliteDb& db, const QByteArray& sql, QString* message, QByteArray* tail) {
    if (stmt_) sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    db_ = db.handle();
    const char* rest = nullptr;
    if (sqlite3_prepare_v2(db_, sql.constData(), static_cast<int>(sql.size()), &stmt_, &rest) != SQLITE_OK) {
        if (message) *message = QString::fromUtf8(sqlite3_errmsg(db_));
        if (stmt_) sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        return false;
    }
    // For "SELECT 1; SELECT 2" the tail is " SELECT 2", so a caller can prepare a script piece by
    // piece.
    if (tail) *tail = rest ? QByteArray(rest, static_cast<int>(sql.constData() + sql.size() - rest)) : QByteArray();
    // Blank text or a lone comment prepares without error but yields no statement.
    if (!stmt_) {
        if (message) *message = QStringLiteral("the text holds no statement");
        return false;
    }
    return true;
}

void SqliteStatement::prepare(const SqliteDb& db, const QByteArray& sql, const QString& context, QByteArray* tail) {
    QString message;
    if (!tryPrepare(db, sql, &message, tail)) raiseOlap(context + QStringLiteral(": ") + message);
}

bool SqliteStatement::step(const QString& context) {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    raiseSqlite(db_, context);
}

void SqliteStatement::finalize() {
    if (stmt_) sqlite3_finalize(stmt_);
    stmt_ = nullptr;
}

void SqliteStatement::reset() {
    sqlite3_reset(stmt_);
    // A reset alone keeps the bound values; cleared, a parameter not bound again reads as NULL.
    sqlite3_clear_bindings(stmt_);
}

void SqliteStatement::bind(int index, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // SQLite takes its own copy, since utf8 is gone on return. Parameters count from 1, columns
    // from 0.
    sqlite3_bind_text(stmt_, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

void SqliteStatement::bind(int index, double value) { sqlite3_bind_double(stmt_, index, value); }

void SqliteStatement::bind(int index, qint64 value) { sqlite3_bind_int64(stmt_, index, value); }

void SqliteStatement::bindNull(int index) { sqlite3_bind_null(stmt_, index); }

void SqliteStatement::bindBlob(int index, const void* data, int size) {
    sqlite3_bind_blob(stmt_, index, data, size, SQLITE_TRANSIENT);
}

QString SqliteStatement::text(int i) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
    if (!p) return QString();
    // The size is asked after the text, so it counts the bytes of the UTF-8 form.
    return QString::fromUtf8(p, sqlite3_column_bytes(stmt_, i));
}

// The bytes belong to SQLite and last only until the next step, reset or finalize.
const char* SqliteStatement::rawText(int i, int* size) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
    *size = p ? sqlite3_column_bytes(stmt_, i) : 0;
    return p;
}

QByteArray SqliteStatement::blob(int i) const {
    const void* p = sqlite3_column_blob(stmt_, i);
    const int n = sqlite3_column_bytes(stmt_, i);
    // An empty blob comes back as a null pointer, just as NULL does: both give an empty array.
    return p ? QByteArray(static_cast<const char*>(p), n) : QByteArray();
}

}  // namespace vt::olap
