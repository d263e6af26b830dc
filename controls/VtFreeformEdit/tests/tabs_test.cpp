// The detail tabs and the hosted editors' events: which tab opens and closes when, what the host
// is told, and what each tab shows and writes back. The person works the cube editor's structure
// tree (clicks, its popups, its toolbar) and the rule tree; the dimension editor is a stand-in
// whose events the tests raise (the real one is clicked in real_editors_test.cpp).

#include "freeform_fixture.h"

#include "controls/VtCubeEdit/vm_cube_edit_ctrl.h"
#include "controls/VtFreeformEdit/frm_calc_editor.h"
#include "controls/VtFreeformEdit/frm_collective_names.h"
#include "controls/VtFreeformEdit/frm_zoom.h"
#include "model/calculated_cell.h"
#include "ui/latebound.h"
#include "ui/testing/user.h"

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
        sim().switchTab("SSTab1", TAB_DEFINITION);
        events.clear();
    }
    cubeedit::VmCubeEditCtrl* cubeEditor() { return qobject_cast<cubeedit::VmCubeEditCtrl*>(editor()->cubeEditor()); }
    // A node of the cube editor's structure tree: the cube "KSales", a dimension "KD<dim>", a
    // hierarchy "KH<dim><hierarchy>", a level "KL<dim><hierarchy><level>".
    static QString structure() { return QStringLiteral("VmCubeEditCtrl1.trvCube"); }
    // The Definition tab, a right click on a node of the structure tree and an entry of its popup
    // (then the button that answers the message it shows, if given).
    void onStructure(const QString& key, const char* entry, int answer = -1) {
        if (editor()->SSTab1->tab() != TAB_DEFINITION) sim().switchTab("SSTab1", TAB_DEFINITION);
        user().choose(QLatin1String(entry));
        if (answer >= 0) user().answerMsgBox(answer);
        sim().clickNode(structure(), key, ui::vbRightButton);
    }
    // The rule tree's branches down to a node opened, as a person opens them.
    void revealRule(const QString& key) {
        QStringList closed;
        for (ui::Node* p = editor()->trvCube->nodes().item(key)->parent(); p; p = p->parent())
            if (!p->expanded()) closed.prepend(p->key());
        for (const QString& k : closed) sim().expandNode("trvCube", k);
    }
    // A right click on a node of the rule tree and an entry of its popup (then the answer).
    void onRule(const QString& key, const char* entry, int answer = -1) {
        revealRule(key);
        user().choose(QLatin1String(entry));
        if (answer >= 0) user().answerMsgBox(answer);
        sim().clickNode("trvCube", key, ui::vbRightButton);
    }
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
        revealRule(key);
        user().dismissMenu();
        sim().clickNode("trvCube", key, ui::vbRightButton);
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

TEST_F(FreeformTabsTest, DetailTabsOpenFromThePopupsAndCloseTogether) {
    onStructure("KLRegionGeoCity", "mnuLevelDefinedProperties");
    EXPECT_TRUE(editor()->SSTab1->tabVisible(TAB_PROPERTIES));
    EXPECT_EQ(editor()->SSTab1->tab(), TAB_PROPERTIES);
    // A second detail tab while the first is open (the attributes have no entry a person can
    // reach: their event stands in, see the list in freeform_fixture.h).
    Q_EMIT cubeEditor()->attributesClicked(Variant(region), Variant::nothing(), Variant::nothing());
    EXPECT_EQ(events, (QStringList{"disableButtons:True", "disableButtons:True"}));
    sim().switchTab("SSTab1", TAB_GENERAL);
    for (int tab = TAB_ATTRIBUTES; tab <= TAB_CALCULATIONS; ++tab) EXPECT_FALSE(editor()->SSTab1->tabVisible(tab));
    EXPECT_EQ(events.last(), "disableButtons:False");

    // The return button closes only its own tab.
    onStructure("KSales", "mnuCCalculationRules");
    sim().click("btCubeDefinitionC");
    EXPECT_FALSE(editor()->SSTab1->tabVisible(TAB_CALCULATIONS));
    EXPECT_EQ(editor()->SSTab1->tab(), TAB_DEFINITION);
    EXPECT_EQ(events.last(), "disableButtons:False");
}

