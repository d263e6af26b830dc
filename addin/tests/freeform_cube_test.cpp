// New Cube designs a cube in the freeform editor that the cube wizard hosts: two dimensions read
// from outline ranges of the sheet, a generated calendar and a calculated cell; the cube is saved
// into the store and built, and its cells are read back from the built cube. Finish saves the
// design so that Open Cube lists it; Cancel and the close box ask about a changed design; a new
// cube left without a name ends New Cube; enabled autosave writes the open design, which the
// organizer restores.

#include "addin/frm_organize.h"
#include "addin/frm_velmora_model.h"
#include "addin/registry_keys.h"
#include "addin/testing/commands_fixture.h"
#include "appstore/application_store.h"
#include "common/registry.h"
#include "controls/VtAppOrganizer/organizer.h"
#include "controls/VtAutoSave/autosave.h"
#include "controls/VtCalculations/calculations.h"
#include "controls/VtCalendar/calendar.h"
#include "controls/VtCubeEdit/cube_edit.h"
#include "controls/VtDimEdit/dim_edit.h"
#include "controls/VtFreeformEdit/freeform_edit.h"
#include "controls/VtFreeformEdit/vm_freeform_edit_ctrl.h"
#include "controls/VtPropertyEdit/property_edit.h"
#include "controls/VtSizer/sizer_library.h"
#include "controls/VtStoreLoad/store_load.h"
#include "dao/dao.h"
#include "model/calculated_cell.h"
#include "model/cube.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"
#include "olap/ado_connection.h"
#include "olap/adomd_cellset.h"
#include "olap/query_text.h"
#include "outside/excel_cube_ctrl.h"
#include "outside/outside.h"
#include "runtime/clock.h"
#include "runtime/files.h"
#include "sheet/testing/sheet_kit.h"
#include "ui/controls/listview.h"
#include "ui/factory.h"
#include "ui/latebound.h"
#include "ui/msgbox.h"
#include "ui/testing/simulator.h"
#include "ui/testing/user.h"
#include "runtime/testing/manual_clock.h"

#include <QFile>

namespace vt::vtmain::testing {
namespace {

using ui::testing::Simulator;

class FreeformCubeTest : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        outside::registerControls();
        freeform::registerControls();
        cubeedit::registerControls();
        calendar::registerControls();
        propertyedit::registerControls();
        calculations::registerControls();
        dimedit::registerControls();  // the real dimension editor, as in the program
        sizer::registerControls();
    }
    void TearDown() override {
        ui::unregisterProgId(outside::kExcelCubeProgId);
        CommandsTest::TearDown();
    }
    // New Cube, answering the name dialog with the name; the wizard's window.
    frmVelmoraModel& newCube(const QString& name) {
        user().onModal("frmCubeName", [name](ui::Form& f) {
            Simulator(f).type("edtCubeName", name);
            Simulator(f).click("butOK");
        });
        clickMenu({"Vantrel", "New", "Cube"});
        return ui::forms(deliverable()).get<frmVelmoraModel>();
    }
    // The Measures dimension added through the editor's "Add Dimension".
    void addMeasures(frmVelmoraModel& form) {
        user().onModal("frmAddItem", [](ui::Form& f) {
            Simulator s(f);
            s.click("butOK");
            s.click("butClose");
        });
        Simulator(form).switchTab("SSTab1", freeform::TAB_DEFINITION);
        Simulator(form).click("butNewDim");
    }
    // The dimensions of the stored cube of that name (-1: no such cube).
    int storedDimensions(const QString& name) {
        if (applicationStore().findItem(shell().storeFile, name, 1).isEmpty()) return -1;
        const QString copy = appFile("stored.tmp");
        applicationStore().extractItem(shell().storeFile, name, copy, 1);
        auto stored = std::make_shared<Cube>();
        stored->load(copy, false);
        QFile::remove(copy);
        return stored->dimensionCount();
    }
    static QString saveQuestion(const QString& name) {
        return "Do you want to save the changes you made to the cube '" + name + "'?";
    }

    // A cell of the built cube, read through a cell set.
    Variant cell(const QString& cubPath, const QString& measure, const QString& member) {
        auto cn = std::make_shared<olap::Connection>();
        cn->Open("Location=" + cubPath + ";Provider=MSOLAP.2");
        olap::Cellset cs;
        cs.Open(olap::buildQueryText("Sales", {{measure}}, {{member}}, {}), cn);
        const Variant v = cs.Item(0, 0)->Value();
        cs.Close();
        cn->Close();
        return v;
    }
};

