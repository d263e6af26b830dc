/*
 * Opens, checks and creates the SQLite file behind a store, and holds its connection for one
 * operation. openExisting turns a path into a StoreFile only after the file's mark and format have
 * been checked; create builds the tables in one write transaction. The caller then brackets its
 * work with begin and commit on the same object. Whatever is not committed when the object goes
 * away is rolled back by the destructor, which also closes the connection.
 */
#include "appstore/store_file.h"

#include "dao/dao_errors.h"
#include "runtime/error.h"
#include "runtime/files.h"

#include <sqlite3.h>

namespace vt::appstore {

namespace {
const QString kSource = QStringLiteral("applicationStore");
constexpr int32_t kInvalidFileFormat = 321;
constexpr int32_t kApplicationId = 0x56545331;  // "VTS1"
constexpr int kFormatVersion = 1;

sqlite3* openConnection(const QString& path, int flags) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a connection even when opening fails, so it must be closed
        // here too.
        sqlite3_close_v2(db);
        setLastSystemError(rc);
        raiseError(err::PathFileAccessError,
                   QStringLiteral("The application store %1 cannot be opened: %2")
                       .arg(path, QString::fromUtf8(sqlite3_errstr(rc))),
                   kSource);
    }
    sqlite3_busy_timeout(db, dao::detail::kBusyTimeoutMs);
    return db;
}

// The first column of the first row, or 0 when the query gives no row.
int64_t scalar(sqlite3* db, const QString& sql) {
    dao::detail::Statement s(db, sql, kSource);
    const int64_t value = s.step() ? s.columnInt64(0) : 0;
    s.reset();
    return value;
}
}  // namespace

void raiseNotAStore(const QString& path) {
    raiseError(kInvalidFileFormat, QStringLiteral("The file %1 is not an application store.").arg(path), kSource);
}

std::optional<StoreFile> StoreFile::openExisting(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    const PathLookup where = lookupPath(path);
    if (where.kind == PathKind::Missing) return std::nullopt;
    if (where.kind == PathKind::Folder) raiseNotAStore(where.path);
    // The object owns the connection before the checks start, so an error raised by them still
    // closes it.
    StoreFile file(openConnection(where.path, SQLITE_OPEN_READWRITE), where.path);
    try {
        // SQLite reads the file only now, not on opening, so foreign content shows up here. An
        // empty file opens as a database with id 0 and is refused as well.
        if (scalar(file.db_, QStringLiteral("PRAGMA application_id")) != kApplicationId) raiseNotAStore(where.path);
        if (scalar(file.db_, QStringLiteral("SELECT value FROM store_meta WHERE key = 'format'")) > kFormatVersion)
            raiseNotAStore(where.path);
        dao::detail::Statement mode(file.db_, QStringLiteral("PRAGMA journal_mode"), kSource);
        const bool wal = mode.step() && mode.columnText(0).toLower() == QLatin1String("wal");
        // SQLite cannot leave WAL mode while a read is still open on the connection.
        mode.reset();
        if (wal) dao::detail::execute(file.db_, QStringLiteral("PRAGMA journal_mode=DELETE"), kSource);
    } catch (const VtError& e) {
        // The refusals raised above already carry their final text.
        if (e.number() == kInvalidFileFormat) throw;
        // Another process keeps the file locked past the wait: that says nothing of its content.
        if (e.number() == dao::daoerr::Locked)
            raiseError(dao::daoerr::Locked,
                       QStringLiteral("The application store %1 is in use by another process.").arg(where.path), kSource);
        raiseError(kInvalidFileFormat,
                   QStringLiteral("The file %1 is not an application store, or it is damaged: %2")
                       .arg(where.path, e.description()),
                   kSource);
    }
    return file;
}

void StoreFile::create(const QString& path) {
    const PathLookup where = lookupPath(path);
    if (!where.folderExists) raiseError(err::PathNotFound, runtimeErrorText(err::PathNotFound) + QStringLiteral(": ") + path, kSource);
    StoreFile file(openConnection(where.path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE), where.path);
    // Mark, tables and format row are written in one transaction, so a failure halfway leaves no
    // partly built store.
    file.begin(true);
    for (const char* sql : {
             "PRAGMA application_id = 1448366897",
             "CREATE TABLE store_meta (key TEXT PRIMARY KEY, value TEXT)",
             "INSERT INTO store_meta (key, value) VALUES ('format', '1')",
             "CREATE TABLE items (type INTEGER NOT NULL, name TEXT NOT NULL, name_key TEXT NOT NULL, "
             "seq INTEGER NOT NULL, content BLOB NOT NULL, size INTEGER NOT NULL, UNIQUE (type, name_key))",
             "CREATE INDEX items_order ON items (type, seq)",
         }) {
        dao::detail::execute(file.db_, QString::fromUtf8(sql), kSource);
    }
    file.commit();
    static_assert(kApplicationId == 1448366897);
}

StoreFile::StoreFile(StoreFile&& other) noexcept
    : db_(other.db_), path_(std::move(other.path_)), inTransaction_(other.inTransaction_) {
    // The emptied source must not roll back or close the connection it gave away.
    other.db_ = nullptr;
    other.inTransaction_ = false;
}

StoreFile::~StoreFile() {
    if (!db_) return;
    if (inTransaction_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db_);
}

void StoreFile::begin(bool write) {
    dao::detail::execute(db_, write ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"), kSource);
    // Set only after BEGIN succeeded; likewise commit clears it only after COMMIT, so a failed
    // commit is still rolled back.
    inTransaction_ = true;
}

void StoreFile::commit() {
    dao::detail::execute(db_, QStringLiteral("COMMIT"), kSource);
    inTransaction_ = false;
}

}  // namespace vt::appstore
