// The store tree over a dimension of a local cube read through the OLAP store library: drawing
// one level ahead, lazy expansion, keys that keep members of one name apart, ticks and
// kSelectedMembers, the selection commands and the popups of the store tree.

#include "dim_edit_fixture.h"

#include "olap/ado_connection.h"
#include "olap/k_connection.h"
#include "olap/k_metadata.h"
#include "olap/k_session.h"
#include "olap/sqlite_db.h"
#include "olap/testing/read_counters.h"
#include "registry/seed.h"
#include "runtime/testing/test_env.h"

#include <QDir>

namespace vt::dimedit::test {
namespace {

// Time: two years, each with quarters named Q1 and Q2 (keys 2024Q1, ...; the same names under
// both years), each quarter with two months M0 to M7.
class StoreTreeTest : public DimEditTest {
protected:
    // Builds a real cube from nothing: a SQLite source, a data source name in the registry, a
    // connection that creates and fills the local cube file, and a store connection that reads it
    // back. Each step needs the one before it. A failed ASSERT leaves SetUp at once, and
    // GoogleTest then skips the test body.
    void SetUp() override {
        DimEditTest::SetUp();
        const QString folder = testkit::freshFolder(QStringLiteral("dimedit_store"));
        const QString database = QDir(folder).filePath(QStringLiteral("Sales.VTF"));
        const QString cubePath = QDir(folder).filePath(QStringLiteral("Sales.CUB"));
        QString sql = QStringLiteral(
            "BEGIN;\nCREATE TABLE \"Periods\"(\"YK\" TEXT, \"YN\" TEXT, \"QK\" TEXT, \"QN\" TEXT, \"MK\" TEXT, \"MN\" TEXT);\n"
            "CREATE TABLE \"Fact\"(\"Month\" TEXT, \"Amount\" DOUBLE);\n");
        // The number runs on through all three loops, so month names are unique in the whole cube:
        // M0 and M1 fall in 2024 Q1, M2 and M3 in 2024 Q2, M4 and M5 in 2025 Q1, M6 and M7 in 2025
        // Q2.
        int month = 0;
        for (const char* y : {"2024", "2025"})
            for (const char* q : {"Q1", "Q2"})
                for (int m = 0; m < 2; ++m, ++month) {
                    const QString mk = QStringLiteral("M%1").arg(month);
                    // The quarter's key joins year and name while its name does not. For 2025, Q1
                    // and M4 the row is 2025, 2025, 2025Q1, Q1, M4, M4, which gives two quarters
                    // named Q1 with different keys.
                    sql += QStringLiteral("INSERT INTO \"Periods\" VALUES('%1','%1','%1%2','%2','%3','%3');\n").arg(y, q, mk);
                    sql += QStringLiteral("INSERT INTO \"Fact\" VALUES('%1', %2);\n").arg(mk).arg(month);
                }
        sql += QStringLiteral("COMMIT;");
        {
            // The block ends the life of this database object before the cube is built from the
            // same file.
            olap::SqliteDb db;
            ASSERT_TRUE(db.open(database, olap::SqliteDb::Mode::ReadWriteCreate));
            db.exec(sql.toUtf8().constData(), QStringLiteral("fixture"));
        }
        // The connection string below names this data source as SOURCE_DSN, so the entry must be
        // there before Open.
        ASSERT_EQ(reg::seedKey(reg::Root::LocalMachine, QStringLiteral("Software\\ODBC\\ODBC.INI\\Vantrel"),
                               {reg::SeedValue::text(QStringLiteral("DBQ"), database)}),
                  0);
        const QString create = QStringLiteral(
            "CREATE CUBE [Sales] (\r\n\r\nDIMENSION [Time], \r\n      LEVEL [Year],\r\n      LEVEL [Quarter],\r\n"
            "      LEVEL [Month],\r\n\r\nMEASURE [Amount] FUNCTION SUM FORMAT '#.#' TYPE DBTYPE_R8)");
        // The target columns and the SELECT columns pair up by position, so both lists must change
        // together. The WHERE clause joins each month to its one fact row; without it the eight
        // periods and eight facts would give 64 rows.
        const QString insert = QStringLiteral(
            "INSERT INTO [Sales] (\r\n   [Time].[Year].KEY, \r\n   [Time].[Year].NAME, \r\n   [Time].[Quarter].KEY, \r\n"
            "   [Time].[Quarter].NAME, \r\n   [Time].[Month].KEY, \r\n   [Time].[Month].NAME, \r\n   [Measures].[Amount])\r\n\r\n"
            "SELECT \r\n   [Periods].[YK],\r\n   [Periods].[YN],\r\n   [Periods].[QK],\r\n   [Periods].[QN],\r\n"
            "   [Periods].[MK],\r\n   [Periods].[MN],\r\n   [Fact].[Amount]\r\n\r\nFROM \r\n   [Periods],[Fact]\r\n\r\n"
            "WHERE \r\n   [Periods].[MK]=[Fact].[Month]");
        olap::Connection cn;
        // Opening with CREATECUBE and INSERTINTO writes the cube file. The connection is closed
        // again before the store library opens that file.
        cn.Open(QStringLiteral("PROVIDER=MSOLAP.2;DATA SOURCE=%1;SOURCE_DSN=Vantrel;\r\n\r\nCREATECUBE = \"%2\";\r\n\r\nINSERTINTO = %3;")
                    .arg(cubePath, create, insert));
        cn.Close();
        auto k = std::make_shared<olap::KConnection>();
        k->openLocalCube(QStringLiteral("MSOLAP.2"), cubePath);
        session = k->catalogs().item(0)->cubes().item(0)->session();
        for (int i = 0; i < session->dimensions().count(); ++i) {
            const olap::KDimensionRef d = session->dimensions().item(i);
            if (d->name() == QLatin1String("Time")) time = d;
            if (d->dimensionType() == 2) measuresDim = d;
        }
        // Only the Time dimension is required here; the one test that uses measuresDim asserts it
        // itself.
        ASSERT_TRUE(time);
        // The tree type comes first because setSelectionMode puts the check boxes on the tree in
        // use. In the other order they would go to the member tree.
        ui::lateLet(control(), QStringLiteral("TreeType"), int16_t(TREE_PROCLARITY));
        ui::lateLet(control(), QStringLiteral("selectionMode"), true);
    }
    ui::TreeView* ktree() { return editor()->trvKMembers; }
    void showStore(const olap::KDimensionRef& d) { ui::lateSet(control(), QStringLiteral("K_Dimension"), Variant(d)); }
    // Completes a store node key. The path starts with the level and goes on with member names
    // from the top, so the month M7 is Month, 2025, Q2, M7 joined by the separator.
    QString key(const QString& path) { return QStringLiteral("KTime#?@%") + path; }
    ui::Node* knode(const QString& path) { return ktree()->nodes().find(key(path)); }
    // Reads the collection the host gets, not the boxes on the nodes, in the order the members
    // were added. The unique names are made of member keys, so Q1 of 2025 appears here as
    // [2025Q1], while its node key says Q1.
    QStringList ticked() {
        QStringList r;
        const auto list = ui::lateGet(control(), QStringLiteral("kSelectedMembers")).objectAs<CollectionObject>();
        for (const Variant& v : list->items) r << v.objectAs<olap::KMember>()->uniqueName();
        return r;
    }
    void tick(const QString& path, bool on) { sim().tickNode(QStringLiteral("trvKMembers"), key(path), on); }
    void expand(const QString& path) { sim().expandNode(QStringLiteral("trvKMembers"), key(path)); }