TEST_F(FreeformCubeTest, NewCubeDesignsSavesAndBuildsACubeFromOutlineRanges) {
    sheet::buildWorkbook(*app, "sheet Outline\n"
                               "B2 Europe\nC3 France\nC4 Spain\nB5 Asia\nC6 Japan\n"
                               "E1 Measure\nE2 Amount\nE3 Units\n");
    // New Cube: the wizard hosts the editor, whose cube editor asks for the new cube's name.
    user().onModal("frmCubeName", [](ui::Form& f) {
        Simulator(f).type("edtCubeName", "Sales");
        Simulator(f).click("butOK");
    });
    clickMenu({"Vantrel", "New", "Cube"});
    auto& form = ui::forms(deliverable()).get<frmVelmoraModel>();
    auto* wizard = qobject_cast<outside::VmExcelCubeCtrl*>(form.VmExcelCubeCtrl1());
    ASSERT_NE(wizard, nullptr);
    auto* editor = qobject_cast<freeform::VmFreeformEditCtrl*>(wizard->freeformEditor());
    ASSERT_NE(editor, nullptr);
    const CubeRef cube = wizard->designedCube().objectAs<Cube>();
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->name(), "Sales");

    // Measures, Time and Region through "Add Dimension".
    user().onModal("frmAddItem", [](ui::Form& f) {
        Simulator s(f);
        s.click("butOK");  // Measures
        s.click("butOK");  // Time
        s.type("edtItemName", "Region");
        s.click("butOK");
        s.click("butClose");
    });
    Simulator(form).switchTab("SSTab1", freeform::TAB_DEFINITION);
    Simulator(form).click("butNewDim");
    ASSERT_EQ(cube->dimensionCount(), 3);
    EXPECT_TRUE(editor->butNewMember->enabled());  // the dimension editor is installed
    const DimensionRef measures = cube->dimensionByName("Measures");
    const DimensionRef region = cube->dimensionByName("Region");

    // The two outline ranges (nothing chosen in the structure tree: the dimensions' hierarchies).
    ui::lateCall(editor->cubeEditor(), "drawCube", {QString()});
    editor->levelNamesOnFirstRow(false);
    ui::lateCall(editor, "restoreData", {QStringLiteral("$B$2:$C$6"), Variant(region)});
    ui::lateCall(editor, "restoreData", {QStringLiteral("$E$1:$E$3"), Variant(measures)});
    EXPECT_EQ(region->hierarchyAt(1)->memberCount(), 5);
    ASSERT_EQ(measures->hierarchyAt(1)->levelAt(1)->name(), "Measure");
    EXPECT_EQ(measures->hierarchyAt(1)->memberCount(), 2);

    // The calendar: one year, from the Time dimension's popup in the structure tree.
    user().choose("mnuDimensionCalendar");
    Simulator(form).clickNode("VmCubeEditCtrl1.trvCube", "KDTime", ui::vbRightButton);
    ASSERT_TRUE(editor->SSTab1->tabVisible(freeform::TAB_CALENDAR));
    EXPECT_FALSE(wizard->butFinish->enabled());  // the wizard buttons wait while a detail tab is open
    Simulator s(form);
    for (const auto& [box, text] : std::vector<std::pair<QString, QString>>{{"txtStartDay", "1"}, {"txtStartMonth", "1"},
                                                                             {"txtStartYear", "2024"}, {"txtEndDay", "31"},
                                                                             {"txtEndMonth", "12"}, {"txtEndYear", "2024"}}) {
        s.retype(box, text);
    }
    s.pick("availableList", 0);  // Year
    user().answerMsgBox(ui::vbOK);
    s.click("btOk");
    EXPECT_FALSE(editor->SSTab1->tabVisible(freeform::TAB_CALENDAR));
    const DimensionRef time = cube->timeDimensionAt(1);
    ASSERT_EQ(time->hierarchyAt(1)->memberCount(), 1);
    const QString year = time->hierarchyAt(1)->memberAt(1)->name();

    // A calculated cell on Units: twice the Amount; the rule tree shows it under Units.
    const MemberRef units = measures->hierarchyAt(1)->membersByCaption("Units").item(1);
    auto rule = std::make_shared<CalculatedCell>();
    rule->setName("DoubleAmount");
    rule->setTheCube(cube);
    rule->setSubCubeFormula("[Measures].[Amount]*2");
    rule->setEnabled(true);
    rule->setBelongsToMember(units);
    rule->subCubeDefinition()->item("Measures")->setSubCubeMemberSet(A_SINGLE_MEMBER);
    rule->subCubeDefinition()->item("Measures")->setSubCubeMember(units);
    cube->addCalculatedCell(rule);
    editor->redrawCalcList("DoubleAmount");
    ASSERT_NE(editor->trvCube->selectedItem(), nullptr);
    EXPECT_EQ(editor->trvCube->selectedItem()->parent()->text(), "Units");

    // Next: the design is complete; Build Cube saves and builds.
    Simulator(form).click("butNext");
    EXPECT_TRUE(editor->finalFrame->visible());
    user().answerMsgBox(ui::vbOK);
    Simulator(form).click("butBuild");
    EXPECT_EQ(user().record().last().text, "Cube Sales has been created successfully");
    EXPECT_TRUE(ui::lateGet(editor, "isCubeBuilt").toBool());
    EXPECT_EQ(applicationStore().findItem(shell().storeFile, "Sales", 1), "Sales");
    const QString cub = appFile("Sales.CUB"), fact = appFile("Sales.VTF");
    ASSERT_TRUE(fileExists(cub));

    // Facts into the fact database, then a rebuild that keeps them.
    {
        auto db = dao::DBEngine::instance().Workspaces(0).OpenDatabase(fact);
        auto rs = db->OpenRecordset("Fact");
        for (const auto& [place, amount] : std::vector<std::pair<QString, double>>{{"France", 10}, {"Spain", 5}, {"Japan", 7}}) {
            rs->AddNew();
            rs->setValue("Region", place);
            rs->setValue("Time", year);
            rs->setValue("Amount", amount);
            rs->Update();
        }
        rs->Close();
        db->Close();
    }
    Simulator(form).tick("chkInitialize", false);
    user().answerMsgBox(ui::vbOK);
    Simulator(form).click("butBuild");
    EXPECT_EQ(user().record().last().text, "Cube Sales has been updated successfully");

    EXPECT_EQ(cell(cub, "[Measures].[Amount]", "[Region].[Europe]").toDouble(), 15);
    EXPECT_EQ(cell(cub, "[Measures].[Amount]", "[Region].[Asia]").toDouble(), 7);
    EXPECT_EQ(cell(cub, "[Measures].[Units]", "[Region].[Europe]").toDouble(), 30);

    // The stored definition is the built cube.
    const QString copy = appFile("copy.tmp");
    ASSERT_TRUE(applicationStore().extractItem(shell().storeFile, "Sales", copy, 1));
    auto stored = std::make_shared<Cube>();
    stored->load(copy, false);
    EXPECT_EQ(stored->dimensionCount(), 3);
    EXPECT_TRUE(stored->usedInEditor());
    EXPECT_NE(stored->calculatedCellByName("DoubleAmount"), nullptr);

    // The build stored the design: Cancel has nothing to ask.
    const auto asked = user().prompts(ui::PromptKind::MessageBox).size();
    Simulator(form).click("butCancel");
    EXPECT_FALSE(form.isLoaded());
    EXPECT_EQ(user().prompts(ui::PromptKind::MessageBox).size(), asked);
}

