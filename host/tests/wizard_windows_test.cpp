// The wizards' windows as a person meets them in the real program: each opens where it opened
// before, the cube wizard's build page shows its toolbar as pictures, and a question asked while
// the cube editor's New Property dialog stays on top comes above that dialog, to be answered.

#include "addin/frm_data_entry_sheet.h"
#include "addin/frm_data_loading_profile.h"
#include "addin/frm_pivot_report.h"
#include "addin/frm_velmora_model.h"
#include "addin/shell_context.h"
#include "controls/VtPropertyEdit/frm_new_prop.h"
#include "controls/VtPropertyEdit/property_edit.h"
#include "host/testing/cube_editor_steps.h"
#include "model/cube.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "outside/excel_cube_ctrl.h"
#include "host/testing/running_program.h"
#include "runtime/testing/qt_printers.h"
#include "ui/controls/bars.h"
#include "ui/controls/flexgrid.h"
#include "ui/controls/treeview.h"
#include "ui/form.h"
#include "ui/msgbox.h"
#include "ui/screen.h"
#include "ui/testing/pictures.h"
#include "ui/testing/realinput.h"
#include "ui/testing/simulator.h"
#include "ui/testing/stacking.h"

#include <QDir>
#include <QTableWidget>
#include <QToolButton>
#include <QWindow>
#include <functional>

namespace vt::host {
namespace {

using ui::testing::Simulator;

class WizardWindowsTest : public test::RunningProgram {
protected:
    void SetUp() override {
        RunningProgram::SetUp();
        startProgram();
    }

    static ui::FormSet& addinForms() { return ui::forms(vtmain::deliverable()); }
    static vtmain::frmVelmoraModel& cubeForm() { return addinForms().get<vtmain::frmVelmoraModel>(); }
    static Simulator cubeSim() { return Simulator(cubeForm()); }
    static ui::TreeView* cubeTree() { return cubeSim().as<ui::TreeView>(QStringLiteral("VmCubeEditCtrl1.trvCube")); }

    // A picture of the screen, for a person to look at, in the build's folder of this test's pictures.
    void picture(const QString& step) {
        pumpEvents();
        const QString folder = QStringLiteral(VT_WINDOW_PICTURES) + (ui::testing::windowManagerRuns() ? QStringLiteral("-openbox") : QString());
        QDir().mkpath(folder);
        EXPECT_TRUE(ui::testing::saveScreenPicture(folder + u'/' + step + QStringLiteral(".png")));
    }

    // New > Cube named Hotels, with a Measures dimension (Revenue), a Time dimension (2024) and a
    // Region dimension (Europe with Paris and Rome, America) added with the editor's buttons.
    void newCube() {
        user().onModal(QStringLiteral("frmCubeName"), [](ui::Form& f) {
            Simulator dialog(f);
            dialog.type(QStringLiteral("edtCubeName"), QStringLiteral("Hotels"));
            dialog.click(QStringLiteral("butOK"));
        });
        ASSERT_TRUE(clickMenu({"Va&ntrel", "&New", "&Cube"}));
        ASSERT_TRUE(cubeForm().visible());
        cubeSim().switchTab(QStringLiteral("SSTab1"), 1);
        for (const char* dimension : {"Measures", "Time", "Region"}) {
            Simulator cube = cubeSim();
            testing::addDimensionWithTheEditorsButton(user(), cube, QLatin1String(dimension));
        }
        addMembers(QStringLiteral("Measures"), {QStringLiteral("Revenue")});
        addMembers(QStringLiteral("Time"), {QStringLiteral("2024")});
        addMembers(QStringLiteral("Region"), {QStringLiteral("Europe"), QStringLiteral("America")});
        // Paris and Rome below Europe, through the member's popup: the cities' level.
        user().onModal(QStringLiteral("frmMember"), [](ui::Form& f) {
            Simulator dialog(f);
            for (const char* name : {"Paris", "Rome"}) {
                dialog.key(QStringLiteral("edtMemberName"), 'A', ui::vbCtrlMask);
                dialog.type(QStringLiteral("edtMemberName"), QLatin1String(name));
                dialog.click(QStringLiteral("butOK"));
            }
            if (f.isLoaded() && f.visible()) dialog.click(QStringLiteral("butCancel"));
        });
        user().choose(QStringLiteral("mnuAddMemberF"));
        auto* members = cubeSim().as<ui::TreeView>(QStringLiteral("trvMembers"));
        cubeSim().clickNode(QStringLiteral("trvMembers"), keyOf(members, QStringLiteral("Europe")), ui::vbRightButton);
    }
    void addMembers(const QString& dimension, const QStringList& names) {
        cubeSim().clickNode(QStringLiteral("VmCubeEditCtrl1.trvCube"), keyOf(cubeTree(), dimension));
        testing::answerMemberDialog(user(), names);
        cubeSim().click(QStringLiteral("butNewMember"));
    }

