#include "dao/database_file.h"

#include "dao/sqlite_util.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace vt::dao {

QStringList databaseCompanions(const QString& path) {
    return {path + QStringLiteral("-journal"), path + QStringLiteral("-wal"), path + QStringLiteral("-shm")};
}

void settleDatabaseFile(const QString& path) {
    const QStringList companions = databaseCompanions(path);
    if (!QFileInfo::exists(companions[0]) && !QFileInfo::exists(companions[1])) return;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, detail::kBusyTimeoutMs);
        // The first read rolls a hot journal back; closing the last handle of a database in
        // write-ahead mode takes the log into the file and removes it.
        sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
}

}  // namespace vt::dao
