// The analysis tools in the real program, as a person uses them on a cube of the application: a
// pivot table made with the wizard and drilled in the sheet, the wizard's member trees, the
// briefing book viewer, and what the wizards say the system runs on.

#include "addin/frm_briefing_book.h"
#include "addin/frm_data_entry_sheet.h"
#include "addin/frm_data_loading_profile.h"
#include "addin/frm_open.h"
#include "addin/frm_pivot_report.h"
#include "addin/shell_context.h"
#include "appstore/application_store.h"
#include "host/sheetview.h"
#include "model/cube.h"
#include "olap/ado_connection.h"
#include "olap/testing/fact_fixture.h"
#include "host/testing/running_program.h"
#include "runtime/files.h"
#include "sheet/pivot.h"
#include "sheet/range.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"
#include "runtime/testing/qt_printers.h"
#include "ui/controls/basic.h"
#include "ui/controls/containers.h"
#include "ui/controls/flexgrid.h"
#include "ui/controls/tabbed.h"
#include "ui/controls/treeview.h"
#include "ui/msgbox.h"
#include "ui/testing/pictures.h"
#include "ui/testing/realinput.h"
#include "ui/testing/simulator.h"

#include <QDir>
#include <QFileInfo>

namespace vt::host {
namespace {

using ui::testing::Simulator;

class AnalysisTest : public test::RunningProgram {
protected:
    void SetUp() override {
        RunningProgram::SetUp();
        startProgram();
        // The cube "Sales" of the application: its definition in the store, its cube file and
        // fact database beside it.
        facts = olap::testing::FactFixture::create(QStringLiteral("sales"));
        olap::Connection cn;
        cn.Open(facts.connectionString());
        cn.Close();
        copyFile(facts.cubePath, applicationFile(QStringLiteral("Sales.CUB")));
        copyFile(facts.database, applicationFile(QStringLiteral("Sales.VTF")));
        auto cube = std::make_shared<Cube>();
        cube->loadFromCube(false, facts.cubePath, QStringLiteral("MSOLAP.2"), QString(), QString());
        const QString archive = applicationFile(QStringLiteral("Sales.vtc"));
        cube->Save(archive, false);
        applicationStore().addItem(storeFile(), QStringLiteral("Sales"), archive, 1);
        QFile::remove(archive);
    }

    template <class F>
    static F& addinForm() {
        return ui::forms(vtmain::deliverable()).get<F>();
    }

    // New > PivotTable: the cube Sales chosen on the wizard's second page; then `pages` runs on
    // the wizard before Finish.
    void newPivotTable(const std::function<void(Simulator&)>& pages = {}) {
        ASSERT_TRUE(clickMenu({"Va&ntrel", "&New", "&PivotTable"}));
        auto& form = addinForm<vtmain::frmPivotReport>();
        ASSERT_TRUE(form.visible());
        Simulator wizard(form);
        wizard.click(QStringLiteral("butCommand"), 1);
        wizard.clickItem(QStringLiteral("VmStoreLoadCtrl1.lstStore"), QStringLiteral("#1"));
        if (pages) pages(wizard);
        wizard.click(QStringLiteral("butCommand"), 2);
        pumpEvents();
        ASSERT_FALSE(form.isLoaded());
    }

