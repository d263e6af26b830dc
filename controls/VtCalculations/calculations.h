#pragma once
// VtCalculations: the control library of the calculations wizard, VmCalculationsCtrl
// (vm_calculations_ctrl.h), which makes one calculated cell of a cube with its MDX formula,
// condition and subcube, or changes the formula and subcube of an existing one.
//
// ----- Developer guide: hosting the wizard -----------------------------------------------------
// Hosts do not link the control's class: they create it by its ProgID through the control factory
// and reach it late-bound, by name or by the dispatch numbers below. The program (host/, through
// VT_HOST_LIBRARIES) or a test registers the library once:
//
//   vt::calculations::registerControls();
//
// A host form (the dimension editor's frmCalculations, the freeform editor's frmCalcEditor) creates
// the control in its build() and closes itself on the result:
//
//   VmCalculationsCtrl1 = vt::ui::createControl(*this, vt::calculations::kProgId, "VmCalculationsCtrl1",
//                                               {0, 0, 7815, 5295});
//   vt::ui::lateConnectId(VmCalculationsCtrl1, kEventWizardResult, [this](QList<vt::Variant>& a) {
//       // a[0]: True from Finish (a[1] the cell made or changed), False from Cancel (a[1] Nothing)
//       unload();
//   });
//
// A new cell: the member it belongs to and the cube first (either order), then the page, whose
// set-up runs at once (eCalcOptions + 1, e.g. calcOptionsGrowth + 1 for the growth page):
//
//   vt::ui::lateLetId(w, kDispSelMember, vt::Variant(member));
//   vt::ui::lateLetId(w, kDispTheCube, vt::Variant(cube));
//   vt::ui::lateLetId(w, kDispCalcType, int16_t(calcOptionsGrowth + 1));
//
// Editing a cell of any kind (its formula on the custom formula page, then its subcube): the cube,
// then the cell, last (setting the member or the page after it ends edit mode):
//
//   vt::ui::lateLetId(w, kDispTheCube, vt::Variant(cube));
//   vt::ui::lateLetId(w, kDispEditCell, vt::Variant(cell));
//
// By name the same reads vt::ui::lateSet(w, "selMember", ...), lateLet(w, "calcType", ...) and
// lateConnect(w, "wizardResult", ...). The wizard adds the new cell to the cube itself (Cancel takes
// a cell it added on the way out again); it never loads or saves the cube.
// ------------------------------------------------------------------------------------------------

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
