#pragma once
// The host settings file: a JSON object under VANTREL_HOME holding what the host keeps between
// runs (persistent command bar controls, the add-in list, default start-up entries).

#include "sheet/addins.h"

#include <QJsonObject>
#include <QString>

namespace vt::sheet {

// VANTREL_HOME, or ~/.local/share/vantrel when it is not set.
QString vantrelHome();

QJsonObject readHostSettings(const QString& file);
// Written through a temporary file and a rename, so a failed write leaves the old file.
void writeHostSettings(const QString& file, const QJsonObject& settings);

// Start-up entries kept in the host settings file, under "startup" / version.
class SettingsStartupEntries : public StartupEntries {
public:
    explicit SettingsStartupEntries(QString file) : file_(std::move(file)) {}
    QStringList names(const QString& version) override;
    QString value(const QString& version, const QString& name) override;
    void setValue(const QString& version, const QString& name, const QString& value) override;
    void remove(const QString& version, const QString& name) override;

private:
    QString file_;
};

}  // namespace vt::sheet
