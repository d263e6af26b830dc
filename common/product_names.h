#pragma once
// How window texts name what the system runs on: its own spreadsheet host program and its own
// OLAP server.

#include <QString>

namespace vt::common {

inline const QString kHostProgramName = QStringLiteral("Vantrel Sheets");
inline const QString kOlapServerName = QStringLiteral("Vantrel OLAP Server");
// The caption of the server cubes tab of the cube selection pages.
inline const QString kServerCubesCaption = QStringLiteral("Server Cubes (%1)").arg(kOlapServerName);

}  // namespace vt::common
