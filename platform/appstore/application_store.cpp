/*
 * Keeps files as named, typed items in an SQLite table, one row per item. The public calls tell
 * the watcher first and then open the store anew, so nothing is held between calls. A missing
 * store is an error only for addItem; the reading and deleting calls answer with false, 0 or an
 * empty name. Content moves in chunks through blob handles, inside a transaction that also covers
 * the row's lookup. Items are found by type and case-folded name, and listed by the rising number
 * they got when first added.
 */
#include "appstore/application_store.h"

#include "appstore/store_file.h"
#include "appstore/store_watch.h"
#include "runtime/files.h"
#include "runtime/numtext.h"
#include "runtime/paths.h"
#include "runtime/replacing_file.h"
#include "runtime/watcher.h"

#include <QFile>
#include <sqlite3.h>

namespace vt {

namespace {

const QString kSource = QStringLiteral("applicationStore");
// Bytes moved at a time, 1,048,576, so a large item is never held in memory whole while it is
// copied: 2.5 MiB takes three rounds.
constexpr qint64 kChunk = 1 << 20;

using appstore::StoreFile;
using dao::detail::Statement;

// The rowid opens the content's blob handle; size is the content's length in bytes.
struct ItemRow {
    int64_t rowid = 0;
    QString name;
    int64_t size = 0;
};

// "SALES" finds an item stored as "Sales" and gives back the stored spelling. The same name under
// another type is a different item.
std::optional<ItemRow> findRow(const StoreFile& file, const QString& name, int32_t type) {
    Statement s(file.db(), QStringLiteral("SELECT rowid, name, size FROM items WHERE type = ?1 AND name_key = ?2"),
                kSource);
    s.bindInt64(1, type);
    s.bindText(2, foldCase(name));
    std::optional<ItemRow> row;
    if (s.step()) row = ItemRow{s.columnInt64(0), s.columnText(1), s.columnInt64(2)};
    // The values are copied into the row before this; the reset ends the read, which would
    // otherwise stay open on the connection.
    s.reset();
    return row;
}

// Item names become file names in the callers: a name must be a plain file name of at most 255
// characters.
void checkItemName(const QString& name) {
    // Stays empty for a usable name; otherwise it holds the first rule the name breaks, for the
    // message.
    QString why;
    if (name.isEmpty())
        why = QStringLiteral("it is empty");
    else if (name.size() > 255)
        why = QStringLiteral("it is longer than 255 characters");
    else if (!isPlainFileName(name))
        why = QStringLiteral("it holds a folder separator, a drive, a control character or is \".\" or \"..\"");
    if (!why.isEmpty())
        raiseError(err::InvalidProcedureCall,
                   QStringLiteral("The item name \"%1\" cannot be used: %2.").arg(name, why), kSource);
}

// Tells the watcher of the call; it may raise.
void record(const QString& operation, const QString& store, const QString& name = QString(),
            const QString& file = QString(), int type = 0, int index = 0) {
    Watcher* w = watcher();
    if (!w) return;
    storehooks::StoreCall call{operation, store, name, file, type, index, {}};
    // The content is read now because the caller may delete the file after the call. A file that
    // cannot be opened leaves it empty here, and addItem raises the error itself.
    if (operation == QLatin1String("addItem")) {
        QFile source(file);
        if (source.open(QIODevice::ReadOnly)) call.content = source.readAll();
    }
    w->storeCalling(call);
}

// Copies the source file into the item's content through SQLite's incremental blob writes.
void writeContent(const StoreFile& file, int64_t rowid, QFile& source, int64_t size) {
    // The row must already hold a blob of exactly this size: an incremental write can fill a blob
    // but not lengthen it. That is why addItem stores a zeroblob first.
    sqlite3_blob* blob = nullptr;
    int rc = sqlite3_blob_open(file.db(), "main", "items", "content", rowid, 1, &blob);
    if (rc != SQLITE_OK) dao::detail::raiseSqlite(file.db(), rc, kSource);
    QByteArray buffer;
    int64_t offset = 0;
    while (offset < size) {
        buffer = source.read(std::min<int64_t>(kChunk, size - offset));
        // The file ended sooner than its size promised; the check after the loop turns this into
        // an error.
        if (buffer.isEmpty()) break;
        rc = sqlite3_blob_write(blob, buffer.constData(), static_cast<int>(buffer.size()), static_cast<int>(offset));
        if (rc != SQLITE_OK) {
            // The handle is closed before raising, since nothing else would close it.
            sqlite3_blob_close(blob);
            dao::detail::raiseSqlite(file.db(), rc, kSource);
        }
        offset += buffer.size();
    }
    sqlite3_blob_close(blob);
    if (offset != size)
        raiseError(err::PathFileAccessError,
                   QStringLiteral("The file %1 changed while it was added to the store.").arg(source.fileName()), kSource);
}

}  // namespace

void applicationStore::createStore(const QString& store) {
    record(QStringLiteral("createStore"), store);
    // An existing store is kept with its items, so calling this twice does no harm.
    if (StoreFile::openExisting(store)) return;
    if (store.isEmpty()) raiseError(err::BadFileName, runtimeErrorText(err::BadFileName), kSource);
    StoreFile::create(store);
}

QString applicationStore::addItem(const QString& store, const QString& name, const QString& sourceFile,
                                  int32_t type) {
    // Told before the checks, so the watcher also hears of calls that are then refused.
    record(QStringLiteral("addItem"), store, name, sourceFile, type);
    checkItemName(name);
    // The source is opened before the store, so an unreadable file raises before a transaction is
    // begun.
    QFile source(existingFileForReading(sourceFile));
    if (!source.open(QIODevice::ReadOnly))
        raiseError(err::PathFileAccessError,
                   QStringLiteral("The file %1 cannot be read: %2").arg(sourceFile, source.errorString()), kSource);
    const int64_t size = source.size();

    auto file = StoreFile::openExisting(store);
    if (!file)
        raiseError(err::FileNotFound,
                   QStringLiteral("The application store %1 does not exist.").arg(store.isEmpty() ? QStringLiteral("\"\"") : store),
                   kSource);
    // A limit of -1 asks for the present value without changing it. SQLite refuses a blob above
    // it, so the size is checked before a row is touched.
    const int64_t limit = sqlite3_limit(file->db(), SQLITE_LIMIT_LENGTH, -1);
    if (size > limit)
        raiseError(err::InvalidProcedureCall,
                   QStringLiteral("The file %1 is too large for the application store (%2 bytes at the most).")
                       .arg(sourceFile)
                       .arg(limit),
                   kSource);

    // Lookup, row and content share one transaction, and a failure on the way raises before the
    // commit.
    file->begin(true);
    int64_t rowid = 0;
    // Replacing keeps the row and its seq, so the item stays at its place in the list, but the new
    // spelling is taken: adding "sales" over "Sales" leaves "sales".
    if (auto existing = findRow(*file, name, type)) {
        Statement s(file->db(), QStringLiteral("UPDATE items SET name = ?1, content = zeroblob(?2), size = ?2 WHERE rowid = ?3"),
                    kSource);
        s.bindText(1, name);
        s.bindInt64(2, size);
        s.bindInt64(3, existing->rowid);
        s.exec();
        rowid = existing->rowid;
    } else {
        // A new item goes to the end of its type: after 1, 2 and 3 it gets 4, and the first of a
        // type gets 1.
        Statement s(file->db(),
                    QStringLiteral("INSERT INTO items (type, name, name_key, seq, content, size) VALUES (?1, ?2, ?3, "
                                   "(SELECT coalesce(max(seq), 0) + 1 FROM items WHERE type = ?1), zeroblob(?4), ?4)"),
                    kSource);
        s.bindInt64(1, type);
        s.bindText(2, name);
        s.bindText(3, foldCase(name));
        s.bindInt64(4, size);
        s.exec();
        rowid = sqlite3_last_insert_rowid(file->db());
    }
    writeContent(*file, rowid, source, size);
    file->commit();
    return name;
}

bool applicationStore::extractItem(const QString& store, const QString& name, const QString& targetFile,
                                   int32_t type) {
    record(QStringLiteral("extractItem"), store, name, targetFile, type);
    if (name.isEmpty() || targetFile.isEmpty()) return false;
    auto file = StoreFile::openExisting(store);
    if (!file) return false;
    // The size and the content are read in one transaction, so they belong to the same state of
    // the item.
    file->begin(false);
    const auto row = findRow(*file, name, type);
    if (!row) return false;

    // The bytes go to a temporary path, and the commit comes only once they are written and the
    // file is closed.
    ReplacingFile out(targetFile);
    QFile target(out.tempPath());
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate))
        raiseError(err::PathFileAccessError,
                   QStringLiteral("The file %1 cannot be written: %2").arg(targetFile, target.errorString()), kSource);
    sqlite3_blob* blob = nullptr;
    int rc = sqlite3_blob_open(file->db(), "main", "items", "content", row->rowid, 0, &blob);
    if (rc != SQLITE_OK) dao::detail::raiseSqlite(file->db(), rc, kSource);
    QByteArray buffer;
    for (int64_t offset = 0; offset < row->size; offset += buffer.size()) {
        // The last chunk is cut to what is left: 1,500,000 bytes are read as 1,048,576 and then
        // 451,424. An item of size 0 skips the loop and gives an empty file.
        buffer.resize(static_cast<qsizetype>(std::min<int64_t>(kChunk, row->size - offset)));
        rc = sqlite3_blob_read(blob, buffer.data(), static_cast<int>(buffer.size()), static_cast<int>(offset));
        if (rc != SQLITE_OK || target.write(buffer) != buffer.size()) {
            sqlite3_blob_close(blob);
            if (rc != SQLITE_OK) dao::detail::raiseSqlite(file->db(), rc, kSource);
            raiseError(err::PathFileAccessError,
                       QStringLiteral("The file %1 cannot be written: %2").arg(targetFile, target.errorString()),
                       kSource);
        }
    }
    sqlite3_blob_close(blob);
    target.close();
    // Buffered bytes may reach the disk only at the close, so a full disk can show up here first.
    if (target.error() != QFileDevice::NoError)
        raiseError(err::PathFileAccessError,
                   QStringLiteral("The file %1 cannot be written: %2").arg(targetFile, target.errorString()), kSource);
    out.commit();
    file->commit();
    return true;
}

