// The cube step: the store tab's checks and local cube building, the lock test, and the server
// tab with its remembered servers, log-in, catalogs and cubes, through to a server cube's
// workbook.

#include "controls/VtDataEntry/tests/data_entry_fixture.h"

#include "appstore/application_store.h"
#include "common/registry.h"
#include "controls/VtDataEntry/data_entry_workbook.h"
#include "model/dimension.h"
#include "olap/server_cube.h"
#include "olap/testing/pg_test_server.h"
#include "runtime/heldfiles.h"
#include "sheet/application.h"
#include "sheet/range.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"
#include "runtime/testing/test_env.h"
#include "ui/controls/basic.h"
#include "ui/controls/lists.h"
#include "ui/controls/tabbed.h"
#include "ui/latebound.h"
#include "ui/msgbox.h"
#include "ui/testing/simulator.h"

#include <QDir>
#include <QFile>

namespace vt::dataentry::testing {
namespace {

using ui::testing::Simulator;

// The two styles differ only in the 0x30 bits. Tests compare the style as a whole number, so a box
// with the right text but another style still fails.
constexpr int kRefusalStyle = 0x11030;
constexpr int kPlainStyle = 0x11000;

class CubeStepTest : public DataEntryTest {
protected:
    // With the welcome switch at False the wizard opens on step 2, so the first Next in a test
    // leads to step 3. The store, and any registry values the test depends on, are written before
    // this call, because start() hands the store path over and begins at once.
    void onCubeStep() {
        setWelcomeSwitch(QStringLiteral("False"));
        start();
    }
    // The registry holds a count as text and the names under one-based values: {"Alpha", "Beta"}
    // becomes numServers "2", server1 "Alpha" and server2 "Beta". Names left from an earlier,
    // longer list are not deleted here, so the count alone says how many of them are meant.
    void writeServers(const QStringList& servers, const QString& last) {
        const QString key = QStringLiteral("Software\\Vantrel\\Quillfold\\Servers");
        common::fWriteValue(QStringLiteral("HKCU"), key, QStringLiteral("numServers"), QStringLiteral("S"),
                            Variant(QString::number(servers.size())));
        for (int i = 0; i < servers.size(); ++i)
            common::fWriteValue(QStringLiteral("HKCU"), key, QStringLiteral("server%1").arg(i + 1), QStringLiteral("S"),
                                Variant(servers[i]));
        // An empty name leaves lastServer as it stands instead of clearing it. A case that wants
        // no last server therefore has to run before the cases that write one.
        if (!last.isEmpty())
            common::fWriteValue(QStringLiteral("HKCU"), QStringLiteral("Software\\Vantrel\\Quillfold\\Defaults"),
                                QStringLiteral("lastServer"), QStringLiteral("S"), Variant(last));
    }
    // The default "<missing>" lets a test tell a value that is absent from one that is stored
    // empty.
    QString readServer(const QString& name) {
        Variant v;
        common::fReadValue(QStringLiteral("HKCU"), QStringLiteral("Software\\Vantrel\\Quillfold\\Servers"), name,
                           QStringLiteral("S"), Variant(QStringLiteral("<missing>")), v);
        return v.toString();
    }
    // The control is looked up anew on each call, because a test may unload the host form and get
    // a freshly built one, which would leave a kept pointer dangling.
    ui::ComboBox* combo(const char* name) { return Simulator(host()).as<ui::ComboBox>(QString::fromLatin1(name)); }
};

TEST_F(CubeStepTest, TheTabsNameWhatTheyOfferAndTheStoreTabSaysWhatToDo) {
    makeApplication();
    onCubeStep();
    auto* tabs = Simulator(host()).as<ui::TabbedDialog>(QStringLiteral("tabCube"));
    const QStringList captions = {"Personal Vt Cubes", "Not Applicable", "Published Vt Cubes", "Server Cubes (Vantrel OLAP Server)"};
    ASSERT_EQ(tabs->tabs(), 4);
    // The two middle tabs must exist with their captions but be disabled, which keeps the server
    // tab at index 3, the number the other tests switch to.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(tabs->tabCaption(i), captions[i]) << i;
        EXPECT_EQ(tabs->tabEnabled(i), i == 0 || i == 3) << i;
    }
    // Labels are gathered from all the hosted controls by walking up the chain of containers, so
    // one inside a frame on page 0 counts as well as one placed directly on the page. Hidden
    // labels are left out, since the user would not read them.
    QStringList storeTabTexts;
    for (ui::ControlBase* c : wizard()->hostedControls())
        if (auto* label = qobject_cast<ui::Label*>(c))
            for (ui::ControlBase* in = label->container(); in; in = in->container())
                if (in == tabs->page(0) && label->visible()) storeTabTexts << label->caption();
    EXPECT_TRUE(storeTabTexts.contains(QStringLiteral("Select the cube you wish to access from the list to the left.")))
        << storeTabTexts.join(QStringLiteral(" | ")).toStdString();
}

TEST_F(CubeStepTest, AnEmptyStoreHasNoCubeToChoose) {
    // The store is created without makeApplication, so it exists but holds no item.
    applicationStore().createStore(storePath);
    onCubeStep();
    // The answer is queued before the click because the message box opens while the click is being
    // handled. One answer is needed for each box expected.
    user().answerMsgBox(ui::vbOK);
    click(QStringLiteral("butNext"));
    EXPECT_EQ(messages(), QStringList({"Error|Please select a cube"}));
    EXPECT_EQ(user().record().last().style, kPlainStyle);
    EXPECT_EQ(wizard()->currentStep(), 2);
}

// The second Next brings the wizard to step 4 with the row dimensions set. Two clicks on Back
// return to step 2 with that layout still in memory, and choosing a cube there must discard it,
// even when it is the same cube, since a layout names the dimensions of the cube it was made for.
TEST_F(CubeStepTest, ClickingACubeShowsItsDescriptionAndStartsTheLayoutAfresh) {
    makeApplication();
    onCubeStep();
    EXPECT_EQ(Simulator(host()).as<ui::Label>(QStringLiteral("lblCubeDesc"))->caption(), QStringLiteral("Sales by product and region"));
    click(QStringLiteral("butNext"));
    click(QStringLiteral("butNext"));
    ASSERT_TRUE(wizard()->rowDims());
    click(QStringLiteral("butBack"));
    click(QStringLiteral("butBack"));
    // The choice is made by a late bound call on the store list instead of a simulated click.
    lateCall(wizard()->storeList(), QStringLiteral("drawFiles"), {Variant(int32_t(1))});
    EXPECT_FALSE(wizard()->rowDims());
}

TEST_F(CubeStepTest, ACubeWithTwoHierarchiesIsRefused) {
    makeApplication();
    // makeApplication has already saved the cube with one hierarchy for each dimension. The second
    // hierarchy exists in memory alone until the cube is saved to another archive and added to the
    // store, which must happen before the wizard starts.
    addLevel(addHierarchy(product, QStringLiteral("Brand")), QStringLiteral("Brand"));
    const QString archive = QDir(testkit::freshFolder(QStringLiteral("twohier"))).filePath(QStringLiteral("Sales.vtc"));
    cube->Save(archive, false);
    applicationStore().addItem(storePath, QStringLiteral("Sales"), archive, 1);
    onCubeStep();
    user().answerMsgBox(ui::vbOK);
    click(QStringLiteral("butNext"));
    EXPECT_EQ(messages(), QStringList({"Warning|Data Entry cannot be performed on cubes with multiple hierarchies"}));
    EXPECT_EQ(user().record().last().style, kRefusalStyle);
    EXPECT_EQ(wizard()->currentStep(), 2);
}

TEST_F(CubeStepTest, AMissingCubeFileIsBuiltKeepingTheFacts) {
    // The first argument leaves out the cube file but keeps the fact database, so the wizard has
    // facts to build from.
    makeApplication(false);
    ASSERT_FALSE(QFile::exists(cubPath));
    onCubeStep();
    // Two boxes follow from the one click: the notice that a file will be created, then the report
    // of success.
    user().answerMsgBox(ui::vbOK);
    user().answerMsgBox(ui::vbOK);
    click(QStringLiteral("butNext"));
    EXPECT_EQ(messages(), QStringList({"No Fact Table|The CUB file for this cube does not exist.\r\nA new one will be created.",
                                       "Information|Cube creation successful."}));
    EXPECT_EQ(user().record().first().style, 0x11040);
    EXPECT_EQ(wizard()->currentStep(), 3);
    EXPECT_TRUE(QFile::exists(cubPath));
    // The facts were kept: the new cube file holds them.
    olap::KConnection cn;
    cn.openLocalCube(QStringLiteral("MSOLAP.2"), cubPath);
    auto cmd = std::make_shared<olap::KCommand>();
    // The session comes from the single cube in the file's first catalog. The command is prepared
    // without a layout being set, and cell (0, 0) of its result is read; the check is on the
    // cell's status, not on the amount.
    cmd->setSession(cn.catalogs().item(0)->cubes().item(0)->session());
    cmd->prepare();
    int status = 0;
    Variant value;
    cmd->result()->cells().getValue(0, 0, status, value);
    EXPECT_EQ(status, 0);
}

TEST_F(CubeStepTest, AMissingFactDatabaseIsAskedAboutBeforeItIsBuilt) {
    makeApplication();
    // The cube file stays in place, so it is the missing fact database alone that brings up the
    // question.
    ASSERT_TRUE(QFile::remove(mdbPath));
    onCubeStep();
    user().answerMsgBox(ui::vbNo);
    click(QStringLiteral("butNext"));
    EXPECT_EQ(messages(), QStringList({"No Cub File|The Fact table for this cube does not exist.\r\nBy creating a new fact "
                                       "table, you will lose all data in your cube.\r\nDo you wish to proceed"}));
    EXPECT_EQ(user().record().last().style, 0x11044);
    // Answering No must leave the wizard on the cube step and the disk as it was. The same click
    // can then be made again with the other answer.
    EXPECT_EQ(wizard()->currentStep(), 2);
    EXPECT_FALSE(QFile::exists(mdbPath));
    // Yes builds a new, empty fact database and the cube file from it.
    user().answerMsgBox(ui::vbYes);
    // This second answer is for the report of success that follows the Yes.
    user().answerMsgBox(ui::vbOK);
    click(QStringLiteral("butNext"));
    EXPECT_TRUE(QFile::exists(mdbPath));
    // The message list still holds the question asked before the No, so the last entry is the one
    // checked.
    EXPECT_EQ(messages().last(), QStringLiteral("Information|Fact Table creation successful."));
    EXPECT_EQ(wizard()->currentStep(), 3);
}

TEST_F(CubeStepTest, ACubeFileHeldOpenByAnotherUserIsRefusedAndKeepsItsName) {
    makeApplication();
    // The hold is taken before the wizard starts and kept through the first Next, so the lock test
    // meets a file that is in use.
    FileHold hold(cubPath);
    onCubeStep();
    user().answerMsgBox(ui::vbOK);
    click(QStringLiteral("butNext"));
    EXPECT_EQ(messages(), QStringList({"Warning|This cube is being held open by another process.  You cannot do data entry "
                                       "on this cube until you close the other process"}));
    EXPECT_EQ(user().record().last().style, kRefusalStyle);
    EXPECT_EQ(wizard()->currentStep(), 2);
    // After the refusal the cube file must still be found under its own name, or the next attempt
    // would take it for a missing cube.
    EXPECT_TRUE(QFile::exists(cubPath));
    // A stray probe file left behind by another program changes nothing.
    hold.release();
    QFile stray(QDir(folder).filePath(QStringLiteral("temp.!!!")));
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.close();
    // The wizard is not restarted after the hold is released, so this passes only if the lock test
    // is made again at each Next and not remembered from the refusal.
    click(QStringLiteral("butNext"));
    EXPECT_EQ(wizard()->currentStep(), 3);
}

TEST_F(CubeStepTest, TheServerTabListsProvidersAndRememberedServers) {
    makeApplication();
    // Three outcomes for the chosen server: nothing remembered gives an empty box, a last server
    // that is in the list is chosen, and one that is not ("Nowhere") falls back to the last entry,
    // "Beta". The third case also runs with server3 "Gamma" not deleted by the helper, yet expects
    // two entries.
    const struct {
        QStringList servers;
        QString last;
        QString chosen;
    } cases[] = {{{}, QString(), QString()},
                 {{"Alpha", "Beta", "Gamma"}, QStringLiteral("Beta"), QStringLiteral("Beta")},
                 {{"Alpha", "Beta"}, QStringLiteral("Nowhere"), QStringLiteral("Beta")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.servers.join(u',').toStdString());
        writeServers(c.servers, c.last);
        onCubeStep();
        Simulator(host()).switchTab(QStringLiteral("tabCube"), 3);
        EXPECT_EQ(combo("cmbServer")->listCount(), c.servers.size());
        EXPECT_EQ(combo("cmbServer")->text(), c.chosen);
        // The last provider whose description names version 8.0.
        EXPECT_EQ(combo("cmbProvider")->text(), QStringLiteral("OLAP Provider 8.0"));
        // Unloading the form makes the next onCubeStep build a new wizard, which then reads the
        // registry values of the next case.
        forms.unloadAll();
        pumpEvents();
    }
}

TEST_F(CubeStepTest, ConnectNeedsAServerAndTellsWhyALogInFailed) {
    makeApplication();
    onCubeStep();
    Simulator(host()).switchTab(QStringLiteral("tabCube"), 3);
    user().answerMsgBox(ui::vbOK);
    click(QStringLiteral("butConnect"));
    EXPECT_EQ(messages(), QStringList({"Error|Please select a server"}));
    Simulator(host()).type(QStringLiteral("cmbServer"), QStringLiteral("Nowhere"));
    user().answerMsgBox(ui::vbOK);
    click(QStringLiteral("butConnect"));
    ASSERT_EQ(messages().size(), 2);
    // Just the start of the text is compared, because the reason after the dash depends on how the
    // connection failed.
    EXPECT_TRUE(messages().last().startsWith(QStringLiteral("Error|Unable to login to server - "))) << messages().last().toStdString();
    EXPECT_EQ(user().record().last().style, kRefusalStyle);
    // Next without a cube: refused, and the typed server is remembered all the same.
    Simulator(host()).focus(QStringLiteral("cmbServer"));
    Simulator(host()).focus(QStringLiteral("butConnect"));
    user().answerMsgBox(ui::vbOK);
    click(QStringLiteral("butNext"));
    EXPECT_EQ(messages().last(), QStringLiteral("Error|Please select a cube"));
    EXPECT_EQ(wizard()->currentStep(), 2);
    // No servers were written by this test, so the typed name becomes the first entry and the
    // count goes to 1, although the log-in failed.
    EXPECT_EQ(readServer(QStringLiteral("numServers")), QStringLiteral("1"));
    EXPECT_EQ(readServer(QStringLiteral("server1")), QStringLiteral("Nowhere"));
}

TEST_F(CubeStepTest, AServerCubeIsLaidOutOnTheCommandAndWrittenWithItsServerDetails) {
    makeApplication();
    // A local variable keeps the test server alive until the test ends; the log-in, the member
    // tree and the finished workbook all depend on it.
    const olap::testing::OwnServer finance;
    // The last argument publishes the cube write-enabled. Without it Next refuses the cube.
    olap::publishToServer(cubPath, finance.name(), QStringLiteral("Budgets"), true);
    onCubeStep();
    Simulator(host()).switchTab(QStringLiteral("tabCube"), 3);
    Simulator(host()).type(QStringLiteral("cmbServer"), QStringLiteral("Finance"));
    Simulator(host()).focus(QStringLiteral("cmbServer"));
    click(QStringLiteral("butConnect"));
    EXPECT_EQ(combo("cmbCatalog")->text(), QStringLiteral("Budgets"));
    EXPECT_EQ(combo("cmbCube")->text(), QStringLiteral("Sales"));
    click(QStringLiteral("butNext"));
    ASSERT_EQ(wizard()->currentStep(), 3) << messages().join(u'\n').toStdString();
    EXPECT_TRUE(sharedFlags().serverCube);
    // Session order: rows the first dimension, columns the second, the background the rest.
    click(QStringLiteral("butNext"));
    ASSERT_EQ(wizard()->currentStep(), 4);
    EXPECT_EQ((*wizard()->rowDims())[0].name, QStringLiteral("Measures"));
    // Rows are axis 2 of the command. The layout has to reach the command as well as the wizard's
    // own list, because the member step finds its member set through the axis.
    EXPECT_EQ(wizard()->command()->axes().item(2)->dimensions().item(0)->uniqueName(), QStringLiteral("[Measures]"));
    // The member tree shows the row dimension; the user ticks both measures.
    Simulator step(host());
    // The path names a control within a control: the tree view inside the member tree that serves
    // the rows.
    const QString tree = QStringLiteral("dimRows.tvwMembers");
    step.tickNode(tree, QStringLiteral("[Measures].[Amount]"));
    step.tickNode(tree, QStringLiteral("[Measures].[Units]"));
    click(QStringLiteral("butNext"));
    ASSERT_EQ(wizard()->currentStep(), 5);
    // Ticking changes the command's member set; the copy into the row dimensions is made when Next
    // leaves step 4, so it is checked after the click.
    EXPECT_EQ((*wizard()->rowDims())[0].members.size(), 2u);
    // Finish is pressed on the columns step, so the columns and the background keep the members
    // they were given without the user's choice.
    click(QStringLiteral("butFinish"));
    ASSERT_TRUE(host().events.contains(QStringLiteral("result True"))) << messages().join(u'\n').toStdString();
    const auto details = std::dynamic_pointer_cast<sheet::Worksheet>(
        app->ActiveWorkbook()->Worksheets()->Item(workbook::kDetailsSheet));
    const workbook::Details d = workbook::readDetails(details);
    EXPECT_TRUE(d.serverCube);
    // The identity joins catalog and cube with an underscore: "Budgets" and "Sales" give
    // "Budgets_Sales".
    EXPECT_EQ(d.cubeIdentity, QStringLiteral("Budgets_Sales"));
    EXPECT_EQ(d.serverName, QStringLiteral("Finance"));
    EXPECT_EQ(d.catalogName, QStringLiteral("Budgets"));
    EXPECT_EQ(d.serverCubeName, QStringLiteral("Sales"));
    EXPECT_EQ(d.providerName, QStringLiteral("MSOLAP.2"));
    EXPECT_EQ(d.rows[0].members, QStringList({"[Measures].[Amount]", "[Measures].[Units]"}));
    // The rows hold one dimension with two chosen members, which makes two grid rows.
    EXPECT_EQ(d.gridRows, 2);
    EXPECT_EQ(readServer(QStringLiteral("server1")), QStringLiteral("Finance"));
}

TEST_F(CubeStepTest, BackToTheCubeStepFromAServerCubeLogsOut) {
    makeApplication();
    const olap::testing::OwnServer finance;
    olap::publishToServer(cubPath, finance.name(), QStringLiteral("Budgets"), true);
    onCubeStep();
    Simulator(host()).switchTab(QStringLiteral("tabCube"), 3);
    Simulator(host()).type(QStringLiteral("cmbServer"), QStringLiteral("Finance"));
    click(QStringLiteral("butConnect"));
    click(QStringLiteral("butNext"));
    ASSERT_EQ(wizard()->currentStep(), 3);
    click(QStringLiteral("butBack"));
    EXPECT_EQ(wizard()->currentStep(), 2);
    // Going back drops the session and the command, but the connection object stays, with no
    // catalogs in it. Both lists on the tab must be emptied too, so that no cube of the closed
    // log-in can be picked.
    EXPECT_FALSE(wizard()->session());
    EXPECT_FALSE(wizard()->command());
    ASSERT_TRUE(wizard()->connection());
    EXPECT_EQ(wizard()->connection()->catalogs().count(), 0);
    EXPECT_EQ(combo("cmbCatalog")->listCount(), 0);
    EXPECT_EQ(combo("cmbCube")->listCount(), 0);
}

// A cube published again write-enabled is taken at the next Next, without pressing Connect again.
TEST_F(CubeStepTest, ACubePublishedAgainWriteEnabledIsTakenAtTheNextNext) {
    makeApplication();
    const olap::testing::OwnServer finance;
    // Published with false, the cube can be listed and chosen but not written to, which Next has
    // to find out.
    olap::publishToServer(cubPath, finance.name(), QStringLiteral("Budgets"), false);
    onCubeStep();
    Simulator(host()).switchTab(QStringLiteral("tabCube"), 3);
    Simulator(host()).type(QStringLiteral("cmbServer"), QStringLiteral("Finance"));
    click(QStringLiteral("butConnect"));
    user().answerMsgBox(ui::vbOK);
    click(QStringLiteral("butNext"));
    EXPECT_EQ(messages(), QStringList({"Error|This cube is not write enabled.  Data entry cannot be performed on this cube"}));
    EXPECT_EQ(wizard()->currentStep(), 2);
    // The same catalog is replaced while the wizard waits on the cube step. The second Next must
    // ask the server again, since what it learned at Connect is out of date.
    olap::publishToServer(cubPath, finance.name(), QStringLiteral("Budgets"), true);
    click(QStringLiteral("butNext"));
    EXPECT_EQ(wizard()->currentStep(), 3) << messages().join(u'\n').toStdString();
}

// A log-in the server refuses tells libpq's reason as the sentences it is.
TEST_F(CubeStepTest, ARefusedLogInTellsTheReasonInSentences) {
    makeApplication();
    onCubeStep();
    Simulator(host()).switchTab(QStringLiteral("tabCube"), 3);
    // The helper supplies a server name whose connection is refused, which gives a reason worded
    // by libpq and not by the wizard.
    Simulator(host()).type(QStringLiteral("cmbServer"), olap::testing::refusingServer());
    user().answerMsgBox(ui::vbOK);
    click(QStringLiteral("butConnect"));
    const QStringList shown = messages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Error|Unable to login to server - The OLAP server '"))) << shown[0].toStdString();
    // libpq puts "Is the server running" on a line of its own after "Connection refused". The
    // check wants the two joined by a full stop and a space, as running text in the message box.
    EXPECT_TRUE(shown[0].contains(QStringLiteral("Connection refused. Is the server running"))) << shown[0].toStdString();
}

}  // namespace
}  // namespace vt::dataentry::testing