    // Where a form's window stands on the screen, frame and all, once the desktop has placed it.
    static QRect placeOf(ui::Form& form) {
        QWidget* w = form.window();
        ui::input::waitFor([w] { return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed(); });
        ui::input::settle();
        return w ? QRect(w->frameGeometry().topLeft(), w->geometry().size()) : QRect();
    }
};

// Each wizard opens where it opened the time before, however often the person opens it.
TEST_F(WizardWindowsTest, AWizardOpensWhereItOpenedBefore) {
    struct Wizard {
        const char* what;
        QStringList menu;
        std::function<ui::Form&()> form;
        std::function<void(Simulator&)> cancel;
    };
    const Wizard wizards[] = {
        {"pivot table", {"Va&ntrel", "&New", "&PivotTable"}, [] () -> ui::Form& { return addinForms().get<vtmain::frmPivotReport>(); },
         [](Simulator& s) { s.click(QStringLiteral("butCommand"), 3); }},
        {"data entry", {"Va&ntrel", "&New", "Data &Entry Worksheet"},
         [] () -> ui::Form& { return addinForms().get<vtmain::frmDataEntrySheet>(); }, [](Simulator& s) { s.click(QStringLiteral("butCancel")); }},
        {"data loading", {"Va&ntrel", "&New", "Data &Loading Profile"},
         [] () -> ui::Form& { return addinForms().get<vtmain::frmDataLoadingProfile>(); }, [](Simulator& s) { s.click(QStringLiteral("butCancel")); }},
    };
    for (const Wizard& w : wizards) {
        SCOPED_TRACE(w.what);
        QList<QRect> places;
        for (int time = 1; time <= 3; ++time) {
            ASSERT_TRUE(clickMenu(w.menu));
            ui::Form& form = w.form();
            ASSERT_TRUE(form.visible());
            places << placeOf(form);
            Simulator wizard(form);
            w.cancel(wizard);
            pumpEvents();
            ASSERT_FALSE(form.isLoaded());
        }
        EXPECT_EQ(places.value(1), places.value(0));
        EXPECT_EQ(places.value(2), places.value(0));
    }
}

// With the New Property dialog open beside the property grid (it stays on top), Delete asks
// "Really delete property …?" above that dialog, where the person answers it; then the cube
// wizard's last page shows its toolbar as pictures with their names as tips.
TEST_F(WizardWindowsTest, TheCubeWizardsQuestionsAndToolbarAreThereToUse) {
    ASSERT_NO_FATAL_FAILURE(newCube());
    user().choose(QStringLiteral("mnuLevelDefinedProperties"));
    cubeSim().clickNode(QStringLiteral("VmCubeEditCtrl1.trvCube"), keyOf(cubeTree(), QStringLiteral("Level 2")), ui::vbRightButton);
    auto& dialog = ui::forms(propertyedit::deliverable()).get<propertyedit::frmNewProp>();
    cubeSim().click(QStringLiteral("butAdd"));
    ASSERT_TRUE(dialog.visible());
    {
        Simulator add(dialog);
        add.key(QStringLiteral("txtInput"), 'A', ui::vbCtrlMask);
        add.type(QStringLiteral("txtInput"), QStringLiteral("Currency"));
        add.click(QStringLiteral("butOK"));
    }
    ASSERT_TRUE(dialog.visible());
    const LevelRef level = qobject_cast<outside::VmExcelCubeCtrl*>(cubeForm().VmExcelCubeCtrl1())
                               ->designedCube()
                               .objectAs<Cube>()
                               ->dimensionByName(QStringLiteral("Region"))
                               ->hierarchyAt(1)
                               ->levelAt(2);
    ASSERT_EQ(level->propertyCount(), 1);
    auto* grid = qobject_cast<QTableWidget*>(cubeSim().as<ui::FlexGrid>(QStringLiteral("grdProperties"))->widget());
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(grid->item(1, 1), nullptr);
    ui::input::click(grid->viewport(), grid->visualItemRect(grid->item(1, 1)).center());
    user().answerMsgBox(ui::vbYes);
    cubeSim().click(QStringLiteral("butDelete"));
    const QList<ui::Prompt> asked = user().prompts(ui::PromptKind::MessageBox);
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_EQ(asked.last().text, QStringLiteral("Really delete property Currency?"));
    EXPECT_EQ(asked.last().answer, QString::number(ui::vbYes));
    EXPECT_EQ(level->propertyCount(), 0);
    EXPECT_TRUE(dialog.visible());
    Simulator(dialog).click(QStringLiteral("butClose"));
    cubeSim().click(QStringLiteral("btCubeDefP"));

    // The build page: Save, Cut, Copy, Paste, Print, Build and Server as pictures, each whole and
    // apart from the others, its name in its tip; the ones that do nothing on this page greyed.
    cubeSim().click(QStringLiteral("butNext"));
    picture(QStringLiteral("build-page"));
    auto* bar = cubeSim().as<ui::Toolbar>(QStringLiteral("tlbMain"));
    const struct {
        const char* key;
        const char* name;
        bool acts;
    } buttons[] = {{"SAVE", "Save", true},    {"CUT", "Cut", false},    {"COPY", "Copy", false},   {"PASTE", "Paste", false},
                   {"PRINT", "Print", false}, {"CUBE", "Build", true}, {"SERV", "Server", false}};
    QRect before;
    for (const auto& [key, name, acts] : buttons) {
        SCOPED_TRACE(key);
        QToolButton* b = bar->button(QLatin1String(key))->widget();
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->text().isEmpty()) << b->text().toStdString();
        EXPECT_FALSE(b->icon().isNull());
        EXPECT_EQ(b->toolTip(), QLatin1String(name));
        EXPECT_EQ(b->isEnabled(), acts);
        if (acts) EXPECT_EQ(ui::input::obstacle(b), QString());
        else EXPECT_NE(b->icon().pixmap(16, QIcon::Disabled).toImage(), b->icon().pixmap(16).toImage());
        const QRect at(b->mapTo(b->window(), QPoint(0, 0)), b->size());
        EXPECT_FALSE(at.intersects(before));
        before = at;
    }
    user().answerMsgBox(ui::vbNo);
    cubeSim().click(QStringLiteral("butCancel"));
}

}  // namespace
}  // namespace vt::host