int32_t applicationStore::itemCount(const QString& store, int32_t type) {
    record(QStringLiteral("itemCount"), store, QString(), QString(), type);
    auto file = StoreFile::openExisting(store);
    if (!file) return 0;
    Statement s(file->db(), QStringLiteral("SELECT count(*) FROM items WHERE type = ?1"), kSource);
    s.bindInt64(1, type);
    const auto count = s.step() ? static_cast<int32_t>(s.columnInt64(0)) : 0;
    s.reset();
    return count;
}

bool applicationStore::deleteItem(const QString& store, const QString& name, int32_t type) {
    record(QStringLiteral("deleteItem"), store, name, QString(), type);
    auto file = StoreFile::openExisting(store);
    if (!file) return false;
    file->begin(true);
    Statement s(file->db(), QStringLiteral("DELETE FROM items WHERE type = ?1 AND name_key = ?2"), kSource);
    s.bindInt64(1, type);
    s.bindText(2, foldCase(name));
    s.exec();
    // Zero changed rows means no item had this name and type. The others keep their seq, so a gap
    // may remain.
    const bool removed = sqlite3_changes(file->db()) > 0;
    file->commit();
    return removed;
}

QString applicationStore::findItem(const QString& store, const QString& name, int32_t type) {
    record(QStringLiteral("findItem"), store, name, QString(), type);
    auto file = StoreFile::openExisting(store);
    if (!file) return QString();
    const auto row = findRow(*file, name, type);
    // Gives the name as it was stored, which may differ in case from the one asked for.
    return row ? row->name : QString();
}

QString applicationStore::itemName(const QString& store, int32_t index, int32_t type) {
    record(QStringLiteral("itemName"), store, QString(), QString(), type, index);
    if (index < 1) return QString();
    auto file = StoreFile::openExisting(store);
    if (!file) return QString();
    Statement s(file->db(), QStringLiteral("SELECT name FROM items WHERE type = ?1 ORDER BY seq LIMIT 1 OFFSET ?2"),
                kSource);
    s.bindInt64(1, type);
    // Positions count from 1 and OFFSET from 0. Gaps in seq do not matter: with 1, 3 and 4 left,
    // index 2 gives the item numbered 3. Past the end the name is empty.
    s.bindInt64(2, index - 1);
    const QString name = s.step() ? s.columnText(0) : QString();
    s.reset();
    return name;
}

void applicationStore::optimizeStore(const QString& store) {
    record(QStringLiteral("optimizeStore"), store);
    auto file = StoreFile::openExisting(store);
    if (!file) return;
    // VACUUM rebuilds the file without its free pages. SQLite refuses it inside a transaction, so
    // none is begun here.
    dao::detail::execute(file->db(), QStringLiteral("VACUUM"), kSource);
}

}  // namespace vt
