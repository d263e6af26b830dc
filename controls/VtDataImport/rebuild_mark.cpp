/*
 * Checks an SQLite file for a table whose presence means a rebuild is pending, and drops that
 * table again. Both functions open their own connection through Handle, the reader read-only and
 * the clearer for writing. SQL errors stay inside ignoreErrors, so a caller learns the outcome
 * from the returned value.
 */
#include "rebuild_mark.h"

#include "fact_writer.h"

#include "dao/sqlite_util.h"
#include "runtime/trap.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace vt::dataimport {

using dao::detail::Statement;

namespace {

const QString kSource = QStringLiteral("RebuildMark");

// The database opened for the call, closed however the call ends.
struct Handle {
    sqlite3* db = nullptr;
    explicit Handle(const QString& path, bool write) {
        const int flags = write ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
        // SQLite can hand back a connection even when opening fails, so it is closed here; the
        // null db then tells callers to stop.
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            db = nullptr;
            return;
        }
        sqlite3_busy_timeout(db, dao::detail::kBusyTimeoutMs);
    }
    ~Handle() { sqlite3_close(db); }
    bool hasMark() const {
        Statement s(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?"), kSource);
        s.bindText(1, kRebuildMarkTable);
        s.step();
        const bool found = s.columnInt64(0) > 0;
        s.reset();
        return found;
    }
};

}  // namespace

RebuildMark readRebuildMark(const QString& vtfPath) {
    RebuildMark mark;
    if (!QFileInfo(vtfPath).isFile()) return mark;
    const Handle h(vtfPath, false);
    if (!h.db) return mark;
    ignoreErrors([&] {
        if (!h.hasMark()) return;
        // Set before the definition is read: an empty mark table still counts as pending, with an
        // empty definition.
        mark.pending = true;
        Statement s(h.db, QStringLiteral("SELECT \"Cube Definition\" FROM ") + quoteName(kRebuildMarkTable), kSource);
        if (s.step()) mark.definition = QByteArray::fromBase64(s.columnText(0).toLatin1());
        s.reset();
    });
    return mark;
}

bool clearRebuildMark(const QString& vtfPath) {
    const Handle h(vtfPath, true);
    if (!h.db) return false;
    return !ignoreErrors([&] {
        // IF EXISTS lets a file without the mark count as cleared.
        dao::detail::execute(h.db, QStringLiteral("DROP TABLE IF EXISTS ") + quoteName(kRebuildMarkTable), kSource);
    });
}

}  // namespace vt::dataimport
