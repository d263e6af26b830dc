// The data entry support's windows: the change list with undo and comments, the slice member
// picker, and the parent change warning with the parent-level edits it belongs to.

#include "addin/frm_data_entry_changes.h"
#include "addin/data_entry_format.h"
#include "addin/frm_data_entry_windows.h"
#include "addin/registry_keys.h"
#include "addin/tests/data_entry_fixture.h"
#include "host/sheetview.h"
#include "common/registry.h"
#include "sheet/application.h"
#include "sheet/commandbars.h"
#include "sheet/testing/sheet_kit.h"
#include "runtime/testing/qt_printers.h"
#include "ui/event.h"
#include "ui/msgbox.h"
#include "ui/testing/simulator.h"
#include "ui/testing/user.h"
#include "ui/controls/treeview.h"
#include "vendor/vendor.h"

#include <gtest/gtest.h>

namespace vt::vtmain::testing {
namespace {

using ui::User;
using ui::testing::Simulator;

// Drives the data entry windows the way a person would and checks the grid, the deFact and Fact
// rows and the stored settings afterwards. The tests build a workbook, enter it, and then type,
// double-click or pick menu items through atWindow. A modal form runs inside the action that opens
// it, so its onModal handler and the answers to its boxes are queued before that action.
// messages() returns only the texts shown since its previous call, which is why the expected lists
// start afresh after each check.
class DataEntryWindowsTest : public DataEntryTest {
protected:
    // Gives one string per row with the cells joined by '|', in list order, so a comparison also
    // checks the order. Items count from 1, and subItem(k) is column k + 1 because text() is the
    // first column. With six headers k runs from 1 to 5.
    QStringList listRows(frmDataEntryChanges& f) {
        QStringList rows;
        auto& items = f.lstChanges->listItems();
        for (int i = 1; i <= items.count(); ++i) {
            QStringList cells{items.item(i)->text()};
            for (int k = 1; k < f.lstChanges->columnHeaders().count(); ++k) cells << items.item(i)->subItem(k);
            rows << cells.join('|');
        }
        return rows;
    }
    // The assertion returns from this helper only. A failed click is reported, but the calling
    // test goes on with its next line.
    void clickMenu(const QString& caption) { ASSERT_TRUE(atWindow().clickMenu({"Data Entry", caption})); }
};

TEST_F(DataEntryWindowsTest, TheChangeListUndoesSelectedChangesAndKeepsComments) {
    auto wb = makeWorkbook();
    enter(wb);
    // person acts on the spreadsheet window, while user answers the message boxes, input boxes and
    // forms that those actions bring up.
    host::testing::WindowUser& person = atWindow();
    auto& user = User::instance();
    user.answerMsgBox(ui::vbOK);
    clickMenu("View Changes");
    EXPECT_EQ(messages(), QStringList({"You have made no changes"}));

    ASSERT_TRUE(person.typeCell("B5", "12.345"));
    ASSERT_TRUE(person.typeCell("B6", "25"));
    // The expectations in the handler run only if the form opens. Without this flag a form that
    // never came up would let them pass unnoticed.
    bool shown = false;
    user.onModal("frmDataEntryChanges", [&](ui::Form& form) {
        auto& f = static_cast<frmDataEntryChanges&>(form);
        shown = true;
        QStringList headers;
        for (int i = 1; i <= f.lstChanges->columnHeaders().count(); ++i) headers << f.lstChanges->columnHeaders().item(i)->text;
        EXPECT_EQ(headers, QStringList({"Product", "Measures", "Original Value", "New Value", "Comment", "Region"}));
        // The values appear with two decimals, so the typed 12.345 reads 12.35. A change without a
        // comment shows '-' in the fifth column.
        EXPECT_EQ(listRows(f), QStringList({"Apples|Amount|10.00|12.35|-|North", "Pears|Amount|20.00|25.00|-|North"}));
        EXPECT_EQ(f.butRemove->caption(), "Undo Selected Change(s)");

        // A comment on the second change, through the list's context menu.
        const QPointF at = f.lstChanges->pointOf(f.lstChanges->listItems().item(2));
        // The menu choice and the input text are both queued first, because the context menu and
        // the input box open while mouseDown is still running.
        user.choose("mnuEditComment");
        user.answerInputBox("approved");
        Simulator(f).mouseDown("lstChanges", ui::vbRightButton, at.x(), at.y());
        EXPECT_EQ(listRows(f).last(), "Pears|Amount|20.00|25.00|approved|North");

        // Undo of the first: its original value goes back into the cube and its record goes.
        Simulator(f).clickItem("lstChanges", "#1");
        user.answerMsgBox(ui::vbYes);
        Simulator(f).click("butRemove");
        // Only the selected record goes. The Pears row moves up to first place and keeps the
        // comment it was given.
        EXPECT_EQ(listRows(f), QStringList({"Pears|Amount|20.00|25.00|approved|North"}));
        Simulator(f).click("butClose");
    });
    clickMenu("View Changes");
    EXPECT_TRUE(shown);
    EXPECT_EQ(messages(), QStringList({"Comment:", "Are you sure you want to undo the selected changes?"}));
    // The stored record holds plain numbers, 20 and 25, where the list shows 20.00 and 25.00. The
    // comment typed in the form is saved with it.
    EXPECT_EQ(rowsOf("deFact"), QStringList({"Amount|Pears|North|20|25|approved"}));
    // Closing after an undo redraws the grid even with auto update off.
    EXPECT_FALSE(dataEntry().autoUpdate);
    EXPECT_EQ(sheetOf(wb, "Data Entry")->Range("B5")->Value().toDouble(), 10);
    EXPECT_EQ(sheetOf(wb, "Data Entry")->Range("B6")->Value().toDouble(), 25);
    // The handler captures locals of this test by reference, and User is a shared instance that
    // outlives them, so it has to be dropped before the test returns.
    user.clearModalHandlers();
}

TEST_F(DataEntryWindowsTest, ADoubleClickOnTheBackgroundMemberPicksAnotherOne) {
    vendor::registerControls();
    auto wb = makeWorkbook();
    enter(wb);
    auto grid = sheetOf(wb, "Data Entry");
    host::testing::WindowUser& person = atWindow();
    // Elsewhere than the background member: nothing.
    ASSERT_TRUE(person.doubleClickCell("A1"));
    ASSERT_TRUE(person.doubleClickCell("B5"));

    User::instance().onModal("frmDimTree", [&](ui::Form& f) {
        Simulator picker(f);
        const QString tree = QStringLiteral("dimTree.tvwMembers");
        // One member is picked with a click: the tree shows no check boxes.
        EXPECT_FALSE(picker.as<ui::TreeView>(tree)->checkboxes());
        // Menus are counted before the clicks, and the check after the right click compares
        // against this number, so menus opened earlier in the test do not matter.
        const qsizetype menus = User::instance().prompts(ui::PromptKind::PopupMenu).size();
        picker.clickNode(tree, QStringLiteral("[Region].[South]"));
        // A right click on it offers no menu of selection methods.
        picker.clickNode(tree, QStringLiteral("[Region].[South]"), ui::vbRightButton);
        EXPECT_EQ(User::instance().prompts(ui::PromptKind::PopupMenu).size(), menus);
        picker.click("butOK");
    });
    person.doubleClickCell("B1");  // the picker opens; no cell editor stays open after it
    EXPECT_FALSE(person.window().grid()->editing());
    User::instance().clearModalHandlers();
    ui::flushDeferred();  // back in the event loop: the closed picker and its tree are gone
    // The choice is kept in two forms: the grid shows the short name South, and the coordinates
    // sheet holds the full member name. Both have to change together.
    EXPECT_EQ(grid->Range("B1")->Value().toString(), "South");
    EXPECT_EQ(deformat::cellText(sheetOf(wb, "Data Entry Coordinates"), 1, 2), "[Region].[South]");
    // South's values, drawn although auto update is off: Apples 5, Pears and Carrots empty.
    EXPECT_EQ(grid->Range("B5")->Value().toDouble(), 5);
    EXPECT_EQ(grid->Range("B6")->Value().toString(), "0");
    EXPECT_FALSE(dataEntry().autoUpdate);

    // A value for the new background where the cube has no fact yet: the commit adds the fact row.
    ASSERT_TRUE(person.typeCell("B6", "8"));
    // The original value is recorded as 0 although there is no fact for Pears in South, matching
    // what the cell showed before the edit.
    EXPECT_EQ(rowsOf("deFact"), QStringList({"Amount|Pears|South|0|8|-"}));
    User::instance().answerMsgBox(ui::vbOK);
    clickMenu("Commit");
    EXPECT_EQ(messages(), QStringList({"Data Entry Commit Successful"}));
    // The new fact is the last row. Its fourth field, which the typed value does not fill, shows
    // '-'.
    EXPECT_EQ(rowsOf("Fact").last(), "Pears|South|8|-");
}

TEST_F(DataEntryWindowsTest, AParentValueNeedsParentChangesAndWarnsOnceUntilTheCommit) {
    auto wb = makeWorkbook();
    enter(wb);
    host::testing::WindowUser& person = atWindow();
    auto& user = User::instance();
    user.answerMsgBox(ui::vbOK);
    clickMenu("Enable Parent Changes");
    EXPECT_EQ(messages().size(), 1);
    // The caption names what the next click will do, so it turns to Disable once the switch is on.
    EXPECT_EQ(dataEntryMenu()->Controls()->Item(5)->Caption(), "Disable Parent changes");
    // Auto update is switched on here so that the parent edit below has something to switch off.
    clickMenu("Enable Auto Update");
    EXPECT_TRUE(dataEntry().autoUpdate);

    int warnings = 0;
    user.onModal("frmParentChanged", [&](ui::Form& f) {
        ++warnings;
        // The tick is what makes the form store showParentWarning as 1. It has to come before OK
        // closes the form.
        Simulator(f).tick("chkDontShow");
        Simulator(f).click("butOK");
    });
    ASSERT_TRUE(person.typeCell("B4", "40"));  // Fruit: 30 -> 40
    EXPECT_EQ(warnings, 1);
    Variant stored;
    // The default passed is 0, so reading 1 shows that the setting was really written.
    common::fReadValue("HKCU", kPreferencesKey, "showParentWarning", "D", Variant(0), stored);
    EXPECT_EQ(stored.toInt32(), 1);
    // Auto update is off from now on; the cell keeps its value in the pending colour.
    EXPECT_FALSE(dataEntry().autoUpdate);
    EXPECT_EQ(dataEntryMenu()->Controls()->Item(3)->Caption(), "Enable Auto Update");
    auto grid = sheetOf(wb, "Data Entry");
    EXPECT_EQ(grid->Range("B4")->Value().toDouble(), 40);
    EXPECT_EQ(grid->Range("B4")->Interior()->ColorIndex().toInt32(), 3);
    // A parent edit is one record against Fruit itself, not one for each product below it.
    EXPECT_EQ(rowsOf("deFact"), QStringList({"Amount|Fruit|North|30|40|-"}));
    // The handler is still registered, so a second warning would raise the count to 2.
    ASSERT_TRUE(person.typeCell("B4", "50"));
    EXPECT_EQ(warnings, 1);
    user.clearModalHandlers();
}

TEST_F(DataEntryWindowsTest, UndoWritesBackTheExactValueTheChangeReplaced) {
    // 10.125 has a third decimal and an exact binary form. An undo that wrote back the displayed
    // 10.13 would fail the exact comparisons at the end.
    buildCube({"Apples|North|10.125|1", "Pears|North|20|2", "Carrots|North|30|3"});
    auto wb = makeWorkbook();
    enter(wb);
    host::testing::WindowUser& person = atWindow();
    auto& user = User::instance();
    ASSERT_TRUE(person.typeCell("B5", "11"));
    user.onModal("frmDataEntryChanges", [&](ui::Form& form) {
        auto& f = static_cast<frmDataEntryChanges&>(form);
        EXPECT_EQ(f.lstChanges->listItems().item(1)->subItem(2), "10.13");  // shown with two decimals
        Simulator(f).clickItem("lstChanges", "#1");
        user.answerMsgBox(ui::vbYes);
        Simulator(f).click("butRemove");
        Simulator(f).click("butClose");
    });
    clickMenu("View Changes");
    user.clearModalHandlers();
    // The cellset is read as well as the sheet, since undo has to restore both. Rows count from 0
    // here: Fruit in B4 is row 0 and Apples in B5 is row 1.
    EXPECT_EQ(dataEntry().theCellset->Item(0, 1)->Value().toDouble(), 10.125);
    EXPECT_EQ(sheetOf(wb, "Data Entry")->Range("B5")->Value().toDouble(), 10.125);
}

TEST_F(DataEntryWindowsTest, AfterAParentChangeOnlyAllChangesCanBeUndoneTogether) {
    auto wb = makeWorkbook();
    enter(wb);
    host::testing::WindowUser& person = atWindow();
    auto& user = User::instance();
    // This is the value the warning's check box stores. With it set, the parent edit below opens
    // no form and needs no handler for one.
    common::fWriteValue("HKCU", kPreferencesKey, "showParentWarning", "D", Variant(1));
    user.answerMsgBox(ui::vbOK);
    clickMenu("Enable Parent Changes");
    ASSERT_TRUE(person.typeCell("B4", "40"));
    ASSERT_TRUE(person.typeCell("B5", "12"));
    messages();
    user.onModal("frmDataEntryChanges", [&](ui::Form& form) {
        auto& f = static_cast<frmDataEntryChanges&>(form);
        // One parent change in the list is enough to turn the button into Undo All, even though
        // the Apples edit is an ordinary one. No row is selected before the click.
        EXPECT_EQ(f.butRemove->caption(), "Undo All");
        EXPECT_EQ(f.lblNote->caption(), "Because you have made parent level changes, selective changes cannot be undone");
        EXPECT_EQ(f.lstChanges->listItems().count(), 2);
        user.answerMsgBox(ui::vbYes);
        Simulator(f).click("butRemove");
        EXPECT_EQ(f.lstChanges->listItems().count(), 0);
        Simulator(f).click("butClose");
    });
    clickMenu("View Changes");
    user.clearModalHandlers();
    EXPECT_TRUE(rowsOf("deFact").isEmpty());
    auto grid = sheetOf(wb, "Data Entry");
    // Both edits are reversed by the single click: Fruit goes from 40 back to 30 and Apples from
    // 12 back to 10.
    EXPECT_EQ(grid->Range("B4")->Value().toDouble(), 30);
    EXPECT_EQ(grid->Range("B5")->Value().toDouble(), 10);
}

TEST_F(DataEntryWindowsTest, TheMenuSwitchesFollowTheirButtonsAndAreKeptForTheNextTime) {
    auto wb = makeWorkbook();
    enter(wb);
    host::testing::WindowUser& person = atWindow();
    auto& user = User::instance();
    // Reads a stored switch. The default of -1 differs from both 0 and 1, so a setting that is not
    // there cannot pass for one that is off.
    auto value = [&](const QString& name) {
        Variant v;
        common::fReadValue("HKCU", kPreferencesKey, name, "D", Variant(-1), v);
        return v.toInt32();
    };
    clickMenu("Enable Autofit");
    EXPECT_TRUE(dataEntry().autoFit);
    EXPECT_EQ(dataEntryMenu()->Controls()->Item(4)->Caption(), "Disable Autofit");
    EXPECT_EQ(value("dataEntryAutoFit"), 1);

    // Auto update with a pending change: only after committing it.
    ASSERT_TRUE(person.typeCell("B5", "12"));
    // Answering No refuses the commit, so auto update stays off in memory and in the registry, and
    // the one pending record is kept.
    user.answerMsgBox(ui::vbNo);
    clickMenu("Enable Auto Update");
    EXPECT_EQ(messages(), QStringList({"To Enable Auto Update you must commit the current changes.  Do you want to do this"}));
    EXPECT_FALSE(dataEntry().autoUpdate);
    EXPECT_EQ(value("dataEntryAutoUpdate"), 0);
    EXPECT_EQ(rowsOf("deFact").size(), 1);

    // A comment longer than its field is refused and nothing changes.
    user.onModal("frmDataEntryChanges", [&](ui::Form& form) {
        auto& f = static_cast<frmDataEntryChanges&>(form);
        const QPointF at = f.lstChanges->pointOf(f.lstChanges->listItems().item(1));
        user.choose("mnuEditComment");
        // One character more than the 255 allowed. The OK queued next answers the refusal, which
        // comes after the input box.
        user.answerInputBox(QString(256, 'x'));
        user.answerMsgBox(ui::vbOK);
        Simulator(f).mouseDown("lstChanges", ui::vbRightButton, at.x(), at.y());
        // Sub-item 4 is the fifth column, Comment, still showing that there is none.
        EXPECT_EQ(f.lstChanges->listItems().item(1)->subItem(4), "-");
        Simulator(f).click("butClose");
    });
    clickMenu("View Changes");
    user.clearModalHandlers();
    EXPECT_EQ(messages(), QStringList({"Comment:", "A comment can hold at most 255 characters."}));
    EXPECT_EQ(rowsOf("deFact"), QStringList({"Amount|Apples|North|10|12|-"}));

    // The Apples change is still pending when the workbook is left, so an answer of No is queued
    // first. The messages() call then discards the texts shown on the way out.
    user.answerMsgBox(ui::vbNo);
    leave(wb);
    messages();
    enter(wb);
    // Autofit was switched on before leaving. After entering again both the flag and the menu
    // caption have to show it.
    EXPECT_TRUE(dataEntry().autoFit);
    EXPECT_EQ(dataEntryMenu()->Controls()->Item(4)->Caption(), "Disable Autofit");
}

}  // namespace
}  // namespace vt::vtmain::testing
