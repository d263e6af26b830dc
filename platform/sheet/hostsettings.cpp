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
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    return doc.isObject() ? doc.object() : QJsonObject();
}

void writeHostSettings(const QString& file, const QJsonObject& settings) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(settings).toJson()) < 0 || !f.commit())
        refuse(QStringLiteral("The host settings could not be written to %1.").arg(file));
}

QStringList SettingsStartupEntries::names(const QString& version) {
    return readHostSettings(file_).value(QStringLiteral("startup")).toObject().value(version).toObject().keys();
}

QString SettingsStartupEntries::value(const QString& version, const QString& name) {
    return readHostSettings(file_)
        .value(QStringLiteral("startup"))
        .toObject()
        .value(version)
        .toObject()
        .value(name)
        .toString();
}

void SettingsStartupEntries::setValue(const QString& version, const QString& name, const QString& value) {
    QJsonObject all = readHostSettings(file_);
    QJsonObject startup = all.value(QStringLiteral("startup")).toObject();
    QJsonObject entries = startup.value(version).toObject();
    entries.insert(name, value);
    startup.insert(version, entries);
    all.insert(QStringLiteral("startup"), startup);
    writeHostSettings(file_, all);
}

void SettingsStartupEntries::remove(const QString& version, const QString& name) {
    QJsonObject all = readHostSettings(file_);
    QJsonObject startup = all.value(QStringLiteral("startup")).toObject();
    QJsonObject entries = startup.value(version).toObject();
    entries.remove(name);
    startup.insert(version, entries);
    all.insert(QStringLiteral("startup"), startup);
    writeHostSettings(file_, all);
}

}  // namespace vt::sheet
