/*
 * Pictures the screen after a step and finds the add-in's forms and trees for the other steps of
 * the class. Each lookup starts again from the add-in's form set and keeps no pointer, so a step
 * works on the control that stands there now. The window check in picture runs even when no folder
 * is set.
 */
#include "host/testing/program_steps.h"

#include "addin/frm_data_loading_profile.h"
#include "addin/frm_velmora_model.h"
#include "addin/shell_context.h"
#include "outside/excel_cube_ctrl.h"
#include "ui/controls/treeview.h"
#include "ui/form.h"
#include "ui/testing/pictures.h"
#include "ui/testing/simulator.h"
#include "ui/testing/stacking.h"

#include <QDir>

namespace vt::host::test {

using ui::testing::Simulator;

void ProgramSteps::picture(const QString& step) {
    pumpEvents();
    waitForWindow();
    EXPECT_EQ(ui::testing::windowsOutOfPlace().toStdString(), "") << "after the step " << step.toStdString();
    if (picturesFolder.isEmpty()) return;
    const QString folder = picturesFolder + (ui::testing::windowManagerRuns() ? QStringLiteral("-openbox") : QString());
    // The count grows before it is used: the third picture, of the step cube-built, is
    // 03-cube-built.png.
    const QString path = QStringLiteral("%1/%2-%3.png").arg(folder).arg(++picturesTaken, 2, 10, QChar(u'0')).arg(step);
    // The whole folder is deleted at the first picture, so picturesFolder must hold nothing worth
    // keeping.
    if (picturesTaken == 1) QDir(folder).removeRecursively();
    EXPECT_TRUE(ui::testing::saveScreenPicture(path)) << path.toStdString();
}

ui::FormSet& ProgramSteps::addinForms() { return ui::forms(vtmain::deliverable()); }

vtmain::frmVelmoraModel& ProgramSteps::cubeForm() { return addinForms().get<vtmain::frmVelmoraModel>(); }

outside::VmExcelCubeCtrl* ProgramSteps::cubeWizard() {
    return qobject_cast<outside::VmExcelCubeCtrl*>(cubeForm().VmExcelCubeCtrl1());
}

Simulator ProgramSteps::cubeSim() { return Simulator(cubeForm()); }

ui::TreeView* ProgramSteps::cubeTree() { return cubeSim().as<ui::TreeView>(QStringLiteral("VmCubeEditCtrl1.trvCube")); }

ui::TreeView* ProgramSteps::memberTree() { return cubeSim().as<ui::TreeView>(QStringLiteral("trvMembers")); }

vtmain::frmDataLoadingProfile& ProgramSteps::loadForm() { return addinForms().get<vtmain::frmDataLoadingProfile>(); }

}  // namespace vt::host::test
