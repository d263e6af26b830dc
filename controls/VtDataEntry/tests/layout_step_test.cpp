// The layout step and the sheet options: the first distribution of the dimensions, drag and drop
// between the lists, up and down, the check on Next, the member steps' choice, the options page's
// couplings and the start cell from the spreadsheet.

#include "controls/VtDataEntry/tests/data_entry_fixture.h"
#include "host/testing/window_user.h"

#include "appstore/application_store.h"
#include "model/dimension.h"
#include "sheet/application.h"
#include "sheet/range.h"
#include "sheet/testing/sheet_kit.h"
#include "sheet/workbook.h"
#include "runtime/testing/test_env.h"
#include "ui/controls/basic.h"
#include "ui/controls/listview.h"
#include "ui/controls/lists.h"
#include "ui/msgbox.h"
#include "ui/testing/simulator.h"

#include <QDir>

namespace vt::dataentry::testing {
namespace {

using ui::testing::Simulator;

// Every helper reaches the lists through the host form that is current at the time of the call, so
// a test may unload the host and start the wizard again. List items are addressed by key, which is
// the dimension's name with a K behind it: Product is "ProductK".
class LayoutStepTest : public DataEntryTest {
protected:
    // The window is opened on `app`, which belongs to the base fixture, so it closes before the
    // base tears down.
    void TearDown() override {
        window.close();
        DataEntryTest::TearDown();
    }
    host::testing::TestWindow window;
    QStringList items(const char* list) {
        QStringList out;
        ui::ListView* l = Simulator(host()).as<ui::ListView>(QString::fromLatin1(list));
        // List items count from 1, and their order is the order of the dimensions on that axis.
        for (int i = 1; i <= l->listItems().count(); ++i) out << l->listItems().item(i)->text();
        return out;
    }
    // All three lists in one string, rows|columns|slice, so one comparison also shows that no
    // dimension was lost or doubled. An empty list leaves nothing between its bars, as in
    // "Measures||Product,Time,Region".
    QString layout() {
        return items("lstRows").join(u',') + u'|' + items("lstCols").join(u',') + u'|' + items("lstSlice").join(u',');
    }
    // Puts the changed design of `cube` into the store under the name "Sales" again. The wizard is
    // given the store, not this object, so a change to `cube` has to be saved and added before the
    // wizard starts.
    void resaveStoreCube() {
        const QString archive = QDir(testkit::freshFolder(QStringLiteral("resaved"))).filePath(QStringLiteral("Sales.vtc"));
        cube->Save(archive, false);
        applicationStore().addItem(storePath, QStringLiteral("Sales"), archive, 1);
    }
    void select(const char* list, const QString& text) { Simulator(host()).clickItem(QString::fromLatin1(list), text + u'K'); }
    // Drags an item onto the empty area below a list's items.
    void dragToEmptyArea(const char* from, const QString& text, const char* to) {
        // With no key for the target the drop lands on no item, so the dimension goes to the end
        // of the list.
        Simulator(host()).drag(QString::fromLatin1(from), text + u'K', QString::fromLatin1(to), QString());
    }
};

TEST_F(LayoutStepTest, TheFirstDistributionFollowsTheDimensionKinds) {
    makeApplication();
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* expected;
    };
    // The cases run in order on one cube and their changes add up, so each case has to undo what
    // would disturb it.
    const Case cases[] = {
        {"measures, time and two others", [] {}, "Measures|Time|Product,Region"},
        {"a dimension acting as measures", [&] { product->setActingAsMeasures(true); }, "Product|Time|Measures,Region"},
        {"neither measures nor time",
         [&] {
             // Takes back the flag of the case before; the case is meant to have no dimension of
             // either kind.
             product->setActingAsMeasures(false);
             // With both kinds gone the expected layout equals that of the first case: Measures in
             // the rows, Time in the columns, the other two in the slice.
             measures->setDimensionType(DIMENSION_TYPE_CATEGORY);
             time->setDimensionType(DIMENSION_TYPE_CATEGORY);
         },
         "Measures|Time|Product,Region"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        // Has to come after the change and before the wizard starts.
        resaveStoreCube();
        toLayoutStep();
        EXPECT_EQ(layout(), QString::fromLatin1(c.expected));
        // Ends this wizard and lets pending events run, so that the next case starts with a new
        // host and a new distribution.
        forms.unloadAll();
        pumpEvents();
    }
}

TEST_F(LayoutStepTest, DragAndDropMovesADimensionBetweenListsOnly) {
    makeApplication();
    toLayoutStep();
    // Onto an item: inserted in front of it, gone from where it came from.
    Simulator(host()).drag(QStringLiteral("lstCols"), QStringLiteral("TimeK"), QStringLiteral("lstSlice"), QStringLiteral("RegionK"));
    // A drag may empty a list; the check for an empty axis comes only with Next.
    EXPECT_EQ(layout(), QStringLiteral("Measures||Product,Time,Region"));
    // Onto the empty area: appended.
    dragToEmptyArea("lstSlice", QStringLiteral("Product"), "lstCols");
    EXPECT_EQ(layout(), QStringLiteral("Measures|Product|Time,Region"));
    // Onto the list it came from: nothing changes.
    Simulator(host()).drag(QStringLiteral("lstSlice"), QStringLiteral("RegionK"), QStringLiteral("lstSlice"), QStringLiteral("TimeK"));
    // Counted as a move, this drop would have put Region in front of Time.
    EXPECT_EQ(layout(), QStringLiteral("Measures|Product|Time,Region"));
    // Keys follow the texts.
    ui::ListView* slice = Simulator(host()).as<ui::ListView>(QStringLiteral("lstSlice"));
    // Time came here from the columns, and later drags and clicks can find it only by this key.
    EXPECT_TRUE(slice->listItems().find(QStringLiteral("TimeK")));
}

TEST_F(LayoutStepTest, UpAndDownSwapNeighboursWithinTheirList) {
    makeApplication();
    toLayoutStep();
    select("lstSlice", QStringLiteral("Product"));
    // A press at the end of the list is ignored without a message box.
    click(QStringLiteral("butSliceUp"));  // already first
    EXPECT_EQ(items("lstSlice"), QStringList({"Product", "Region"}));
    click(QStringLiteral("butSliceDown"));
    EXPECT_EQ(items("lstSlice"), QStringList({"Region", "Product"}));
    // The selection moves with the dimension. The next press of Down relies on it: were Region
    // selected instead, that press would swap the two back.
    EXPECT_EQ(Simulator(host()).as<ui::ListView>(QStringLiteral("lstSlice"))->selectedItem()->text(), QStringLiteral("Product"));
    click(QStringLiteral("butSliceDown"));  // already last
    EXPECT_EQ(items("lstSlice"), QStringList({"Region", "Product"}));
    click(QStringLiteral("butSliceUp"));
    EXPECT_EQ(items("lstSlice"), QStringList({"Product", "Region"}));
}

TEST_F(LayoutStepTest, NextNeedsARowAndAColumnDimensionAndBuildsTheAreas) {
    makeApplication();
    toLayoutStep();
    dragToEmptyArea("lstCols", QStringLiteral("Time"), "lstSlice");
    // The answer is queued before the click, because the box comes up while the click is being
    // handled.
    user().answerMsgBox(ui::vbOK);
    click(QStringLiteral("butNext"));
    EXPECT_EQ(messages().last(), QStringLiteral("|You must have at least 1 dimension in the columns"));
    EXPECT_EQ(user().record().last().style, ui::vbOKOnly);
    EXPECT_EQ(wizard()->currentStep(), 3);
    // A refused Next builds no area at all, not even for the rows, which do hold Measures here.
    EXPECT_FALSE(wizard()->rowDims());
    // Now the opposite case: Measures fills the columns and leaves the rows empty.
    dragToEmptyArea("lstRows", QStringLiteral("Measures"), "lstCols");
    user().answerMsgBox(ui::vbOK);
    click(QStringLiteral("butNext"));
    EXPECT_EQ(messages().last(), QStringLiteral("|You must have at least 1 dimension in the rows"));
    dragToEmptyArea("lstSlice", QStringLiteral("Region"), "lstRows");
    click(QStringLiteral("butNext"));
    ASSERT_EQ(wizard()->currentStep(), 4);
    ASSERT_TRUE(wizard()->colDims());
    EXPECT_EQ((*wizard()->rowDims())[0].name, QStringLiteral("Region"));
    EXPECT_EQ((*wizard()->colDims())[0].name, QStringLiteral("Measures"));
    // Product and Time remain, since Region went to the rows.
    EXPECT_EQ(wizard()->sliceDims()->size(), 2u);
    // Back shows the lists as they were left.
    click(QStringLiteral("butBack"));
    EXPECT_EQ(layout(), QStringLiteral("Region|Measures|Product,Time"));
}

TEST_F(LayoutStepTest, AMemberStepCopiesTheChoiceAndRefusesAnEmptyOne) {
    makeApplication();
    toLayoutStep();
    dragToEmptyArea("lstSlice", QStringLiteral("Product"), "lstRows");
    click(QStringLiteral("butNext"));
    ASSERT_EQ(wizard()->currentStep(), 4);
    // Every member starts chosen; without the dimension editor installed its page says so.
    EXPECT_FALSE(wizard()->dimensionEditor(4));
    EXPECT_TRUE(Simulator(host()).find(QStringLiteral("lblNoEditor4")));
    // The choice is made directly on the wizard's own cube, the object whose selection Next reads.
    wizard()->cube()->dimensionByName(QStringLiteral("Product"))->deselectAllMembers();
    user().answerMsgBox(ui::vbOK);
    click(QStringLiteral("butNext"));
    EXPECT_EQ(messages().last(), QStringLiteral("Error|Please select at least one member from Product"));
    EXPECT_EQ(user().record().last().style, 0x11000);
    EXPECT_EQ(wizard()->currentStep(), 4);
    // The first row dimension already holds its members.
    EXPECT_EQ((*wizard()->rowDims())[0].members.size(), 2u);
    EXPECT_TRUE((*wizard()->rowDims())[1].members.empty());
    // A later visit keeps an earlier choice and chooses everything again only where none is left.
    DimensionRef measuresDim = wizard()->cube()->dimensionByName(QStringLiteral("Measures"));
    // Leaves one of the two measures chosen, while Product still has none from the refused
    // attempt.
    measuresDim->selectedMembers().item(1)->setSelected(false);
    click(QStringLiteral("butBack"));
    click(QStringLiteral("butNext"));
    EXPECT_EQ(measuresDim->selectedCount(), 1);
    // All five again: Fruit, Apples, Pears, Veg and Carrots.
    EXPECT_EQ(wizard()->cube()->dimensionByName(QStringLiteral("Product"))->selectedCount(), 5);
}

TEST_F(LayoutStepTest, TheOptionsPageCouplesItsBoxesAndTakesTheCurrentCell) {
    makeApplication();
    toLayoutStep();
    click(QStringLiteral("butNext"));
    click(QStringLiteral("butNext"));
    click(QStringLiteral("butNext"));
    // Three presses lead from step 3 to step 7, so step numbers do not rise by one with each
    // press.
    ASSERT_EQ(wizard()->currentStep(), 7);
    Simulator sim(host());
    // One row and one column dimension: neither layout option applies.
    EXPECT_FALSE(sim.as<ui::CheckBox>(QStringLiteral("chkMerge"))->enabled());
    EXPECT_FALSE(sim.as<ui::CheckBox>(QStringLiteral("chkRemoveDuplicates"))->enabled());
    EXPECT_EQ(sim.as<ui::TextBox>(QStringLiteral("edtNulls"))->text(), QStringLiteral("0"));
    // Three dimensions: merge enabled, duplicates enabled and ticked; merging clears them.
    click(QStringLiteral("butBack"));
    // It takes three presses back as well to reach the layout lists, where the next drag happens.
    click(QStringLiteral("butBack"));
    click(QStringLiteral("butBack"));
    dragToEmptyArea("lstSlice", QStringLiteral("Product"), "lstRows");
    click(QStringLiteral("butNext"));
    click(QStringLiteral("butNext"));
    click(QStringLiteral("butNext"));
    ASSERT_EQ(wizard()->currentStep(), 7);
    EXPECT_TRUE(sim.as<ui::CheckBox>(QStringLiteral("chkMerge"))->enabled());
    EXPECT_EQ(sim.as<ui::CheckBox>(QStringLiteral("chkRemoveDuplicates"))->value(), 1);
    sim.tick(QStringLiteral("chkMerge"), true);
    EXPECT_FALSE(sim.as<ui::CheckBox>(QStringLiteral("chkRemoveDuplicates"))->enabled());
    EXPECT_EQ(sim.as<ui::CheckBox>(QStringLiteral("chkRemoveDuplicates"))->value(), 0);
    sim.tick(QStringLiteral("chkMerge"), false);
    EXPECT_TRUE(sim.as<ui::CheckBox>(QStringLiteral("chkRemoveDuplicates"))->enabled());
    // Clearing merge makes the box available again but does not bring back its tick.
    EXPECT_EQ(sim.as<ui::CheckBox>(QStringLiteral("chkRemoveDuplicates"))->value(), 0);
    // Get current cell: D7 gives row 7, column 4.
    sheet::buildWorkbook(*app, QStringLiteral("sheet Sheet1\n"));
    // Asserted, because without this click the captions below would say nothing about D7; D is the
    // fourth column.
    ASSERT_TRUE(window.at(app).clickCell(QStringLiteral("D7")));
    click(QStringLiteral("butSelectStart"));
    EXPECT_EQ(sim.as<ui::Label>(QStringLiteral("txtRow"))->caption(), QStringLiteral("7"));
    EXPECT_EQ(sim.as<ui::Label>(QStringLiteral("txtCol"))->caption(), QStringLiteral("4"));
}

}  // namespace
}  // namespace vt::dataentry::testing
