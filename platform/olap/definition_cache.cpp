#include "olap/definition_cache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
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
    return QStringLiteral("%1-%2-%3-%4.cub").arg(key.id).arg(key.tableOid).arg(key.length).arg(QString::fromLatin1(published));
}

}  // namespace

QString cachedDefinition(const DefinitionKey& key) {
    const QString path = cubeFolder(key) + QLatin1Char('/') + fileName(key);
    const QFileInfo file(path);
    return file.isFile() && file.size() == key.length ? path : QString();
}

QString keepDefinition(const DefinitionKey& key, const QByteArray& definition) {
    const QString folder = cubeFolder(key);
    if (!QDir().mkpath(folder)) return QString();
    // The account's own: the members of a cube are its catalog's readers' only.
    QFile::setPermissions(cacheRoot(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString name = fileName(key);
    const QString path = folder + QLatin1Char('/') + name;
    QSaveFile out(path);
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly)) return QString();
    out.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (out.write(definition) != definition.size() || !out.commit()) return QString();
    // The cube's earlier definitions are of cubes no longer published under its name.
    const QStringList earlier = QDir(folder).entryList({QStringLiteral("*.cub")}, QDir::Files);
    for (const QString& other : earlier)
        if (other != name) QFile::remove(folder + QLatin1Char('/') + other);
    return path;
}

}  // namespace vt::olap
