// Command bars: the menu bar's built-in items, controls added by code, Click with CancelDefault,
// the built-in File actions after the handlers, and controls kept between host runs.

#include "sheet_fixture.h"
#include "sheet/testing/event_record.h"

#include <QFile>

namespace vt::sheet::testing {

// Logs clicks from the button it is bound to. Several handlers can share one list, so the list
// shows the order they ran in as well as who ran.
struct ButtonHandler : CommandBarButtonEvents {
    // Assigning a control here subscribes the handler to that control's events, which is why the
    // tests bind a button by plain assignment.
    WithEvents<CommandBarControl> button{this};
    QString name;
    // Not owned. Null means clicks go unlogged; otherwise the list must still exist whenever a
    // click arrives.
    QStringList* order = nullptr;
    bool cancel = false;
    // The text is built before this handler touches the flag, so " cancelled" means an earlier
    // handler had already set it. The flag is only ever raised here, so a handler with cancel off
    // leaves an earlier cancellation standing.
    void Click(const ControlRef& Ctrl, bool& CancelDefault) override {
        if (order) *order << name + ":" + Ctrl->Caption() + (CancelDefault ? " cancelled" : "");
        if (cancel) CancelDefault = true;
    }
};

class CommandBarsTest : public SheetTest {
protected:
    // Goes from bar 1 to a popup and then to an item, both found by caption. An unknown caption
    // raises error 5 out of this helper, which the tests catch with errorNumberOf.
    ControlRef menu(const QString& popup, const QString& item) {
        return app->CommandBars()->Item(1)->Controls()->Item(popup)->Controls()->Item(item);
    }
};

TEST_F(CommandBarsTest, TheWorksheetMenuBarAndItsBuiltInItems) {
    auto bars = app->CommandBars();
    // The lower-case name must give the very same bar object, so the lookup ignores case.
    EXPECT_EQ(bars->Item(1), bars->Item("worksheet menu bar"));
    EXPECT_EQ(str(bars->Item(1)->Name()), "Worksheet Menu Bar");
    EXPECT_EQ(errorNumberOf([&] { bars->Item("Select Background Dimension Member"); }), 5);
    QStringList top;
    for (const ControlRef& c : bars->Item(1)->Controls()->list()) top << c->Caption();
    EXPECT_EQ(top, QStringList({"&File", "&Edit", "&View", "&Insert", "F&ormat", "&Tools", "&Data", "&Window", "&Help"}));
    QStringList file;
    // "file" finds "&File": the access-key ampersand is ignored along with case.
    for (const ControlRef& c : bars->Item(1)->Controls()->Item("file")->Controls()->list()) file << c->Caption();
    EXPECT_EQ(file, QStringList({"&New...", "&Open...", "&Close", "&Save", "Save &As...", "E&xit"}));
    EXPECT_EQ(menu("&File", "save as...")->Id(), builtin::FileSaveAs);
    EXPECT_TRUE(menu("&Edit", "&Undo")->BuiltIn());
    EXPECT_EQ(str(menu("&Tools", "Add-&Ins...")->Caption()), "Add-&Ins...");
    EXPECT_EQ(errorNumberOf([&] { menu("&File", "Print"); }), 5);
    // A position past the nine popups fails with the same error 5 as an unknown caption.
    EXPECT_EQ(errorNumberOf([&] { bars->Item(1)->Controls()->Item(99); }), 5);
    // &Save is a button, not a popup, so it has no child controls to hand out and raises 438.
    EXPECT_EQ(errorNumberOf([&] { menu("&File", "&Save")->Controls(); }), 438);
}

TEST_F(CommandBarsTest, AddingControlsInFrontOfOthersAndDeletingThem) {
    auto bar = app->CommandBars()->Item(1)->Controls();
    auto popup = bar->Add(msoControlPopup, std::nullopt, Variant(), 9, true);  // in front of "&Help"
    // The fourth argument of Add is the position to insert at. Position 9 belonged to &Help, so
    // the popup takes 9 and &Help moves to 10.
    EXPECT_EQ(bar->Item(9), popup);
    EXPECT_EQ(str(bar->Item(10)->Caption()), "&Help");
    EXPECT_TRUE(popup->Visible());
    EXPECT_TRUE(popup->Enabled());
    EXPECT_EQ(str(popup->Tag()), "");
    EXPECT_EQ(str(popup->Caption()), "");
    popup->setCaption("&Vantrel");
    auto first = popup->Controls()->Add(msoControlButton);
    // Created later but inserted at position 1, so it ends up ahead of first.
    auto second = popup->Controls()->Add(msoControlButton, std::nullopt, Variant(), 1);
    first->setCaption("Op&tions");
    second->setCaption("&New");
    second->setBeginGroup(true);
    EXPECT_EQ(popup->Controls()->Item(1), second);
    // The ampersand is ignored in the middle of a word too: "options" matches "Op&tions".
    EXPECT_EQ(bar->Item("vantrel")->Controls()->Item("options"), first);
    first->Delete();
    EXPECT_EQ(popup->Controls()->Count(), 1);
    // The test still holds a reference, but the control behind it is gone, so using it raises 424.
    EXPECT_EQ(errorNumberOf([&] { first->Caption(); }), 424);
    EXPECT_EQ(errorNumberOf([&] { popup->Controls()->Item("Options"); }), 5);
    popup->Delete();
    // second was not deleted itself; it went with its parent popup and is just as dead.
    EXPECT_EQ(errorNumberOf([&] { second->setVisible(false); }), 424);
    EXPECT_EQ(bar->Count(), 9);
    auto own = app->CommandBars()->Add("Select Background Dimension Member", true);
    EXPECT_EQ(app->CommandBars()->Item("select background dimension member"), own);
    own->Delete();
    EXPECT_EQ(errorNumberOf([&] { app->CommandBars()->Item("Select Background Dimension Member"); }), 5);
    // Bars added by code can be deleted, as above, but the built-in menu bar refuses with 1004.
    EXPECT_EQ(errorNumberOf([&] { app->CommandBars()->Item(1)->Delete(); }), 1004);
}

TEST_F(CommandBarsTest, ClickReachesEveryHolderThenTheBuiltInAction) {
    auto button = app->CommandBars()->Item(1)->Controls()->Add(msoControlButton);
    button->setCaption("Go");
    QStringList order;
    ButtonHandler a, b, other;
    a.name = "a";
    b.name = "b";
    other.name = "other";
    for (ButtonHandler* h : {&a, &b, &other}) h->order = &order;
    a.button = button;
    b.button = button;
    // Bound to a different button, so "other" must stay out of the list when the first button is
    // clicked.
    other.button = app->CommandBars()->Item(1)->Controls()->Add(msoControlButton);
    // The first subscriber cancels, yet b must still be called and must see the flag already set.
    a.cancel = true;
    Person person(app);
    EXPECT_TRUE(person.click(button));
    EXPECT_EQ(order, QStringList({"a:Go", "b:Go cancelled"}));  // one flag, by reference, in order
    EXPECT_EQ(sheet::eventRecord(*app).events().back().text(), "Go.Click() Cancel");
}

TEST_F(CommandBarsTest, BuiltInSaveRunsAfterTheHandlersUnlessCancelled) {
    auto wb = app->Workbooks()->Add();
    // Gives the workbook a file, so the later Save has a name to write to. It also accounts for
    // the first entry in files->written.
    wb->SaveAs(folder + "/book.xls");
    // Makes the workbook unsaved; without this change, Saved() could not tell a cancelled save
    // from one that ran.
    sheet(wb, "Sheet1")->Range("A1")->setValue(1);
    sheet::eventRecord(*app).clear();
    ButtonHandler h;
    h.button = menu("&File", "&Save");
    QStringList order;
    h.order = &order;
    h.name = "menus";
    Person person(app);
    h.cancel = true;
    ASSERT_TRUE(person.clickMenu({"File", "Save"}));
    // The click was handled but the save did not follow: the workbook is still unsaved and the
    // single write is the one from SaveAs.
    EXPECT_FALSE(wb->Saved());
    EXPECT_EQ(files->written.size(), 1);
    h.cancel = false;
    ASSERT_TRUE(person.clickMenu({"File", "Save"}));
    EXPECT_TRUE(wb->Saved());
    EXPECT_EQ(files->written.size(), 2);
    // No BeforeSave stands between the two clicks, so cancelling stops the action before its own
    // events begin. False means that no name is asked for.
    EXPECT_EQ(sheet::eventRecord(*app).lines(), QStringList({"&Save.Click() Cancel", "&Save.Click()", "book.xls.BeforeSave(False)",
                                                    "Application.WorkbookBeforeSave(book.xls, False)"}));
}

TEST_F(CommandBarsTest, BuiltInSaveAsAsksForTheNameAfterTheHandlers) {
    auto wb = app->Workbooks()->Add();
    sheet::eventRecord(*app).clear();
    ButtonHandler h;
    h.button = menu("&File", "Save &As...");
    Person person(app);
    // The answer has to be queued before the click, because the question is put while clickMenu is
    // still running.
    prompts.answerFileName(folder + "/chosen.xls");
    ASSERT_TRUE(person.clickMenu({"&File", "Save &As..."}));
    EXPECT_EQ(str(wb->Name()), "chosen.xls");
    EXPECT_TRUE(QFile::exists(folder + "/chosen.xls"));
    // The event carries the old name, Book1, since it is raised before the workbook is renamed.
    // True marks a save that asks for the name.
    EXPECT_EQ(sheet::eventRecord(*app).lines("Application"), QStringList({"Application.WorkbookBeforeSave(Book1, True)"}));
    EXPECT_EQ(str(prompts.asked().back().text), "Book1");
    prompts.answerFileName("");  // cancelled: nothing written
    EXPECT_FALSE(app->Dialogs(xlDialogSaveAs)->Show());
    EXPECT_EQ(files->written.size(), 1);
    // A control added with a built-in id does what that item does.
    auto copy = app->CommandBars()->Item(1)->Controls()->Add(msoControlButton, builtin::FileNew);
    copy->Execute();
    EXPECT_EQ(app->Workbooks()->Count(), 2);
}

TEST_F(CommandBarsTest, PersistentControlsComeBackTemporaryOnesDoNot) {
    {
        auto tools = app->CommandBars()->Item(1)->Controls()->Item("&Tools")->Controls();
        // The last argument, false, makes the popup persistent; position 10 is the end of the bar,
        // after the nine built-in popups.
        auto popup = app->CommandBars()->Item(1)->Controls()->Add(msoControlPopup, std::nullopt, Variant(), 10, false);
        popup->setCaption("&Vantrel");
        auto item = popup->Controls()->Add(msoControlButton);
        item->setCaption("Open &Cube");
        item->setTag("vt");
        item->setEnabled(false);
        app->CommandBars()->Item(1)->Controls()->Add(msoControlButton, std::nullopt, Variant(), std::nullopt, true)
            ->setCaption("Gone");
        // Added without saying whether it is temporary, and inside a built-in popup. It is
        // expected back below, so persistent is the default.
        tools->Add(msoControlButton)->setCaption("&Data Entry Options");
        // Ends the first run. The Application created next from the same options plays the
        // following run.
        app->shutdown();
    }
    auto next = Application::create(options);
    auto bar = next->CommandBars()->Item(1)->Controls();
    // Nine built-in popups plus the persistent one; the temporary "Gone" button is not counted.
    EXPECT_EQ(bar->Count(), 10);
    auto popup = bar->Item(10);
    EXPECT_EQ(str(popup->Caption()), "&Vantrel");
    auto item = popup->Controls()->Item("Open Cube");
    EXPECT_EQ(str(item->Tag()), "vt");
    EXPECT_FALSE(item->Enabled());
    EXPECT_EQ(errorNumberOf([&] { bar->Item("Gone"); }), 5);
    EXPECT_EQ(str(bar->Item("&Tools")->Controls()->Item(3)->Caption()), "&Data Entry Options");
}

TEST_F(CommandBarsTest, AMenuBarInAnotherLanguage) {
    ApplicationOptions german = options;
    // Maps standard captions to shown ones. Only the shown caption can be looked up afterwards,
    // while the Id stays the same in either language.
    german.builtInCaptions = {{"&File", "&Datei"}, {"&Save", "&Speichern"}};
    auto other = Application::create(german);
    auto bar = other->CommandBars()->Item(1)->Controls();
    EXPECT_EQ(errorNumberOf([&] { bar->Item("&File"); }), 5);
    EXPECT_EQ(bar->Item("&Datei")->Controls()->Item("&Speichern")->Id(), builtin::FileSave);
}

TEST_F(CommandBarsTest, EditUndoIsThePersonsUndo) {
    auto wb = app->Workbooks()->Add();
    Person person(app);
    person.type("A1", "typed");
    ASSERT_TRUE(person.clickMenu({"&Edit", "&Undo"}));
    // The cell held nothing before the typing, so undo must bring back Empty and not an empty
    // string.
    EXPECT_TRUE(sheet(wb, "Sheet1")->Range("A1")->Value().isEmpty());
}

}  // namespace vt::sheet::testing
