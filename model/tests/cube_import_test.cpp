// Building a cube model from an OLAP cube: a model built into a local cube file by the cube
// builder comes back as the same model, with and without the two windows; the recent servers; the
// messages of a failed login and of a name that matches nothing.

#include "common/registry.h"
#include "cubebuild/cub_file.h"
#include "model/cube_import.h"
#include "model/recent_servers.h"
#include "model/frm_load_cube.h"
#include "model/frm_select_cube.h"
#include "model/testing/model_fixture.h"
#include "olap/server_cube.h"
#include "olap/testing/pg_test_server.h"
#include "runtime/testing/test_env.h"
#include "ui/msgbox.h"
#include "ui/testing/simulator.h"

#include <QDir>

using namespace vt;

namespace {

// The tests write these registry values directly, not through the model, so the key and the value
// names have to stay the same as those model::recentServers reads.
const QString kServers = "Software\\Vantrel\\Quillfold\\Servers";

// Values are numbered from 1 and the count is stored as text: {"A", "B"} gives numServers "2",
// server1 "A" and server2 "B". Entries left from a longer list are not deleted here; they lie
// above the new count.
void writeServers(const QStringList& servers) {
    common::fWriteValue("HKCU", kServers, "numServers", "S", Variant(QString::number(servers.size())));
    for (int i = 0; i < servers.size(); ++i) common::fWriteValue("HKCU", kServers, QString("server%1").arg(i + 1), "S", Variant(servers[i]));
}

class CubeImportTest : public modeltest::ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        folder = testkit::freshFolder("import");
        cub = QDir(folder).filePath("Sales.CUB");
    }
    // The windows and the import connection are reached through model functions and are not fields
    // of the fixture, so a test that stops at a failed ASSERT could leave them behind. They are
    // put away before the base class tears down the rest.
    void TearDown() override {
        ui::FormSet& set = ui::forms(model::deliverable());
        for (ui::Form* f : {static_cast<ui::Form*>(&set.get<frmLoadCube>()), static_cast<ui::Form*>(&set.get<frmSelectCube>())})
            f->unload();
        model::importConnection().reset();
        ModelTest::TearDown();
    }

    // Measures (Amount, Units); Product by Category and Item, with a second hierarchy Shelf by
    // Aisle over the same items; Region by Country and City. Built into a fact database and a cube file.
    void buildSalesCube() {
        cube->setName("Sales");
        DimensionRef measures = addDimension("Measures", DIMENSION_TYPE_MEASURES);
        // A Dimension starts out as parent-child, so each one here is switched to plain levels;
        // describe() prints the flag, which makes it part of the comparison.
        measures->setIsParentChild(false);
        LevelRef ml = addLevel(addHierarchy(measures, "Measures"), "MeasuresLevel");
        addTop(ml, "Amount");
        addTop(ml, "Units");

        DimensionRef product = addDimension("Product");
        product->setIsParentChild(false);
        HierarchyRef catalog = addHierarchy(product, "Catalog");
        LevelRef category = addLevel(catalog, "Category");
        addLevel(catalog, "Item");
        MemberRef fruit = addTop(category, "Fruit");
        addChild(fruit, "Apple");
        addChild(fruit, "Pear");
        addChild(addTop(category, "Veg"), "Leek");
        HierarchyRef shelf = addHierarchy(product, "Shelf");
        LevelRef aisle = addLevel(shelf, "Aisle");
        addLevel(shelf, "Item");
        // Front before Back, like Italy before France and Rome before Milan, is not alphabetical
        // order. An import that sorted its members would therefore fail the comparison.
        MemberRef front = addTop(aisle, "Front");
        addChild(front, "Apple");
        addChild(front, "Leek");
        addChild(addTop(aisle, "Back"), "Pear");

        DimensionRef region = addDimension("Region");
        region->setIsParentChild(false);
        LevelRef country = addLevel(addHierarchy(region, "Region"), "Country");
        addLevel(region->hierarchyAt(1), "City");
        MemberRef italy = addTop(country, "Italy");
        addChild(italy, "Rome");
        addChild(italy, "Milan");
        addChild(addTop(country, "France"), "Paris");

        cubFile builder;
        builder.setTheCube(cube);
        builder.setTheMDB(QDir(folder).filePath("Sales.VTF"));
        builder.setTheCub(cub);
        builder.setTheProvider("MSOLAP.2");
        // A failed ASSERT returns only from this helper, and the calling test runs on, perhaps
        // without a usable cube file.
        ASSERT_EQ(builder.execute(CREATE_MDB | MAKE_CUB), cuberrorsuccess) << builder.lastError().toStdString();
    }

    // The model as text: per dimension (in name order) its type, hierarchies, levels and members.
    static QStringList describe(const CubeRef& c) {
        QStringList dims;
        for (int d = 1; d <= c->dimensionCount(); ++d) {
            const DimensionRef dim = c->dimensionAt(d);
            QStringList lines{QString("D %1 %2 pc=%3").arg(dim->name()).arg(dim->dimensionType()).arg(dim->isParentChild())};
            for (int h = 1; h <= dim->hierarchyCount(); ++h) {
                const HierarchyRef hier = dim->hierarchyAt(h);
                lines << "H " + hier->name();
                for (int l = 1; l <= hier->levelCount(); ++l) {
                    const LevelRef lev = hier->levelAt(l);
                    lines << QString("L %1 %2").arg(lev->name()).arg(lev->levelType());
                    for (int m = 1; m <= lev->memberCount(); ++m) {
                        const MemberRef mem = lev->memberAt(m);
                        QStringList children;
                        for (int k = 1; k <= mem->childCount(); ++k) children << mem->childAt(k)->name();
                        // The three-argument arg() fills its places in one pass, so a percent sign
                        // in a path or caption is not taken for a placeholder. The line for Fruit
                        // ends in {Apple,Pear}.
                        lines << QString("M %1 '%2' {%3}").arg(mem->fullPathI(), mem->caption(), children.join(","));
                    }
                }
            }
            dims << lines.join("\n");
        }
        // Only the dimensions are sorted, so their order may differ between two cubes.
        // Hierarchies, levels, members and children stay in model order, and a change in that
        // order makes the texts unequal.
        dims.sort();
        return dims;
    }

    QString folder, cub;
};

