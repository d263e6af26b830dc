/*
 * Opens and creates database files and carries transactions across them. Both ways in look the
 * path up first, get their handle from openConnection and pass through track, which records the
 * connection so that BeginTrans, CommitTrans and Rollback can reach it. A transaction is a
 * savepoint of one fixed name on each open connection, and transactionLevel_ counts how deep these
 * are nested, so the connections have to stay at that depth together.
 */
#include "dao/engine.h"

#include "dao/dao_errors.h"
#include "runtime/files.h"
#include "runtime/heldfiles.h"
#include "runtime/passing_points.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace vt::dao {

namespace {
const QString kSource = QStringLiteral("DAO.Workspace");

// Opens the SQLite connection of a Database and checks that the file is one; the file keeps (or
// goes back to) rollback-journal mode.
sqlite3* openConnection(const QString& path, int flags, int failureNumber) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // The message belongs to the handle and has to be copied before the close. SQLite usually
        // returns a handle even when opening fails, so it is closed here too; closing null does
        // nothing.
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
        sqlite3_close_v2(db);
        setLastSystemError(rc);
        raiseDao(failureNumber, kSource, path + QStringLiteral(": ") + message);
    }
    sqlite3_busy_timeout(db, detail::kBusyTimeoutMs);
    sqlite3_extended_result_codes(db, 1);
    try {
        // Opening alone does not read the file's content, so a file of another kind is first
        // noticed by this query.
        detail::Statement check(db, QStringLiteral("SELECT count(*) FROM sqlite_schema"), kSource);
        check.step();
        check.reset();
        detail::Statement mode(db, QStringLiteral("PRAGMA journal_mode"), kSource);
        const QString current = mode.step() ? mode.columnText(0).toLower() : QString();
        mode.reset();
        if (current == QLatin1String("wal")) detail::execute(db, QStringLiteral("PRAGMA journal_mode=DELETE"), kSource);
    } catch (const VtError& e) {
        sqlite3_close_v2(db);
        // A lock says nothing about the file's format, so 3218 goes on unchanged; other errors
        // become 3051.
        if (e.number() == daoerr::Locked) throw;
        raiseDao(daoerr::NotADatabase, kSource, path);
    }
    return db;
}

std::shared_ptr<detail::Connection> makeConnection(sqlite3* db, const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return std::make_shared<detail::Connection>(db, path, canonical.isEmpty() ? path : canonical);
}
}  // namespace

DBEngine& DBEngine::instance() {
    static DBEngine engine;
    return engine;
}

Workspace& DBEngine::Workspaces(int index) {
    if (index != 0) raiseDao(daoerr::ItemNotFound, QStringLiteral("DAO.Workspaces"), QString::number(index));
    return workspace_;
}

DatabasePtr Workspace::CreateDatabase(const QString& path, const QString& /*locale*/) {
    passPoint("database", QStringLiteral("CreateDatabase"));
    PathLookup where;
    try {
        where = lookupPath(path);
    } catch (const VtError&) {
        raiseDao(daoerr::CannotCreateFile, kSource, path);
    }
    if (where.kind != PathKind::Missing) raiseDao(daoerr::DatabaseExists, kSource, where.path);
    if (!where.folderExists || !QFileInfo(QFileInfo(where.path).absolutePath()).isWritable())
        raiseDao(daoerr::CannotCreateFile, kSource, where.path);

    sqlite3* db = openConnection(where.path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, daoerr::CannotCreateFile);
    try {
        // Writing the header makes the file exist as a complete, empty database.
        detail::execute(db, QStringLiteral("PRAGMA journal_mode=DELETE"), kSource);
        detail::execute(db, QStringLiteral("PRAGMA user_version=1"), kSource);
    } catch (const VtError&) {
        sqlite3_close_v2(db);
        // A half-made file left behind would make the next attempt fail with 3204.
        QFile::remove(where.path);
        raiseDao(daoerr::CannotCreateFile, kSource, where.path);
    }
    // The constructor is private and open to friends, so make_shared could not call it.
    return track(DatabasePtr(new Database(makeConnection(db, where.path))));
}

DatabasePtr Workspace::OpenDatabase(const QString& path) {
    passPoint("database", QStringLiteral("OpenDatabase"));
    PathLookup where;
    try {
        where = lookupPath(path);
    } catch (const VtError&) {
        raiseDao(daoerr::FileNotFound, kSource, path);
    }
    if (where.kind == PathKind::Missing) raiseDao(daoerr::FileNotFound, kSource, where.path);
    if (where.kind == PathKind::Folder) raiseDao(daoerr::NotADatabase, kSource, where.path);
    // Without the create flag, a file that vanishes after the lookup is not replaced by an empty
    // database.
    sqlite3* db = openConnection(where.path, SQLITE_OPEN_READWRITE, daoerr::NotADatabase);
    return track(DatabasePtr(new Database(makeConnection(db, where.path))));
}

DatabasePtr Workspace::track(DatabasePtr db) {
    std::erase_if(open_, [](const std::weak_ptr<detail::Connection>& w) {
        auto c = w.lock();
        return !c || c->isClosed();
    });
    const auto& conn = db->connection();
    // A database opened inside a transaction catches up: at level 2 it gets two savepoints, so
    // each later commit or rollback finds one to act on.
    for (int i = 0; i < transactionLevel_; ++i)
        detail::execute(conn->db(), QStringLiteral("SAVEPOINT vt_trans"), kSource);
    open_.push_back(conn);
    return db;
}

void Workspace::BeginTrans() {
    for (auto& weak : open_) {
        if (auto c = weak.lock(); c && !c->isClosed())
            detail::execute(c->db(), QStringLiteral("SAVEPOINT vt_trans"), kSource);
    }
    ++transactionLevel_;
}

// RELEASE acts on the newest savepoint of that name. After two BeginTrans calls the first
// CommitTrans ends the inner level, and the changes are committed to the file when the second
// releases the outermost savepoint.
void Workspace::CommitTrans() {
    if (transactionLevel_ == 0) raiseDao(daoerr::InvalidOperation, kSource, QStringLiteral("no transaction"));
    --transactionLevel_;
    for (auto& weak : open_) {
        if (auto c = weak.lock(); c && !c->isClosed())
            detail::execute(c->db(), QStringLiteral("RELEASE vt_trans"), kSource);
    }
}

void Workspace::Rollback() {
    if (transactionLevel_ == 0) raiseDao(daoerr::InvalidOperation, kSource, QStringLiteral("no transaction"));
    --transactionLevel_;
    for (auto& weak : open_) {
        if (auto c = weak.lock(); c && !c->isClosed()) {
            // ROLLBACK TO undoes the changes but leaves the savepoint in place; the RELEASE after
            // it takes it off, so the depth matches transactionLevel_ again.
            detail::execute(c->db(), QStringLiteral("ROLLBACK TO vt_trans"), kSource);
            detail::execute(c->db(), QStringLiteral("RELEASE vt_trans"), kSource);
        }
    }
}

}  // namespace vt::dao
