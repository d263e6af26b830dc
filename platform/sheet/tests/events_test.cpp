// Events: the order of every operation's events, Cancel, subscriptions through WithEvents,
// contained failures and handlers that re-enter.

#include "sheet_fixture.h"
#include "sheet/testing/event_record.h"

#include <QFile>

namespace vt::sheet::testing {

// Records the application's events as texts and can act inside them.
struct AppHandler : ApplicationEvents {
    // Assigning an application subscribes this handler, and assigning nullptr ends the
    // subscription.
    WithEvents<Application> xl{this};
    QStringList seen;
    // The callbacks run after the event has been noted in seen, so whatever they trigger is listed
    // behind the event that caused it.
    std::function<void(const SheetRef&)> onSheetDeactivate;
    std::function<void(const WorkbookRef&)> onWorkbookOpen;
    std::function<void(const SheetRef&, const RangeRef&)> onSheetChange;
    // These flags can only raise Cancel, so a cancellation made earlier, by the sheet or the
    // workbook, is kept.
    bool cancelClose = false, cancelSave = false, cancelDoubleClick = false;

    void SheetActivate(const SheetRef& Sh) override { seen << "SheetActivate " + Sh->Name(); }
    void SheetDeactivate(const SheetRef& Sh) override {
        seen << "SheetDeactivate " + Sh->Name();
        if (onSheetDeactivate) onSheetDeactivate(Sh);
    }
    void SheetChange(const SheetRef& Sh, const RangeRef& Target) override {
        seen << "SheetChange " + Sh->Name() + " " + Target->Address();
        if (onSheetChange) onSheetChange(Sh, Target);
    }
    void SheetSelectionChange(const SheetRef& Sh, const RangeRef& Target) override {
        seen << "SheetSelectionChange " + Target->Address();
    }
    void SheetBeforeDoubleClick(const SheetRef& Sh, const RangeRef& Target, bool& Cancel) override {
        seen << "SheetBeforeDoubleClick " + Target->Address();
        if (cancelDoubleClick) Cancel = true;
    }
    void WorkbookActivate(const WorkbookRef& Wb) override { seen << "WorkbookActivate " + Wb->Name(); }
    void WorkbookDeactivate(const WorkbookRef& Wb) override { seen << "WorkbookDeactivate " + Wb->Name(); }
    void WorkbookOpen(const WorkbookRef& Wb) override {
        seen << "WorkbookOpen " + Wb->Name();
        if (onWorkbookOpen) onWorkbookOpen(Wb);
    }
    void WorkbookBeforeClose(const WorkbookRef& Wb, bool& Cancel) override {
        seen << "WorkbookBeforeClose " + Wb->Name();
        if (cancelClose) Cancel = true;
    }
    void WorkbookBeforeSave(const WorkbookRef& Wb, bool SaveAsUI, bool& Cancel) override {
        // The bool is written as a number, so the expected texts end in 0 or 1.
        seen << QStringLiteral("WorkbookBeforeSave %1 %2").arg(Wb->Name()).arg(SaveAsUI);
        if (cancelSave) Cancel = true;
    }
    // Returns the events since the last call and empties the list, so each expectation covers one
    // step only. Calling it without using the result discards the events of a preparing step.
    QStringList take() {
        QStringList out = seen;
        seen.clear();
        return out;
    }
};

// Listens to a single worksheet. Its events arrive before those of the workbook and the
// application.
struct SheetHandler : WorksheetEvents {
    WithEvents<Worksheet> sheet{this};
    QStringList seen;
    bool cancel = false;
    std::function<void(const RangeRef&)> onChange;
    void Change(const RangeRef& Target) override {
        seen << "Change " + Target->Address();
        if (onChange) onChange(Target);
    }
    void BeforeDoubleClick(const RangeRef& Target, bool& Cancel) override {
        seen << "BeforeDoubleClick " + Target->Address();
        // Assigns the flag either way, unlike AppHandler, which only raises it.
        Cancel = cancel;
    }
    void SelectionChange(const RangeRef& Target) override { seen << "SelectionChange " + Target->Address(); }
};

// Listens to a single workbook and can veto its closing.
struct BookHandler : WorkbookEvents {
    WithEvents<Workbook> book{this};
    bool cancel = false;
    int closes = 0;
    void BeforeClose(bool& Cancel) override {
        // Counts requests to close, including those that are cancelled.
        ++closes;
        Cancel = cancel;
    }
};

class EventsTest : public SheetTest {
protected:
    // The handler is bound before the workbook is added, so it also hears that workbook's events.
    // Both logs are emptied afterwards, and each test starts with Book1 active and nothing
    // recorded.
    void SetUp() override {
        SheetTest::SetUp();
        handler.xl = app;
        b1 = app->Workbooks()->Add();
        handler.seen.clear();
        sheet::eventRecord(*app).clear();
    }
    AppHandler handler;
    WorkbookRef b1;
};

TEST_F(EventsTest, ActivationsInsideOneWorkbookAndAcrossWorkbooks) {
    sheet(b1, "Sheet2")->Activate();
    EXPECT_EQ(handler.take(), QStringList({"SheetDeactivate Sheet1", "SheetActivate Sheet2"}));
    // Activating the sheet that is already active raises nothing.
    sheet(b1, "Sheet2")->Activate();
    EXPECT_TRUE(handler.take().isEmpty());
    // A new workbook raises workbook events only, even though it comes with an active sheet of its
    // own.
    auto b2 = app->Workbooks()->Add();
    EXPECT_EQ(handler.take(), QStringList({"WorkbookDeactivate Book1", "WorkbookActivate Book2"}));
    // The workbook switches first and the sheets follow. Sheet2 is the one deactivated because it
    // was still Book1's active sheet.
    sheet(b1, "Sheet3")->Activate();
    EXPECT_EQ(handler.take(), QStringList({"WorkbookDeactivate Book2", "WorkbookActivate Book1",
                                           "SheetDeactivate Sheet2", "SheetActivate Sheet3"}));
    sheet(b2, "Sheet1")->Activate();  // the other workbook's active sheet: only the workbook switches
    EXPECT_EQ(handler.take(), QStringList({"WorkbookDeactivate Book1", "WorkbookActivate Book2"}));
    // The sheet's own event, then the workbook's, then the application's.
    sheet::eventRecord(*app).clear();
    sheet(b2, "Sheet2")->Activate();
    // Each step passes through all three levels before the next one begins: Deactivate reaches
    // sheet, workbook and application, and only then is Activate raised.
    EXPECT_EQ(sheet::eventRecord(*app).lines(), QStringList({"Book2!Sheet1.Deactivate()", "Book2.SheetDeactivate(Sheet1)",
                                                    "Application.SheetDeactivate(Sheet1)", "Book2!Sheet2.Activate()",
                                                    "Book2.SheetActivate(Sheet2)", "Application.SheetActivate(Sheet2)"}));
}

TEST_F(EventsTest, AddingCopyingAndDeletingSheets) {
    b1->Worksheets()->Add();
    EXPECT_EQ(handler.take(), QStringList({"SheetDeactivate Sheet1", "SheetActivate Sheet4"}));
    // The first argument is the sheet to copy in front of, the second the one to copy behind. The
    // copy lands after Sheet3 and becomes active.
    sheet(b1, "Sheet2")->Copy(nullptr, sheet(b1, "Sheet3"));
    EXPECT_EQ(handler.take(), QStringList({"SheetDeactivate Sheet4", "SheetActivate Sheet2 (2)"}));
    // Keeps Delete from asking for confirmation.
    app->setDisplayAlerts(false);
    active()->Delete();  // the last sheet: its left neighbour takes over
    EXPECT_EQ(handler.take(), QStringList({"SheetDeactivate Sheet2 (2)", "SheetActivate Sheet3"}));
    auto b2 = app->Workbooks()->Add();
    handler.take();
    sheet(b1, "Sheet1")->Copy(nullptr, sheet(b1, "Sheet1"));  // the target workbook is activated first
    EXPECT_EQ(handler.take(), QStringList({"WorkbookDeactivate Book2", "WorkbookActivate Book1",
                                           "SheetDeactivate Sheet3", "SheetActivate Sheet1 (2)"}));
    // Sheet2 is neither Book2's active sheet nor in the active workbook, so nothing needs
    // activating.
    sheet(b2, "Sheet2")->Delete();  // not active: no events
    EXPECT_TRUE(handler.take().isEmpty());
}

TEST_F(EventsTest, ReactivatingFromSheetDeactivateStillRaisesBothEvents) {
    auto s1 = sheet(b1, "Sheet1");
    handler.onSheetDeactivate = [&](const SheetRef& Sh) {
        if (Sh == s1) {
            handler.onSheetDeactivate = nullptr;
            s1->Activate();  // the person is sent back
        }
    };
    // Whether each activated sheet is still the active one when its event arrives.
    struct Probe : ApplicationEvents {
        WithEvents<Application> xl{this};
        ApplicationRef app;
        QStringList seen;
        void SheetActivate(const SheetRef& Sh) override {
            seen << Sh->Name() + (app->ActiveSheet() == Sh ? " active" : " not active");
        }
    } probe;
    // Set before subscribing, because SheetActivate uses app as soon as an event arrives.
    probe.app = app;
    probe.xl = app;
    sheet(b1, "Sheet2")->Activate();
    // Sheet2 is already active when Sheet1's deactivation is raised. Going back to Sheet1 inside
    // that event runs a complete nested switch, deactivating Sheet2 and activating Sheet1. Then
    // the outer call goes on and still announces Sheet2.
    EXPECT_EQ(handler.take(), QStringList({"SheetDeactivate Sheet1", "SheetDeactivate Sheet2", "SheetActivate Sheet1",
                                           "SheetActivate Sheet2"}));
    EXPECT_EQ(probe.seen, QStringList({"Sheet1 active", "Sheet2 not active"}));
    // The last event named Sheet2, yet Sheet1 is active. A handler that needs the current sheet
    // has to ask for it.
    EXPECT_EQ(app->ActiveSheet(), s1);
}

TEST_F(EventsTest, OpenCloseAndSaveSequences) {
    const QString marker = folder + "/2.Data Entry.xlt";
    // An empty file is enough, since only the events of opening it are checked.
    QFile(marker).open(QIODevice::WriteOnly);
    auto opened = app->Workbooks()->Open(marker);
    EXPECT_EQ(handler.take(), QStringList({"WorkbookDeactivate Book1", "WorkbookOpen 2.Data Entry.xlt",
                                           "WorkbookActivate 2.Data Entry.xlt"}));
    // A handler may close the new workbook inside WorkbookOpen: it is not activated then.
    handler.onWorkbookOpen = [&](const WorkbookRef& Wb) {
        // The new workbook is already the active one during WorkbookOpen, although
        // WorkbookActivate has not been raised yet.
        EXPECT_EQ(app->ActiveWorkbook(), Wb);
        Wb->Close(false);
    };
    // The first copy is closed before the same file is opened again; this time the callback above
    // runs.
    opened->Close();
    handler.take();
    app->Workbooks()->Open(marker);
    // The closing events fall inside Open. The opened workbook gets a deactivation without ever
    // having had its activation, and Book1 becomes active again.
    EXPECT_EQ(handler.take(), QStringList({"WorkbookDeactivate Book1", "WorkbookOpen 2.Data Entry.xlt",
                                           "WorkbookBeforeClose 2.Data Entry.xlt",
                                           "WorkbookDeactivate 2.Data Entry.xlt", "WorkbookActivate Book1"}));
    // Close: Cancel keeps the workbook; no sheet events.
    BookHandler book;
    book.book = b1;
    book.cancel = true;
    b1->Close();
    EXPECT_TRUE(b1->alive());
    // The workbook's handler cancels first, but the application's handler is still called. Nothing
    // is deactivated, because the workbook stays.
    EXPECT_EQ(handler.take(), QStringList({"WorkbookBeforeClose Book1"}));
    EXPECT_EQ(sheet::eventRecord(*app).events().back().text(), "Application.WorkbookBeforeClose(Book1) Cancel");
    book.cancel = false;
    // Now the workbook's handler lets the close pass and the application's handler stops it, so a
    // veto at either level is enough.
    handler.cancelClose = true;
    b1->Close();
    EXPECT_TRUE(b1->alive());
    handler.cancelClose = false;
    handler.take();
    // Save: BeforeSave first; Cancel stops the write.
    handler.cancelSave = true;
    b1->SaveAs(folder + "/b1.xls");
    EXPECT_TRUE(files->written.isEmpty());
    handler.cancelSave = false;
    b1->SaveAs(folder + "/b1.xls");
    EXPECT_EQ(files->written, QStringList({folder + "/b1.xls"}));
    // Both attempts name Book1: the cancelled one did not rename the workbook, and the second
    // event comes before the rename. The 0 says that code supplied the name.
    EXPECT_EQ(handler.take(), QStringList({"WorkbookBeforeSave Book1 0", "WorkbookBeforeSave Book1 0"}));
    // Gives Book1 a successor, so that closing it can show which workbook becomes active.
    auto b2 = app->Workbooks()->Add();
    b1->Activate();
    handler.take();
    b1->Close();
    EXPECT_EQ(handler.take(), QStringList({"WorkbookBeforeClose b1.xls", "WorkbookDeactivate b1.xls",
                                           "WorkbookActivate Book2"}));
    // Two cancelled attempts and the real close each reached the workbook's handler.
    EXPECT_EQ(book.closes, 3);
}

TEST_F(EventsTest, ChangeComesAfterRecalculationWithTheWholeTarget) {
    auto s1 = sheet(b1, "Sheet1");
    s1->Range("B1")->setValue("=A1*10");
    SheetHandler sh;
    sh.sheet = s1;
    Variant seenInHandler;
    // Reads a dependent cell from inside the event. If Change came before recalculation, it would
    // still see the old result instead of 2 * 10 = 20.
    sh.onChange = [&](const RangeRef&) { seenInHandler = s1->Range("B1")->Value(); };
    handler.take();
    sheet::eventRecord(*app).clear();
    s1->Range("A1:A2,C3")->setValue(2);
    // One write to several areas raises one event with the full address, not one for each cell or
    // area.
    EXPECT_EQ(sh.seen, QStringList({"Change $A$1:$A$2,$C$3"}));
    EXPECT_EQ(handler.take(), QStringList({"SheetChange Sheet1 $A$1:$A$2,$C$3"}));
    EXPECT_EQ(seenInHandler, Variant(20.0));
    EXPECT_EQ(sheet::eventRecord(*app).lines(), QStringList({"Book1!Sheet1.Change($A$1:$A$2,$C$3)",
                                                    "Book1.SheetChange(Sheet1, $A$1:$A$2,$C$3)",
                                                    "Application.SheetChange(Sheet1, $A$1:$A$2,$C$3)"}));
    // Writes inside a handler re-enter and raise their own events.
    handler.onSheetChange = [&](const SheetRef& Sh, const RangeRef& Target) {
        // The address test stops the recursion: the write to D1 raises SheetChange again, and
        // without the test that would write D1 once more, and so on. The cast is needed because
        // the event passes the general sheet type, while Range is called on a Worksheet.
        if (Target->Address() == "$A$1") std::static_pointer_cast<Worksheet>(Sh)->Range("D1")->setValue("echo");
    };
    s1->Range("A1")->setValue(3);
    EXPECT_EQ(handler.take(), QStringList({"SheetChange Sheet1 $A$1", "SheetChange Sheet1 $D$1"}));
    // Clearing, pasting, deleting and undoing raise Change too.
    Person person(app);
    person.clear("A1:A2");
    s1->Rows(5)->Delete();
    person.paste("E1", {{"1", "2"}});
    app->Undo();
    // Clearing and pasting by a person first move the selection, while deleting a row from code
    // and undoing do not. The 1 by 2 block pasted at E1 reports $E$1:$F$1, and undoing it reports
    // the same range again. None of these targets is exactly $A$1, so the echo handler stays
    // quiet.
    EXPECT_EQ(handler.take(), QStringList({"SheetSelectionChange $A$1:$A$2", "SheetChange Sheet1 $A$1:$A$2",
                                           "SheetChange Sheet1 $5:$5", "SheetSelectionChange $E$1:$F$1",
                                           "SheetChange Sheet1 $E$1:$F$1", "SheetChange Sheet1 $E$1:$F$1"}));
}

TEST_F(EventsTest, DoubleClickCancelStopsEditMode) {
    auto s1 = sheet(b1, "Sheet1");
    SheetHandler sh;
    sh.sheet = s1;
    Person person(app);
    // Uses a new cell for each double-click, so a selection change comes before it every time.
    EXPECT_TRUE(person.doubleClick("C3"));
    EXPECT_TRUE(person.enteredEditMode());
    sh.cancel = true;
    EXPECT_FALSE(person.doubleClick("C4"));
    EXPECT_FALSE(person.enteredEditMode());
    // With the sheet's handler letting the click pass, only the application's handler can be the
    // one that stops the third attempt.
    sh.cancel = false;
    handler.cancelDoubleClick = true;  // Cancel is one flag through every level
    EXPECT_FALSE(person.doubleClick("C5"));
    // The sheet's handler hears all three double-clicks, since it runs before the application
    // level can cancel.
    EXPECT_EQ(sh.seen, QStringList({"SelectionChange $C$3", "BeforeDoubleClick $C$3", "SelectionChange $C$4",
                                    "BeforeDoubleClick $C$4", "SelectionChange $C$5", "BeforeDoubleClick $C$5"}));
    EXPECT_EQ(sheet::eventRecord(*app).events().back().text(), "Application.SheetBeforeDoubleClick(Sheet1, $C$5) Cancel");
}

TEST_F(EventsTest, SubscriptionsFailuresAndUnsubscribingDuringADispatch) {
    struct Thrower : ApplicationEvents {
        WithEvents<Application> xl{this};
        // Lets an error escape from a handler, to show that the dispatcher catches it.
        void SheetChange(const SheetRef&, const RangeRef&) override { throw VtError(91); }
    } thrower;
    struct Counter : ApplicationEvents {
        WithEvents<Application> xl{this};
        int changes = 0;
        std::function<void()> then;
        void SheetChange(const SheetRef&, const RangeRef&) override {
            ++changes;
            if (then) then();
        }
    } first, second;
    // Subscribed ahead of the two counters, so they can count only if the dispatch continues after
    // the failure.
    thrower.xl = app;
    first.xl = app;
    second.xl = app;
    auto s1 = sheet(b1, "Sheet1");
    s1->Range("A1")->setValue(1);  // the operation goes on past the failing handler
    EXPECT_EQ(s1->Range("A1")->Value(), Variant(1.0));
    EXPECT_EQ(first.changes, 1);
    EXPECT_EQ(second.changes, 1);
    // The failure does not reach the code that wrote the cell; it is kept in the record under the
    // name of the event that failed.
    ASSERT_EQ(sheet::eventRecord(*app).failures().size(), 1);
    EXPECT_TRUE(sheet::eventRecord(*app).failures()[0].startsWith("Application.SheetChange"));
    // first comes before second in the order of subscription, so second is removed while its turn
    // is still to come.
    first.then = [&] { second.xl = nullptr; };
    s1->Range("A1")->setValue(2);
    EXPECT_EQ(second.changes, 1);  // removed in the middle: it receives nothing more
    first.then = nullptr;
    first.xl = nullptr;
    s1->Range("A1")->setValue(3);
    // first counted the writes of 1 and 2; the third came after it had unsubscribed.
    EXPECT_EQ(first.changes, 2);
}

TEST_F(EventsTest, FormatProtectionAndVisibilityChangesRaiseNothing) {
    auto s1 = sheet(b1, "Sheet1");
    s1->Range("A1")->Interior()->setColorIndex(3);
    s1->Range("A1")->AddComment("c");
    s1->Columns(1)->setColumnWidth(20);
    s1->Protect("x");
    s1->Unprotect("x");
    // Sheet3 is not the active sheet, so hiding it does not force another sheet to be activated.
    sheet(b1, "Sheet3")->setVisible(xlSheetHidden);
    // SetUp emptied the record, so one event from any of the steps above would show up here.
    EXPECT_TRUE(sheet::eventRecord(*app).events().empty());
}

}  // namespace vt::sheet::testing