TEST_F(CubeImportTest, ACubeComesBackAsTheModelItWasBuiltFrom) {
    buildSalesCube();
    const QStringList built = describe(cube);
    ASSERT_EQ(built.size(), 3);

    auto imported = std::make_shared<Cube>();
    int finished = 0;
    imported->onCubFileCreateFinished([&](const CubeRef& c) {
        EXPECT_EQ(c, imported);
        ++finished;
    });
    // With the first argument false no window opens. The empty catalog and cube names leave the
    // choice to the import, which takes Sales from the file.
    imported->loadFromCube(false, cub, "MSOLAP.2", "", "");
    EXPECT_EQ(model::deliverable().lastTrap(), std::nullopt);
    EXPECT_EQ(finished, 1);
    // A load without windows ends with the change flag down; the import through the windows in the
    // next test ends with it up.
    EXPECT_FALSE(imported->changesMade());
    EXPECT_EQ(imported->name(), "Sales");
    EXPECT_EQ(describe(imported), built);
    EXPECT_EQ(model::importConnection(), nullptr);
    EXPECT_EQ(model::recentServers(), QStringList({cub}));
    for (int d = 1; d <= imported->dimensionCount(); ++d)
        for (int l = 1; l <= imported->dimensionAt(d)->hierarchyAt(1)->levelCount(); ++l)
            EXPECT_EQ(imported->dimensionAt(d)->hierarchyAt(1)->levelAt(l)->holeDefinition(), BLANK_NAME);
}

