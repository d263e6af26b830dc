// Server cubes in the real program: an administrator publishes a built cube with vtpublish; a
// person reaches it on the wizards' Server tab (type the server, Connect, choose catalog and cube)
// and makes a pivot table on it whose every figure is the sum of the facts; a wrong server name
// says why it cannot connect.

#include "addin/frm_data_entry_sheet.h"
#include "addin/frm_pivot_report.h"
#include "addin/shell_context.h"
#include "host/sheetview.h"
#include "olap/ado_connection.h"
#include "olap/pg_connection.h"
#include "olap/server_catalog.h"
#include "olap/server_cube.h"
#include "olap/testing/fact_fixture.h"
#include "olap/testing/pg_test_server.h"
#include "olap/server_catalog.h"
#include "host/testing/running_program.h"
#include "sheet/pivot.h"
#include "sheet/range.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"
#include "runtime/testing/qt_printers.h"
#include "ui/msgbox.h"
#include "ui/controls/lists.h"
#include "ui/testing/simulator.h"
#include "ui/testing/wait_watch.h"

#include <QHash>
#include <QLabel>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <optional>

namespace vt::host {
namespace {

using ui::testing::Simulator;

class ServerCubesTest : public test::RunningProgram {
protected:
    void SetUp() override {
        RunningProgram::SetUp();
        startProgram();
        facts = olap::testing::FactFixture::create(QStringLiteral("sales"));
        olap::Connection cn;
        cn.Open(facts.connectionString());
        cn.Close();
        catalog = olap::testing::testCatalog(QStringLiteral("Team"));
    }

