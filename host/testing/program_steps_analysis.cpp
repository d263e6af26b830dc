// The analysis and data entry steps of ProgramSteps: pivot tables, data entry worksheets and
// briefing books made with their wizards.

#include "host/testing/program_steps.h"

#include "addin/frm_briefing_book.h"
#include "addin/frm_data_entry_sheet.h"
#include "addin/frm_pivot_report.h"
#include "host/sheetview.h"
#include "sheet/pivot.h"
#include "sheet/range.h"
#include "sheet/worksheet.h"
#include "ui/controls/treeview.h"
#include "ui/form.h"
#include "ui/msgbox.h"
#include "ui/testing/realinput.h"
#include "ui/testing/simulator.h"

namespace vt::host::test {

using ui::testing::Simulator;

// ASSERT macros need a void method, so the steps that return something use EXPECT and leave by
// hand: here a wizard that did not open gives null, which the caller has to check.
sheet::WorksheetRef ProgramSteps::newPivotTable() {
    EXPECT_TRUE(clickMenu({"Va&ntrel", "&New", "&PivotTable"}));
    auto& pivotForm = addinForms().get<vtmain::frmPivotReport>();
    EXPECT_TRUE(pivotForm.visible());
    if (!pivotForm.visible()) return nullptr;
    picture(QStringLiteral("pivot-welcome"));
    {
        Simulator wizard(pivotForm);
        // The wizard's buttons are told apart by index: 1 goes to the next step, 2 at the end
        // closes the wizard and leaves the table.
        wizard.click(QStringLiteral("butCommand"), 1);
        EXPECT_EQ(pivotForm.caption(), QStringLiteral("PivotTable Wizard (Step 2 of 7)"));
        picture(QStringLiteral("pivot-cube"));
        wizard.clickItem(QStringLiteral("VmStoreLoadCtrl1.lstStore"), QStringLiteral("#1"));
        wizard.click(QStringLiteral("butCommand"), 1);
        EXPECT_EQ(newMessages(), QStringList());
        picture(QStringLiteral("pivot-layout"));
        // The layout page is step 3, so the three clicks reach steps 4, 5 and 6. The pictures are
        // pivot-step-4, pivot-step-5 and pivot-columns, and the wizard is finished from step 6
        // without visiting step 7.
        for (int step = 4; step <= 6; ++step) {
            wizard.click(QStringLiteral("butCommand"), 1);
            EXPECT_EQ(pivotForm.caption(), QStringLiteral("PivotTable Wizard (Step %1 of 7)").arg(step));
            picture(step < 6 ? QStringLiteral("pivot-step-%1").arg(step) : QStringLiteral("pivot-columns"));
        }
        EXPECT_EQ(newMessages(), QStringList());
        wizard.click(QStringLiteral("butCommand"), 2);
    }
    EXPECT_EQ(newMessages(), QStringList());
    EXPECT_FALSE(pivotForm.isLoaded());
    picture(QStringLiteral("pivot-table"));
    // The table's sheet is taken to be the active one; the cast gives null when the active sheet
    // is not a worksheet.
    return std::dynamic_pointer_cast<sheet::Worksheet>(app->ActiveSheet());
}

// Searches row by row and takes the first cell whose trimmed text equals `text`, case included, so
// a caption shown twice gives its upper or left cell. When none matches, the failure is not fatal
// and the caller goes on with a null point.
QPoint ProgramSteps::pivotCellPoint(const sheet::WorksheetRef& ws, const QString& text) {
    const sheet::RangeRef table = ws->PivotTables()->Item(1)->TableRange2();
    // Row and column are counted on the sheet, not within the table: a table of 5 rows starting at
    // row 3 is read from row 3 to row 7.
    for (int r = table->Row(); r < table->Row() + table->Rows()->Count(); ++r)
        for (int c = table->Column(); c < table->Column() + table->Columns()->Count(); ++c)
            if (ws->Cells(r, c)->Value().toString().trimmed() == text) return cellPoint(r, c);
    ADD_FAILURE() << "the table shows no " << text.toStdString();
    return QPoint();
}

void ProgramSteps::refreshPivotTable(const sheet::WorksheetRef& ws) {
    {
        const sheet::RangeRef table = ws->PivotTables()->Item(1)->TableRange2();
        // The cell clicked is in the table's last row and second column, row 7 for a table of 5
        // rows from row 3. The click comes before the menu so that the command finds a cell of the
        // table selected.
        ui::input::click(host->grid()->viewport(), cellPoint(table->Row() + table->Rows()->Count() - 1, table->Column() + 1));
    }
    ASSERT_TRUE(clickMenu({"&Data", "&Refresh Data"}));
    EXPECT_EQ(newMessages(), QStringList());
}

sheet::WorksheetRef ProgramSteps::newDataEntrySheet() {
    EXPECT_TRUE(clickMenu({"Va&ntrel", "&New", "Data &Entry Worksheet"}));
    auto& entryForm = addinForms().get<vtmain::frmDataEntrySheet>();
    EXPECT_TRUE(entryForm.visible());
    if (!entryForm.visible()) return nullptr;
    picture(QStringLiteral("entry-welcome"));
    {
        Simulator wizard(entryForm);
        wizard.click(QStringLiteral("butNext"));
        EXPECT_EQ(entryForm.caption(), QStringLiteral("Data Entry Wizard (Step 1 of 6)"));
        picture(QStringLiteral("entry-cube"));
        wizard.clickItem(QStringLiteral("VmStoreLoadCtrl1.lstStore"), QStringLiteral("#1"));
        // Finish is pressed right on the cube page, step 1 of 6, so the later pages keep what the
        // wizard proposes.
        wizard.click(QStringLiteral("butFinish"));
    }
    EXPECT_EQ(newMessages(), QStringList());
    EXPECT_FALSE(entryForm.isLoaded());
    picture(QStringLiteral("entry-sheet"));
    return std::dynamic_pointer_cast<sheet::Worksheet>(app->ActiveSheet());
}

void ProgramSteps::pickEntryMember(const QString& parent, const QString& member) {
    // The handler is set before the double click because a modal dialog holds up the click until
    // it closes. It captures the parameters by reference, so the dialog has to come and go before
    // this method returns.
    user().onModal(QStringLiteral("frmDimTree"), [&](ui::Form& f) {
        Simulator dialog(f);
        const QString tree = QStringLiteral("dimTree.tvwMembers");
        auto* members = dialog.as<ui::TreeView>(tree);
        // The parent is opened first so that the member's node is on show for the click.
        dialog.expandNode(tree, keyOf(members, parent));
        dialog.clickNode(tree, keyOf(members, member));
        picture(QStringLiteral("entry-background"));
        dialog.click(QStringLiteral("butOK"));
    });
    ui::input::doubleClick(host->grid()->viewport(), cellPoint(1, 2));
    pumpEvents();
}

void ProgramSteps::typeCells(const std::vector<std::pair<QPoint, QString>>& cells) {
    for (const auto& [at, text] : cells) {
        // The points are (column, row) while cellPoint takes row first: QPoint(3, 5) is the cell
        // C5.
        ui::input::click(host->grid()->viewport(), cellPoint(at.y(), at.x()));
        ui::input::typeText(host.get(), text);
        // Enter ends the edit before the next cell is clicked; the last cell needs it too, or its
        // text would still be in the editor at the commit.
        ui::input::key(host.get(), Qt::Key_Return, {}, QStringLiteral("\r"));
        pumpEvents();
    }
}

void ProgramSteps::commitEntries() {
    // The answer is lined up before the command, since the message box waits for it inside the
    // menu click.
    user().answerMsgBox(ui::vbOK);
    ASSERT_TRUE(clickMenu({"Data Entry", "Commit"}));
    EXPECT_EQ(newMessages(), QStringList{QStringLiteral("Commit: Data Entry Commit Successful")});
}

void ProgramSteps::newBriefingBook(const QString& file) {
    auto& bookForm = addinForms().get<vtmain::frmBriefingBook>();
    ASSERT_TRUE(clickMenu({"Va&ntrel", "&New", "&Briefing Book"}));
    ASSERT_TRUE(bookForm.visible());
    picture(QStringLiteral("book-welcome"));
    Simulator(bookForm).click(QStringLiteral("butNext"));
    picture(QStringLiteral("book-cube"));
    Simulator(bookForm).click(QStringLiteral("butNext"));
    Simulator(bookForm).click(QStringLiteral("butNewPage"));
    // The file name has to be waiting before Save is clicked, because the file dialog opens within
    // that click.
    user().answerFile(file);
    Simulator(bookForm).click(QStringLiteral("butSave"));
    picture(QStringLiteral("book-saved"));
    Simulator(bookForm).click(QStringLiteral("butFinish"));
    pumpEvents();
    EXPECT_FALSE(bookForm.isLoaded());
    EXPECT_EQ(newMessages(), QStringList());
}

}  // namespace vt::host::test
