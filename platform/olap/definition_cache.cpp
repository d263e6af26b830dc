#include "olap/definition_cache.h"

#include "olap/compact_definition.h"
#include "olap/compact_entries.h"
#include "olap/writeback.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSaveFile>

namespace vt::olap {

namespace {

QString cacheRoot() {
    QString home = qEnvironmentVariable("VANTREL_HOME");
    if (home.isEmpty()) home = QDir::homePath() + QStringLiteral("/.local/share/vantrel");
    return QDir::cleanPath(home + QStringLiteral("/server-cubes"));
}

// The folder of one cube's definitions: named by a digest of where it is published, as the names
// may hold any character.
QString cubeFolder(const DefinitionKey& key) {
    QCryptographicHash digest(QCryptographicHash::Sha256);
    for (const QString& part : {key.server.trimmed(), key.database, key.catalog.toLower(), key.cube.toLower()}) {
        digest.addData(part.toUtf8());
        digest.addData(QByteArrayView("\0", 1));
    }
    return cacheRoot() + QLatin1Char('/') + QString::fromLatin1(digest.result().toHex().left(32));
}

// The name of the files kept for the cube under the key, without their extension.
QString stem(const DefinitionKey& key) {
    QByteArray published = QCryptographicHash::hash(key.published.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("%1-%2-%3").arg(key.id).arg(key.tableOid).arg(QString::fromLatin1(published));
}

QString fileName(const DefinitionKey& key) { return stem(key) + QStringLiteral(".vtdef"); }
QString entriesName(const DefinitionKey& key) { return stem(key) + QStringLiteral(".vtent"); }

// The whole key, which the kept entries hold: a copy is used for that cube alone.
QByteArray identity(const DefinitionKey& key) {
    QByteArray out;
    for (const QString& part : {key.server.trimmed(), key.database, key.catalog.toLower(), key.cube.toLower(), QString::number(key.id),
                                key.published, QString::number(key.tableOid)}) {
        out += part.toUtf8();
        out += '\0';
    }
    return out;
}

// The account's own folder for the cube; empty when it cannot be made.
QString madeFolder(const DefinitionKey& key) {
    const QString folder = cubeFolder(key);
    if (!QDir().mkpath(folder)) return QString();
    // The account's own: the members of a cube are its catalog's readers' only.
    QFile::setPermissions(cacheRoot(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

// Written beside its place and renamed into it, readable by the account alone.
bool writeKept(const QString& path, const QByteArray& bytes) {
    QSaveFile out(path);
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly)) return false;
    out.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return out.write(bytes) == bytes.size() && out.commit();
}

// The bytes of a kept file, mapped rather than copied (the pages are the page cache's own), given
// to `read` while they are there.
template <typename Read>
auto readKept(const QString& path, const Read& read) -> decltype(read(QByteArray())) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return decltype(read(QByteArray()))();
    const qint64 size = file.size();
    if (uchar* mapped = size > 0 ? file.map(0, size) : nullptr) {
        auto result = read(QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), qsizetype(size)));
        file.unmap(mapped);
        return result;
    }
    return read(file.readAll());
}

}  // namespace

std::shared_ptr<CubeData> keptDefinition(const DefinitionKey& key) {
    return readKept(cubeFolder(key) + QLatin1Char('/') + fileName(key), [](const QByteArray& bytes) { return readCompactDefinition(bytes); });
}

std::shared_ptr<CubeData> lastKeptDefinition(const DefinitionKey& place, QString& file) {
    const QString folder = cubeFolder(place);
    // Keeping a definition removes the cube's earlier ones: one is there at most, but for a moment
    // (the newest then). Gone through by hand: a listing by name pattern and time cost a fresh
    // program 1 to 3 ms of its read ahead.
    QString newest;
    QDateTime newestTime;
    for (QDirIterator it(folder, QDir::Files); it.hasNext();) {
        it.next();
        if (!it.fileName().endsWith(QLatin1String(".vtdef"))) continue;
        const QDateTime t = it.fileInfo().lastModified();
        if (newest.isNull() || t > newestTime) {
            newest = it.fileName();
            newestTime = t;
        }
    }
    if (newest.isNull()) return nullptr;
    file = newest;
    return readKept(folder + QLatin1Char('/') + file, [](const QByteArray& bytes) { return readCompactDefinition(bytes); });
}

QString keptDefinitionFile(const DefinitionKey& key) { return fileName(key); }

bool keepDefinition(const DefinitionKey& key, const CubeData& definition) {
    const QString folder = madeFolder(key);
    if (folder.isEmpty()) return false;
    const QString name = fileName(key);
    if (!writeKept(folder + QLatin1Char('/') + name, compactDefinition(definition))) return false;
    // The cube's earlier definitions and entries are of cubes no longer published under its name
    // (or kept by an earlier version of the program, as cube files).
    const QString entries = entriesName(key);
    const QStringList earlier =
        QDir(folder).entryList({QStringLiteral("*.vtdef"), QStringLiteral("*.vtent"), QStringLiteral("*.cub")}, QDir::Files);
    for (const QString& other : earlier)
        if (other != name && other != entries) QFile::remove(folder + QLatin1Char('/') + other);
    return true;
}

bool keptEntries(const DefinitionKey& key, const CubeData& cube, Writeback& into) {
    const QByteArray id = identity(key);
    return readKept(cubeFolder(key) + QLatin1Char('/') + entriesName(key),
                    [&](const QByteArray& bytes) { return readCompactEntries(bytes, id, cube, into); });
}

std::shared_ptr<Writeback> lastKeptEntries(const DefinitionKey& place, const QString& definitionFile, const CubeData& cube, QByteArray& identity) {
    if (!definitionFile.endsWith(QStringLiteral(".vtdef"))) return nullptr;
    const QString file = definitionFile.chopped(6) + QStringLiteral(".vtent");
    auto entries = std::make_shared<Writeback>();
    const bool read = readKept(cubeFolder(place) + QLatin1Char('/') + file,
                               [&](const QByteArray& bytes) { return readCompactEntriesOfAnyCube(bytes, cube, *entries, identity); });
    return read ? entries : nullptr;
}

bool keptFor(const DefinitionKey& key, const QByteArray& identity) { return identity == olap::identity(key); }

bool keepEntries(const DefinitionKey& key, const Writeback& entries) {
    const QString folder = madeFolder(key);
    return !folder.isEmpty() && writeKept(folder + QLatin1Char('/') + entriesName(key), compactEntries(entries, identity(key)));
}

}  // namespace vt::olap