TEST_F(FreeformCubeTest, OpenCubeEditsTheStoredCubeWithoutAskingItsName) {
    storeload::registerControls();
    {
        auto stored = std::make_shared<Cube>();
        stored->setName("Budget");
        auto region = std::make_shared<Dimension>();
        region->setName("Region");
        region->setDimensionType(DIMENSION_TYPE_CATEGORY);
        stored->addDimension(region);
        stored->setUsedInEditor(true);
        const QString file = appFile("budget.tmp");
        stored->Save(file, false);
        applicationStore().addItem(shell().storeFile, "Budget", file, 1);
        QFile::remove(file);
    }
    user().onModal("frmOpen", [](ui::Form& f) {
        Simulator sim(f);
        sim.clickItem("lstStore", "#1");
        sim.click("butOpen");
    });
    clickMenu({"Vantrel", "Open", "Cube"});
    auto& form = ui::forms(deliverable()).get<frmVelmoraModel>();
    ASSERT_TRUE(form.visible());
    auto* wizard = qobject_cast<outside::VmExcelCubeCtrl*>(form.VmExcelCubeCtrl1());
    ASSERT_NE(wizard, nullptr);
    auto* editor = qobject_cast<freeform::VmFreeformEditCtrl*>(wizard->freeformEditor());
    ASSERT_NE(editor, nullptr);
    const CubeRef cube = editor->theCube();
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->name(), "Budget");
    EXPECT_EQ(cube->dimensionCount(), 1);
    EXPECT_TRUE(editor->cubeOpened());
    EXPECT_EQ(editor->chkInitialize->value(), 0);
    EXPECT_EQ(editor->selectedApp(), shell().storeFile);
    Simulator(form).click("butCancel");
    EXPECT_FALSE(form.isLoaded());
}

