#include "olap/definition_cache.h"

#include "olap/compact_definition.h"

#include <QCryptographicHash>
#include <QDir>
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

QString fileName(const DefinitionKey& key) {
    QByteArray published = QCryptographicHash::hash(key.published.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("%1-%2-%3-%4.vtdef").arg(key.id).arg(key.tableOid).arg(key.length).arg(QString::fromLatin1(published));
}

}  // namespace

std::shared_ptr<CubeData> keptDefinition(const DefinitionKey& key) {
    QFile file(cubeFolder(key) + QLatin1Char('/') + fileName(key));
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    const qint64 size = file.size();
    // Mapped rather than copied: the pages are the page cache's own.
    if (uchar* mapped = size > 0 ? file.map(0, size) : nullptr) {
        auto data = readCompactDefinition(QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), qsizetype(size)));
        file.unmap(mapped);
        return data;
    }
    return readCompactDefinition(file.readAll());
}

bool keepDefinition(const DefinitionKey& key, const CubeData& definition) {
    const QString folder = cubeFolder(key);
    if (!QDir().mkpath(folder)) return false;
    // The account's own: the members of a cube are its catalog's readers' only.
    QFile::setPermissions(cacheRoot(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString name = fileName(key);
    QSaveFile out(folder + QLatin1Char('/') + name);
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly)) return false;
    out.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const QByteArray bytes = compactDefinition(definition);
    if (out.write(bytes) != bytes.size() || !out.commit()) return false;
    // The cube's earlier definitions are of cubes no longer published under its name (or kept by
    // an earlier version of the program, as cube files).
    const QStringList earlier = QDir(folder).entryList({QStringLiteral("*.vtdef"), QStringLiteral("*.cub")}, QDir::Files);
    for (const QString& other : earlier)
        if (other != name) QFile::remove(folder + QLatin1Char('/') + other);
    return true;
}

}  // namespace vt::olap
