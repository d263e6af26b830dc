/*
 * Finishes cube builds that a data load left undone, taking a table in the fact database as the
 * sign that work is pending. The rebuild of one cube checks the name, the files and who holds
 * them, reads the mark, picks a definition, stores it if it came from the mark, and runs the
 * builder. The mark is dropped only after a build without an error, so a failed one is tried again
 * at the next call. The batch version applies the same steps to each cube name in the store.
 */
#include "cubebuild/rebuild_mark.h"

#include "appstore/application_store.h"
#include "cubebuild/cub_file.h"
#include "dao/sql_text.h"
#include "dao/sqlite_util.h"
#include "model/cube.h"
#include "runtime/files.h"
#include "runtime/heldfiles.h"
#include "runtime/paths.h"
#include "runtime/tempfiles.h"
#include "runtime/trap.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <optional>
#include <sqlite3.h>

namespace vt {

using dao::detail::Statement;

namespace {

const QString kSource = QStringLiteral("RebuildMark");
constexpr int32_t kCubesType = 1;

// The database opened for the call, closed however the call ends.
struct Handle {
    sqlite3* db = nullptr;
    explicit Handle(const QString& path, bool write) {
        const int flags = write ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
        // SQLite can hand back a connection even when opening fails, so it is closed here; the
        // null then tells callers to stop and makes the destructor's close do nothing.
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

// Removes a temporary file on every way out.
struct TempFile {
    QString path = newTempFile();
    ~TempFile() { QFile::remove(path); }
};

}  // namespace

RebuildMark readRebuildMark(const QString& vtfPath) {
    RebuildMark mark;
    if (!QFileInfo(vtfPath).isFile()) return mark;
    const Handle h(vtfPath, false);
    if (!h.db) return mark;
    ignoreErrors([&] {
        if (!h.hasMark()) return;
        // The table alone makes the mark pending. An empty text leaves the definition empty, which
        // sends the rebuild to the definition already in the store.
        mark.pending = true;
        Statement s(h.db, QStringLiteral("SELECT \"Cube Definition\" FROM ") + dao::quoteIdentifier(kRebuildMarkTable), kSource);
        if (s.step()) mark.definition = QByteArray::fromBase64(s.columnText(0).toLatin1());
        s.reset();
    });
    return mark;
}

bool clearRebuildMark(const QString& vtfPath) {
    const Handle h(vtfPath, true);
    if (!h.db) return false;
    // IF EXISTS makes a missing table count as success; false means that the open or the drop
    // failed.
    return !ignoreErrors([&] {
        dao::detail::execute(h.db, QStringLiteral("DROP TABLE IF EXISTS ") + dao::quoteIdentifier(kRebuildMarkTable), kSource);
    });
}

std::optional<PendingRebuild> finishPendingRebuild(const QString& storePath, const QString& cubeName) {
    if (!isPlainFileName(cubeName)) return std::nullopt;
    const QString folder = parentFolder(storePath) + QLatin1Char('/');
    const QString vtf = folder + cubeName + QStringLiteral(".VTF");
    if (!fileExists(vtf)) return std::nullopt;
    const QString vtfPath = resolvePath(vtf);
    QString cub = folder + cubeName + QStringLiteral(".CUB");
    // A missing cube file is no obstacle: the path stays as composed and the hold check skips it.
    if (fileExists(cub)) cub = resolvePath(cub);
    if (isHeld(vtfPath) || (fileExists(cub) && isHeld(cub))) return std::nullopt;
    const RebuildMark mark = readRebuildMark(vtfPath);
    if (!mark.pending) return std::nullopt;
    PendingRebuild result{cubeName, QString()};

    // The definition the load meant to store, else the stored one.
    const std::optional<VtError> failure = ignoreErrors([&] {
        TempFile definition;
        applicationStore store;
        if (!mark.definition.isEmpty()) {
            QFile f(definition.path);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(mark.definition) != mark.definition.size())
                raiseError(err::PathFileAccessError);
            f.close();
        } else if (!store.extractItem(storePath, cubeName, definition.path, kCubesType)) {
            raiseError(err::FileNotFound);
        }
        auto cube = std::make_shared<Cube>();
        // Loading comes before storing, so a definition that fails to load raises an error here
        // and does not replace the one in the store.
        cube->load(definition.path, false);
        if (!mark.definition.isEmpty()) store.addItem(storePath, cubeName, definition.path, kCubesType);
        cubFile builder;
        builder.setTheCub(cub);
        builder.setTheMDB(vtfPath);
        builder.setTheProvider(QStringLiteral("MSOLAP.2"));
        builder.setTheCube(cube);
        builder.execute(CREATE_MDB | MAKE_CUB | CREATE_DATA_ENTRY_TABLE | RETAIN_DATA);
        // The builder leaves its failure text in lastError, while errors raised on the way come
        // back from ignoreErrors; both end up in result.error, which decides whether the mark
        // goes.
        result.error = builder.lastError().trimmed();
    });
    if (failure) result.error = failure->description();
    // A mark that cannot be removed only makes the next open build again.
    if (result.error.isEmpty()) clearRebuildMark(vtfPath);
    return result;
}

std::vector<PendingRebuild> finishPendingRebuilds(const QString& storePath) {
    std::vector<PendingRebuild> done;
    applicationStore store;
    const int count = store.itemCount(storePath, kCubesType);
    QStringList names;
    // Names are collected before the first rebuild, because finishing a cube can add an item to
    // this store, and the items are read by position.
    for (int i = 1; i <= count; ++i) names << store.itemName(storePath, i, kCubesType);
    for (const QString& name : names)
        if (std::optional<PendingRebuild> finished = finishPendingRebuild(storePath, name)) done.push_back(*finished);
    return done;
}

}  // namespace vt
