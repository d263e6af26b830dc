// The cube wizard's steps of ProgramSteps.

#include "host/testing/program_steps.h"

#include "addin/frm_velmora_model.h"
#include "controls/VtFreeformEdit/freeform_edit.h"
#include "controls/VtFreeformEdit/frm_calc_editor.h"
#include "controls/VtPropertyEdit/frm_new_prop.h"
#include "controls/VtPropertyEdit/property_edit.h"
#include "host/testing/cube_editor_steps.h"
#include "model/calculated_cell.h"
#include "model/cube.h"
#include "model/member.h"
#include "outside/excel_cube_ctrl.h"
#include "ui/controls/flexgrid.h"
#include "ui/controls/listview.h"
#include "ui/controls/treeview.h"
#include "ui/form.h"
#include "ui/msgbox.h"
#include "ui/testing/realinput.h"
#include "ui/testing/simulator.h"

#include <QFileInfo>
#include <QTableWidget>

namespace vt::host::test {

using ui::testing::Simulator;

void ProgramSteps::newCube(const QString& name) {
    // Set before the menu command, which opens the name dialog and waits on it. The name is copied
    // into the handler, so the handler does not depend on the caller's string.
    user().onModal(QStringLiteral("frmCubeName"), [name](ui::Form& f) {
        Simulator dialog(f);
        dialog.type(QStringLiteral("edtCubeName"), name);
        dialog.click(QStringLiteral("butOK"));
    });
    ASSERT_TRUE(clickMenu({"Va&ntrel", "&New", "&Cube"}));
    ASSERT_TRUE(cubeForm().visible());
    // A failed ASSERT leaves this method but not the test, so callers wrap the step in
    // ASSERT_NO_FATAL_FAILURE; the later steps use the wizard's controls without checking that it
    // is open.
    ASSERT_NE(cubeWizard(), nullptr);
}

void ProgramSteps::addDimension(const QString& name) {
    Simulator cube = cubeSim();
    testing::addDimensionWithTheEditorsButton(user(), cube, name);
}

void ProgramSteps::addMembers(const QString& dimension, const QStringList& names) {
    // The button adds to the dimension chosen in the structure tree, so this click has to come
    // first.
    cubeSim().clickNode(QStringLiteral("VmCubeEditCtrl1.trvCube"), keyOf(cubeTree(), dimension));
    testing::answerMemberDialog(user(), names);
    cubeSim().click(QStringLiteral("butNewMember"));
}

void ProgramSteps::addChildren(const QString& parent, const QStringList& names) {
    // Both answers are lined up before the right click, which opens the popup and, through the
    // chosen command, the member dialog. The parent is looked up in the member tree as it stands,
    // so its dimension must already be the chosen one.
    testing::answerMemberDialog(user(), names);
    user().choose(QStringLiteral("mnuAddMemberF"));
    cubeSim().clickNode(QStringLiteral("trvMembers"), keyOf(memberTree(), parent), ui::vbRightButton);
}

void ProgramSteps::generateCalendar(const QString& dimension, int firstYear, int lastYear) {
    cubeSim().clickNode(QStringLiteral("VmCubeEditCtrl1.trvCube"), keyOf(cubeTree(), dimension));
    user().choose(QStringLiteral("mnuGenerateCalendar"));
    cubeSim().clickNode(QStringLiteral("trvMembers"), QString(), ui::vbRightButton);
    Simulator page = cubeSim();
    // The dates span whole years: 2001 and 2002 give 1/1/2001 to 31/12/2002.
    const std::vector<std::pair<QString, QString>> dates{{"txtStartDay", "1"},   {"txtStartMonth", "1"},
                                                         {"txtStartYear", QString::number(firstYear)},
                                                         {"txtEndDay", "31"},    {"txtEndMonth", "12"},
                                                         {"txtEndYear", QString::number(lastYear)}};
    for (const auto& [box, text] : dates) {
        // Ctrl+A selects the text already in the box, so the typing replaces it instead of adding
        // to it.
        page.key(box, 'A', ui::vbCtrlMask);
        page.type(box, text);
    }
    // The levels are picked from the coarsest to the finest. addCalculatedCell counts on these
    // three when it goes two levels down from a year to a month.
    for (const char* level : {"Year", "Quarter", "Month"}) page.pick(QStringLiteral("availableList"), QLatin1String(level));
    picture(QStringLiteral("calendar-page"));
    user().answerMsgBox(ui::vbOK);
    page.click(QStringLiteral("btOk"));
}

void ProgramSteps::addProperty(const QString& level, const QString& name, const QStringList& values) {
    // The popup's command is chosen ahead of the right click that opens the popup.
    user().choose(QStringLiteral("mnuLevelDefinedProperties"));
    cubeSim().clickNode(QStringLiteral("VmCubeEditCtrl1.trvCube"), keyOf(cubeTree(), level), ui::vbRightButton);
    auto& dialog = ui::forms(propertyedit::deliverable()).get<propertyedit::frmNewProp>();
    cubeSim().click(QStringLiteral("butAdd"));
    // This dialog is not modal: the click on Add returns while it is open, so it is driven
    // directly here rather than through onModal. It also stays open after OK and needs its own
    // Close.
    ASSERT_TRUE(dialog.visible());
    {
        Simulator add(dialog);
        add.key(QStringLiteral("txtInput"), 'A', ui::vbCtrlMask);
        add.type(QStringLiteral("txtInput"), name);
        add.click(QStringLiteral("butOK"));
        picture(QStringLiteral("property-added"));
        add.click(QStringLiteral("butClose"));
    }
    // Real mouse and key input goes to a Qt widget, so the table behind the grid control is
    // fetched.
    auto* grid = qobject_cast<QTableWidget*>(cubeSim().as<ui::FlexGrid>(QStringLiteral("grdProperties"))->widget());
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(grid->item(1, 1), nullptr);
    // The table counts from 0, so item (1, 1) is in the second row and second column. Only this
    // cell is clicked; the Enter after each value has to move the grid down to the next member, so
    // `values` must follow the order of the grid's rows.
    ui::input::click(grid->viewport(), grid->visualItemRect(grid->item(1, 1)).center());
    for (const QString& value : values) {
        ui::input::typeText(grid, value);
        ui::input::key(grid, Qt::Key_Return, {}, QStringLiteral("\r"));
    }
    picture(QStringLiteral("property-values"));
    cubeSim().click(QStringLiteral("btCubeDefP"));
}

// Returns the text of the month clicked, or an empty string when the editor does not open, the
// month is not found or the cube does not hold exactly one calculated cell.
QString ProgramSteps::addCalculatedCell(const QString& measure, const QString& formula, const QString& year) {
    user().choose(QStringLiteral("mnuDCalculationRules"));
    cubeSim().clickNode(QStringLiteral("VmCubeEditCtrl1.trvCube"), keyOf(cubeTree(), QStringLiteral("Measures")),
                        ui::vbRightButton);
    // The rules page has a tree of its own, apart from the structure tree of the editor, and the
    // keys for clicks on it are looked up in it.
    auto* rules = cubeSim().as<ui::TreeView>(QStringLiteral("trvCube"));
    cubeSim().expandNode(QStringLiteral("trvCube"), keyOf(rules, QStringLiteral("Measures")));
    user().choose(QStringLiteral("mnuCustom"));
    cubeSim().clickNode(QStringLiteral("trvCube"), keyOf(rules, measure), ui::vbRightButton);
    auto& form = ui::forms(freeform::deliverable()).get<freeform::frmCalcEditor>();
    EXPECT_TRUE(form.visible());
    if (!form.visible()) return QString();
    Simulator wizard(form);
    wizard.type(QStringLiteral("txtSCCustom2"), formula);
    picture(QStringLiteral("calc-formula"));
    wizard.click(QStringLiteral("butNext"));
    auto* rows = wizard.as<ui::ListView>(QStringLiteral("lstRules"));
    // List items count from 1, and "#3" clicks the third row by its place. With no row named Time
    // nothing is clicked.
    for (int i = 1; i <= rows->listItems().count(); ++i)
        if (rows->listItems().item(i)->text() == QLatin1String("Time"))
            wizard.clickItem(QStringLiteral("lstRules"), QStringLiteral("#%1").arg(i));
    wizard.pick(QStringLiteral("cmbOperations"), QStringLiteral("A Single Member"));
    const QString view = QStringLiteral("trvView");
    auto* tree = wizard.as<ui::TreeView>(view);
    ui::Node* node = tree->nodes().find(keyOf(tree, year));
    // Down the last child of the year and of its last quarter to the year's last month.
    for (int level = 0; level < 2 && node; ++level) {
        wizard.expandNode(view, node->key());
        ui::Node* last = node->child();
        while (last && last->next()) last = last->next();
        node = last;
    }
    EXPECT_NE(node, nullptr);
    if (!node) return QString();
    // The text is copied now because the node belongs to the editor's tree, and the editor is
    // unloaded by Finish.
    const QString month = node->text();
    wizard.clickNode(view, node->key());
    picture(QStringLiteral("calc-subcube"));
    wizard.click(QStringLiteral("butFinish"));
    EXPECT_FALSE(form.isLoaded());
    picture(QStringLiteral("calc-rules"));
    cubeSim().click(QStringLiteral("btCubeDefinitionC"));
    const CubeRef cube = designedCube();
    // Exactly one cell is expected, so this step works once for a cube: a second call would find
    // 2, fail and return an empty string.
    EXPECT_EQ(cube->calculatedCellCount(), 1);
    if (cube->calculatedCellCount() != 1) return QString();
    // The design is read back to see that the month clicked is the one stored; a missing member
    // compares as an empty name.
    const MemberRef stored = cube->calculatedCellAt(1)->subCubeDefinition()->item(QStringLiteral("Time"))->subCubeMember();
    EXPECT_EQ(stored ? stored->name() : QString(), month);
    return month;
}

void ProgramSteps::buildCube(const QString& name) {
    // Next must pass without a message before Build is tried, so a design the wizard objects to
    // shows up here and not as a failed build.
    cubeSim().click(QStringLiteral("butNext"));
    EXPECT_EQ(newMessages(), QStringList());
    picture(QStringLiteral("build-page"));
    user().answerMsgBox(ui::vbOK);
    cubeSim().click(QStringLiteral("butBuild"));
    EXPECT_EQ(newMessages(), QStringList{QStringLiteral("Created Successfully: Cube %1 has been created successfully").arg(name)});
    // The files carry the cube's name: for Sales they are Sales.CUB and Sales.VTF in the
    // application folder. `name` must therefore be the one given to newCube.
    EXPECT_TRUE(QFileInfo::exists(applicationFile(name + QStringLiteral(".CUB"))));
    EXPECT_TRUE(QFileInfo::exists(applicationFile(name + QStringLiteral(".VTF"))));
    picture(QStringLiteral("cube-built"));
}

void ProgramSteps::finishCube() {
    cubeSim().click(QStringLiteral("butFinish"));
    EXPECT_FALSE(cubeForm().isLoaded());
    EXPECT_EQ(newMessages(), QStringList());
}

CubeRef ProgramSteps::designedCube() {
    // Visibility is tested first, so the wizard is not looked up on a form that is not shown.
    if (!cubeForm().visible() || !cubeWizard()) return nullptr;
    return cubeWizard()->designedCube().objectAs<Cube>();
}

// Cancel is expected to close the form without asking anything; a message would fail the step.
void ProgramSteps::closeCube() {
    cubeSim().click(QStringLiteral("butCancel"));
    EXPECT_FALSE(cubeForm().isLoaded());
    EXPECT_EQ(newMessages(), QStringList());
}

}  // namespace vt::host::test
