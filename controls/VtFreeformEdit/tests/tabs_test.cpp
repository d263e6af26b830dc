// The detail tabs and the hosted editors' events: which tab opens and closes when, what the host
// is told, and what each tab shows and writes back.

#include "freeform_fixture.h"

#include "controls/VtCubeEdit/vm_cube_edit_ctrl.h"
#include "controls/VtFreeformEdit/frm_calc_editor.h"
#include "controls/VtFreeformEdit/frm_collective_names.h"
#include "controls/VtFreeformEdit/frm_zoom.h"
#include "model/calculated_cell.h"
#include "ui/latebound.h"
#include "ui/user.h"

namespace vt::freeform::test {
namespace {

class FreeformTabsTest : public FreeformTest {
protected:
    void SetUp() override {
        FreeformTest::SetUp();
        measures = addDimension("Measures", DIMENSION_TYPE_MEASURES);
        amount = addTop(addLevel(addHierarchy(measures, "Measures"), "MeasuresLevel"), "Amount");
        time = addDimension("Time", DIMENSION_TYPE_TIME);
        period = addHierarchy(time, "Period");
        region = addDimension("Region", DIMENSION_TYPE_CATEGORY);
        geo = addHierarchy(region, "Geo");
        country = addLevel(geo, "Country");
        city = addLevel(geo, "City");
        france = addTop(country, "France");
        addChild(france, "Paris");
        handOver(cube);
        events.clear();
    }
    cubeedit::VmCubeEditCtrl* cubeEditor() { return qobject_cast<cubeedit::VmCubeEditCtrl*>(editor()->cubeEditor()); }
    QStringList calcTree() {
        QStringList out;
        ui::Nodes& nodes = editor()->trvCube->nodes();
        for (int i = 1; i <= nodes.count(); ++i) {
            ui::Node* n = nodes.item(i);
            int depth = 0;
            for (ui::Node* p = n->parent(); p; p = p->parent()) ++depth;
            out << QString(depth * 2, ' ') + n->text();
        }
        return out;
    }
    // The popup of the rule tree on a node: its entries as "caption" or "(caption)" when disabled.
    QStringList popupOn(const QString& key) {
        editor()->trvCube->setSelectedItem(editor()->trvCube->nodes().item(key));
        user().dismissMenu();
        Q_EMIT editor()->trvCube->MouseDown(ui::vbRightButton, 0, -1, -1);
        QStringList out;
        for (const ui::MenuEntry& e : user().record().last().menu)
            if (e.visible && e.depth == 0 && e.caption != "-") out << (e.enabled ? e.caption : "(" + e.caption + ")");
        return out;
    }
    DimensionRef measures, time, region;
    HierarchyRef period, geo;
    LevelRef country, city;
    MemberRef amount, france;
};

TEST_F(FreeformTabsTest, DetailTabsOpenOneByOneAndCloseTogether) {
    Q_EMIT cubeEditor()->propertiesClicked(Variant(region), Variant(geo), Variant(city));
    EXPECT_TRUE(editor()->SSTab1->tabVisible(TAB_PROPERTIES));
    EXPECT_EQ(editor()->SSTab1->tab(), TAB_PROPERTIES);
    Q_EMIT cubeEditor()->attributesClicked(Variant(region), Variant::nothing(), Variant::nothing());
    EXPECT_EQ(events, (QStringList{"disableButtons:True", "disableButtons:True"}));
    sim().switchTab("SSTab1", TAB_GENERAL);
    for (int tab = TAB_ATTRIBUTES; tab <= TAB_CALCULATIONS; ++tab) EXPECT_FALSE(editor()->SSTab1->tabVisible(tab));
    EXPECT_EQ(events.last(), "disableButtons:False");

    // The return button closes only its own tab.
    Q_EMIT cubeEditor()->calculationRules();
    sim().click("btCubeDefinitionC");
    EXPECT_FALSE(editor()->SSTab1->tabVisible(TAB_CALCULATIONS));
    EXPECT_EQ(editor()->SSTab1->tab(), TAB_DEFINITION);
    EXPECT_EQ(events.last(), "disableButtons:False");
}

TEST_F(FreeformTabsTest, ThePropertiesTabShowsTheHierarchyAndPointsTheEditorAtTheLevel) {
    city->setDescription("Towns");
    Q_EMIT cubeEditor()->propertiesClicked(Variant(region), Variant(geo), Variant(city));
    QStringList nodes;
    for (int i = 1; i <= editor()->trvCubeProperties->nodes().count(); ++i)
        nodes << editor()->trvCubeProperties->nodes().item(i)->key();
    EXPECT_EQ(nodes, (QStringList{"DRegion", "HRegionGeo", "LRegionGeoCountry", "LRegionGeoCity"}));
    EXPECT_EQ(editor()->trvCubeProperties->selectedItem()->key(), "LRegionGeoCity");
    EXPECT_EQ(editor()->edtCubeDesc->text(), "Towns");
    QObject* props = editor()->propertyEditor();
    ASSERT_NE(props, nullptr);
    EXPECT_TRUE(ui::lateGet(props, "enabled").toBool());
    sim().clickNode("trvCubeProperties", "DRegion");
    EXPECT_FALSE(ui::lateGet(props, "enabled").toBool());
}

TEST_F(FreeformTabsTest, TheCalendarTabAsksBeforeOverwritingTheTimeDimension) {
    // A time dimension without members: no question.
    Q_EMIT cubeEditor()->calendarGeneration();
    EXPECT_TRUE(editor()->SSTab1->tabVisible(TAB_CALENDAR));
    sim().click("btCancel");
    EXPECT_FALSE(editor()->SSTab1->tabVisible(TAB_CALENDAR));
    EXPECT_EQ(editor()->SSTab1->tab(), TAB_DEFINITION);
    EXPECT_EQ(events.first(), "disableButtons:True");
    EXPECT_EQ(events.last(), "disableButtons:False");
    events.clear();

    addTop(addLevel(period, "Year"), "2024");
    user().answerMsgBox(ui::vbNo);
    Q_EMIT dimEditor()->generateCalendar();
    EXPECT_EQ(user().record().last().text, "Generating the calendar will overwrite the Time dimension. Would you like to continue?");
    EXPECT_EQ(user().record().last().style, kQuestion);
    EXPECT_FALSE(editor()->SSTab1->tabVisible(TAB_CALENDAR));
    EXPECT_TRUE(events.isEmpty());

    // No time dimension at all: told so, nothing opens.
    cube->deleteDimension(time);
    user().answerMsgBox(ui::vbOK);
    Q_EMIT cubeEditor()->calendarGeneration();
    EXPECT_FALSE(editor()->SSTab1->tabVisible(TAB_CALENDAR));
}

TEST_F(FreeformTabsTest, AttributesAreReadAndWrittenByTheirMeaning) {
    city->setLevelOptions(UNIQUE_NAME | NOTRELATEDTOFACTTABLE);
    city->setRootValue(ROOT_IF_PARENT_IS_SELF);
    Q_EMIT cubeEditor()->attributesClicked(Variant(region), Variant(geo), Variant(city));
    EXPECT_TRUE(editor()->levelFrame->visible());
    EXPECT_EQ(editor()->levelFrame->caption(), "Level City");
    // Rows: Allow Siblings With Same Name, Not related to Fact Table, Unique Key, Unique Name.
    EXPECT_FALSE(editor()->lstLevelOptions->selected(0));
    EXPECT_TRUE(editor()->lstLevelOptions->selected(1));
    EXPECT_FALSE(editor()->lstLevelOptions->selected(2));
    EXPECT_TRUE(editor()->lstLevelOptions->selected(3));
    EXPECT_EQ(editor()->cmbRootName->listIndex(), 2);
    EXPECT_EQ(editor()->cmbType(2)->listCount(), 0);  // no level types outside a time dimension
    editor()->lstLevelOptions->setSelected(2, true);
    sim().click("btCubeDefA");
    EXPECT_EQ(city->levelOptions(), UNIQUE_NAME | NOTRELATEDTOFACTTABLE | UNIQUE_KEY);
    EXPECT_EQ(city->rootValue(), ROOT_IF_PARENT_IS_SELF);

    // A dimension acting as measures stays so when the tab is left untouched; Time clears it.
    region->setActingAsMeasures(true);
    Q_EMIT cubeEditor()->attributesClicked(Variant(region), Variant::nothing(), Variant::nothing());
    EXPECT_EQ(editor()->cmbType(1)->text(), "Acting Measure");
    sim().switchTab("SSTab1", TAB_DEFINITION);
    EXPECT_TRUE(region->actingAsMeasures());
    Q_EMIT cubeEditor()->attributesClicked(Variant(region), Variant::nothing(), Variant::nothing());
    editor()->cmbType(1)->setListIndex(0);
    sim().switchTab("SSTab1", TAB_DEFINITION);
    EXPECT_EQ(region->dimensionType(), DIMENSION_TYPE_TIME);
    EXPECT_FALSE(region->actingAsMeasures());

    // A member's function: none shown for 0, Count stores 4.
    amount->setMeasureFunction(0);
    Q_EMIT dimEditor()->memberAttributes(Variant(measures), Variant(amount));
    EXPECT_EQ(editor()->cmbFunction->listIndex(), -1);
    editor()->cmbFunction->setListIndex(3);
    sim().click("btCubeDefA");
    EXPECT_EQ(amount->measureFunction(), FUNCTION_COUNT);
}

TEST_F(FreeformTabsTest, TheRuleTreeListsRulesUnderTheirMembersAndOffersWhatFits) {
    auto rule = std::make_shared<CalculatedCell>();
    rule->setName("Double");
    rule->setTheCube(cube);
    rule->setSubCubeFormula("[Measures].[Amount]*2");
    rule->setBelongsToMember(amount);
    cube->addCalculatedCell(rule);
    Q_EMIT cubeEditor()->calculationRules();
    EXPECT_EQ(calcTree(), (QStringList{"Measures", "  Amount", "    Double", "Time", "Region", "  France", "  Paris"}));
    EXPECT_TRUE(editor()->SSTab1->tabVisible(TAB_CALCULATIONS));

    struct Case {
        QString key;
        QStringList entries;
    };
    const Case cases[] = {
        {"CCDouble", {"(Growth)", "(Time Series)", "(Ratio)", "(Difference)", "(Percent Of Difference)", "(Percent Markup)",
                      "(Custom Formula)", "(Balance)", "(Variance)", "Edit Existing Rule", "Remove"}},
        {"K" + QStringLiteral("Measures|") + amount->fullPathI(),
         {"(Growth)", "(Time Series)", "Ratio", "Difference", "Percent Of Difference", "Percent Markup", "Custom Formula",
          "(Balance)", "Variance", "(Edit Existing Rule)", "(Remove)"}},
        {"K" + QStringLiteral("Region|") + france->fullPathI(),
         {"(Growth)", "Time Series", "(Ratio)", "(Difference)", "(Percent Of Difference)", "(Percent Markup)",
          "Custom Formula", "(Balance)", "Variance", "(Edit Existing Rule)", "(Remove)"}},
        {"KRegion", {"(Growth)", "(Time Series)", "(Ratio)", "(Difference)", "(Percent Of Difference)", "(Percent Markup)",
                     "(Custom Formula)", "(Balance)", "(Variance)", "(Edit Existing Rule)", "(Remove)"}},
    };
    for (const Case& c : cases) EXPECT_EQ(popupOn(c.key), c.entries) << c.key.toStdString();

    // Removing asks; No keeps the rule, Yes removes it and keeps its member selected.
    editor()->trvCube->setSelectedItem(editor()->trvCube->nodes().item("CCDouble"));
    user().answerMsgBox(ui::vbNo);
    Q_EMIT editor()->mnuRemove->Click();
    EXPECT_EQ(user().record().last().text, "Really delete calculation Double?");
    EXPECT_NE(cube->calculatedCellByName("Double"), nullptr);
    user().answerMsgBox(ui::vbYes);
    Q_EMIT editor()->mnuRemove->Click();
    EXPECT_EQ(cube->calculatedCellByName("Double"), nullptr);
    EXPECT_EQ(editor()->trvCube->selectedItem()->text(), "Amount");

    // A cube without measures dimension: told once, nothing drawn, the tab stays closed.
    sim().switchTab("SSTab1", TAB_DEFINITION);
    cube->deleteDimension(measures);
    user().answerMsgBox(ui::vbOK);
    Q_EMIT cubeEditor()->calculationRules();
    EXPECT_EQ(user().record().last().text, "The Measure dimension has not been defined. Please define it and try again");
    EXPECT_EQ(editor()->trvCube->nodes().count(), 0);
    EXPECT_FALSE(editor()->SSTab1->tabVisible(TAB_CALCULATIONS));
}

TEST_F(FreeformTabsTest, StructureClicksDriveTheMemberTreeAndTheAddMemberButton) {
    const DimensionRef empty = addDimension("Product", DIMENSION_TYPE_CATEGORY);
    const HierarchyRef items = addHierarchy(empty, "Items");
    Q_EMIT cubeEditor()->dimensionClicked(Variant(empty));
    EXPECT_EQ(dimEditor()->shownName(), "Product");
    EXPECT_FALSE(editor()->butNewMember->enabled());
    Q_EMIT cubeEditor()->levelAdded(Variant(addLevel(items, "Item")));
    EXPECT_TRUE(editor()->butNewMember->enabled());
    sim().switchTab("SSTab1", TAB_DEFINITION);
    sim().click("butNewMember");
    EXPECT_EQ(dimEditor()->calls.mid(dimEditor()->calls.size() - 2), (QStringList{"selectedMember", "newMember()"}));
    Q_EMIT cubeEditor()->refreshDim();
    EXPECT_EQ(dimEditor()->shownName(), "");
    EXPECT_FALSE(editor()->butNewMember->enabled());
    Q_EMIT cubeEditor()->lookForHelp(8001);
    EXPECT_EQ(events.last(), "lookForHelp:8001");

    // A level chosen in the structure tree shows its hierarchy; a level dragged into the member
    // tree redraws the structure tree with the same node selected.
    Q_EMIT cubeEditor()->levelClicked(Variant(city));
    EXPECT_EQ(dimEditor()->calls.last(), "level");
    EXPECT_TRUE(editor()->butNewMember->enabled());
    cubeEditor()->drawCube("Geo");
    const QString selected = cubeEditor()->selectedNode();
    Q_EMIT dimEditor()->levelAddedByDrag(Variant(city));
    EXPECT_EQ(selected, "Geo");
    EXPECT_EQ(cubeEditor()->selectedNode(), selected);
}

TEST_F(FreeformTabsTest, CollectiveNamesRenameLevelsButNeverOntoATakenName) {
    addTop(country, "Spain");
    addTop(country, "Italy");
    addTop(country, "Greece");
    dimEditor()->setDimension(Variant(region));
    QStringList rows;
    user().onModal("frmCollectiveNames", [&](ui::Form& f) {
        auto& form = static_cast<frmCollectiveNames&>(f);
        for (int i = 1; i <= form.lstDims->listItems().count(); ++i) {
            ui::ListItem* it = form.lstDims->listItems().item(i);
            rows << it->text() + "|" + it->subItem(1) + "|" + it->subItem(2);
        }
        form.lstDims->setSelectedItem(form.lstDims->listItems().item(1));
        user().answerInputBox("City");
        user().answerMsgBox(ui::vbOK);
        Q_EMIT form.mnuModifyCollectiveName->Click();
        user().answerInputBox("Nation");
        Q_EMIT form.mnuModifyCollectiveName->Click();
        rows << form.lstDims->listItems().item(1)->subItem(2);
        ui::testing::Simulator(f).click("butOK");
    });
    Q_EMIT dimEditor()->levelClicked();
    EXPECT_EQ(rows, (QStringList{"Region|France, Spain, Italy ...|Country", "Region|Paris ...|City", "Nation"}));
    EXPECT_EQ(levelNames(geo), (QStringList{"Nation", "City"}));
    EXPECT_TRUE(messages().contains("Error: The collective name City already exists. Please try again."));

    // The measures dimension has no collective names.
    dimEditor()->setDimension(Variant(measures));
    Q_EMIT dimEditor()->levelClicked();
}

TEST_F(FreeformTabsTest, ANewRuleOpensTheCalculationsWizardAndItsEndRedrawsTheTree) {
    Q_EMIT cubeEditor()->calculationRules();
    const QString amountKey = "KMeasures|" + amount->fullPathI();
    editor()->trvCube->setSelectedItem(editor()->trvCube->nodes().item(amountKey));
    user().choose("mnuCustom");
    Q_EMIT editor()->trvCube->MouseDown(ui::vbRightButton, 0, -1, -1);
    auto& form = ui::forms(deliverable()).get<frmCalcEditor>();
    ASSERT_TRUE(form.visible());
    EXPECT_EQ(form.calcType, 8);
    EXPECT_EQ(form.selCalcMember, amount);
    ASSERT_NE(form.VmCalculationsCtrl1, nullptr);
    EXPECT_EQ(ui::lateGet(form.VmCalculationsCtrl1, "calcType").toInt16(), 8);
    // Cancel in the wizard: the tree is drawn again without selection and the form goes.
    ui::testing::Simulator(form).click("butCancel");
    EXPECT_FALSE(form.isLoaded());
    EXPECT_EQ(editor()->trvCube->selectedItem(), nullptr);
    EXPECT_EQ(cube->calculatedCellCount(), 0);
}

TEST_F(FreeformTabsTest, EditingARuleOpensItInTheWizardAndRebuildsItsTag) {
    auto rule = std::make_shared<CalculatedCell>();
    rule->setName("FranceAmount");
    rule->setTheCube(cube);
    rule->setSubCubeFormula("100");
    rule->setBelongsToMember(amount);
    rule->subCubeDefinition()->item("Measures")->setSubCubeMemberSet(A_SINGLE_MEMBER);
    rule->subCubeDefinition()->item("Measures")->setSubCubeMember(amount);
    rule->subCubeDefinition()->item("Region")->setSubCubeMemberSet(A_SINGLE_MEMBER);
    rule->subCubeDefinition()->item("Region")->setSubCubeMember(france);
    cube->addCalculatedCell(rule);
    Q_EMIT cubeEditor()->calculationRules();
    editor()->trvCube->setSelectedItem(editor()->trvCube->nodes().item("CCFranceAmount"));
    Q_EMIT editor()->mnuEditExisting->Click();
    EXPECT_EQ(rule->tag(), "Amount,France = 100");
    auto& form = ui::forms(deliverable()).get<frmCalcEditor>();
    ASSERT_TRUE(form.visible());
    EXPECT_EQ(form.theEditor, nullptr);  // an edit redraws nothing when the wizard ends
    EXPECT_EQ(form.editCell, nullptr);   // handed to the wizard on activation
    ui::testing::Simulator(form).click("butCancel");
    EXPECT_FALSE(form.isLoaded());
    EXPECT_NE(cube->calculatedCellByName("FranceAmount"), nullptr);
}

TEST_F(FreeformTabsTest, ZoomFormsShowTheSameModelAndRedrawOnClose) {
    bool shown = false;
    user().onModal("frmBigCubeEditor", [&](ui::Form& f) {
        shown = true;
        auto& zoom = static_cast<frmBigCubeEditor&>(f);
        EXPECT_EQ(zoom.theCube, cube);
        ASSERT_NE(zoom.VmCubeEditbig, nullptr);
        EXPECT_FALSE(ui::lateGet(zoom.VmCubeEditbig, "enableZoom").toBool());
        addDimension("Product", DIMENSION_TYPE_CATEGORY);  // a change made while zoomed
        ui::testing::Simulator(f).click("butClose");
    });
    Q_EMIT cubeEditor()->zoomClicked();
    EXPECT_TRUE(shown);
    bool drawn = false;
    for (int i = 1; i <= cubeEditor()->trvCube->nodes().count(); ++i)
        drawn = drawn || cubeEditor()->trvCube->nodes().item(i)->text() == "Product";
    EXPECT_TRUE(drawn);
    // No dimension in the member tree: the dimension zoom opens nothing.
    Q_EMIT dimEditor()->zoomClicked();
}

}  // namespace
}  // namespace vt::freeform::test