TEST_F(CubeImportTest, TheTwoWindowsImportTheChosenCube) {
    buildSalesCube();
    const olap::testing::OwnServer finance;
    // The cube keeps its name Sales inside the catalog Budgets, so the tree and the list below
    // show different names and a mix-up of the two would be noticed.
    olap::publishToServer(cub, finance.name(), "Budgets", false);
    writeServers({"Finance"});

    auto imported = std::make_shared<Cube>();
    int finished = 0;
    imported->onCubFileCreateFinished([&](const CubeRef&) { ++finished; });
    // The call comes back while the first window is still open. From here the clicks carry the
    // import on, so the captured counter and the cube must live until the last window closes.
    imported->loadFromCube(true);
    ui::FormSet& set = ui::forms(model::deliverable());
    frmLoadCube& load = set.get<frmLoadCube>();
    ASSERT_TRUE(load.visible());
    EXPECT_EQ(load.caption(), "Select Server or CUB File");
    EXPECT_EQ(load.cmbServer->list(0), "Finance");
    EXPECT_EQ(load.cmbServer->text(), "Finance");
    EXPECT_EQ(load.cmbProviders->listCount(), 2);
    EXPECT_EQ(load.cmbProviders->text(), "OLAP Provider 7.0");

    // The browse button fills the file box and chooses "Cub File"; the user goes back to the server.
    user().answerFile(cub);
    // The file answer is queued before the click because the dialog is asked for, and answered,
    // during it.
    ui::testing::Simulator(load).click("butBrowseFile");
    EXPECT_EQ(load.edtFileName->text(), cub);
    EXPECT_TRUE(load.radCub->value());
    EXPECT_EQ(user().record().back().title, "Select Cub File");
    EXPECT_EQ(user().record().back().filter, "Cube Files (*.cub)|*.cub");
    ui::testing::Simulator(load).click("radServer");
    ui::testing::Simulator(load).pick("cmbProviders", 1);
    ui::testing::Simulator(load).click("butOK");
    EXPECT_FALSE(load.isLoaded());

    frmSelectCube& select = set.get<frmSelectCube>();
    ASSERT_TRUE(select.visible());
    EXPECT_EQ(select.caption(), "Select Cube To Load");
    ASSERT_EQ(select.trvCatalogs->nodes().count(), 2);
    EXPECT_EQ(select.trvCatalogs->nodes().item(1)->text(), "All Databases");
    EXPECT_EQ(select.trvCatalogs->nodes().item(2)->text(), "Budgets");
    EXPECT_EQ(select.trvCatalogs->selectedItem()->index(), 2);
    ASSERT_EQ(select.lstCubes->listItems().count(), 1);
    const ui::ListItem* item = select.lstCubes->listItems().item(1);
    EXPECT_EQ(item->text(), "Sales");
    EXPECT_EQ(item->subItem(1), "CUBE");
    EXPECT_EQ(item->subItem(2), "Budgets");
    EXPECT_FALSE(item->subItem(3).isEmpty());
    EXPECT_EQ(select.lstCubes->selectedItem(), item);
    ui::testing::Simulator(select).click("butView", 1);
    EXPECT_EQ(select.lstCubes->view(), ui::lvwList);

    // With the root chosen the list holds every catalog's cubes; OK imports the one chosen.
    ui::testing::Simulator(select).clickNode("trvCatalogs", "TOP");
    ASSERT_EQ(select.lstCubes->listItems().count(), 1);
    ui::testing::Simulator(select).click("Command1");
    EXPECT_FALSE(select.isLoaded());
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(imported->changesMade());
    EXPECT_EQ(describe(imported), describe(cube));
    EXPECT_EQ(model::recentServers(), QStringList({"Finance"}));
}