TEST_F(FreeformCubeTest, FinishSavesTheDesignAndOpenCubeListsIt) {
    frmVelmoraModel& form = newCube("Sales");
    ASSERT_TRUE(form.visible());
    addMeasures(form);
    Simulator(form).click("butFinish");
    EXPECT_FALSE(form.isLoaded());
    EXPECT_TRUE(menus->changesMade);
    EXPECT_EQ(storedDimensions("Sales"), 1);
    EXPECT_TRUE(user().prompts(ui::PromptKind::MessageBox).empty());

    // Open Cube lists it and opens it with its dimension.
    storeload::registerControls();
    QStringList listed;
    user().onModal("frmOpen", [&](ui::Form& f) {
        Simulator sim(f);
        auto* list = sim.as<ui::ListView>("lstStore");
        for (int i = 1; i <= list->listItems().count(); ++i) listed << list->listItems().item(i)->text();
        sim.clickItem("lstStore", "#1");
        sim.click("butOpen");
    });
    clickMenu({"Vantrel", "Open", "Cube"});
    EXPECT_EQ(listed, QStringList({"Sales"}));
    auto* wizard = qobject_cast<outside::VmExcelCubeCtrl*>(form.VmExcelCubeCtrl1());
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(wizard->designedCube().objectAs<Cube>()->dimensionCount(), 1);
    // Nothing changed since it was opened: Cancel asks nothing.
    Simulator(form).click("butCancel");
    EXPECT_FALSE(form.isLoaded());
    EXPECT_TRUE(user().prompts(ui::PromptKind::MessageBox).empty());
}

TEST_F(FreeformCubeTest, CancelAndTheCloseBoxAskAboutAChangedDesign) {
    // An untouched new cube closes without a question.
    Simulator(newCube("Empty")).click("butCancel");
    EXPECT_FALSE(ui::forms(deliverable()).get<frmVelmoraModel>().isLoaded());
    EXPECT_TRUE(user().prompts(ui::PromptKind::MessageBox).empty());
    pumpEvents();

    struct Case {
        const char* name;
        bool closeBox;
        int answer;
        bool staysOpen;
        int stored;  // dimensions in the store afterwards (-1: nothing stored)
    };
    for (const Case& c : {Case{"Kept", false, ui::vbCancelButton, true, -1}, Case{"Dropped", false, ui::vbNo, false, -1},
                          Case{"Saved", false, ui::vbYes, false, 1}, Case{"Boxed", true, ui::vbCancelButton, true, -1},
                          Case{"BoxSaved", true, ui::vbYes, false, 1}}) {
        SCOPED_TRACE(c.name);
        user().clearRecord();
        frmVelmoraModel& form = newCube(c.name);
        addMeasures(form);
        user().answerMsgBox(c.answer);
        if (c.closeBox) Simulator(form).close();
        else Simulator(form).click("butCancel");
        ASSERT_EQ(user().prompts(ui::PromptKind::MessageBox).size(), 1u);
        EXPECT_EQ(user().prompts(ui::PromptKind::MessageBox)[0].text, saveQuestion(c.name));
        EXPECT_EQ(user().prompts(ui::PromptKind::MessageBox)[0].title, "Cube Wizard");
        EXPECT_EQ(form.isLoaded(), c.staysOpen);
        EXPECT_EQ(storedDimensions(c.name), c.stored);
        if (c.staysOpen) {
            // Asked again at the next Cancel; No lets it go.
            user().answerMsgBox(ui::vbNo);
            Simulator(form).click("butCancel");
            EXPECT_FALSE(form.isLoaded());
            EXPECT_EQ(storedDimensions(c.name), -1);
        }
        pumpEvents();
    }
}