    // The administrator's command: vtpublish publish <folder> Sales <server> <catalog> [...].
    void publish(const QStringList& options = {}) {
        QProcess p;
        p.start(QStringLiteral(VT_PUBLISH_PROGRAM),
                QStringList{QStringLiteral("publish"), facts.folder, QStringLiteral("Sales"), olap::testing::testServer(), catalog} + options);
        ASSERT_TRUE(p.waitForFinished(120000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }

    template <class F>
    static F& addinForm() {
        return ui::forms(vtmain::deliverable()).get<F>();
    }

    // The pivot wizard's cube page on the Server tab: the server typed and connected.
    void connectOnServerTab(Simulator& wizard, const QString& server) {
        wizard.click(QStringLiteral("butCommand"), 1);
        wizard.switchTab(QStringLiteral("VmCubeSelectorCtrl1.tabCube"), 3);
        wizard.retype(QStringLiteral("VmCubeSelectorCtrl1.cmbServer"), server);
        wizard.click(QStringLiteral("VmCubeSelectorCtrl1.butConnect"));
    }

    // The figure of a data field over every account, a category ("": all) and a country
    // ("": all) worked out from the facts; nothing when no fact counts.
    std::optional<double> expectedFigure(const QString& category, const QString& country, const QString& measure) const {
        const QStringList products = olap::testing::productLeaves(category.isEmpty() ? QStringList() : QStringList{category});
        const QStringList cities = olap::testing::regionLeaves(country.isEmpty() ? QStringList() : QStringList{country});
        const QStringList accounts =
            olap::testing::accountMembers(QStringLiteral("Assets")) + olap::testing::accountMembers(QStringLiteral("Liabilities"));
        double sum = 0, low = 0, high = 0;
        int amounts = 0, units = 0;
        for (const olap::testing::FactRow& f : facts.facts) {
            if (!(category.isEmpty() || products.contains(f.product, Qt::CaseInsensitive)) || !cities.contains(f.region, Qt::CaseInsensitive) ||
                !accounts.contains(f.account, Qt::CaseInsensitive))
                continue;
            if (f.units) ++units;
            if (!f.amount) continue;
            low = amounts ? std::min(low, *f.amount) : *f.amount;
            high = amounts ? std::max(high, *f.amount) : *f.amount;
            sum += *f.amount;
            ++amounts;
        }
        if (measure == QLatin1String("Units")) return units ? std::optional<double>(units) : std::nullopt;
        if (!amounts) return std::nullopt;
        if (measure == QLatin1String("Amount")) return sum;
        if (measure == QLatin1String("Low")) return low;
        if (measure == QLatin1String("High")) return high;
        if (measure == QLatin1String("Margin")) return sum * 0.1;
        ADD_FAILURE() << "no figure " << measure.toStdString();
        return std::nullopt;
    }
    static QPoint cellShowing(const sheet::WorksheetRef& ws, const QString& text) {
        const sheet::RangeRef area = ws->PivotTables()->Item(1)->TableRange2();
        for (int r = area->Row(); r < area->Row() + area->Rows()->Count(); ++r)
            for (int c = area->Column(); c < area->Column() + area->Columns()->Count(); ++c)
                if (ws->textAt(r, c).trimmed() == text) return QPoint(c, r);
        ADD_FAILURE() << "the table shows no " << text.toStdString();
        return QPoint(1, 2);
    }

    sheet::WorksheetRef activeWorksheet() const { return std::dynamic_pointer_cast<sheet::Worksheet>(app->ActiveSheet()); }

    // Vantrel > New > PivotTable on the cube Sales of the catalog, reached on the Server tab, and a
    // cell of the table picked: the sheet of the one table made (nothing, and a failure, when none
    // was).
    sheet::WorksheetRef newServerPivotTable() {
        if (!clickMenu({"Va&ntrel", "&New", "&PivotTable"})) return nullptr;
        {
            Simulator wizard(addinForm<vtmain::frmPivotReport>());
            connectOnServerTab(wizard, olap::testing::testServer());
            wizard.pick(QStringLiteral("VmCubeSelectorCtrl1.cmbCatalog"), catalog);
            wizard.pick(QStringLiteral("VmCubeSelectorCtrl1.cmbCube"), QStringLiteral("Sales"));
            wizard.click(QStringLiteral("butCommand"), 2);
        }
        pumpEvents();
        const sheet::WorksheetRef ws = activeWorksheet();
        if (!ws || ws->PivotTables()->Count() != 1) {
            ADD_FAILURE() << "no pivot table was made";
            return nullptr;
        }
        // The person picks a cell of the table.
        const QPoint corner = cellShowing(ws, QStringLiteral("Product"));
        if (!atWindow().clickCell(QString(QChar('A' + corner.x() - 1)) + QString::number(corner.y()))) ADD_FAILURE() << "the table's cell was not picked";
        user().clearRecord();
        return ws;
    }
    // The texts of the cells of an area, row by row.
    static QStringList tableTexts(const sheet::WorksheetRef& ws, const sheet::RangeRef& area) {
        QStringList texts;
        for (int r = area->Row(); r < area->Row() + area->Rows()->Count(); ++r)
            for (int c = area->Column(); c < area->Column() + area->Columns()->Count(); ++c) texts << ws->textAt(r, c);
        return texts;
    }

    olap::testing::FactFixture facts;
    QString catalog;
};

TEST_F(ServerCubesTest, APivotTableOnAServerCubeShowsTheSumsOfTheFacts) {
    publish();
    ASSERT_TRUE(clickMenu({"Va&ntrel", "&New", "&PivotTable"}));
    auto& form = addinForm<vtmain::frmPivotReport>();
    ASSERT_TRUE(form.visible());
    Simulator wizard(form);
    connectOnServerTab(wizard, olap::testing::testServer());
    wizard.pick(QStringLiteral("VmCubeSelectorCtrl1.cmbCatalog"), catalog);
    wizard.pick(QStringLiteral("VmCubeSelectorCtrl1.cmbCube"), QStringLiteral("Sales"));
    wizard.click(QStringLiteral("butCommand"), 2);
    pumpEvents();
    ASSERT_FALSE(form.isLoaded());
    const sheet::WorksheetRef ws = activeWorksheet();
    ASSERT_EQ(ws->PivotTables()->Count(), 1);
    const sheet::PivotTableRef t = ws->PivotTables()->Item(1);
    EXPECT_TRUE(t->PivotCache()->Connection().contains(QStringLiteral("Data Source=") + olap::testing::testServer()));
    // The table as the wizard lays it out: Accounts on the page at "(All)", Product down, Region
    // and the data fields across. Every figure is worked out from the fixture's facts.
    const QPoint corner = cellShowing(ws, QStringLiteral("Product"));
    const sheet::RangeRef area = t->TableRange2();
    const int lastRow = area->Row() + area->Rows()->Count() - 1, lastColumn = area->Column() + area->Columns()->Count() - 1;
    EXPECT_EQ(ws->textAt(area->Row(), area->Column() + 1), QStringLiteral("(All)"));
    const QHash<QString, QString> categories = {{"Fruit", "Fruit"}, {"Vegetables", "Veg"}, {"Nuts", "Nuts"}, {"Grand Total", ""}};
    const QHash<QString, QString> countries = {{"Italia", "Italy"}, {"France", "France"}, {"Grand Total", ""}};
    int checked = 0;
    QString country;
    for (int c = corner.x() + 1; c <= lastColumn; ++c) {
        if (!ws->textAt(corner.y() - 1, c).isEmpty()) country = ws->textAt(corner.y() - 1, c);
        const QString measure = ws->textAt(corner.y(), c);
        ASSERT_TRUE(countries.contains(country)) << country.toStdString();
        for (int r = corner.y() + 1; r <= lastRow; ++r) {
            const QString category = ws->textAt(r, corner.x());
            ASSERT_TRUE(categories.contains(category)) << category.toStdString();
            const std::optional<double> expected = expectedFigure(categories[category], countries[country], measure);
            SCOPED_TRACE((category + " / " + country + " / " + measure).toStdString());
            if (!expected) {
                EXPECT_EQ(ws->textAt(r, c), QString());
                continue;
            }
            EXPECT_NEAR(ws->Cells(r, c)->Value().toDouble(), *expected, 1e-9);
            ++checked;
        }
    }
    EXPECT_GE(checked, 20);
}

TEST_F(ServerCubesTest, AWrongServerNameSaysWhyItCannotConnect) {
    ASSERT_TRUE(clickMenu({"Va&ntrel", "&New", "&PivotTable"}));
    auto& form = addinForm<vtmain::frmPivotReport>();
    Simulator wizard(form);
    user().answerMsgBox(ui::vbOK);
    connectOnServerTab(wizard, QStringLiteral("no-such-host.invalid"));
    const QList<ui::Prompt> boxes = user().prompts(ui::PromptKind::MessageBox);
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_TRUE(boxes.last().text.startsWith(
        QStringLiteral("Unable to login to server - The OLAP server 'no-such-host.invalid' cannot be reached: ")))
        << boxes.last().text.toStdString();
    wizard.click(QStringLiteral("butCommand"), 3);
}

// Within one run of the program, a server typed and connected in one wizard is offered again in
// the other.
TEST_F(ServerCubesTest, AServerTypedInOneWizardIsOfferedInTheOther) {
    publish();
    const QString server = olap::testing::testServer();
    ASSERT_TRUE(clickMenu({"Va&ntrel", "&New", "&PivotTable"}));
    {
        Simulator wizard(addinForm<vtmain::frmPivotReport>());
        connectOnServerTab(wizard, server);
        wizard.click(QStringLiteral("butCommand"), 3);
    }
    ASSERT_TRUE(clickMenu({"Va&ntrel", "&New", "Data &Entry Worksheet"}));
    {
        Simulator wizard(addinForm<vtmain::frmDataEntrySheet>());
        wizard.click(QStringLiteral("butNext"));
        wizard.switchTab(QStringLiteral("tabCube"), 3);
        auto* servers = wizard.as<ui::ComboBox>(QStringLiteral("cmbServer"));
        QStringList offered;
        for (int i = 0; i < servers->listCount(); ++i) offered << servers->list(i);
        EXPECT_TRUE(offered.contains(server)) << offered.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(servers->text(), server) << "the server used last is the one proposed";
        // And the other way round: a server the data entry wizard connected to.
        const olap::testing::OwnServer finance(QStringLiteral("Finance West"));
        wizard.retype(QStringLiteral("cmbServer"), finance.name());
        wizard.click(QStringLiteral("butConnect"));
        wizard.click(QStringLiteral("butCancel"));
    }
    ASSERT_TRUE(clickMenu({"Va&ntrel", "&New", "&PivotTable"}));
    {
        Simulator wizard(addinForm<vtmain::frmPivotReport>());
        wizard.click(QStringLiteral("butCommand"), 1);
        wizard.switchTab(QStringLiteral("VmCubeSelectorCtrl1.tabCube"), 3);
        auto* servers = wizard.as<ui::ComboBox>(QStringLiteral("VmCubeSelectorCtrl1.cmbServer"));
        QStringList offered;
        for (int i = 0; i < servers->listCount(); ++i) offered << servers->list(i);
        EXPECT_EQ(offered, QStringList({server, QStringLiteral("Finance West")}));
        wizard.click(QStringLiteral("butCommand"), 3);
    }
}

// A person the administrator let read the catalog but not write back is told so at the data entry
// wizard's cube step, with whom to ask, before choosing any member; Finish there makes no workbook.
TEST_F(ServerCubesTest, TheDataEntryWizardTellsAReaderAtTheCubeStepAndMakesNoWorkbook) {
    publish({QStringLiteral("--write-enabled")});
    const QString server = olap::testing::testServer();
    olap::grantCatalogRight(server, catalog, olap::testing::readerRole(), olap::CatalogRight::Read);
    const QString administrator =
        olap::PgConnection::open(server)->exec("SELECT current_user", QStringLiteral("who")).text(0, 0);
    const int workbooks = app->Workbooks()->Count();
    olap::testing::AsRole reader(olap::testing::readerRole());
    ASSERT_TRUE(clickMenu({"Va&ntrel", "&New", "Data &Entry Worksheet"}));
    auto& form = addinForm<vtmain::frmDataEntrySheet>();
    Simulator wizard(form);
    wizard.click(QStringLiteral("butNext"));
    wizard.switchTab(QStringLiteral("tabCube"), 3);
    wizard.retype(QStringLiteral("cmbServer"), server);
    wizard.click(QStringLiteral("butConnect"));
    wizard.pick(QStringLiteral("cmbCatalog"), catalog);
    wizard.pick(QStringLiteral("cmbCube"), QStringLiteral("Sales"));
    const QString cubeStep = form.caption();
    const QString refusal = QStringLiteral("You may not write back to the cubes of the catalog '%1' on the OLAP server '%2'. Ask %3, the "
                                           "administrator of the OLAP server, to give you writing access.")
                                .arg(catalog, server, administrator);
    for (const char* button : {"butNext", "butFinish"}) {
        user().clearRecord();
        user().answerMsgBox(ui::vbOK);
        wizard.click(QString::fromLatin1(button));
        QStringList told;
        for (const ui::Prompt& p : user().prompts(ui::PromptKind::MessageBox)) told << p.text;
        EXPECT_EQ(told, QStringList{refusal}) << button;
        EXPECT_EQ(form.caption(), cubeStep) << button << ": the wizard stays at the cube step";
        EXPECT_EQ(app->Workbooks()->Count(), workbooks) << button << ": no workbook was made";
    }
    wizard.click(QStringLiteral("butCancel"));
}

// The server is slow to answer (a lock held on the cube's tables) while a pivot table is refreshed:
// the window repaints, the wait window and the status bar name what the program waits for, and
// Cancel stops the read on the server and leaves the table as it was, the status bar saying that
// its figures are from before; a session the server ends is said.
TEST_F(ServerCubesTest, ARefreshTheServerHoldsUpRepaintsTheWindowAndCanBeCancelled) {
    publish();
    const sheet::WorksheetRef ws = newServerPivotTable();
    ASSERT_TRUE(ws);
    const sheet::RangeRef area = ws->PivotTables()->Item(1)->TableRange2();
    auto shown = [&] { return tableTexts(ws, area); };
    const QStringList before = shown();

    const std::optional<olap::ServerCubeEntry> entry =
        olap::findServerCube(*olap::PgConnection::open(olap::testing::testServer()), catalog, QStringLiteral("Sales"));
    ASSERT_TRUE(entry);
    olap::testing::CubeLock lock(olap::testing::testServer(), *entry);
    ui::testing::PaintCount cells(host->grid()->viewport());
    int serverWaiting = 0, beats = 0;
    QString statusWhileWaiting;
    ui::testing::WaitWatch watch;
    watch.whileShown = [&](ui::testing::WaitWatch& w) {
        if (cells.count() == 0) {
            host->grid()->viewport()->update();
            return;
        }
        // The status bar follows within a tick of the window's timer.
        statusWhileWaiting = host->statusText()->text();
        if (!statusWhileWaiting.contains(QStringLiteral("Reading the cells of cube Sales")) && ++beats < 250) return;
        serverWaiting = lock.waiting();
        w.cancel();
    };
    cells.reset();
    ASSERT_TRUE(clickMenu({"&Data", "&Refresh Data"}));
    EXPECT_TRUE(watch.cancelled()) << "the wait window did not show, or the window did not repaint";
    EXPECT_GT(serverWaiting, 0) << "the window repainted while the server held the read";
    EXPECT_TRUE(watch.text().contains(QStringLiteral("Reading the cells of cube Sales"))) << watch.text().toStdString();
    EXPECT_TRUE(statusWhileWaiting.contains(QStringLiteral("Reading the cells of cube Sales"))) << statusWhileWaiting.toStdString();
    EXPECT_TRUE(user().prompts(ui::PromptKind::MessageBox).isEmpty());
    EXPECT_EQ(shown(), before) << "the table as it was";
    const QString fromBefore =
        QStringLiteral("PivotTable %1 was not refreshed: its figures are from before.").arg(ws->PivotTables()->Item(1)->Name());
    EXPECT_EQ(host->statusText()->text(), fromBefore);
    for (int i = 0; i < 100 && lock.waiting() > 0; ++i) QThread::msleep(20);
    EXPECT_EQ(lock.waiting(), 0) << "the read was cancelled on the server";

    // The server ends the program's session while the read waits: the person is told why, and the
    // table stays as it was.
    ui::testing::WaitWatch ending;
    ending.whileShown = [&](ui::testing::WaitWatch&) { lock.endWaiting(); };
    user().answerMsgBox(ui::vbOK);
    ASSERT_TRUE(clickMenu({"&Data", "&Refresh Data"}));
    const QList<ui::Prompt> told = user().prompts(ui::PromptKind::MessageBox);
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].text.startsWith(QStringLiteral("The PivotTable was not refreshed: The OLAP server '%1' cannot be reached: ")
                                            .arg(olap::testing::testServer())))
        << told[0].text.toStdString();
    EXPECT_EQ(shown(), before) << "the table as it was";
    EXPECT_EQ(host->statusText()->text(), fromBefore);
    user().clearRecord();

