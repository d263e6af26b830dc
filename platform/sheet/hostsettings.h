#pragma once
// The host settings file: a JSON object under VANTREL_HOME holding what the host keeps between
// runs (persistent command bar controls, the add-in list).

#include <QJsonObject>
#include <QString>

namespace vt::sheet {

// VANTREL_HOME, or ~/.local/share/vantrel when it is not set.
QString vantrelHome();

QJsonObject readHostSettings(const QString& file);
// Written through a temporary file and a rename, so a failed write leaves the old file.
void writeHostSettings(const QString& file, const QJsonObject& settings);

}  // namespace vt::sheet
