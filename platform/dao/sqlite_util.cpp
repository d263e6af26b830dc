/*
 * Wraps one prepared SQLite statement and turns SQLite failures into DAO errors. A Statement is
 * prepared in its constructor, bound by positions from 1, stepped, and reset for another use; the
 * destructor finalizes it. Failed calls record the SQLite code with setLastSystemError and raise
 * the number chosen by errorNumberFor. Values cross between Variant and SQLite in bind and column.
 */
#include "dao/sqlite_util.h"

#include "dao/dao_errors.h"

#include <sqlite3.h>

#include <limits>

namespace vt::dao::detail {

int32_t errorNumberFor(int resultCode) {
    // Extended result codes keep the primary code in the low byte: 266, a read error, gives 10,
    // which is SQLITE_IOERR.
    switch (resultCode & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_FORMAT: return daoerr::NotADatabase;
    case SQLITE_CANTOPEN: return daoerr::FileNotFound;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return daoerr::Locked;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH: return daoerr::ReadOnly;
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_NOLFS: return daoerr::DiskError;
    case SQLITE_MISMATCH: return daoerr::TypeConversion;
    default: return daoerr::InvalidOperation;
    }
}

void raiseSqlite(sqlite3* db, int resultCode, const QString& source, const QString& detail) {
    setLastSystemError(resultCode);
    // The connection's message belongs to its latest call, so this must run before any other call
    // on db. Without a connection the general text for the code is used.
    QString text = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(resultCode));
    if (!detail.isEmpty()) text = detail + QStringLiteral(": ") + text;
    raiseDao(errorNumberFor(resultCode), source, text);
}

Statement::Statement(sqlite3* db, const QString& sql, const QString& source) : db_(db), source_(source) {
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(db, utf8.constData(), static_cast<int>(utf8.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK) {
        // The destructor does not run when a constructor throws, but a failed prepare leaves
        // nothing to finalize.
        stmt_ = nullptr;
        raiseSqlite(db, rc, source);
    }
}

Statement::~Statement() { finalize(); }

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(other.stmt_), source_(std::move(other.source_)) {
    // Ownership moves with the pointer; left in place, it would be finalized twice.
    other.stmt_ = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        // Releases the statement held so far, which would otherwise leak when a newly prepared one
        // is assigned over it.
        finalize();
        db_ = other.db_;
        stmt_ = other.stmt_;
        source_ = std::move(other.source_);
        other.stmt_ = nullptr;
    }
    return *this;
}

void Statement::finalize() {
    if (stmt_) sqlite3_finalize(stmt_);
    stmt_ = nullptr;
}

void Statement::bind(int position, const Variant& value) {
    if (value.isNull() || value.isEmpty()) {
        bindNull(position);
    } else if (value.isInt16() || value.isInt32()) {
        bindInt64(position, value.toInt32());
    } else if (value.isBool()) {
        // True is stored as -1 and false as 0, and column returns them as integers, not as
        // booleans.
        bindInt64(position, value.toBool() ? -1 : 0);
    } else if (value.isDouble() || value.isDate()) {
        // Dates are stored as their double value and read back as plain doubles.
        bindDouble(position, value.toDouble());
    } else {
        bindText(position, value.toString());
    }
}

void Statement::bindText(int position, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is gone when this
    // method returns.
    const int rc = sqlite3_bind_text(stmt_, position, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) raiseSqlite(db_, rc, source_);
}

// SQLite keeps the caller's pointer, so the bytes must stay alive and unchanged until the
// statement is reset through this class, bound anew or finalized. A null pointer is replaced
// because SQLite would bind NULL for it.
void Statement::bindUtf8NoCopy(int position, const char* utf8, int bytes) {
    const int rc = sqlite3_bind_text(stmt_, position, utf8 ? utf8 : "", bytes, SQLITE_STATIC);
    if (rc != SQLITE_OK) raiseSqlite(db_, rc, source_);
}

void Statement::bindInt64(int position, int64_t value) {
    const int rc = sqlite3_bind_int64(stmt_, position, value);
    if (rc != SQLITE_OK) raiseSqlite(db_, rc, source_);
}

void Statement::bindDouble(int position, double value) {
    const int rc = sqlite3_bind_double(stmt_, position, value);
    if (rc != SQLITE_OK) raiseSqlite(db_, rc, source_);
}

void Statement::bindNull(int position) {
    const int rc = sqlite3_bind_null(stmt_, position);
    if (rc != SQLITE_OK) raiseSqlite(db_, rc, source_);
}

// True means a row is ready to read, false that the statement has finished. A failure resets the
// statement and clears its bindings before raising, so it can be bound and run again.
bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // The connection's message describes the failure; read it before the reset.
    const QString message = QString::fromUtf8(sqlite3_errmsg(db_));
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    setLastSystemError(rc);
    raiseDao(errorNumberFor(rc), source_, message);
}

// Runs to the end and discards any rows. The reset clears the bindings too, so every parameter
// must be bound again before the next run; one left out counts as NULL.
void Statement::exec() {
    while (step()) {
    }
    reset();
}

void Statement::reset() {
    if (!stmt_) return;
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int Statement::columnCount() const { return sqlite3_column_count(stmt_); }

// The result type follows the stored value, not the column's declared type.
Variant Statement::column(int index) const {
    switch (sqlite3_column_type(stmt_, index)) {
    case SQLITE_NULL: return Variant::null();
    case SQLITE_INTEGER: {
        const int64_t v = sqlite3_column_int64(stmt_, index);
        // Integers beyond 32 bits become doubles: 2147483647 stays an integer, 2147483648 does
        // not.
        if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
            return Variant(static_cast<int32_t>(v));
        return Variant(static_cast<double>(v));
    }
    case SQLITE_FLOAT: return Variant(sqlite3_column_double(stmt_, index));
    default: return Variant(columnText(index));
    }
}

QString Statement::columnText(int index) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
    // Asked after the text, since fetching the text may convert the value and change its byte
    // count.
    const int bytes = sqlite3_column_bytes(stmt_, index);
    return text ? QString::fromUtf8(text, bytes) : QString();
}

int64_t Statement::columnInt64(int index) const { return sqlite3_column_int64(stmt_, index); }

void execute(sqlite3* db, const QString& sql, const QString& source) {
    // A local Statement, so it is finalized even when exec raises. Just the first statement in sql
    // is prepared and run.
    Statement s(db, sql, source);
    s.exec();
}

}  // namespace vt::dao::detail
