#pragma once
// VtCalculations: the control library of the calculations wizard, VmCalculationsCtrl
// (vm_calculations_ctrl.h), which makes one calculated cell of a cube with its MDX formula,
// condition and subcube, or changes the formula and subcube of an existing one.
//
// Hosts do not link the control's class: they create it by its ProgID through the control factory
// and reach it late-bound, by name or by dispatch number. The program (or a test) registers the
// library once:
//
//   vt::calculations::registerControls();
//   auto* w = vt::ui::createControl(*this, vt::calculations::kProgId, "VmCalculationsCtrl1", {0, 0, 7815, 5295});
//   vt::ui::lateSet(w, "selMember", vt::Variant(member));     // a new cell: member and cube first,
//   vt::ui::lateSet(w, "theCube", vt::Variant(cube));
//   vt::ui::lateLet(w, "calcType", int16_t(2));                // then the page (growth)
//   vt::ui::lateConnect(w, "wizardResult", [](QList<vt::Variant>& a) { ... a[0].toBool(), a[1] ... });
//
//   vt::ui::lateSet(w, "theCube", vt::Variant(cube));          // editing: the cube, then the cell
//   vt::ui::lateSet(w, "editCell", vt::Variant(cell));
//
// wizardResult(True, cell) comes from Finish once the cell is in the cube (or changed);
// wizardResult(False, Nothing) from Cancel. The host closes its form on either.

#include "runtime/deliverable.h"

#include <QString>
#include <cstdint>

namespace vt::calculations {

// The library's own context (project "VmCalculations"): its error report and errorShown.
DeliverableContext& deliverable();

// The programmatic identifier of VmCalculationsCtrl.
inline const QString kProgId = QStringLiteral("VmCalculations.VmCalculationsCtrl");

// Dispatch numbers of the control's members, for hosts that call them by number.
constexpr int32_t kDispSelectedApp = 0x40030010;
constexpr int32_t kDispInEditRule = 0x40030011;
constexpr int32_t kDispTheCube = 0x68030005;
constexpr int32_t kDispCalcType = 0x68030004;
constexpr int32_t kDispSelMember = 0x68030003;
constexpr int32_t kDispEditCell = 0x68030002;
constexpr int32_t kDispHotTipSet = 0x68030001;
constexpr int32_t kDispHotTipEnd = 0x68030000;
constexpr int kEventWizardResult = 1;
constexpr int kEventStepDescription = 2;

// The kinds of calculation; a host shows a kind's page by setting calcType to the value plus one.
enum eCalcOptions : int16_t {
    calcOptionsMain = 0,
    calcOptionsGrowth = 1,
    calcOptionsTime = 2,
    calcOptionsRatio = 3,
    calcOptionsDifference = 4,
    calcOptionsPercDiff = 5,
    calcOptionsMarkup = 6,
    calcOptionsCustom = 7,
    calcOptionsBalance = 8,
    calcOptionsVariance = 9,
    calcOptionsMovement = 10,
    calcOptionsAllocations = 11,
    calcOptionsMDX = 12,
};

// Registers VmCalculationsCtrl with the control factory and gives the library its error report.
// Calling it again does no harm.
void registerControls();

}  // namespace vt::calculations
