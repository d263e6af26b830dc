// The server source: the providers and recent servers it lists, Connect to a PostgreSQL server a
// cube built by the provider was published to, the catalogs and cubes it then offers, and a
// failed connection.

#include "controls/VtCubeSelector/tests/selector_fixture.h"

#include "common/registry.h"
#include "olap/ado_connection.h"
#include "olap/server_cube.h"
#include "olap/testing/pg_test_server.h"
#include "olap/testing/fact_fixture.h"
#include "ui/msgbox.h"
#include "ui/screen.h"
#include "ui/testing/cursor_watch.h"

namespace vt::cubeselector::testing {
namespace {

const QString kServers = "Software\\Vantrel\\Quillfold\\Servers";
const QString kDefaults = "Software\\Vantrel\\Quillfold\\Defaults";
constexpr int kErrorStyle = 69680;  // OK, exclamation, system-modal, foreground

class ServerSourceTest : public SelectorTest {
protected:
    void SetUp() override {
        SelectorTest::SetUp();
        // The provider builds the sales cube; the server Finance offers it in two catalogs.
        const auto fx = olap::testing::FactFixture::create("facts");
        olap::Connection cn;
        cn.Open(fx.connectionString());
        cn.Close();
        olap::publishToServer(fx.cubePath, finance.name(), "Budgets", false);
        olap::publishToServer(fx.cubePath, finance.name(), "Actuals", false);
    }
    static void writeServers(const QStringList& servers, const QString& lastServer) {
        common::fWriteValue("HKCU", kServers, "numServers", "S", Variant(QString::number(servers.size())));
        for (int i = 0; i < servers.size(); ++i)
            common::fWriteValue("HKCU", kServers, QString("server%1").arg(i + 1), "S", Variant(servers[i]));
        common::fWriteValue("HKCU", kDefaults, "lastServer", "S", Variant(lastServer));
    }
    ui::ComboBox* box(const char* name) { return child<ui::ComboBox>(name); }
    // The user replaces the server box's text with another name.
    void typeServer(const QString& name) {
        sim.retype("cmbServer", name);
        ASSERT_EQ(box("cmbServer")->text(), name);
    }
    const olap::testing::OwnServer finance;
};

TEST_F(ServerSourceTest, EnteringTheTabListsTheProvidersAndTheRecentServers) {
    sim.switchTab("tabCube", 3);
    EXPECT_EQ(selectionType(), SELECTION_TYPE_SERVER);
    EXPECT_EQ(entries(box("cmbProvider")), QStringList({"OLAP Provider 7.0", "OLAP Provider 8.0"}));
    EXPECT_EQ(box("cmbProvider")->listIndex(), 1);  // the last one of version 8.0
    EXPECT_EQ(box("cmbServer")->listCount(), 0);    // no servers recorded
    EXPECT_EQ(box("cmbServer")->text(), "");

    const struct {
        const char* what;
        QString lastServer;
        int chosen;
    } cases[] = {
        {"the server used last", "Finance", 1},
        {"a last server that is not listed", "Other", 2},
        {"a last server that differs in case", "FINANCE", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeServers({"Alpha", "Finance", "Gamma"}, c.lastServer);
        sim.switchTab("tabCube", 0);
        sim.switchTab("tabCube", 3);
        EXPECT_EQ(entries(box("cmbServer")), QStringList({"Alpha", "Finance", "Gamma"}));
        EXPECT_EQ(box("cmbServer")->listIndex(), c.chosen);
    }

    // The lists are made again at every entry: a server typed in is gone.
    typeServer("Typed");
    sim.switchTab("tabCube", 0);
    sim.switchTab("tabCube", 3);
    EXPECT_EQ(box("cmbServer")->text(), "Gamma");
    EXPECT_EQ(deliverable().trapCount(), 0);
}

TEST_F(ServerSourceTest, ConnectListsTheCatalogsAndCubesOfTheServer) {
    writeServers({"Finance"}, "Finance");
    sim.switchTab("tabCube", 3);
    ui::clearPointerHistory();

    sim.click("butConnect");
    EXPECT_EQ(entries(box("cmbCatalog")), QStringList({"Actuals", "Budgets"}));
    EXPECT_EQ(box("cmbCatalog")->text(), "Actuals");
    EXPECT_EQ(entries(box("cmbCube")), QStringList({"Sales"}));
    EXPECT_TRUE(box("cmbCatalog")->enabled());
    EXPECT_TRUE(box("cmbCube")->enabled());
    EXPECT_EQ(text("cubeName"), "Sales");
    EXPECT_EQ(text("catalogName"), "Actuals");
    EXPECT_EQ(text("serverName"), "Finance");
    EXPECT_EQ(text("providerName"), "OLAP Provider 8.0");
    ASSERT_GE(ui::pointerHistory().size(), 2);
    EXPECT_EQ(ui::pointerHistory().first().pointer, 11);
    EXPECT_EQ(ui::Screen::mousePointer(), 0);

    sim.pick("cmbCatalog", "Budgets");
    EXPECT_EQ(text("catalogName"), "Budgets");
    EXPECT_EQ(text("cubeName"), "Sales");

    // Another server typed without connecting changes nothing the host reads.
    typeServer("Elsewhere");
    EXPECT_EQ(text("serverName"), "Finance");
    EXPECT_EQ(entries(box("cmbCatalog")), QStringList({"Actuals", "Budgets"}));

    // Leaving the tab and coming back: the last connection's server and provider stay, the catalog
    // and cube are taken again from their lists.
    sim.switchTab("tabCube", 0);
    let("catalogName", "changed");
    let("cubeName", "changed");
    sim.switchTab("tabCube", 3);
    EXPECT_EQ(selectionType(), SELECTION_TYPE_SERVER);
    EXPECT_EQ(text("catalogName"), "Budgets");
    EXPECT_EQ(text("cubeName"), "Sales");
    EXPECT_EQ(text("serverName"), "Finance");
    EXPECT_EQ(text("providerName"), "OLAP Provider 8.0");

    // A provider picked by hand is the one named.
    sim.pick("cmbProvider", "OLAP Provider 7.0");
    sim.click("butConnect");
    EXPECT_EQ(text("providerName"), "OLAP Provider 7.0");
    EXPECT_EQ(text("catalogName"), "Actuals");
    EXPECT_TRUE(user().record().isEmpty());
    EXPECT_EQ(deliverable().trapCount(), 0);
}

TEST_F(ServerSourceTest, AFailedConnectEmptiesTheListsAndTheNames) {
    writeServers({"Finance"}, "Finance");
    sim.switchTab("tabCube", 3);
    sim.click("butConnect");
    ASSERT_EQ(text("cubeName"), "Sales");

    typeServer("Nowhere");
    user().answerMsgBox(ui::vbOK);
    sim.click("butConnect");
    // No host that answers: the message ends with libpq's reason.
    ASSERT_EQ(user().record().size(), 1);
    EXPECT_TRUE(user().record()[0].text.startsWith("Unable to login to server - The OLAP server 'Nowhere' cannot be reached: "))
        << user().record()[0].text.toStdString();
    EXPECT_EQ(user().record()[0].title, "Error");
    EXPECT_EQ(user().record()[0].style, kErrorStyle);
    EXPECT_EQ(box("cmbCatalog")->listCount(), 0);
    EXPECT_EQ(box("cmbCube")->listCount(), 0);
    for (const char* p : {"cubeName", "serverName", "catalogName", "providerName"}) EXPECT_EQ(text(p), "") << p;
    EXPECT_EQ(ui::Screen::mousePointer(), 0);
    EXPECT_EQ(deliverable().trapCount(), 0);
}

TEST_F(ServerSourceTest, ConnectWithoutAServerAsksForOne) {
    sim.switchTab("tabCube", 3);
    user().answerMsgBox(ui::vbOK);
    sim.click("butConnect");
    expectOneErrorMessage("Please select a server", kErrorStyle);
    EXPECT_EQ(box("cmbCatalog")->listCount(), 0);
    EXPECT_FALSE(box("cmbCatalog")->enabled());
    for (const char* p : {"cubeName", "serverName", "catalogName", "providerName"}) EXPECT_EQ(text(p), "") << p;
    EXPECT_TRUE(ui::pointerHistory().isEmpty());
}

}  // namespace
}  // namespace vt::cubeselector::testing
