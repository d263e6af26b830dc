/*
 * Works out the test folders from the environment at each call and keeps nothing between calls.
 */
#include "runtime/testing/test_env.h"

#include "runtime/tempfiles.h"

#include <QDir>
#include <QUuid>

namespace vt::testkit {

QString testRoot() { return QString::fromLocal8Bit(qgetenv("VT_TEST_ROOT")); }

QString freshFolder(const QString& name) {
    // The first eight digits of a random UUID keep two calls with the same name apart.
    const QString path = QDir(testRoot()).filePath(
        name + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8));
    QDir().mkpath(path);
    return path;
}

QStringList leftoverTempFiles() {
    return QDir(tempFolder()).entryList({QStringLiteral("vtt*.tmp")}, QDir::Files | QDir::Hidden, QDir::Name);
}

// Replaces the whole list: /a and /b become "/a:/b", so a root cannot itself contain a colon.
void useDrives(const QStringList& roots) { qputenv("VANTREL_DRIVES", roots.join(QLatin1Char(':')).toLocal8Bit()); }

}  // namespace vt::testkit
