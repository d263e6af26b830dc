#pragma once
// Pivot tables over a real cube: the OLAP provider's sales fixture (Product: Category > Item;
// Region: Country > City; Accounts parent-child; Amount SUM, Low MIN, High MAX, Units COUNT and
// the calculated Margin) built into a cube file per test, a headless application with scripted
// prompts and the workbook file format, and the cube's values worked out from the fixture's rows.

#include "olap/testing/fact_fixture.h"
#include "olap/ado_connection.h"
#include "runtime/heldfiles.h"
#include "sheet/chart.h"
#include "sheet/pivot.h"
#include "sheet/sheet.h"
#include "sheet/testing/pivot_hooks.h"
#include "sheet/testing/sheet_kit.h"
#include "runtime/testing/expect_error.h"
#include "runtime/testing/qt_printers.h"
#include "runtime/testing/test_env.h"

#include <gtest/gtest.h>
#include <optional>

namespace vt::sheet::testing {

using vt::testkit::errorNumberOf;

class PivotTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetPivotHooks();
        fx = olap::testing::FactFixture::create(testName());
        build(fx.connectionString());
        app = newApplication();
    }
    void TearDown() override {
        resetPivotHooks();
        EXPECT_TRUE(prompts.unscripted().isEmpty()) << prompts.unscripted().join("; ").toStdString();
    }

    static QString testName() { return QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()); }

    ApplicationRef newApplication(const QString& version = QStringLiteral("9.0")) {
        ApplicationOptions options;
        options.settingsFile = fx.folder + QStringLiteral("/sheethost.json");
        options.version = version;
        auto a = Application::create(options);
        a->setPrompts(&prompts);
        return a;
    }

    // Builds a cube file through the provider.
    static void build(const QString& connectionString) {
        olap::Connection cn;
        cn.Open(connectionString);
        cn.Close();
    }

    QString connection(const QString& catalog = QStringLiteral("Sales")) const {
        return QStringLiteral("OLEDB;Provider=MSOLAP.2;Data Source=%1;Initial Catalog=%2;Client Cache Size=25;Auto Synch Period=10000")
            .arg(fx.cubePath, catalog);
    }

    WorksheetRef sheetNamed(const WorkbookRef& wb, const QString& name) {
        return std::dynamic_pointer_cast<Worksheet>(wb->Worksheets()->Item(name));
    }

    // A cache on the cube and a table at the cell, as the pivot wizard makes them.
    PivotTableRef makeTable(const WorksheetRef& ws, const QString& cell = QStringLiteral("B5"),
                            const QString& name = QStringLiteral("Table Sales")) {
        auto cache = ws->Parent()->PivotCaches()->Add(xlExternal);
        cache->setConnection(arrayOf(connection()));
        cache->setCommandType(xlCmdCube);
        cache->setCommandText(arrayOf(QStringLiteral("Sales")));
        return cache->CreatePivotTable(ws->Range(cell), name);
    }

    static CubeFieldRef field(const PivotTableRef& t, const QString& name) { return t->CubeFields()->Item(name); }

    // A two-dimensional array of names, one row per level depth.
    static Variant levels(const std::vector<QStringList>& rows) {
        int width = 1;
        for (const auto& r : rows) width = std::max(width, static_cast<int>(r.size()));
        VariantArray a(0, static_cast<int>(rows.size()) - 1, 0, width - 1);
        for (size_t i = 0; i < rows.size(); ++i)
            for (int j = 0; j < rows[i].size(); ++j) a.at(static_cast<int>(i), j) = rows[i][j];
        return Variant(std::move(a));
    }
    static Variant list(const QStringList& names) {
        VariantArray a(1, static_cast<int>(names.size()));
        for (int i = 0; i < names.size(); ++i) a.at(i + 1) = names[i];
        return Variant(std::move(a));
    }

    // The Amount the fixture's rows give below a product path and a region path (empty: all),
    // nothing when no row has a value. Accounts, on no axis, counts whole: it has no ALL level, so
    // that is all its top members, Assets and Liabilities.
    std::optional<double> amount(const QStringList& product, const QStringList& region) const {
        const QStringList products = olap::testing::productLeaves(product), regions = olap::testing::regionLeaves(region);
        const QStringList accounts = olap::testing::accountMembers(QStringLiteral("Assets")) + olap::testing::accountMembers(QStringLiteral("Liabilities"));
        std::optional<double> sum;
        for (const auto& r : fx.facts) {
            if (!r.amount || !products.contains(r.product, Qt::CaseInsensitive) || !regions.contains(r.region, Qt::CaseInsensitive) ||
                !accounts.contains(r.account, Qt::CaseInsensitive))
                continue;
            sum = sum.value_or(0) + *r.amount;
        }
        return sum;
    }

    // The cell's value, and the row (or column) whose first cell in a column holds a text.
    static Variant at(const WorksheetRef& ws, int row, int column) { return ws->Cells(row, column)->Value(); }
    static int rowOf(const WorksheetRef& ws, int column, const QString& text) {
        for (int r = 1; r <= 200; ++r)
            if (ws->Cells(r, column)->Value().toString().trimmed() == text) return r;
        return 0;
    }
    static int columnOf(const WorksheetRef& ws, int row, const QString& text) {
        for (int c = 1; c <= 60; ++c)
            if (ws->Cells(row, c)->Value().toString().trimmed() == text) return c;
        return 0;
    }

    olap::testing::FactFixture fx;
    ApplicationRef app;
    ScriptedPrompts prompts;
};

}  // namespace vt::sheet::testing
