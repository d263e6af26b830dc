/*
 * Finds server and catalog folders on disk and installs cube files in them. Lookups go through
 * findEntry, which lists the folder afresh on each call, so nothing is cached here. publishCube
 * reads the source with readCubeFileInfo, finds or makes the folders, prepares a copy beside the
 * target and moves it into place once its transaction has committed. Failures are raised through
 * raiseOlap, while a lookup that finds nothing answers an empty string.
 */
#include "olap/olap_servers.h"

#include "olap/olap_error.h"
#include "olap/sqlite_db.h"
#include "runtime/heldfiles.h"
#include "runtime/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vt::olap {

namespace {

constexpr int kApplicationId = 0x56544342;  // as the cube file writes it

// The entry of `folder` whose name matches `name` without regard to case (an exact match first).
QString findEntry(const QString& folder, const QString& name, QDir::Filters filters) {
    const QDir dir(folder);
    if (!dir.exists()) return QString();
    const QStringList names = dir.entryList(filters, QDir::Name);
    if (names.contains(name)) return dir.filePath(name);
    // Of several entries that differ only in case, the first in name order wins, so the choice
    // does not hang on the directory's own order.
    for (const QString& n : names)
        if (n.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(n);
    return QString();
}

// Brings a stored time to UTC: 10:00+02:00 becomes 08:00, and a text without an offset is read as
// local time. Text that does not parse gives an invalid QDateTime, not an error.
QDateTime fromIso(const QString& s) {
    QDateTime t = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (t.isValid()) t = t.toUTC();
    return t;
}

// The folder of `name` under `parent`, made when missing.
QString folderFor(const QString& parent, const QString& name, const char* what) {
    if (!isPlainFileName(name) || name.trimmed().isEmpty())
        raiseOlap(QStringLiteral("The %1 name '%2' cannot be used as a folder name").arg(QLatin1String(what), name));
    QString found = findEntry(parent, name, QDir::Dirs | QDir::NoDotAndDotDot);
    if (!found.isEmpty()) return found;
    found = QDir(parent).filePath(name);
    if (!QDir().mkpath(found)) raiseOlap(QStringLiteral("The folder %1 cannot be made").arg(found));
    return found;
}

}  // namespace

QString serversFolder() {
    QString home = qEnvironmentVariable("VANTREL_HOME");
    if (home.isEmpty()) home = QDir::homePath() + QStringLiteral("/.local/share/vantrel");
    return joinPath(home, QStringLiteral("olap-servers"));
}

QString serverFolder(const QString& server) {
    if (!isPlainFileName(server)) return QString();
    return findEntry(serversFolder(), server, QDir::Dirs | QDir::NoDotAndDotDot);
}

CubeFileInfo readCubeFileInfo(const QString& path) {
    const QString notCube = QStringLiteral("The file %1 is not a cube file").arg(path);
    SqliteDb db;
    if (!QFileInfo(path).isFile() || !db.open(path, SqliteDb::Mode::ReadOnly)) raiseOlap(notCube);
    SqliteStatement s;
    QString message;
    // SQLite reads a file's header only when a statement needs it, so a file of another kind can
    // get past open and is refused here, as is a database with another application id.
    if (!s.tryPrepare(db, "PRAGMA application_id", &message) || !s.step(notCube) || s.integer(0) != kApplicationId)
        raiseOlap(notCube);
    s.finalize();
    SqliteStatement m;
    if (!m.tryPrepare(db, "SELECT key, value FROM cube_meta", &message)) raiseOlap(notCube);
    CubeFileInfo info;
    // Unknown keys are skipped and missing ones leave the field's default; only cube_name is
    // required, checked after the loop.
    while (m.step(notCube)) {
        const QString key = m.text(0);
        const QString value = m.text(1);
        if (key == QLatin1String("cube_name"))
            info.cubeName = value;
        else if (key == QLatin1String("description"))
            info.description = value;
        else if (key == QLatin1String("created"))
            info.created = fromIso(value);
        else if (key == QLatin1String("updated"))
            info.updated = fromIso(value);
        else if (key == QLatin1String("updated_by"))
            info.updatedBy = value;
        else if (key == QLatin1String("write_enabled"))
            info.writeEnabled = value == QLatin1String("1");
    }
    if (info.cubeName.isEmpty()) raiseOlap(notCube);
    return info;
}

QString publishCube(const QString& cubeFile, const QString& server, const QString& catalog, bool writeEnabled,
                    bool withWritebackTable) {
    const CubeFileInfo info = readCubeFileInfo(cubeFile);
    if (!isPlainFileName(info.cubeName))
        raiseOlap(QStringLiteral("The cube name '%1' cannot be used as a file name").arg(info.cubeName));
    QDir().mkpath(serversFolder());
    const QString catalogFolder = folderFor(folderFor(serversFolder(), server, "server"), catalog, "catalog");
    // An existing file keeps its spelling: a cube named SALES replaces Sales.cub instead of adding
    // a second file that differs only in case.
    QString target = findEntry(catalogFolder, info.cubeName + QStringLiteral(".cub"), QDir::Files);
    if (target.isEmpty()) target = QDir(catalogFolder).filePath(info.cubeName + QStringLiteral(".cub"));
    if (isHeld(target)) raiseOlap(QStringLiteral("The cube file %1 is in use by another process").arg(target));
    const QString temp = target + QStringLiteral(".publishing");
    // QFile::copy does not overwrite, so a copy left by an interrupted run would block this one.
    QFile::remove(temp);
    if (!QFile::copy(cubeFile, temp)) raiseOlap(QStringLiteral("The cube file %1 cannot be copied to %2").arg(cubeFile, target));
    try {
        // The database object lives inside the try block, so it is destroyed before the copy is
        // renamed or, on an error, removed.
        SqliteDb db;
        if (!db.open(temp, SqliteDb::Mode::ReadWriteCreate))
            raiseOlap(QStringLiteral("The cube file %1 cannot be written").arg(temp));
        const QString ctx = QStringLiteral("The cube file %1 cannot be published").arg(target);
        db.exec("BEGIN", ctx);
        SqliteStatement s;
        s.prepare(db, "INSERT OR REPLACE INTO cube_meta(key, value) VALUES('write_enabled', ?)", ctx);
        s.bind(1, writeEnabled ? QStringLiteral("1") : QStringLiteral("0"));
        s.step(ctx);
        s.finalize();
        // The copy may bring the source's own write-back rows; dropping the table makes the
        // published cube start without them.
        db.exec("DROP TABLE IF EXISTS writeback", ctx);
        if (writeEnabled && withWritebackTable)
            db.exec("CREATE TABLE writeback(id INTEGER PRIMARY KEY, tuple TEXT NOT NULL, method TEXT NOT NULL, "
                    "value REAL, user_name TEXT, written TEXT)",
                    ctx);
        db.exec("COMMIT", ctx);
    } catch (...) {
        QFile::remove(temp);
        throw;
    }
    // QFile::rename does not replace an existing file, so the old cube has to go first.
    QFile::remove(target);
    if (!QFile::rename(temp, target)) {
        QFile::remove(temp);
        raiseOlap(QStringLiteral("The cube file %1 cannot be replaced").arg(target));
    }
    return target;
}

}  // namespace vt::olap