TEST_F(FreeformCubeTest, ANewCubeLeftWithoutANameEndsNewCube) {
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        user().onModal("frmCubeName", [escape](ui::Form& f) {
            Simulator s(f);
            s.type("edtCubeName", "Sales");
            if (escape) s.pressEscape("edtCubeName");
            else s.click("butCancel");
        });
        clickMenu({"Vantrel", "New", "Cube"});
        auto& form = ui::forms(deliverable()).get<frmVelmoraModel>();
        EXPECT_FALSE(form.isLoaded());
        EXPECT_FALSE(form.visible());
        EXPECT_TRUE(user().prompts(ui::PromptKind::MessageBox).empty());
        EXPECT_EQ(storedDimensions("Sales"), -1);
        pumpEvents();
    }
    // The next New Cube starts afresh.
    frmVelmoraModel& form = newCube("Sales");
    EXPECT_TRUE(form.visible());
    Simulator(form).click("butCancel");
}

TEST_F(FreeformCubeTest, EnabledAutosaveWritesTheOpenDesignAndTheOrganizerRestoresIt) {
    autosave::registerControls();
    organizer::registerControls();
    const QString prefs = QStringLiteral("Software\\Vantrel\\Preferences");
    common::fWriteValue("HKCU", prefs, "AutosaveActive", "D", Variant(int32_t(-1)));
    common::fWriteValue("HKCU", prefs, "AutosaveFrequency", "D", Variant(int32_t(3 * 60)));
    common::fWriteValue("HKCU", "Software\\Vantrel\\Defaults", "ApplicationDir", "S", Variant(appDir));
    ManualClock& clock = useManualClock(QDateTime(QDate(2026, 3, 2), QTime(9, 0, 0)));

    frmVelmoraModel& form = newCube("Sales");
    auto* wizard = qobject_cast<outside::VmExcelCubeCtrl*>(form.VmExcelCubeCtrl1());
    ASSERT_NE(wizard, nullptr);
    ASSERT_NE(wizard->autoSaver(), nullptr);
    addMeasures(form);
    const QString autosaved = appFile("Autosave.vtc");
    auto runFor = [&](int seconds) {
        for (int ms = 0; ms < seconds * 1000; ms += 500) {
            clock.advance(500);
            doEvents();
        }
    };
    runFor(170);
    EXPECT_FALSE(QFile::exists(autosaved));
    runFor(20);  // three minutes after the start
    ASSERT_TRUE(QFile::exists(autosaved));
    {
        auto back = std::make_shared<Cube>();
        back->load(autosaved, false);
        EXPECT_EQ(back->name(), "Sales");
        EXPECT_EQ(back->dimensionCount(), 1);
    }

    // The organizer offers the autosave and restores it as "Last Autosave".
    QString offered;
    user().answerMsgBox(ui::vbOK);
    user().onModal("frmOrganize", [&](ui::Form& f) {
        Simulator sim(f);
        offered = static_cast<frmOrganize&>(f).Toolbar1->button(9)->toolTipText();
        sim.clickToolButton("Toolbar1", "LASTCUBE");
        sim.click("butClose");
    });
    clickMenu({"Vantrel", "Organize"});
    EXPECT_TRUE(offered.startsWith("Restore Sales ")) << offered.toStdString();
    EXPECT_EQ(storedDimensions("Last Autosave"), 1);

    // The design is still unsaved: Cancel asks, No drops it.
    user().answerMsgBox(ui::vbNo);
    Simulator(form).click("butCancel");
    EXPECT_FALSE(form.isLoaded());
    pumpEvents();
    useRealClock();
    ui::unregisterProgId(autosave::kProgId);
    ui::unregisterProgId(organizer::kProgId);
}

TEST_F(FreeformCubeTest, WithAutosaveOffNoAutosaveControlIsHosted) {
    autosave::registerControls();
    frmVelmoraModel& form = newCube("Sales");
    auto* wizard = qobject_cast<outside::VmExcelCubeCtrl*>(form.VmExcelCubeCtrl1());
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(wizard->autoSaver(), nullptr);
    Simulator(form).click("butCancel");
    ui::unregisterProgId(autosave::kProgId);
}

}  // namespace
}  // namespace vt::vtmain::testing
