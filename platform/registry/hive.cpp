/*
 * Keeps a tree of registry keys and their typed values in one SQLite file and answers with
 * registry status codes. Operations go through connect, which opens the file when first needed and
 * makes sure it is a registry file; changes then run inside write, as one transaction that is kept
 * only on Success. SQLite errors pass through fail, which turns them into a status and sets the
 * last error. Names are matched by their folded form and shown in their stored spelling. Callers
 * hold key ids between calls, so an id is checked again when it is used, as the key may have been
 * deleted meanwhile.
 */
#include "registry/hive.h"

#include "runtime/error.h"
#include "runtime/numtext.h"

#include <QDir>
#include <QFileInfo>
#include <sqlite3.h>

namespace vt::reg {

namespace {

// Stored in the file itself as its application_id; connect refuses a database that has another id,
// or none but some tables.
constexpr int kApplicationId = 0x56545247;  // "VTRG": a registry file of this system
constexpr int kSchemaVersion = 1;

// A prepared statement that finalises itself.
class Stmt {
public:
    // A failed prepare is not reported here: step returns its code, so callers check only the
    // result of step. Binding to the missing statement does nothing.
    Stmt(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &s_, nullptr); }
    ~Stmt() { sqlite3_finalize(s_); }
    // A copy would finalise the same statement twice.
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    int prepared() const { return rc_; }
    Stmt& bind(int i, int64_t v) {
        sqlite3_bind_int64(s_, i, v);
        return *this;
    }
    Stmt& bind(int i, const QString& v) {
        const QByteArray u = v.toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy, as the UTF-8 bytes are gone when bind
        // returns.
        sqlite3_bind_text(s_, i, u.constData(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt& bindBlob(int i, const QByteArray& v) {
        // Empty data is bound as a blob of length zero, not as NULL, which the data column would
        // refuse.
        sqlite3_bind_blob(s_, i, v.constData(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    int step() { return rc_ == SQLITE_OK ? sqlite3_step(s_) : rc_; }
    int64_t integer(int col) const { return sqlite3_column_int64(s_, col); }
    QString text(int col) const {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s_, col)),
                                 sqlite3_column_bytes(s_, col));
    }
    QByteArray blob(int col) const {
        const void* p = sqlite3_column_blob(s_, col);
        return QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(s_, col));
    }

private:
    sqlite3_stmt* s_ = nullptr;
    int rc_ = SQLITE_OK;
};

int execSql(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

}  // namespace

// Opens nothing: the file is first touched by connect.
Hive::Hive(QString file) : file_(std::move(file)) {}

Hive::~Hive() { disconnect(); }

void Hive::disconnect() {
    // The _v2 close accepts statements that are not yet finalised and completes once they are.
    // fail may come here while a caller's Stmt is still alive.
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
    verified_ = false;
}

// Turns an SQLite code into a status and sets the last error. It may close the connection, so a
// caller must test db_ before using it again.
int32_t Hive::fail(int rc, const char* what) {
    // The low byte is the primary code: SQLITE_BUSY_SNAPSHOT, 517, gives 5, which is SQLITE_BUSY.
    const int primary = rc & 0xFF;
    int32_t status;
    QString why;
    switch (primary) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        status = LockViolation;
        why = QStringLiteral("it stays locked by another process");
        break;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_FORMAT:
    case SQLITE_SCHEMA:
        status = BadDatabase;
        why = QStringLiteral("it is damaged or is not a registry file");
        break;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        status = AccessDenied;
        why = QStringLiteral("it cannot be written");
        break;
    case SQLITE_CANTOPEN:
        status = AccessDenied;
        why = QStringLiteral("it cannot be opened");
        break;
    default:
        status = RegistryIoFailed;
        why = QStringLiteral("reading or writing it failed");
        break;
    }
    const QString detail = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString::fromUtf8(sqlite3_errstr(rc));
    setLastErrorText(QStringLiteral("The registry file \"%1\" cannot be used (%2) while %3: %4.")
                         .arg(QDir::toNativeSeparators(file_), why, QString::fromUtf8(what), detail));
    setLastSystemError(status);
    // After damage or a failed read or write the next call opens and verifies the file anew. A
    // lock or a refused access leaves the connection as it is. The message was read above because
    // closing loses it.
    if (status == BadDatabase || status == RegistryIoFailed) disconnect();
    return status;
}

// Success alone does not mean there is a file to read: without `create`, a missing or empty file
// also answers Success, with state Absent and perhaps no connection. Readers must look at the
// state before they use db_.
int32_t Hive::connect(bool create, State& state) {
    state = State::Open;
    if (!db_) {
        const QFileInfo info(file_);
        if (!info.exists()) {
            if (!create) {
                state = State::Absent;
                return Success;
            }
            // SQLite creates the file but not the folders above it.
            if (!QDir().mkpath(info.absolutePath())) {
                setLastErrorText(QStringLiteral("The registry folder \"%1\" cannot be created.")
                                     .arg(QDir::toNativeSeparators(info.absolutePath())));
                setLastSystemError(AccessDenied);
                return AccessDenied;
            }
        }
        const QByteArray name = QFile::encodeName(file_);
        int rc = sqlite3_open_v2(name.constData(), &db_,
                                 SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0), nullptr);
        // A reader makes do with a file that opens only for reading. SQLite can return a handle
        // even when opening fails, so that one is closed before db_ is used again.
        if (rc != SQLITE_OK && !create) {
            sqlite3_close_v2(db_);
            db_ = nullptr;
            rc = sqlite3_open_v2(name.constData(), &db_, SQLITE_OPEN_READONLY, nullptr);
        }
        if (rc != SQLITE_OK) {
            // fail needs the handle for its message, so the connection is closed only afterwards.
            const int32_t status = fail(rc, "opening it");
            disconnect();
            return status;
        }
        // How long SQLite waits for another process's lock before it answers SQLITE_BUSY.
        sqlite3_busy_timeout(db_, busyTimeout());
    }
    if (verified_) return Success;
    // Ours, new, or something else?
    Stmt id(db_, "PRAGMA application_id");
    // SQLite reads the file only now, not when opening it, so a file that is no database shows up
    // here.
    int rc = id.step();
    if (rc != SQLITE_ROW) return fail(rc, "opening it");
    if (id.integer(0) == kApplicationId) {
        verified_ = true;
        return Success;
    }
    // Zero is what a database without an id of its own reports; any other number belongs to some
    // other program.
    if (id.integer(0) != 0) return fail(SQLITE_NOTADB, "opening it");
    Stmt tables(db_, "SELECT count(*) FROM sqlite_master");
    rc = tables.step();
    if (rc != SQLITE_ROW) return fail(rc, "opening it");
    // Tables without our id: another program's database, which must not be given our schema.
    if (tables.integer(0) != 0) return fail(SQLITE_NOTADB, "opening it");
    if (!create) {
        state = State::Absent;  // an empty file: nothing written yet
        return Success;
    }
    const int32_t status = initialise();
    verified_ = status == Success;
    return status;
}

// Writes the schema into an empty database. Called by connect once the file is found to have no id
// and no tables.
int32_t Hive::initialise() {
    // Takes the write lock before looking again, so that two processes cannot both create the
    // schema.
    int rc = execSql(db_, "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) return fail(rc, "creating it");
    // Another process may have made it while this one waited for the lock.
    Stmt id(db_, "PRAGMA application_id");
    rc = id.step();
    if (rc == SQLITE_ROW && id.integer(0) == kApplicationId) {
        execSql(db_, "COMMIT");
        return Success;
    }
    // Sent inside the transaction, so the id and the tables appear together or not at all. The
    // indexes allow one subkey per parent and one value per key for each folded name. Value ids
    // are never used twice, so they keep the order of creation. Row 1 is the root, the key without
    // a parent.
    const QByteArray schema =
        "PRAGMA application_id = " + QByteArray::number(kApplicationId) +
        ";"
        "PRAGMA user_version = " +
        QByteArray::number(kSchemaVersion) +
        ";"
        "CREATE TABLE keys(id INTEGER PRIMARY KEY, parent INTEGER, name TEXT NOT NULL, folded TEXT NOT NULL);"
        "CREATE UNIQUE INDEX keys_child ON keys(parent, folded);"
        "CREATE TABLE vals(id INTEGER PRIMARY KEY AUTOINCREMENT, key INTEGER NOT NULL, name TEXT NOT NULL,"
        " folded TEXT NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL);"
        "CREATE UNIQUE INDEX vals_name ON vals(key, folded);"
        "INSERT INTO keys(id, parent, name, folded) VALUES (1, NULL, '', '');";
    rc = execSql(db_, schema.constData());
    if (rc != SQLITE_OK) {
        const int32_t status = fail(rc, "creating it");
        // When fail has closed the connection, the transaction has gone with it.
        if (db_) execSql(db_, "ROLLBACK");
        return status;
    }
    rc = execSql(db_, "COMMIT");
    if (rc != SQLITE_OK) {
        const int32_t status = fail(rc, "creating it");
        // A COMMIT that fails, for instance on a lock, can leave the transaction open.
        if (db_) execSql(db_, "ROLLBACK");
        return status;
    }
    return Success;
}

// Runs `body` as one change, creating the file if need be. The body finds db_ connected, must not
// begin a transaction of its own, and has its work undone by answering anything but Success.
int32_t Hive::write(const std::function<int32_t()>& body) {
    State state;
    int32_t status = connect(true, state);
    if (status != Success) return status;
    // With the write lock taken at the start, what the body checks, such as that a key exists,
    // still holds when it commits.
    int rc = execSql(db_, "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) return fail(rc, "starting a change");
    status = body();
    if (status == Success) {
        rc = execSql(db_, "COMMIT");
        if (rc != SQLITE_OK) status = fail(rc, "saving a change");
    }
    // After some errors SQLite has already rolled back by itself; autocommit is then on again and
    // a ROLLBACK would fail.
    if (status != Success && db_ && !sqlite3_get_autocommit(db_)) execSql(db_, "ROLLBACK");
    return status;
}

// Tells a deleted key from one that merely lacks what was asked for. Needs an open connection.
int32_t Hive::checkKey(int64_t key) {
    Stmt s(db_, "SELECT 1 FROM keys WHERE id = ?");
    s.bind(1, key);
    const int rc = s.step();
    if (rc == SQLITE_ROW) return Success;
    if (rc == SQLITE_DONE) return KeyDeleted;
    return fail(rc, "reading a key");
}

int32_t Hive::findKey(const QStringList& parts, int64_t& id) {
    State state;
    const int32_t status = connect(false, state);
    if (status != Success) return status;
    id = RootId;
    // The root exists even without a file, so an empty path is found and any other is not.
    if (state == State::Absent) return parts.isEmpty() ? Success : NotFound;
    // Each id found is the parent for the next part: for A, B the row of A under the root is
    // looked up first, then B under A's id. On NotFound `id` is left at the last key reached and
    // is no result.
    for (const QString& part : parts) {
        Stmt s(db_, "SELECT id FROM keys WHERE parent = ? AND folded = ?");
        s.bind(1, id).bind(2, foldCase(part));
        const int rc = s.step();
        if (rc == SQLITE_DONE) return NotFound;
        if (rc != SQLITE_ROW) return fail(rc, "reading a key");
        id = s.integer(0);
    }
    return Success;
}

// Finds the path or creates what is missing of it, all in one change. With only A present, A, B, C
// adds B and C and sets `created`. Both outputs count only on Success, as a failure undoes the new
// rows.
int32_t Hive::ensureKey(const QStringList& parts, int64_t& id, bool& created) {
    created = false;
    return write([&]() -> int32_t {
        id = RootId;
        for (const QString& part : parts) {
            Stmt s(db_, "SELECT id FROM keys WHERE parent = ? AND folded = ?");
            s.bind(1, id).bind(2, foldCase(part));
            int rc = s.step();
            if (rc == SQLITE_ROW) {
                id = s.integer(0);
                continue;
            }
            if (rc != SQLITE_DONE) return fail(rc, "reading a key");
            Stmt add(db_, "INSERT INTO keys(parent, name, folded) VALUES (?, ?, ?)");
            // The key keeps the spelling it is created with; later lookups in another case find
            // this row.
            add.bind(1, id).bind(2, part).bind(3, foldCase(part));
            rc = add.step();
            if (rc != SQLITE_DONE) return fail(rc, "creating a key");
            id = sqlite3_last_insert_rowid(db_);
            created = true;
        }
        return Success;
    });
}

int32_t Hive::getValue(int64_t key, const QString& name, uint32_t& type, QByteArray& data) {
    State state;
    const int32_t status = connect(false, state);
    if (status != Success) return status;
    if (state == State::Absent) return NotFound;
    Stmt s(db_, "SELECT type, data FROM vals WHERE key = ? AND folded = ?");
    s.bind(1, key).bind(2, foldCase(name));
    const int rc = s.step();
    if (rc == SQLITE_ROW) {
        type = static_cast<uint32_t>(s.integer(0));
        data = s.blob(1);
        return Success;
    }
    if (rc != SQLITE_DONE) return fail(rc, "reading a value");
    // No such value: the key may be there without it (NotFound) or be gone itself (KeyDeleted).
    // `type` and `data` are left untouched.
    const int32_t keyStatus = checkKey(key);
    return keyStatus == Success ? NotFound : keyStatus;
}

int32_t Hive::putValue(int64_t key, const QString& name, uint32_t type, const QByteArray& data) {
    return write([&]() -> int32_t {
        // The schema does not tie a value to its key, so this check, under the write lock, keeps
        // values from being stored for a deleted key.
        const int32_t keyStatus = checkKey(key);
        if (keyStatus != Success) return keyStatus;
        // A replaced value keeps its row, so it keeps its place and its first spelling.
        Stmt s(db_,
               "INSERT INTO vals(key, name, folded, type, data) VALUES (?, ?, ?, ?, ?)"
               " ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, data = excluded.data");
        s.bind(1, key).bind(2, name).bind(3, foldCase(name)).bind(4, static_cast<int64_t>(type)).bindBlob(5, data);
        const int rc = s.step();
        return rc == SQLITE_DONE ? Success : fail(rc, "writing a value");
    });
}

int32_t Hive::removeValue(int64_t key, const QString& name) {
    State state;
    // Connects without creating first: write alone would make a new file just to find nothing in
    // it.
    int32_t status = connect(false, state);
    if (status != Success) return status;
    if (state == State::Absent) return NotFound;
    return write([&]() -> int32_t {
        const int32_t keyStatus = checkKey(key);
        if (keyStatus != Success) return keyStatus;
        Stmt s(db_, "DELETE FROM vals WHERE key = ? AND folded = ?");
        s.bind(1, key).bind(2, foldCase(name));
        const int rc = s.step();
        if (rc != SQLITE_DONE) return fail(rc, "deleting a value");
        // The unique index allows at most one such row, so the count is 1 or 0.
        return sqlite3_changes(db_) > 0 ? Success : NotFound;
    });
}

int32_t Hive::removeKey(int64_t parent, const QString& name) {
    State state;
    // As in removeValue, a missing file is not created by a deletion.
    int32_t status = connect(false, state);
    if (status != Success) return status;
    if (state == State::Absent) return NotFound;
    return write([&]() -> int32_t {
        const int32_t keyStatus = checkKey(parent);
        if (keyStatus != Success) return keyStatus;
        Stmt find(db_, "SELECT id FROM keys WHERE parent = ? AND folded = ?");
        find.bind(1, parent).bind(2, foldCase(name));
        int rc = find.step();
        if (rc == SQLITE_DONE) return NotFound;
        if (rc != SQLITE_ROW) return fail(rc, "reading a key");
        const int64_t id = find.integer(0);
        // Checked in the same transaction as the deletes, so no other process can add a subkey in
        // between.
        Stmt children(db_, "SELECT 1 FROM keys WHERE parent = ? LIMIT 1");
        children.bind(1, id);
        rc = children.step();
        if (rc == SQLITE_ROW) return AccessDenied;  // a key with subkeys is not deleted
        if (rc != SQLITE_DONE) return fail(rc, "reading a key");
        // The values do not go with the key by themselves; left behind, they would belong to no
        // key.
        Stmt vals(db_, "DELETE FROM vals WHERE key = ?");
        vals.bind(1, id);
        rc = vals.step();
        if (rc != SQLITE_DONE) return fail(rc, "deleting a key");
        Stmt key(db_, "DELETE FROM keys WHERE id = ?");
        key.bind(1, id);
        rc = key.step();
        return rc == SQLITE_DONE ? Success : fail(rc, "deleting a key");
    });
}

// Lists one subkey per call, from index 0 until NoMoreItems. The index is a position in the
// current order, not a lasting handle: after the first of A, B, C is deleted, B is at index 0, and
// going on with index 1 would skip it.
int32_t Hive::subkeyAt(int64_t key, uint32_t index, QString& name) {
    State state;
    const int32_t status = connect(false, state);
    if (status != Success) return status;
    if (state == State::Absent) return NoMoreItems;
    // Ordered by folded name, so spelling in capitals does not affect the place.
    Stmt s(db_, "SELECT name FROM keys WHERE parent = ? ORDER BY folded, name LIMIT 1 OFFSET ?");
    s.bind(1, key).bind(2, static_cast<int64_t>(index));
    const int rc = s.step();
    if (rc == SQLITE_ROW) {
        name = s.text(0);
        return Success;
    }
    if (rc != SQLITE_DONE) return fail(rc, "listing keys");
    const int32_t keyStatus = checkKey(key);
    return keyStatus == Success ? NoMoreItems : keyStatus;
}

// Lists values like subkeyAt lists subkeys, but in the order they were first written. `data` may
// be null when only the name and type are wanted.
int32_t Hive::valueAt(int64_t key, uint32_t index, QString& name, uint32_t& type, QByteArray* data) {
    State state;
    const int32_t status = connect(false, state);
    if (status != Success) return status;
    if (state == State::Absent) return NoMoreItems;
    Stmt s(db_, "SELECT name, type, data FROM vals WHERE key = ? ORDER BY id LIMIT 1 OFFSET ?");
    s.bind(1, key).bind(2, static_cast<int64_t>(index));
    const int rc = s.step();
    if (rc == SQLITE_ROW) {
        name = s.text(0);
        type = static_cast<uint32_t>(s.integer(1));
        if (data) *data = s.blob(2);
        return Success;
    }
    if (rc != SQLITE_DONE) return fail(rc, "listing values");
    // An index past the end and a deleted key both give no row; only the second is answered with
    // KeyDeleted.
    const int32_t keyStatus = checkKey(key);
    return keyStatus == Success ? NoMoreItems : keyStatus;
}

}  // namespace vt::reg
