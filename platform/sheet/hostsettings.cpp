/*
 * Finds the host's data directory and loads or stores a JSON object in a file; failed reads pass
 * silently, failed writes are refused.
 */
#include "sheet/hostsettings.h"

#include "sheet/constants.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

namespace vt::sheet {

QString vantrelHome() {
    const QString home = qEnvironmentVariable("VANTREL_HOME");
    if (!home.isEmpty()) return home;
    return QDir::homePath() + QStringLiteral("/.local/share/vantrel");
}

QJsonObject readHostSettings(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    // Malformed JSON gives a null document, so a damaged file reads as empty settings, just like a
    // missing one.
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    return doc.isObject() ? doc.object() : QJsonObject();
}

void writeHostSettings(const QString& file, const QJsonObject& settings) {
    // QSaveFile does not create missing directories.
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(settings).toJson()) < 0 || !f.commit())
        refuse(QStringLiteral("The host settings could not be written to %1.").arg(file));
}

}  // namespace vt::sheet