    olap::KSessionRef session;
    olap::KDimensionRef time, measuresDim;
};

TEST_F(StoreTreeTest, DrawsOneLevelAheadAndLoadsDeeperMembersOnceAsNodesOpen) {
    showStore(time);
    EXPECT_TRUE(ktree()->visible());
    EXPECT_FALSE(tree()->visible());
    EXPECT_EQ(editor()->lblDimName->caption(), "Time");
    EXPECT_EQ(editor()->cmbHierarchies->text(), "Time");
    EXPECT_EQ(ktree()->nodes().count(), 6);  // two years, four quarters
    // Quarters of one name under different years stay apart.
    ASSERT_NE(knode("Quarter#?@%2024#?@%Q1"), nullptr);
    ASSERT_NE(knode("Quarter#?@%2025#?@%Q1"), nullptr);
    EXPECT_EQ(knode("Quarter#?@%2025#?@%Q1")->parent(), knode("Year#?@%2025"));
    EXPECT_EQ(knode("Year#?@%2024")->image(), 1);
    // Taken after the first drawing, so the comparison below counts only what the expansion reads.
    const int reads = olap::testing::readCounters().memberChildren;
    expand("Year#?@%2025");
    // Opening 2025 loads the children of its two quarters: 6 nodes and 4 months make 10. The
    // months of 2024 stay unloaded.
    EXPECT_EQ(ktree()->nodes().count(), 10);
    ui::Node* month = knode("Month#?@%2025#?@%Q2#?@%M7");
    ASSERT_NE(month, nullptr);
    EXPECT_EQ(month->image(), 3);
    EXPECT_GT(olap::testing::readCounters().memberChildren, reads);
    const int after = olap::testing::readCounters().memberChildren;
    sim().expandNode(QStringLiteral("trvKMembers"), key("Year#?@%2025"), false);
    expand("Year#?@%2025");
    // The second opening reads nothing, because the node is remembered as expanded until the tree
    // is redrawn.
    EXPECT_EQ(olap::testing::readCounters().memberChildren, after);
}

TEST_F(StoreTreeTest, TicksFillKSelectedMembersOnlyInParentSelectMode) {
    showStore(time);
    expand("Year#?@%2025");
    expand("Quarter#?@%2025#?@%Q1");
    tick("Month#?@%2025#?@%Q1#?@%M4", true);
    // Without parentSelectMode a tick by hand marks the box but leaves the host's collection
    // empty.
    EXPECT_TRUE(ticked().isEmpty());
    EXPECT_FALSE(knode("Quarter#?@%2025#?@%Q1")->checked());
    // The box is cleared before the mode changes, so that the next tick is a real change from
    // clear to set.
    tick("Month#?@%2025#?@%Q1#?@%M4", false);
    ui::lateLet(control(), QStringLiteral("parentSelectMode"), true);
    tick("Month#?@%2025#?@%Q1#?@%M4", true);
    // The ticked member comes first and its ancestors follow upwards, the reverse of the
    // parent-first order in selectedMembers.
    EXPECT_EQ(ticked(), QStringList({"[Time].[2025].[2025Q1].[M4]", "[Time].[2025].[2025Q1]", "[Time].[2025]"}));
    EXPECT_TRUE(knode("Year#?@%2025")->checked());
    // Q1 of 2024 has the same name as the ticked quarter's and must not be caught by it.
    EXPECT_FALSE(knode("Quarter#?@%2024#?@%Q1")->checked());
    tick("Year#?@%2025", false);
    // Clearing the year takes its quarter and month out of the collection as well as clearing
    // their boxes.
    EXPECT_TRUE(ticked().isEmpty());
    EXPECT_FALSE(knode("Month#?@%2025#?@%Q1#?@%M4")->checked());
    // Setting the tree type again starts a new empty selection.
    tick("Year#?@%2024", true);
    EXPECT_EQ(ticked().size(), 1);
    ui::lateLet(control(), QStringLiteral("TreeType"), int16_t(TREE_PROCLARITY));
    EXPECT_TRUE(ticked().isEmpty());
}

TEST_F(StoreTreeTest, CommandsPresetsAndHiddenMembersOnTheStoreTree) {
    showStore(time);
    // Descendants reach members whose nodes were never loaded.
    user().choose(QStringLiteral("mnuSelectionSelectDescendants"));
    sim().clickNode(QStringLiteral("trvKMembers"), key("Year#?@%2024"), ui::vbRightButton);
    // Two quarters and four months make six; the year itself is not its own descendant. Unlike
    // ticks by hand, the command fills the collection although parentSelectMode is off.
    EXPECT_EQ(ticked().size(), 6);
    // Only years and quarters were drawn, so M3 can only have come from the store and not from a
    // node.
    EXPECT_TRUE(ticked().contains("[Time].[2024].[2024Q2].[M3]"));
    EXPECT_EQ(lastMenu(), QStringList({"Select", "Deselect"}));
    // A preset from the host ticks the nodes drawn.
    ui::lateLet(control(), QStringLiteral("TreeType"), int16_t(TREE_PROCLARITY));
    showStore(time);
    auto preset = std::make_shared<CollectionObject>();
    // The lookup takes unique names built from keys, hence [2025Q2] and not [Q2].
    preset->items.add(Variant(session->memberByName(QStringLiteral("[Time].[2025]"))));
    preset->items.add(Variant(session->memberByName(QStringLiteral("[Time].[2025].[2025Q2]"))));
    ui::lateCall(control(), QStringLiteral("CheckMembers"), {Variant(preset)});
    EXPECT_TRUE(knode("Year#?@%2025")->checked());
    EXPECT_TRUE(knode("Quarter#?@%2025#?@%Q2")->checked());
    const auto hidden = ui::lateCall(control(), QStringLiteral("MembersToBeHidden")).objectAs<CollectionObject>();
    QStringList names;
    for (const Variant& v : hidden->items) names << v.objectAs<olap::KMember>()->uniqueName();
    // Ticking made the ticked nodes visible, which loaded the months of 2025.
    EXPECT_EQ(names, QStringList({"[Time].[2024]", "[Time].[2025].[2025Q1]", "[Time].[2025].[2025Q2].[M6]",
                                  "[Time].[2025].[2025Q2].[M7]"}));
}

TEST_F(StoreTreeTest, TheMeasuresDimensionOpensMeasuresSelection) {
    ASSERT_TRUE(measuresDim);
    showStore(measuresDim);
    // The menu is to be closed without a choice, as only its entries matter here.
    user().dismissMenu();
    sim().clickNode(QStringLiteral("trvKMembers"), ktree()->nodes().item(1)->key(), ui::vbRightButton);
    EXPECT_EQ(lastMenu(), QStringList({"Select All", "Select None"}));
    ui::lateLet(control(), QStringLiteral("selectionMode"), false);
    sim().clickNode(QStringLiteral("trvKMembers"), QString(), ui::vbRightButton);
    // A right click that names no node drops the selection left by the click before.
    EXPECT_EQ(ktree()->selectedItem(), nullptr);
    // Still the one popup from the first click: with selection mode off this click opened none.
    EXPECT_EQ(user().prompts(ui::PromptKind::PopupMenu).size(), 1);
}

}  // namespace
}  // namespace vt::dimedit::test
