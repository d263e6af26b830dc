// Server cubes in the real program: an administrator publishes a built cube with vtpublish; a
// person reaches it on the wizards' Server tab (type the server, Connect, choose catalog and cube)
// and makes a pivot table on it whose every figure is the sum of the facts; a wrong server name
// says why it cannot connect.

#include "addin/frm_pivot_report.h"
#include "addin/shell_context.h"
#include "olap/ado_connection.h"
#include "olap/testing/fact_fixture.h"
#include "olap/testing/pg_test_server.h"
#include "host/testing/running_program.h"
#include "sheet/pivot.h"
#include "sheet/range.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"
#include "runtime/testing/qt_printers.h"
#include "ui/msgbox.h"
#include "ui/testing/simulator.h"

#include <QHash>
#include <QProcess>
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

    // The figure of a data field over the Assets accounts, a category ("": all) and a country
    // ("": all) worked out from the facts; nothing when no fact counts.
    std::optional<double> expectedFigure(const QString& category, const QString& country, const QString& measure) const {
        const QStringList products = olap::testing::productLeaves(category.isEmpty() ? QStringList() : QStringList{category});
        const QStringList cities = olap::testing::regionLeaves(country.isEmpty() ? QStringList() : QStringList{country});
        const QStringList accounts = olap::testing::accountMembers(QStringLiteral("Assets"));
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
    // The table as the wizard lays it out: Accounts at Assets on the page, Product down, Region
    // and the data fields across. Every figure is worked out from the fixture's facts.
    const QPoint corner = cellShowing(ws, QStringLiteral("Product"));
    const sheet::RangeRef area = t->TableRange2();
    const int lastRow = area->Row() + area->Rows()->Count() - 1, lastColumn = area->Column() + area->Columns()->Count() - 1;
    EXPECT_EQ(ws->textAt(area->Row(), area->Column() + 1), QStringLiteral("Assets"));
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

}  // namespace
}  // namespace vt::host