    // Once the server answers again, the table is read anew.
    lock.release();
    ASSERT_TRUE(clickMenu({"&Data", "&Refresh Data"}));
    EXPECT_TRUE(user().prompts(ui::PromptKind::MessageBox).isEmpty());
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(host->statusText()->text(), QStringLiteral("Ready"));
}

// A reader whose right is taken away after making a pivot table: Refresh Data says the table was
// not refreshed, which right is lacking and whom to ask, and the table stays as it was.
TEST_F(ServerCubesTest, ARefreshAfterTheRightIsTakenAwaySaysWhomToAskAndKeepsTheTable) {
    publish();
    const QString reader = olap::testing::readerRole();
    const QString administrator =
        olap::PgConnection::open(olap::testing::testServer())->exec("SELECT current_user", QStringLiteral("who")).text(0, 0);
    olap::grantCatalogRight(olap::testing::testServer(), catalog, reader, olap::CatalogRight::Read);
    olap::testing::AsRole as(reader);
    const sheet::WorksheetRef ws = newServerPivotTable();
    ASSERT_TRUE(ws);
    const sheet::RangeRef area = ws->PivotTables()->Item(1)->TableRange2();
    auto shown = [&] { return tableTexts(ws, area); };
    const QStringList before = shown();
    {
        olap::testing::AsRole asAdministrator(administrator);
        olap::revokeCatalogRights(olap::testing::testServer(), catalog, reader);
    }
    user().answerMsgBox(ui::vbOK);
    ASSERT_TRUE(clickMenu({"&Data", "&Refresh Data"}));
    const QList<ui::Prompt> told = user().prompts(ui::PromptKind::MessageBox);
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0].text, QStringLiteral("The PivotTable was not refreshed: You may not read the cubes of the catalog '%1' on the OLAP server "
                                           "'%2'. Ask %3, the administrator of the OLAP server, to give you reading access.")
                                .arg(catalog, olap::testing::testServer(), administrator));
    EXPECT_EQ(shown(), before) << "the table as it was";
}

// A table whose cube the administrator took off the server says so at its refresh, in the words
// the server's listing gives (the catalog, left without cubes, is not listed), and keeps what it
// showed.
TEST_F(ServerCubesTest, ARefreshAfterTheCubeIsTakenOffTheServerSaysSoAndKeepsTheTable) {
    publish();
    const sheet::WorksheetRef ws = newServerPivotTable();
    ASSERT_TRUE(ws);
    const sheet::RangeRef area = ws->PivotTables()->Item(1)->TableRange2();
    const QStringList before = tableTexts(ws, area);
    ASSERT_TRUE(olap::removeFromServer(olap::testing::testServer(), catalog, QStringLiteral("Sales")));
    user().answerMsgBox(ui::vbOK);
    ASSERT_TRUE(clickMenu({"&Data", "&Refresh Data"}));
    const QList<ui::Prompt> told = user().prompts(ui::PromptKind::MessageBox);
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0].text, QStringLiteral("The PivotTable was not refreshed: the catalog %1 does not exist.").arg(catalog));
    EXPECT_EQ(tableTexts(ws, area), before) << "the table as it was";
}

}  // namespace
}  // namespace vt::host
