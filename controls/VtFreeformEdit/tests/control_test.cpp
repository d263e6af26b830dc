// The control as a whole: its start, the hand-over of a cube, the pages and tabs, and the checks
// of names and of the design.

#include "freeform_fixture.h"

#include "ui/factory.h"
#include "ui/latebound.h"
#include "ui/testing/user.h"

#include <QFileInfo>

namespace vt::freeform::test {
namespace {

using ui::lateCall;
using ui::lateGet;
using ui::lateLet;

class FreeformControlTest : public FreeformTest {};

// The fixture has shown the host form but handed nothing over yet, so these are the values the
// control gives itself. Both frames are checked because they share the page: exactly one of them
// may be visible. The recorded calls show that the dimension editor was configured during
// start-up, before any cube arrived.
TEST_F(FreeformControlTest, StartsOnTheEditorPageWithTheDetailTabsHidden) {
    for (int tab = TAB_ATTRIBUTES; tab <= TAB_CALCULATIONS; ++tab) EXPECT_FALSE(editor()->SSTab1->tabVisible(tab)) << tab;
    EXPECT_FALSE(editor()->butNewMember->enabled());
    EXPECT_TRUE(editor()->mainFrame->visible());
    EXPECT_FALSE(editor()->finalFrame->visible());
    EXPECT_EQ(lateGet(control(), "theStep").toInt16(), 1);
    EXPECT_FALSE(lateGet(control(), "isCubeBuilt").toBool());
    EXPECT_TRUE(editor()->levelNamesSwitch());
    EXPECT_FALSE(editor()->appendSwitch());
    EXPECT_TRUE(dimEditor()->calls.contains("freeFormMode=1"));
    EXPECT_TRUE(dimEditor()->calls.contains("enableLevels=1"));
    // Every member of the interface is reachable by its dispatch number too.
    lateLet(control(), "selectedApp", store);
    // The value was written by name and is read back by number, so the two routes have to reach
    // the same property.
    EXPECT_EQ(ui::lateGetId(control(), 0x40030000).toString(), store);
}

// The fixture's cube is already called Sales, so storing a second Sales creates the clash.
TEST_F(FreeformControlTest, ANewCubeNamedLikeAStoredCubeIsRenamedBeforeWork) {
    storeCube("Sales");
    addDimension("Region", DIMENSION_TYPE_CATEGORY);
    // The cube editor's rename dialog: first a name also in use, then a free one.
    storeCube("Budget");
    // Each run of the handler takes one name from the front, so it has to run twice before
    // Forecast arrives. A third run would call takeFirst on an empty list, which Qt does not
    // allow.
    QStringList typed{"Budget", "Forecast"};
    user().onModal("frmCubeName", [&](ui::Form& f) {
        ui::testing::Simulator(f).type("edtCubeName", typed.takeFirst());
        ui::testing::Simulator(f).click("butOK");
    });
    // Answers are queued before the hand-over because the boxes appear while that call is still
    // running. They are used in order: first the notice about Sales, then the refusal of Budget.
    user().answerMsgBox(ui::vbOK);  // based on existing cube Sales
    user().answerMsgBox(ui::vbOK);  // the cube editor's own refusal of Budget
    handOver(cube);
    EXPECT_EQ(cube->name(), "Forecast");
    EXPECT_EQ(messages().value(0), "Info: The new cube will be based on existing cube Sales. Please give the new cube a name.");
    EXPECT_FALSE(lateGet(control(), "cubeOpened").toBool());

    // The same cube handed over again counts as opened and asks nothing.
    const int asked = static_cast<int>(user().record().size());
    // The property is written directly because handOver would first set cubeOpened back to false,
    // and the check below needs to see the control turn it to true by itself.
    lateLet(control(), "theCube", Variant(cube));
    EXPECT_EQ(static_cast<int>(user().record().size()), asked);
    EXPECT_TRUE(lateGet(control(), "cubeOpened").toBool());
}

// The store holds a Sales cube, so a name check would have something to ask about. Each hand-over
// sets just one of the two flags, goingBack and then opened, and the empty record shows that
// either one alone keeps the control silent.
TEST_F(FreeformControlTest, GoingBackOrAnOpenedCubeIsNeverChecked) {
    storeCube("Sales");
    handOver(cube, false, 1);
    handOver(cube, true, 0);
    EXPECT_EQ(cube->name(), "Sales");
    EXPECT_TRUE(user().record().empty());
    EXPECT_EQ(editor()->chkInitialize->value(), 0);
}

TEST_F(FreeformControlTest, WorksWithoutTheDimensionEditor) {
    host().unload();
    ui::flushDeferred();
    unregisterDimEditDouble();
    host().show();
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->dimEditor(), nullptr);
    EXPECT_TRUE(editor()->lblNoDimEditor->visible());
    handOver(cube);
    // The handler runs only if the dialog really opens, so this flag tells a working button from a
    // click that did nothing.
    bool dialogShown = false;
    user().onModal("frmAddItem", [&](ui::Form& f) {
        dialogShown = true;
        ui::testing::Simulator(f).click("butClose");
    });
    sim().switchTab("SSTab1", TAB_DEFINITION);
    sim().click("butNewDim");  // the cube editor still adds dimensions
    EXPECT_TRUE(dialogShown);
}

// Steps 2 and 3 share the final page, so both must give the same picture, and going back to step 1
// must restore the editor page.
TEST_F(FreeformControlTest, TheStepSwitchesPagesAndShowsTheNameReadOnly) {
    cube->setDescription("Monthly sales");
    handOver(cube);
    for (short step : {2, 3}) {
        lateLet(control(), "theStep", step);
        EXPECT_TRUE(editor()->finalFrame->visible());
        EXPECT_FALSE(editor()->mainFrame->visible());
        EXPECT_EQ(editor()->txtCubeName->text(), "Sales");
        EXPECT_FALSE(editor()->txtCubeName->enabled());
        EXPECT_EQ(editor()->txtCubeDesc->text(), "Monthly sales");
    }
    lateLet(control(), "theStep", short(1));
    EXPECT_TRUE(editor()->mainFrame->visible());
    EXPECT_FALSE(editor()->finalFrame->visible());
}

// The cube lacks two things at once: it has no Category dimension, and Time has no members.
// Measures has Amount and so must not be named. Both complaints are expected from one call, which
// means that validation goes on after the first failure.
TEST_F(FreeformControlTest, ValidateDimsNamesWhatIsMissing) {
    const DimensionRef m = addDimension("Measures", DIMENSION_TYPE_MEASURES);
    const DimensionRef t = addDimension("Time", DIMENSION_TYPE_TIME);
    addTop(addLevel(addHierarchy(m, "Measures"), "MeasuresLevel"), "Amount");
    handOver(cube);
    // Starting from another tab makes the final check meaningful: failed validation has to move
    // the user to the definition tab.
    sim().switchTab("SSTab1", TAB_GENERAL);
    events.clear();
    user().answerMsgBox(ui::vbOK);
    user().answerMsgBox(ui::vbOK);
    EXPECT_FALSE(lateCall(control(), "validateDims").toBool());
    EXPECT_EQ(messages(), (QStringList{
                              "Error: A minimum number of dimensions must be defined. No Category dimension has been "
                              "defined. Please define the dimensions or press Cancel to close the wizard.",
                              "Error: No members have been defined on dimension(s): Time. Please enter at least one "
                              "member on each dimension."}));
    EXPECT_EQ(editor()->SSTab1->tab(), TAB_DEFINITION);

    // Giving Time a member settles the second complaint, and Region with France settles the first
    // without adding another dimension that has no members.
    addTop(addLevel(addHierarchy(t, "Period"), "Year"), "2024");
    addTop(addLevel(addHierarchy(addDimension("Region", DIMENSION_TYPE_CATEGORY), "Geo"), "Country"), "France");
    EXPECT_TRUE(lateCall(control(), "validateDims").toBool());
}

// The names must differ although nothing is written to the first file before the second is
// requested. The files already exist on disk when the call returns, so the caller has to remove
// them, as the loop does.
TEST_F(FreeformControlTest, TempFilesAreNewAndEmpty) {
    const QString a = lateCall(control(), "getATempFileName").toString();
    const QString b = lateCall(control(), "getATempFileName").toString();
    EXPECT_NE(a, b);
    for (const QString& f : {a, b}) {
        EXPECT_TRUE(QFileInfo(f).isFile());
        EXPECT_EQ(QFileInfo(f).size(), 0);
        QFile::remove(f);
    }
}

TEST_F(FreeformControlTest, SplitLineCutsAtEverySeparator) {
    QStringList parts;
    EXPECT_EQ(VmFreeformEditCtrl::splitLine("C:\\Apps\\Sales\\Store.vts", "\\", parts), 4);
    EXPECT_EQ(parts, (QStringList{"C:", "Apps", "Sales", "Store.vts"}));
    EXPECT_EQ(VmFreeformEditCtrl::splitLine("a\\\\b\\", "\\", parts), 3);
    EXPECT_EQ(parts, (QStringList{"a", "", "b"}));
    EXPECT_EQ(VmFreeformEditCtrl::splitLine("", "\\", parts), 1);
}

}  // namespace
}  // namespace vt::freeform::test
