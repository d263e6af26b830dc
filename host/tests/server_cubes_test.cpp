// Server cubes in the real program: an administrator publishes a built cube with vtpublish; a
// person reaches it on the wizards' Server tab (type the server, Connect, choose catalog and cube)
// and makes a pivot table on it whose every figure is the sum of the facts; a wrong server name
// says why it cannot connect.

#include "addin/frm_pivot_report.h"
#include "addin/shell_context.h"
#include "olap/ado_connection.h"
#include "olap/tests/fact_fixture.h"
#include "olap/tests/pg_test_server.h"
#include "running_program.h"
#include "sheet/pivot.h"
#include "sheet/range.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"
#include "testkit/qt_printers.h"
#include "ui/msgbox.h"
#include "ui/testing/simulator.h"

#include <QProcess>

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

    sheet::WorksheetRef activeWorksheet() const { return std::dynamic_pointer_cast<sheet::Worksheet>(app->ActiveSheet()); }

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
    const sheet::RangeRef area = t->TableRange2();
    QStringList rows;
    for (int r = area->Row(); r < area->Row() + area->Rows()->Count(); ++r) {
        QStringList cells;
        for (int c = area->Column(); c < area->Column() + area->Columns()->Count(); ++c) cells << ws->textAt(r, c);
        rows << cells.join(QLatin1Char('|'));
    }
    ADD_FAILURE() << rows.join('\n').toStdString();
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

}  // namespace
}  // namespace vt::host