    sheet::WorksheetRef activeWorksheet() const { return std::dynamic_pointer_cast<sheet::Worksheet>(app->ActiveSheet()); }
    // The cell of the active sheet's table that shows this text (row in y, column in x), or
    // nothing.
    std::optional<QPoint> cellOf(const QString& text) {
        const sheet::WorksheetRef ws = activeWorksheet();
        const sheet::RangeRef area = ws->PivotTables()->Item(1)->TableRange2();
        for (int r = area->Row(); r < area->Row() + area->Rows()->Count(); ++r)
            for (int c = area->Column(); c < area->Column() + area->Columns()->Count(); ++c)
                if (ws->textAt(r, c).trimmed() == text) return QPoint(c, r);
        return std::nullopt;
    }
    QPoint cellShowing(const QString& text) {
        const auto at = cellOf(text);
        if (!at) ADD_FAILURE() << "the table shows no " << text.toStdString();
        return at.value_or(QPoint(1, 1));
    }
    void doubleClickCell(const QString& text) {
        const QPoint at = cellShowing(text);
        ui::input::doubleClick(host->grid()->viewport(), cellPoint(at.y(), at.x()));
        pumpEvents();
    }
    void clickCell(const QString& text) {
        const QPoint at = cellShowing(text);
        ui::input::click(host->grid()->viewport(), cellPoint(at.y(), at.x()));
        pumpEvents();
    }
    // A right click on the cell, the entry of its context menu chosen.
    void contextCommand(const QString& text, const QString& entry) {
        const QPoint at = cellShowing(text);
        user().choose(entry);
        ui::input::click(host->grid()->viewport(), cellPoint(at.y(), at.x()), Qt::RightButton);
        pumpEvents();
    }

    // The Amount of the facts of a product category ("": every product, as the table's page field
    // stands at "(All)" at first) in these cities and accounts.
    double amountOf(const QString& category, const QStringList& cities, const QStringList& accounts) const {
        const QStringList products = olap::testing::productLeaves(category.isEmpty() ? QStringList() : QStringList{category});
        double sum = 0;
        for (const olap::testing::FactRow& f : facts.facts)
            if (products.contains(f.product, Qt::CaseInsensitive) && cities.contains(f.region) && accounts.contains(f.account))
                sum += f.amount.value_or(0);
        return sum;
    }
    double allProductsAmount(const QStringList& cities, const QStringList& accounts) const {
        return amountOf(QString(), cities, accounts);
    }
    // The Amount the table shows for a row member under a column member (the first data field
    // of that column member).
    double shownAmount(const QString& rowMember, const QString& columnMember) {
        const QPoint row = cellShowing(rowMember), column = cellShowing(columnMember);
        return activeWorksheet()->Cells(row.y(), column.x())->Value().toDouble();
    }

    // The texts of a table's cells, row by row.
    static QString tableTextOf(const sheet::WorksheetRef& ws) {
        const sheet::RangeRef area = ws->PivotTables()->Item(1)->TableRange2();
        QStringList rows;
        for (int r = area->Row(); r < area->Row() + area->Rows()->Count(); ++r) {
            QStringList cells;
            for (int c = area->Column(); c < area->Column() + area->Columns()->Count(); ++c) cells << ws->textAt(r, c);
            rows << cells.join(QLatin1Char('|'));
        }
        return rows.join(QLatin1Char('\n'));
    }


    // File > Save As under `book`, File > Close, File > Open of `book` again.
    void saveCloseAndOpen(const QString& book) {
        user().answerFile(book);
        ASSERT_TRUE(clickMenu({"&File", "Save &As..."}));
        ASSERT_TRUE(clickMenu({"&File", "&Close"}));
        user().answerFile(book);
        ASSERT_TRUE(clickMenu({"&File", "&Open..."}));
        ASSERT_NE(activeWorksheet(), nullptr);
    }

