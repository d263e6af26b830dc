#pragma once
// Components outside the deliverables that the add-in reaches: the report add-in ("VtQuillfold.xla",
// report_addin.h), found through the spreadsheet's add-in list and run by macro name, and the cube
// model wizard control VmExcelCubeCtrl ("VmExcelCube.VmExcelCubeCtrl", excel_cube_ctrl.h), created
// by ProgID through the ui layer's control factory. No deliverable includes this folder; they reach
// both late-bound.
//
// ----- Developer guide ---------------------------------------------------------------------------
// A program installs both once, as an installation would:
//
//     auto app = vt::sheet::Application::create(options);
//     vt::outside::installOutsideComponents(*app, installationFolder);  // ProgID, add-in, its file
//
// Tests take the parts they need: registerControls() for the control; registerReportAddIn(app)
// for the add-in's implementation (or outside/testing/recorded_report.h's, which records the macro
// runs), installReportAddInFile(systemFolder) for its file.
// ------------------------------------------------------------------------------------------------

#include "sheet/fwd.h"

#include <QString>
#include <cstdint>

namespace vt::outside {

// The store item type of cube designs.
constexpr int32_t kCubeItemType = 1;

// Registers the cube model wizard control's ProgID with the control factory.
void registerControls();

// Everything at once: the control's ProgID, the report add-in's implementation on the application
// and its file in the installation's "System" folder (made when missing), and, when the
// application's add-in list has no entry for the report add-in yet, the entry, installed (so the
// host loads it at every start until the user or the shell changes that).
void installOutsideComponents(sheet::Application& app, const QString& installationFolder);

}  // namespace vt::outside