TEST_F(CubeImportTest, RecentServersKeepEachNameOnceInTheOrderOfUse) {
    writeServers({"A", "B"});
    // A name used again moves to the end, so {A, B} becomes {B, A} and the latest is last.
    model::rememberServer("A");
    EXPECT_EQ(model::recentServers(), QStringList({"B", "A"}));
    model::rememberServer("C");
    EXPECT_EQ(model::recentServers(), QStringList({"B", "A", "C"}));
    model::rememberServer("a");
    EXPECT_EQ(model::recentServers(), QStringList({"B", "A", "C", "a"}));

    // A list with a gap and entries above the count: the gap goes, the entries above stay unread.
    writeServers({"X", "", "Y", "Z"});
    // Lowering the count from 4 to 3 hides server4. The list then reads X, blank, Y; remembering X
    // takes it from the front, drops the blank and appends X, which gives {Y, X}.
    common::fWriteValue("HKCU", kServers, "numServers", "S", Variant(QString("3")));
    model::rememberServer("X");
    EXPECT_EQ(model::recentServers(), QStringList({"Y", "X"}));
    Variant left;
    common::fReadValue("HKCU", kServers, "server4", "S", Variant(QString()), left);
    // Read straight from the registry, because the model no longer lists the entry: the rewrite
    // leaves values above the count in place.
    EXPECT_EQ(left.toString(), "Z");
    common::fWriteValue("HKCU", kServers, "numServers", "S", Variant(QString("many")));
    EXPECT_EQ(model::recentServers(), QStringList());
}

TEST_F(CubeImportTest, AFailedLoginIsToldAndRemembered) {
    // The shape of the name picks the message, not its ending. A bare word and a path starting
    // with two backslashes count as servers, even with .cub at the end; a path starting with one
    // slash or a drive letter counts as a file.
    struct Case {
        const char* server;
        const char* message;
    } cases[] = {
        {"Nowhere", "Login Failed - Check server"},
        {"\\\\host\\share\\Sales.cub", "Login Failed - Check server"},
        {"/no/such/folder/Sales.cub", "Could not open CUB file - Check filename"},
        {"C:\\Cubes\\Sales.cub", "Could not open CUB file - Check filename"},
    };
    for (const Case& c : cases) {
        // The record gathers message boxes across the loop, so it is emptied to let each case
        // expect exactly one.
        user().clearRecord();
        auto imported = std::make_shared<Cube>();
        int finished = 0;
        imported->onCubFileCreateFinished([&](const CubeRef&) { ++finished; });
        user().answerMsgBox(ui::vbOK);
        imported->loadFromCube(false, c.server, "MSOLAP.2");
        ASSERT_EQ(user().record().size(), 1) << c.server;
        EXPECT_EQ(user().record()[0].text, c.message) << c.server;
        EXPECT_EQ(user().record()[0].style, ui::vbOKOnly);
        EXPECT_EQ(imported->dimensionCount(), 0);
        EXPECT_EQ(finished, 0);
        // The name is remembered even though the login failed, and as the newest entry it is last.
        EXPECT_EQ(model::recentServers().last(), QString(c.server));
        EXPECT_EQ(model::deliverable().lastTrap(), std::nullopt);
    }
}

TEST_F(CubeImportTest, ANameThatMatchesNothingImportsNothing) {
    buildSalesCube();
    auto imported = std::make_shared<Cube>();
    user().answerMsgBox(ui::vbOK);
    imported->loadFromCube(false, cub, "MSOLAP.2", "Sales", "Budget");
    ASSERT_EQ(user().record().size(), 1);
    EXPECT_EQ(user().record()[0].text, "The cube 'Budget' cannot be found in the catalog 'Sales'");
    user().answerMsgBox(ui::vbOK);
    imported->loadFromCube(false, cub, "MSOLAP.2", "Other", "Sales");
    // The record is not cleared between the two calls, so this second message is at index 1.
    EXPECT_EQ(user().record()[1].text, "The catalog 'Other' cannot be found");
    EXPECT_EQ(imported->dimensionCount(), 0);
    // The same cube object is used after two failures, which shows that a failed import leaves
    // nothing behind that would hinder the next.
    imported->loadFromCube(false, cub, "MSOLAP.2", "Sales", "Sales");
    EXPECT_EQ(imported->dimensionCount(), 3);
}

TEST_F(CubeImportTest, OnlyTheExactAllLevelNameIsRenamed) {
    // The match is on the whole text and its case: "(All)" loses its parentheses, "(all)" keeps
    // them, and an empty name stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"(All)", "All"}, {"(all)", "(all)"}, {"All", "All"}, {"Year", "Year"}, {"", ""}};
    for (const auto& [in, out] : cases) EXPECT_EQ(model::createValidName(in), QString(out)) << in;
}

}  // namespace