    olap::testing::FactFixture facts;
};

TEST_F(AnalysisTest, PivotTableMembersDrillInTheSheet) {
    newPivotTable();
    const sheet::WorksheetRef ws = activeWorksheet();
    ASSERT_NE(ws, nullptr);
    ASSERT_EQ(ws->PivotTables()->Count(), 1);
    // The layout the wizard proposes: countries down, account groups across, every product behind.
    const QStringList italy = olap::testing::regionLeaves({QStringLiteral("Italy")});
    const QStringList assets = olap::testing::accountMembers(QStringLiteral("Assets"));
    ASSERT_TRUE(cellOf(QStringLiteral("Italia")));
    ASSERT_TRUE(cellOf(QStringLiteral("Assets")));
    EXPECT_FALSE(cellOf(QStringLiteral("Roma")));
    EXPECT_EQ(shownAmount(QStringLiteral("Italia"), QStringLiteral("Assets")), allProductsAmount(italy, assets));

    // A double click on a country shows its cities below it, each with its own figures; a cell
    // of the table never opens an editor.
    doubleClickCell(QStringLiteral("Italia"));
    EXPECT_FALSE(host->grid()->editing());
    ASSERT_TRUE(cellOf(QStringLiteral("Roma")));
    EXPECT_EQ(cellShowing(QStringLiteral("Roma")).y(), cellShowing(QStringLiteral("Italia")).y() + 1);
    EXPECT_EQ(shownAmount(QStringLiteral("Roma"), QStringLiteral("Assets")), allProductsAmount({QStringLiteral("Rome")}, assets));
    EXPECT_EQ(shownAmount(QStringLiteral("Milano"), QStringLiteral("Assets")), allProductsAmount({QStringLiteral("Milan")}, assets));
    EXPECT_EQ(shownAmount(QStringLiteral("Italia"), QStringLiteral("Assets")), allProductsAmount(italy, assets));
    // A city has nothing below it: a double click on it changes nothing.
    const QString drilled = tableTextOf(ws);
    doubleClickCell(QStringLiteral("Roma"));
    EXPECT_FALSE(host->grid()->editing());
    EXPECT_EQ(tableTextOf(ws), drilled);
    // Another double click on the country hides its cities again.
    doubleClickCell(QStringLiteral("Italia"));
    EXPECT_FALSE(cellOf(QStringLiteral("Roma")));
    EXPECT_EQ(newMessages(), QStringList());

    // The context menu of an account group shows its accounts beside it.
    contextCommand(QStringLiteral("Assets"), QStringLiteral("mnuShowDetail"));
    ASSERT_TRUE(cellOf(QStringLiteral("Cash")));
    EXPECT_GT(cellShowing(QStringLiteral("Cash")).x(), cellShowing(QStringLiteral("Assets")).x());
    EXPECT_EQ(shownAmount(QStringLiteral("Italia"), QStringLiteral("Cash")), allProductsAmount(italy, {QStringLiteral("Cash")}));
    EXPECT_EQ(shownAmount(QStringLiteral("Italia"), QStringLiteral("Bank")), allProductsAmount(italy, {QStringLiteral("Bank")}));
    const QList<ui::Prompt> menus = user().prompts(ui::PromptKind::PopupMenu);
    ASSERT_FALSE(menus.isEmpty());
    QStringList offered;
    for (const ui::MenuEntry& e : menus.last().menu) offered << e.caption + (e.enabled ? QString() : QStringLiteral(" (off)"));
    EXPECT_EQ(offered, QStringList({QStringLiteral("Show &Detail"), QStringLiteral("&Hide Detail (off)"), QStringLiteral("-"),
                                    QStringLiteral("&Refresh Data")}));

    // Data > Group and Outline > Hide Detail on one of the accounts hides them all again.
    clickCell(QStringLiteral("Cash"));
    ASSERT_TRUE(clickMenu({"&Data", "&Group and Outline", "&Hide Detail"}));
    EXPECT_FALSE(cellOf(QStringLiteral("Cash")));
    // Show Detail on a member with nothing below it says so.
    doubleClickCell(QStringLiteral("Italia"));
    clickCell(QStringLiteral("Roma"));
    user().answerMsgBox(ui::vbOK);
    ASSERT_TRUE(clickMenu({"&Data", "&Group and Outline", "&Show Detail"}));
    EXPECT_EQ(newMessages(), QStringList{QStringLiteral("Vantrel Sheets: 'Roma' has no detail to show.")});

    // Saved and opened again, the table drills as before.
    const QString book = applicationFile(QStringLiteral("Drilled.xls"));
    ASSERT_NO_FATAL_FAILURE(saveCloseAndOpen(book));
    ASSERT_TRUE(cellOf(QStringLiteral("Roma")));
    doubleClickCell(QStringLiteral("Italia"));
    EXPECT_FALSE(cellOf(QStringLiteral("Roma")));
    doubleClickCell(QStringLiteral("France"));
    EXPECT_TRUE(cellOf(QStringLiteral("Paris")));
    EXPECT_EQ(newMessages(), QStringList());
}

// A dimension the wizard puts in the background is the table's page field: its name and the member
// it stands at above the table, "(All)" at first (every product counts), and a drop-down list at
// that cell to choose another member, whose figures the table then shows. A dimension left out of
// the table counts whole as well.
// Organize > Delete of a cube that open workbooks use asks first, naming them, before anything is
// removed: No keeps the cube whole, Yes deletes it.
TEST_F(AnalysisTest, DeletingACubeThatOpenWorkbooksUseAsksFirstNamingThem) {
    ASSERT_NO_FATAL_FAILURE(newPivotTable());
    const QString question = QStringLiteral("The cube Sales is used by the open workbook %1, which will no longer find it.  "
                                            "Delete Sales all the same?")
                                 .arg(app->ActiveWorkbook()->Name());
    for (const int answer : {ui::vbNo, ui::vbYes}) {
        user().clearRecord();
        user().onModal(QStringLiteral("frmOrganize"), [&](ui::Form& f) {
            Simulator organizer(f);
            organizer.tickNode(QStringLiteral("trvTypes"), QStringLiteral("K%1").arg(vtmain::FTYPE_MODELS));
            user().answerMsgBox(ui::vbYes);
            user().answerMsgBox(answer);
            organizer.clickToolButton(QStringLiteral("Toolbar1"), QStringLiteral("DELETE"));
            organizer.click(QStringLiteral("butClose"));
        });
        ASSERT_TRUE(clickMenu({"Va&ntrel", "Organi&ze"}));
        QStringList asked;
        for (const ui::Prompt& p : user().prompts(ui::PromptKind::MessageBox)) asked << p.text;
        EXPECT_EQ(asked, QStringList({QStringLiteral("Really delete the selected items?"), question})) << answer;
        const bool kept = answer == ui::vbNo;
        EXPECT_EQ(QFileInfo::exists(applicationFile(QStringLiteral("Sales.CUB"))), kept) << answer;
        EXPECT_EQ(QFileInfo::exists(applicationFile(QStringLiteral("Sales.VTF"))), kept) << answer;
        EXPECT_EQ(!applicationStore().findItem(storeFile(), QStringLiteral("Sales"), vtmain::FTYPE_MODELS).isEmpty(), kept) << answer;
    }
}

TEST_F(AnalysisTest, ABackgroundDimensionIsAPageFieldWhoseMemberThePersonChooses) {
    newPivotTable();
    const sheet::WorksheetRef ws = activeWorksheet();
    ASSERT_NE(ws, nullptr);
    const QStringList italy = olap::testing::regionLeaves({QStringLiteral("Italy")});
    const QStringList assets = olap::testing::accountMembers(QStringLiteral("Assets"));
    const QPoint name = cellShowing(QStringLiteral("Product"));
    const QPoint member(name.x() + 1, name.y());
    EXPECT_EQ(ws->textAt(member.y(), member.x()), QStringLiteral("(All)"));
    EXPECT_EQ(shownAmount(QStringLiteral("Italia"), QStringLiteral("Assets")), allProductsAmount(italy, assets));
    EXPECT_NE(allProductsAmount(italy, assets), amountOf(QStringLiteral("Fruit"), italy, assets));

    // The drop-down button at the right end of the member's cell, clicked: the list offers
    // "(All)" first, ticked, then the categories with their products below them.
    auto* grid = host->grid();
    const auto openList = [&] {
        // Where the button is once the window has caught up (its columns widen to their figures).
        waitForWindow();
        const QRect cell = grid->visualRect(grid->model()->index(member.y() - 1, member.x() - 1));
        const QPoint button(cell.right() - cell.height() / 2, cell.center().y());
        ui::input::click(grid->viewport(), button);
        pumpEvents();
        const QList<ui::Prompt> menus = user().prompts(ui::PromptKind::PopupMenu);
        return menus.isEmpty() ? QList<ui::MenuEntry>() : menus.last().menu;
    };
    user().dismissMenu();
    const QList<ui::MenuEntry> offered = openList();
    QStringList captions;
    QString fruit;
    for (const ui::MenuEntry& e : offered) {
        captions << e.caption.trimmed() + (e.checked ? QStringLiteral(" (ticked)") : QString());
        if (e.caption.trimmed() == QLatin1String("Fruit")) fruit = e.name;
    }
    EXPECT_EQ(captions, QStringList({"(All) (ticked)", "Fruit", "Apple", "Pear", "Vegetables", "Leek", "Kale", "Nuts"}));
    ASSERT_FALSE(fruit.isEmpty());
    EXPECT_EQ(ws->textAt(member.y(), member.x()), QStringLiteral("(All)"));

    // Fruit chosen: the cell says so and the figures are the fruit's.
    user().choose(fruit);
    openList();
    EXPECT_EQ(ws->textAt(member.y(), member.x()), QStringLiteral("Fruit"));
    pumpEvents();
    QDir().mkpath(QStringLiteral(VT_ANALYSIS_PICTURES));
    EXPECT_TRUE(ui::testing::saveScreenPicture(QStringLiteral(VT_ANALYSIS_PICTURES "/page-field.png")));
    EXPECT_EQ(shownAmount(QStringLiteral("Italia"), QStringLiteral("Assets")), amountOf(QStringLiteral("Fruit"), italy, assets));
    EXPECT_EQ(newMessages(), QStringList());

    // Saved and opened again, the table still stands at the fruit; Alt+Down on the cell opens the
    // list too, and "(All)" counts every product again.
    const QString book = applicationFile(QStringLiteral("Paged.xls"));
    ASSERT_NO_FATAL_FAILURE(saveCloseAndOpen(book));
    EXPECT_EQ(activeWorksheet()->textAt(member.y(), member.x()), QStringLiteral("Fruit"));
    EXPECT_EQ(shownAmount(QStringLiteral("Italia"), QStringLiteral("Assets")), amountOf(QStringLiteral("Fruit"), italy, assets));
    ui::input::click(host->grid()->viewport(), cellPoint(member.y(), member.x()));
    user().choose(QStringLiteral("(All)"));
    ui::input::key(host->grid(), Qt::Key_Down, Qt::AltModifier);
    pumpEvents();
    EXPECT_EQ(activeWorksheet()->textAt(member.y(), member.x()), QStringLiteral("(All)"));
    EXPECT_EQ(shownAmount(QStringLiteral("Italia"), QStringLiteral("Assets")), allProductsAmount(italy, assets));
    user().answerMsgBox(ui::vbNo);
    ASSERT_TRUE(clickMenu({"&File", "&Close"}));
    EXPECT_EQ(newMessages(), QStringList{QStringLiteral("Vantrel Sheets: Do you want to save the changes you made to 'Paged.xls'?")});

    // Product dragged from the background to the unselected dimensions: no page field, and the
    // figures still count every product.
    newPivotTable([](Simulator& wizard) {
        wizard.click(QStringLiteral("butCommand"), 1);
        wizard.drag(QStringLiteral("lstCubeDetails"), QStringLiteral("Product"), QStringLiteral("lstCubeDetails"), QString(), 1, 0);
    });
    ASSERT_NE(activeWorksheet(), nullptr);
    EXPECT_FALSE(cellOf(QStringLiteral("Product")));
    EXPECT_EQ(shownAmount(QStringLiteral("Italia"), QStringLiteral("Assets")), allProductsAmount(italy, assets));
    EXPECT_EQ(newMessages(), QStringList());
}

TEST_F(AnalysisTest, AClickOnAMemberTreesCheckBoxInThePivotWizardTicksIt) {
    // The measures page and the columns page: a click on a check box clears it (the page says to use
    // the check boxes), and the table leaves those members out.
    newPivotTable([](Simulator& wizard) {
        auto& form = addinForm<vtmain::frmPivotReport>();
        // A click on the box of a member that the page shows ticked, not on the selected row.
        const auto untick = [&](const QString& treeName, const QString& member) {
            auto* tree = wizard.as<ui::TreeView>(treeName);
            ui::Node* node = tree->nodes().find(keyOf(tree, member));
            ASSERT_NE(node, nullptr);
            ASSERT_TRUE(node->checked());
            ASSERT_NE(tree->selectedItem(), node);
            wizard.tickNode(treeName, node->key(), false);
            EXPECT_FALSE(node->checked()) << member.toStdString();
            EXPECT_EQ(tree->selectedItem(), node);
        };
        for (int step = 3; step <= 4; ++step) wizard.click(QStringLiteral("butCommand"), 1);
        EXPECT_EQ(form.caption(), QStringLiteral("PivotTable Wizard (Step 4 of 7)"));
        untick(QStringLiteral("VmDimEditMembers.trvMembers"), QStringLiteral("Low"));
        for (int step = 5; step <= 6; ++step) wizard.click(QStringLiteral("butCommand"), 1);
        EXPECT_EQ(form.caption(), QStringLiteral("PivotTable Wizard (Step 6 of 7)"));
        untick(QStringLiteral("VmDimEditCols(0).trvMembers"), QStringLiteral("Liabilities"));
    });
    EXPECT_EQ(newMessages(), QStringList());
    ASSERT_NE(activeWorksheet(), nullptr);
    EXPECT_TRUE(cellOf(QStringLiteral("Assets")));
    EXPECT_FALSE(cellOf(QStringLiteral("Liabilities")));
    EXPECT_TRUE(cellOf(QStringLiteral("High")));
    EXPECT_FALSE(cellOf(QStringLiteral("Low")));
}

TEST_F(AnalysisTest, WhatThePivotWizardsRowsTreeLeavesUntickedIsNotInTheTable) {
    // The countries and cities of the cube are keyed in English and named in their own language
    // (Italy is Italia, Rome is Roma): the table leaves out what the person unticked all the same.
    struct Case {
        const char* what;
        QStringList tick, untick;
        QStringList shown, left;  // row members the table shows, row members it leaves out
    };
    const Case cases[] = {
        {"a country unticked", {}, {"Italia"}, {"France"}, {"Italia", "Roma", "Milano"}},
        {"a city ticked and its neighbour not", {"Roma"}, {"France"}, {"Italia", "Roma"}, {"Milano", "France", "Paris"}},
    };
    const QStringList assets = olap::testing::accountMembers(QStringLiteral("Assets"));
    const QStringList liabilities = olap::testing::accountMembers(QStringLiteral("Liabilities"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        newPivotTable([&](Simulator& wizard) {
            for (int step = 3; step <= 5; ++step) wizard.click(QStringLiteral("butCommand"), 1);
            EXPECT_EQ(addinForm<vtmain::frmPivotReport>().caption(), QStringLiteral("PivotTable Wizard (Step 5 of 7)"));
            const QString name = QStringLiteral("VmDimEditRows(0).trvMembers");
            auto* tree = wizard.as<ui::TreeView>(name);
            wizard.expandNode(name, keyOf(tree, QStringLiteral("Italia")));
            for (const QString& m : c.tick) wizard.tickNode(name, keyOf(tree, m), true);
            for (const QString& m : c.untick) wizard.tickNode(name, keyOf(tree, m), false);
            QStringList ticked;
            for (int i = 1; i <= tree->nodes().count(); ++i)
                if (tree->nodes().item(i)->checked()) ticked << tree->nodes().item(i)->text();
            EXPECT_EQ(ticked, c.shown);  // a ticked city ticks its country
        });
        EXPECT_EQ(newMessages(), QStringList());
        const sheet::WorksheetRef ws = activeWorksheet();
        ASSERT_NE(ws, nullptr);
        for (const QString& m : c.shown) EXPECT_TRUE(cellOf(m)) << m.toStdString();
        for (const QString& m : c.left) EXPECT_FALSE(cellOf(m)) << m.toStdString();
        // The figures are the cube's, and the grand total row counts the countries shown only.
        const QString country = c.shown.first();
        const QStringList cities = olap::testing::regionLeaves({country == QLatin1String("Italia") ? QStringLiteral("Italy") : country});
        for (const QStringList& accounts : {assets, liabilities}) {
            const QString group = accounts == assets ? QStringLiteral("Assets") : QStringLiteral("Liabilities");
            EXPECT_EQ(shownAmount(country, group), allProductsAmount(cities, accounts)) << group.toStdString();
            const sheet::RangeRef area = ws->PivotTables()->Item(1)->TableRange2();
            const int totalRow = area->Row() + area->Rows()->Count() - 1;
            ASSERT_EQ(ws->textAt(totalRow, area->Column()), QStringLiteral("Grand Total"));
            EXPECT_EQ(ws->Cells(totalRow, cellShowing(group).x())->Value().toDouble(), allProductsAmount(cities, accounts)) << group.toStdString();
        }
        if (c.shown.contains(QStringLiteral("Roma"))) {
            EXPECT_EQ(shownAmount(QStringLiteral("Roma"), QStringLiteral("Assets")), allProductsAmount({QStringLiteral("Rome")}, assets));
        }
        // The next table goes on a new worksheet.
        ASSERT_TRUE(clickMenu({"&Insert", "&Worksheet"}));
    }
}

TEST_F(AnalysisTest, TheWizardsNameThisSystemsHostAndServer) {
    // The data loading wizard's welcome page: the spreadsheet it loads from is this host's.
    ASSERT_TRUE(clickMenu({"Va&ntrel", "&New", "Data &Loading Profile"}));
    {
        auto& form = addinForm<vtmain::frmDataLoadingProfile>();
        ASSERT_TRUE(form.visible());
        Simulator wizard(form);
        EXPECT_EQ(wizard.as<ui::Label>(QStringLiteral("lblText"), 2)->caption(),
                  QStringLiteral("This wizard enables you to load data into a cube from a flat file, or a Vantrel Sheets Spreadsheet."));
        wizard.click(QStringLiteral("butCancel"));
    }
    // The briefing book wizard's welcome page: the books are this system's.
    ASSERT_TRUE(clickMenu({"Va&ntrel", "&New", "&Briefing Book"}));
    {
        auto& form = addinForm<vtmain::frmBriefingBook>();
        ASSERT_TRUE(form.visible());
        Simulator wizard(form);
        const QImage welcome = wizard.as<ui::PictureBox>(QStringLiteral("fraStep"), 1)->picture();
        EXPECT_EQ(welcome.text(QStringLiteral("Description")),
                  QStringLiteral("This wizard creates a Vantrel Tessivo briefing book on a cube of your application."));
        EXPECT_EQ(welcome.text(QStringLiteral("Product")), QStringLiteral("Vantrel Tessivo 1.0"));
        wizard.click(QStringLiteral("butCancel"));
    }
    // The server tab of the cube pages: the cubes of this system's OLAP server.
    const QString serverTab = QStringLiteral("Server Cubes (Vantrel OLAP Server)");
    ASSERT_TRUE(clickMenu({"Va&ntrel", "&New", "&PivotTable"}));
    {
        auto& form = addinForm<vtmain::frmPivotReport>();
        Simulator wizard(form);
        wizard.click(QStringLiteral("butCommand"), 1);
        EXPECT_EQ(wizard.as<ui::TabbedDialog>(QStringLiteral("VmCubeSelectorCtrl1.tabCube"))->tabCaption(3), serverTab);
        wizard.click(QStringLiteral("butCommand"), 3);
    }
    ASSERT_TRUE(clickMenu({"Va&ntrel", "&New", "Data &Entry Worksheet"}));
    {
        auto& form = addinForm<vtmain::frmDataEntrySheet>();
        Simulator wizard(form);
        wizard.click(QStringLiteral("butNext"));
        EXPECT_EQ(wizard.as<ui::TabbedDialog>(QStringLiteral("tabCube"))->tabCaption(3), serverTab);
        wizard.click(QStringLiteral("butCancel"));
    }
    EXPECT_EQ(newMessages(), QStringList());
}

TEST_F(AnalysisTest, TheBriefingBookViewerNamesTheBackgroundMembersOfItsFigures) {
    ASSERT_TRUE(clickMenu({"Va&ntrel", "&New", "&Briefing Book"}));
    auto& form = addinForm<vtmain::frmBriefingBook>();
    ASSERT_TRUE(form.visible());
    Simulator viewer(form);
    viewer.click(QStringLiteral("butNext"));
    viewer.click(QStringLiteral("butNext"));
    // The page the viewer starts with: the measures down, the products across, and above them
    // the region and the accounts each figure stands for.
    auto* grid = viewer.as<ui::FlexGrid>(QStringLiteral("grdPage"));
    const auto pageFields = [grid] {
        QStringList out;
        for (int r = 0; r < grid->fixedRows() && !grid->textMatrix(r, 0).isEmpty(); ++r)
            out << grid->textMatrix(r, 0) + QStringLiteral(": ") + grid->textMatrix(r, 1);
        return out;
    };
    const auto amountOfFruit = [grid] {
        for (int r = grid->fixedRows(); r < grid->rows(); ++r)
            if (grid->textMatrix(r, 0) == QLatin1String("Amount"))
                for (int c = grid->fixedCols(); c < grid->cols(); ++c)
                    if (grid->textMatrix(grid->fixedRows() - 1, c) == QLatin1String("Fruit")) return grid->textMatrix(r, c);
        return QStringLiteral("(none)");
    };
    const QStringList italy = olap::testing::regionLeaves({QStringLiteral("Italy")});
    EXPECT_EQ(pageFields(), QStringList({QStringLiteral("Region: Italia"), QStringLiteral("Accounts: Assets")}));
    EXPECT_EQ(amountOfFruit(), QString::number(amountOf(QStringLiteral("Fruit"), italy, olap::testing::accountMembers(QStringLiteral("Assets")))));

    // The accounts behind the figures changed in the dimension's tree: the page says which.
    viewer.pick(QStringLiteral("cboDimension"), QStringLiteral("Accounts"));
    auto* tree = viewer.as<ui::TreeView>(QStringLiteral("tvwMembers"));
    viewer.tickNode(QStringLiteral("tvwMembers"), keyOf(tree, QStringLiteral("Liabilities")));
    viewer.tickNode(QStringLiteral("tvwMembers"), keyOf(tree, QStringLiteral("Assets")), false);
    EXPECT_EQ(pageFields(), QStringList({QStringLiteral("Region: Italia"), QStringLiteral("Accounts: Liabilities")}));
    EXPECT_EQ(amountOfFruit(), QString::number(amountOf(QStringLiteral("Fruit"), italy, olap::testing::accountMembers(QStringLiteral("Liabilities")))));
    viewer.click(QStringLiteral("butFinish"));
    pumpEvents();
    EXPECT_FALSE(form.isLoaded());
    EXPECT_EQ(newMessages(), QStringList());
}

}  // namespace
}  // namespace vt::host