TEST_F(FreeformTabsTest, ThePropertiesTabShowsTheHierarchyAndPointsTheEditorAtTheLevel) {
    city->setDescription("Towns");
    onStructure("KLRegionGeoCity", "mnuLevelDefinedProperties");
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
    onStructure("KDTime", "mnuDimensionCalendar");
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

    // No time dimension at all (the cube editor offers the calendar on a time dimension only): told
    // so, nothing opens.
    cube->deleteDimension(time);
    user().answerMsgBox(ui::vbOK);
    Q_EMIT dimEditor()->generateCalendar();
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
    sim().pick("lstLevelOptions", 2);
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
    sim().pick("cmbType", 0, 1);
    sim().switchTab("SSTab1", TAB_DEFINITION);
    EXPECT_EQ(region->dimensionType(), DIMENSION_TYPE_TIME);
    EXPECT_FALSE(region->actingAsMeasures());

    // A member's function: none shown for 0, Count stores 4.
    amount->setMeasureFunction(0);
    Q_EMIT dimEditor()->memberAttributes(Variant(measures), Variant(amount));
    EXPECT_EQ(editor()->cmbFunction->listIndex(), -1);
    sim().pick("cmbFunction", 3);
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
    onStructure("KSales", "mnuCCalculationRules");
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
    onRule("CCDouble", "mnuRemove", ui::vbNo);
    EXPECT_EQ(user().record().last().text, "Really delete calculation Double?");
    EXPECT_NE(cube->calculatedCellByName("Double"), nullptr);
    onRule("CCDouble", "mnuRemove", ui::vbYes);
    EXPECT_EQ(cube->calculatedCellByName("Double"), nullptr);
    EXPECT_EQ(editor()->trvCube->selectedItem()->text(), "Amount");

    // A cube without measures dimension (the host hands it over so): told once, nothing drawn,
    // the tab stays closed.
    sim().switchTab("SSTab1", TAB_DEFINITION);
    cube->deleteDimension(measures);
    handOver(cube);
    onStructure("KSales", "mnuCCalculationRules", ui::vbOK);
    EXPECT_EQ(user().record().last().text, "The Measure dimension has not been defined. Please define it and try again");
    EXPECT_EQ(editor()->trvCube->nodes().count(), 0);
    EXPECT_FALSE(editor()->SSTab1->tabVisible(TAB_CALCULATIONS));
}

TEST_F(FreeformTabsTest, StructureClicksDriveTheMemberTreeAndTheAddMemberButton) {
    const DimensionRef empty = addDimension("Product", DIMENSION_TYPE_CATEGORY);
    addHierarchy(empty, "Items");
    handOver(cube);
    sim().switchTab("SSTab1", TAB_DEFINITION);
    sim().clickNode(structure(), "KDProduct");
    EXPECT_EQ(dimEditor()->shownName(), "Product");
    EXPECT_FALSE(editor()->butNewMember->enabled());
    // A level added through the hierarchy's popup and the add dialog.
    user().onModal("frmAddItem", [](ui::Form& f) {
        ui::testing::Simulator s(f);
        s.retype("edtItemName", "Item");
        s.click("butOK");
        s.click("butClose");
    });
    onStructure("KHProductItems", "mnuHierarchyAddLevel");
    EXPECT_TRUE(editor()->butNewMember->enabled());
    sim().click("butNewMember");
    EXPECT_EQ(dimEditor()->calls.mid(dimEditor()->calls.size() - 2), (QStringList{"selectedMember", "newMember()"}));
    // The dimension deleted: the member tree shows none.
    onStructure("KDProduct", "mnuDimensionDeleteDimension", ui::vbYes);
    EXPECT_EQ(dimEditor()->shownName(), "");
    EXPECT_FALSE(editor()->butNewMember->enabled());
    // In the host's help mode a click on the tree asks for its help.
    ui::lateCall(control(), "hotTipSet");
    sim().clickNode(structure(), "KSales");
    EXPECT_EQ(events.last(), "lookForHelp:8001");
    ui::lateCall(control(), "hotTipEnd");

    // A level chosen in the structure tree shows its hierarchy; a level dragged into the member
    // tree redraws the structure tree with the same node selected.
    sim().clickNode(structure(), "KLRegionGeoCity");
    EXPECT_EQ(dimEditor()->calls.last(), "level");
    EXPECT_TRUE(editor()->butNewMember->enabled());
    sim().clickNode(structure(), "KHRegionGeo");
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
        ui::testing::Simulator names(f);
        user().choose("mnuModifyCollectiveName");
        user().answerInputBox("City");
        user().answerMsgBox(ui::vbOK);
        names.clickItem("lstDims", "#1", ui::vbRightButton);
        user().choose("mnuModifyCollectiveName");
        user().answerInputBox("Nation");
        names.clickItem("lstDims", "#1", ui::vbRightButton);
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
    onStructure("KSales", "mnuCCalculationRules");
    onRule("KMeasures|" + amount->fullPathI(), "mnuCustom");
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
    onStructure("KSales", "mnuCCalculationRules");
    onRule("CCFranceAmount", "mnuEditExisting");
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
    sim().switchTab("SSTab1", TAB_DEFINITION);
    sim().clickToolButton("VmCubeEditCtrl1.Toolbar", "ZOOM");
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
