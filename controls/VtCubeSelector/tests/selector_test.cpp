// The cube selector's interface: a new selector, the tab switches a host configures, the selection
// type, the store path with the personal source it fills, and failures on the error path.

#include "controls/VtCubeSelector/tests/selector_fixture.h"

#include "runtime/drives.h"

namespace vt::cubeselector::testing {
namespace {

TEST_F(SelectorTest, ANewSelectorShowsThePersonalTabWithNothingChosen) {
    EXPECT_EQ(selectionType(), SELECTION_TYPE_VT_CUBE);
    for (const char* p : {"SelectedApp", "cubeName", "serverName", "providerName", "catalogName"}) EXPECT_EQ(text(p), "") << p;
    EXPECT_EQ(tabs()->tab(), 0);
    EXPECT_EQ(tabs()->tabs(), 4);
    const QStringList captions = {"Personal Vt Cubes", "Local Cubes (CUB)", "Published Vt Cubes", "Server Cubes (Vantrel OLAP Server)"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(tabs()->tabCaption(i), captions[i]);
        EXPECT_EQ(tabs()->tabEnabled(i), i != 2) << i;
    }
    EXPECT_TRUE(personalRows().isEmpty());
    EXPECT_FALSE(child<ui::ComboBox>("cmbCatalog")->enabled());
    EXPECT_FALSE(child<ui::ComboBox>("cmbCube")->enabled());
    EXPECT_EQ(child<ui::FileListBox>("FileInput")->pattern(), "*.txt;*.csv");
    EXPECT_EQ(deliverable().trapCount(), 0);
}

// The hosts' set-ups: the switches reach the selector late-bound, as methods or as property lets.
TEST_F(SelectorTest, TabSwitchesChangeOnlyTheirOwnTab) {
    let("localTab_NATitle", true);
    EXPECT_EQ(tabs()->tabCaption(1), "Not Applicable");
    EXPECT_FALSE(tabs()->tabEnabled(1));
    let("localTab_NATitle", false);
    EXPECT_EQ(tabs()->tabCaption(1), "Local Cubes (CUB)");
    EXPECT_FALSE(tabs()->tabEnabled(1));  // until it is enabled again
    call("localTab_enabled", true);
    EXPECT_TRUE(tabs()->tabEnabled(1));

    call("serverTab_NATitle", true);
    EXPECT_EQ(tabs()->tabCaption(3), "Not Applicable");
    EXPECT_FALSE(tabs()->tabEnabled(3));
    call("serverTab_NATitle", false);
    EXPECT_EQ(tabs()->tabCaption(3), QStringLiteral("Server Cubes (Vantrel OLAP Server)"));
    call("serverTab_enabled", true);

    call("publishedVtTab_enabled", true);
    EXPECT_TRUE(tabs()->tabEnabled(2));
    EXPECT_TRUE(tabs()->tabEnabled(3));
    call("serverTab_enabled", false);
    EXPECT_FALSE(tabs()->tabEnabled(3));
    EXPECT_TRUE(tabs()->tabEnabled(2));
    call("personalVtTab_enabled", false);
    EXPECT_FALSE(tabs()->tabEnabled(0));
    EXPECT_EQ(tabs()->tab(), 0);  // the current tab stays

    call("publishedVtTab_visible", false);
    call("localTab_visible", false);
    EXPECT_FALSE(tabs()->tabVisible(2));
    EXPECT_FALSE(tabs()->tabVisible(1));
    EXPECT_TRUE(tabs()->tabVisible(0));
    EXPECT_TRUE(tabs()->tabVisible(3));
    call("localTab_visible", true);
    EXPECT_TRUE(tabs()->tabVisible(1));
    EXPECT_EQ(selectionType(), SELECTION_TYPE_VT_CUBE);

    call("HideRightSide", true);
    for (const char* c : {"Frame1", "Image1", "Label2"}) EXPECT_FALSE(child<ui::Control>(c)->visible()) << c;
    EXPECT_TRUE(child<ui::Control>("VmStoreLoadCtrl1")->visible());
    call("HideRightSide", false);
    for (const char* c : {"Frame1", "Image1", "Label2"}) EXPECT_TRUE(child<ui::Control>(c)->visible()) << c;
    EXPECT_EQ(deliverable().trapCount(), 0);
}

TEST_F(SelectorTest, TheSelectionTypeShowsItsTab) {
    let("cubeName", "kept");
    let("selectionType", int32_t(SELECTION_TYPE_VT_CUBE));  // tab 0 is shown already: nothing runs
    EXPECT_EQ(text("cubeName"), "kept");

    let("selectionType", int32_t(SELECTION_TYPE_SERVER));
    EXPECT_EQ(tabs()->tab(), 3);
    EXPECT_EQ(selectionType(), SELECTION_TYPE_SERVER);
    EXPECT_EQ(child<ui::ComboBox>("cmbProvider")->listCount(), 2);  // the server source was filled
    EXPECT_EQ(text("catalogName"), "");
    EXPECT_EQ(text("cubeName"), "");

    // The published tab, once a host enables it, changes only the type.
    call("publishedVtTab_enabled", true);
    let("cubeName", "from before");
    sim.switchTab("tabCube", 2);
    EXPECT_EQ(selectionType(), SELECTION_TYPE_PUBLISHED_VT_CUBE);
    EXPECT_EQ(text("cubeName"), "from before");
}

TEST_F(SelectorTest, TheStorePathListsTheStoreCubesAndChoosesTheFirst) {
    addStoreCube("A", "Sales by region");
    addStoreCube("B", "Budget with forecast");
    writeFile(appFolder + "/notes.txt");
    let("selectionType", int32_t(SELECTION_TYPE_SERVER));  // whatever tab is shown

    let("SelectedApp", storePath);
    EXPECT_EQ(text("SelectedApp"), storePath);
    EXPECT_EQ(child<ui::DirListBox>("DirInput")->path(), appFolder);
    EXPECT_EQ(currentFolder(), appFolder);
    EXPECT_EQ(personalRows(), QStringList({"A", "B"}));
    EXPECT_EQ(personalList()->selectedItem()->text(), "A");
    EXPECT_EQ(description(), "Sales by region");
    EXPECT_EQ(text("cubeName"), "A");
    EXPECT_EQ(selectionType(), SELECTION_TYPE_SERVER);

    sim.switchTab("tabCube", 0);
    EXPECT_EQ(selectionType(), SELECTION_TYPE_VT_CUBE);
    personalList()->userClickItem(personalList()->listItems().item(2));
    EXPECT_EQ(description(), "Budget with forecast");
    EXPECT_EQ(text("cubeName"), "B");
    EXPECT_TRUE(testkit::leftoverTempFiles().isEmpty());

    // The same path again: the list is filled again and its first cube chosen again.
    let("SelectedApp", storePath);
    EXPECT_EQ(text("cubeName"), "A");
    EXPECT_EQ(description(), "Sales by region");

    // Leaving the personal tab and coming back chooses the list's cube again.
    personalList()->userClickItem(personalList()->listItems().item(2));
    sim.switchTab("tabCube", 3);
    sim.switchTab("tabCube", 0);
    EXPECT_EQ(text("cubeName"), "A");
    EXPECT_EQ(deliverable().trapCount(), 0);
}

// Without a cube in the store, the folder list's folder step is what sets cubeName: the folder and
// the first file it shows (a text or CSV file while the local tab was never entered).
TEST_F(SelectorTest, AStoreWithoutCubesLeavesTheFolderStepsPathInCubeName) {
    const struct {
        const char* what;
        QStringList files;
        QString cubeName;  // after the folder
    } cases[] = {
        {"a text file among others", {"Sales.CUB", "notes.txt"}, "/notes.txt"},
        {"no text or CSV file", {"Sales.CUB"}, "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = testkit::freshFolder("NoCubes");
        for (const QString& f : c.files) writeFile(folder + "/" + f);
        const QString path = folder + "/Vantrel.VTS";
        store.createStore(path);

        let("SelectedApp", path);
        EXPECT_TRUE(personalRows().isEmpty());
        EXPECT_EQ(text("cubeName"), folder + c.cubeName);
        EXPECT_EQ(selectionType(), SELECTION_TYPE_VT_CUBE);
    }
}

TEST_F(SelectorTest, TheFolderListFollowsTheStorePathsFolder) {
    addStoreCube("A", "");
    let("SelectedApp", storePath);
    ASSERT_EQ(child<ui::DirListBox>("DirInput")->path(), appFolder);
    const QString parent = QFileInfo(appFolder).path();

    const struct {
        QString path;
        QString folderShown;
        QStringList cubes;
    } cases[] = {
        {appFolder + "/", parent, {}},               // a path ending in the separator names its parent's folder
        {"", parent, {}},                            // no path: no folder and no cubes
        {"Vantrel.VTS", parent, {}},                 // a bare file name has no folder
        {appFolder + "/missing/Vantrel.VTS", parent, {}},  // a folder that does not exist is passed over
        {storePath, appFolder, {"A"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        let("SelectedApp", c.path);
        EXPECT_EQ(child<ui::DirListBox>("DirInput")->path(), c.folderShown);
        EXPECT_EQ(personalRows(), c.cubes);
    }
    EXPECT_EQ(deliverable().trapCount(), 0);
}

TEST_F(SelectorTest, ACubeItemThatIsNoArchiveIsReportedAndClosesTheHost) {
    const QString bad = testkit::freshFolder("bad") + "/Broken.vtc";
    writeFile(bad, "not a cube archive");
    store.addItem(storePath, "Broken", bad, ftype_models);

    let("SelectedApp", storePath);

    ASSERT_TRUE(deliverable().lastTrap().has_value());
    EXPECT_EQ(deliverable().lastTrap()->moduleName, "VmCubeSelectorCtrl");
    EXPECT_EQ(lastTrapProcedure(), "Private Sub VmStoreLoadCtrl1_itemClicked(theItem As String)");
    EXPECT_FALSE(host.isLoaded());
    // The temporary copy of the item went with the failure.
    EXPECT_TRUE(testkit::leftoverTempFiles().isEmpty()) << testkit::leftoverTempFiles().join(' ').toStdString();
}

TEST_F(SelectorTest, AfterCloseConnectionsTheServerTabReportsItsMissingConnection) {
    ui::lateCall(host.selector, "closeConnections");
    EXPECT_EQ(deliverable().trapCount(), 0);
    sim.switchTab("tabCube", 3);

    ASSERT_TRUE(deliverable().lastTrap().has_value());
    EXPECT_EQ(deliverable().lastTrap()->number, err::ObjectNotSet);
    EXPECT_EQ(lastTrapProcedure(), "Private Sub tabCube_Click(PreviousTab As Integer)");
    EXPECT_FALSE(host.isLoaded());
}

}  // namespace
}  // namespace vt::cubeselector::testing
