#include "common/excel_app.h"
#include "common/list_columns.h"
#include "common/wait_cursor.h"
#include "runtime/testing/qt_printers.h"
#include "ui/controls/listview.h"
#include "ui/form.h"
#include "ui/screen.h"
#include "ui/testing/layout_check.h"
#include "ui/testing/ui_test.h"
#include "runtime/testing/fresh_start.h"

#include <QTreeWidget>

#include <gtest/gtest.h>
#include <vector>

namespace vt::common {
namespace {

DeliverableContext& d() {
    // Static, so that the state set by one call is seen by the next; the fixture has to clear it
    // between tests.
    static DeliverableContext ctx(DeliverableInfo{QStringLiteral("VtHelpersTest"), QString(), QString(), 1, 0, 0,
                                                  QStringLiteral("01/01/2026 00:00:00")});
    return ctx;
}

// An application object as the wait cursor sees it.
struct FakeApp : Object {
    std::vector<int> cursors;
    void setCursor(int c) { cursors.push_back(c); }
};

class WindowHelpersTest : public ui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        vt::freshStart(d());
    }
    void TearDown() override {
        // The wait cursor test ends with the hourglass still set, which would otherwise carry over
        // to the next test.
        ui::Screen::setMousePointer(ui::vbDefault);
        vt::freshStart(d());
        UiTest::TearDown();
    }
};

TEST_F(WindowHelpersTest, TheWaitCursorReachesTheHeldApplicationAndTheForms) {
    mouseWait(d());  // no application object: the forms only
    EXPECT_EQ(ui::Screen::mousePointer(), ui::vbHourglass);
    mouseNormal(d());
    EXPECT_EQ(ui::Screen::mousePointer(), ui::vbDefault);

    auto app = std::make_shared<FakeApp>();
    // Set only after the first wait and normal pair, so the recorded cursors hold just the second
    // pair.
    setExcelApp(d(), app);
    EXPECT_EQ(excelApp(d()), app);
    mouseWait(d());
    EXPECT_EQ(ui::Screen::mousePointer(), ui::vbHourglass);
    mouseNormal(d());
    EXPECT_EQ(app->cursors, (std::vector<int>{xlWait, xlDefault}));

    releaseExcelApp(d());
    mouseWait(d());
    // The test keeps its own shared pointer, so the record can still be read after the release. It
    // stays at two entries because the last wait no longer reaches the object.
    EXPECT_EQ(app->cursors.size(), 2u);
    EXPECT_FALSE(d().errorShown());
}

class frmList : public ui::Form {
public:
    explicit frmList(ui::FormSet* set) : Form(set, QStringLiteral("frmList")) {}
    ui::Ctl<ui::ListView> lvwItems{this, "lvwItems"};

protected:
    void build() override {
        resizeClient(6000, 3000);
        add(lvwItems, {0, 0, 6000, 3000})->setView(ui::lvwReport);
    }
};

TEST_F(WindowHelpersTest, ColumnsTakeTheWidthOfTheirWidestTextWithNothingCutOff) {
    auto& f = ui::forms(d()).get<frmList>();
    ui::ListView* list = f.lvwItems;
    auto* tree = qobject_cast<QTreeWidget*>(list->widget());
    ASSERT_NE(tree, nullptr);
    list->columnHeaders().add(-1, QString(), QStringLiteral("Name"));
    list->columnHeaders().add(-1, QString(), QStringLiteral("Caption"));
    list->columnHeaders().add(-1, QString(), QString());
    // Columns count from 1 here but from 0 in the tree widget, hence the c - 1 further down.
    auto width = [&](int c) { return list->columnHeaders().item(c)->width; };
    f.show();

    // Headers only: each column fits its header as the list draws it (the layout check of the
    // shown form finds no header cut off); an empty one 10 pixels.
    autosizeColumns(d(), list);
    EXPECT_EQ(ui::testing::layoutProblems(f.window()), QStringList());
    EXPECT_LT(width(1), width(2));
    // 10 pixels at 15 twips each make 150.
    EXPECT_EQ(width(3), 150);

    // Items: the widest text decides, and every item is drawn whole.
    ui::ListItem* a = list->listItems().add(-1, QStringLiteral("a"), QStringLiteral("Sales Region"));
    a->setSubItem(1, QStringLiteral("x"));
    // Subitem 2 belongs to the third column, so this text is what widens the column with the empty
    // header beyond 150.
    a->setSubItem(2, QStringLiteral("abc"));
    ui::ListItem* b = list->listItems().add(-1, QStringLiteral("b"), QStringLiteral("Q1"));
    b->setSubItem(1, QStringLiteral("Quarter one"));
    autosizeColumns(d(), list);
    EXPECT_EQ(ui::testing::layoutProblems(f.window()), QStringList());
    // The cast is needed because QTreeView makes sizeHintForColumn protected, while the base class
    // has it public.
    for (int c = 1; c <= 3; ++c) EXPECT_GE(width(c) / 15, static_cast<QAbstractItemView*>(tree)->sizeHintForColumn(c - 1)) << c;
    // Strictly greater, as the column needs room around the text as well as for the text itself.
    EXPECT_GT(width(1), ui::textPixelWidth(tree, QStringLiteral("Sales Region")) * 15);
    EXPECT_GT(width(3), 150);

    // A column made narrower than its header by code: the check sees that header cut off.
    list->columnHeaders().setWidth(2, 2 * 15 * 15);
    const QStringList cut = ui::testing::layoutProblems(f.window());
    ASSERT_EQ(cut.size(), 1) << cut.join("; ").toStdString();
    EXPECT_TRUE(cut[0].startsWith("the column header \"Caption\" of ")) << cut[0].toStdString();
    f.unload();
}

TEST_F(WindowHelpersTest, NoListViewTakesTheErrorPath) {
    // The null list raises no exception to the caller; the error is recorded in the context with
    // the procedure's name.
    autosizeColumns(d(), nullptr);
    EXPECT_TRUE(d().errorShown());
    ASSERT_TRUE(d().lastTrap().has_value());
    EXPECT_EQ(d().lastTrap()->number, err::ObjectNotSet);
    EXPECT_EQ(d().lastTrap()->procedure, QStringLiteral("Public Sub autosizeColumns(theListView As ListView)"));
}

}  // namespace
}  // namespace vt::common
