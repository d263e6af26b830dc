// The Open commands with the store item list on a real store: the open dialog, store pointer files,
// the missing-file question, the cube wizard and the data load and briefing book wizards, and the
// filing of saved workbooks.

#include "addin/frm_briefing_book.h"
#include "addin/frm_data_loading_profile.h"
#include "addin/frm_open.h"
#include "addin/frm_velmora_model.h"
#include "addin/store_pointer.h"
#include "addin/testing/commands_fixture.h"
#include "appstore/application_store.h"
#include "controls/VtStoreLoad/store_load.h"
#include "model/cube.h"
#include "runtime/files.h"
#include "runtime/heldfiles.h"
#include "runtime/textfile.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"
#include "runtime/testing/test_env.h"
#include "ui/msgbox.h"
#include "ui/testing/simulator.h"

#include <QFile>

using vt::ui::testing::Simulator;

namespace vt::vtmain::testing {
namespace {

// Drives the Open menu commands as a user would and checks which workbooks open, which questions
// appear and what each wizard is told. A test first puts items in the store, then queues the
// user's actions and message box answers, and only then clicks the menu, because the modal dialog
// runs inside that click. Pivot, data entry and briefing book items hold the path of a file on
// disk, while cube and data loading items hold the content itself. The wizards are replaced by
// protocol doubles that log each property set and method call, so the order of calls can be
// compared.
class OpenCommandsTest : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        storeload::registerControls();
    }
    // The check runs after the base tear-down, so a temporary file that any command leaves behind
    // fails the test that caused it, and the message lists the names.
    void TearDown() override {
        CommandsTest::TearDown();
        EXPECT_TRUE(testkit::leftoverTempFiles().isEmpty()) << testkit::leftoverTempFiles().join(u' ').toStdString();
    }
    // The user picks the item at a position of the open dialog's list (1 is the first) and opens it.
    void pick(int position, bool doubleClick = false) {
        // This only registers the handler, which runs later when a command shows frmOpen. Call
        // pick before clickMenu. The arguments are captured by value because pick has returned by
        // then.
        user().onModal(QStringLiteral("frmOpen"), [position, doubleClick](ui::Form& f) {
            Simulator sim(f);
            // The simulator finds a list item by position with a key such as "#2" for the second
            // entry.
            const QString key = QStringLiteral("#%1").arg(position);
            if (doubleClick) {
                sim.dblClickItem(QStringLiteral("lstStore"), key);
            } else {
                // A single click only selects the entry, so the Open button has to follow. The
                // double click above does both in one action.
                sim.clickItem(QStringLiteral("lstStore"), key);
                sim.click(QStringLiteral("butOpen"));
            }
        });
    }
    // A saved workbook with these worksheet names, closed again.
    QString savedWorkbook(const QString& fileName, const QStringList& sheets = {QStringLiteral("Sheet1")}) {
        auto book = app->Workbooks()->Add();
        auto ws = book->Worksheets();
        for (int i = 0; i < sheets.size(); ++i) {
            // Worksheets count from 1 and i from 0. With one sheet present and i = 1, a sheet is
            // added after the last one and then named as Item(2). Sheets beyond the list keep
            // their default names.
            if (i >= ws->Count()) ws->Add(nullptr, ws->Item(ws->Count()));
            ws->Item(i + 1)->setName(sheets[i]);
        }
        const QString path = appFile(fileName);
        book->SaveAs(path);
        // The book is closed again so that openWorkbooks() starts from 0 and counts only what the
        // command under test opens.
        book->Close(false);
        return path;
    }
    // A cube item; the cube's own name in its archive may differ from the item's.
    void addCube(const QString& name, bool usedInEditor, const QByteArray& cubeName = QByteArray()) {
        auto cube = std::make_shared<Cube>();
        // The model cleans the names it is given; an archive can still carry any name.
        const QString placeholder(cubeName.size(), u'q');
        // The placeholder has as many characters as the wanted name has bytes. For "../Other" it
        // is eight letters q, so swapping the bytes below keeps the archive's size and any stored
        // length valid.
        cube->setName(cubeName.isEmpty() ? name : placeholder);
        cube->setUsedInEditor(usedInEditor);
        const QString file = appFile(QStringLiteral("cube.vtc"));
        cube->Save(file, false);
        QFile f(file);
        // A failed ASSERT leaves only this helper, not the calling test, which then goes on
        // without the item.
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        if (!cubeName.isEmpty()) {
            // Without this check a name stored in another form would make the replace do nothing,
            // and the test would run with the wrong cube name.
            ASSERT_TRUE(bytes.contains(placeholder.toLatin1()));
            bytes.replace(placeholder.toLatin1(), cubeName);
        }
        addStoreItem(name, FTYPE_MODELS, bytes);
        // The file is closed before it is deleted, since Windows can refuse to delete an open
        // file. Every call uses the same file name, so it must be gone before the next one.
        f.close();
        deleteFile(file);
    }
    int openWorkbooks() { return app->Workbooks()->Count(); }
};

TEST_F(OpenCommandsTest, CancelTheCloseBoxAndAnEmptyListOpenNothing) {
    const QString path = savedWorkbook(QStringLiteral("Sales.xls"));
    // Round 0 presses Cancel, round 1 uses the close box and round 2 presses Open with nothing in
    // the list.
    for (int way = 0; way < 3; ++way) {
        // Each round starts without the item. Round 0 has nothing to delete yet, and round 2 adds
        // no pointer afterwards, which is what makes its list empty.
        applicationStore().deleteItem(shell().storeFile, QStringLiteral("Sales"), FTYPE_PIVOT_TABLES);
        if (way < 2) addPointer(QStringLiteral("Sales"), FTYPE_PIVOT_TABLES, path);
        user().onModal(QStringLiteral("frmOpen"), [way](ui::Form& f) {
            Simulator sim(f);
            if (way == 0) sim.click(QStringLiteral("butCancel"));
            if (way == 1) sim.close();
            if (way == 2) sim.click(QStringLiteral("butOpen"));  // nothing listed
        });
        clickMenu({"Vantrel", "Open", "PivotTable"});
        EXPECT_EQ(openWorkbooks(), 0) << way;
        // The form object can still be read after the dialog has closed, and an empty selectedFile
        // is how it shows that nothing was chosen.
        EXPECT_TRUE(ui::forms(deliverable()).get<frmOpen>().selectedFile.isEmpty()) << way;
    }
    EXPECT_TRUE(user().prompts(ui::PromptKind::MessageBox).isEmpty());
}

TEST_F(OpenCommandsTest, OpenPivotTableOpensTheWorkbookThePointerNames) {
    const QString first = savedWorkbook(QStringLiteral("First.xls"));
    const QString second = savedWorkbook(QStringLiteral("Second.xls"));
    addPointer(QStringLiteral("First"), FTYPE_PIVOT_TABLES, first);
    addPointer(QStringLiteral("Second"), FTYPE_PIVOT_TABLES, second);
    // The second entry is taken so that a command which simply opened the first pointer would fail
    // here.
    pick(2, true);
    clickMenu({"Vantrel", "Open", "PivotTable"});
    ASSERT_EQ(openWorkbooks(), 1);
    EXPECT_EQ(app->ActiveWorkbook()->FullName(), second);
    auto& dialog = ui::forms(deliverable()).get<frmOpen>();
    // The dialog is unloaded by now, yet its selectedStoreFile still holds the item name. That
    // name is "Second", without the workbook's path or extension.
    EXPECT_FALSE(dialog.isLoaded());
    EXPECT_EQ(dialog.selectedStoreFile, QStringLiteral("Second"));
}

TEST_F(OpenCommandsTest, AMissingWorkbookOffersToDeleteItsItem) {
    struct Case {
        QStringList menu;
        int32_t type;
        int answer;
    };
    const Case cases[] = {
        {{"Vantrel", "Open", "PivotTable"}, FTYPE_PIVOT_TABLES, ui::vbNo},
        {{"Vantrel", "Open", "PivotTable"}, FTYPE_PIVOT_TABLES, ui::vbYes},
        {{"Vantrel", "Open", "Data Entry Worksheet"}, FTYPE_DATA_ENTRY, ui::vbNo},
        {{"Vantrel", "Open", "Data Entry Worksheet"}, FTYPE_DATA_ENTRY, ui::vbYes},
        {{"Vantrel", "Open", "Briefing Book"}, FTYPE_BRIEFING_BOOKS, ui::vbYes},
    };
    // The double is installed although no wizard should start, so that the count at the end can
    // prove it.
    ProtocolDouble::install(kBriefingBookProtocol);
    const QString gone = appFile(QStringLiteral("Gone.xls"));
    for (const Case& c : cases) {
        // Prompts add up over the rounds, so the record is cleared to let the size check below
        // count this round only.
        user().clearRecord();
        // After a No the item is still in the store, so the following Yes round adds the same name
        // and type again, and one deletion must then leave no "Gone" behind.
        addPointer(QStringLiteral("Gone"), c.type, gone);
        pick(1);
        user().answerMsgBox(c.answer);
        clickMenu(c.menu);
        ASSERT_EQ(user().prompts(ui::PromptKind::MessageBox).size(), 1);
        const ui::Prompt p = user().prompts(ui::PromptKind::MessageBox).at(0);
        EXPECT_EQ(p.text, QStringLiteral("The file '") + gone + QStringLiteral("' no longer exists.\r\rDo you want to delete the profile?"));
        EXPECT_EQ(p.title, QStringLiteral("Error"));
        EXPECT_EQ(p.style, 69684);
        // The item must remain exactly when the answer was No. One comparison covers both
        // directions.
        EXPECT_EQ(storeItems(c.type).contains(QStringLiteral("Gone")), c.answer == ui::vbNo) << c.type;
    }
    EXPECT_EQ(ProtocolDouble::created(kBriefingBookProtocol.progId), 0);
}

TEST_F(OpenCommandsTest, ADataEntryWorkbookThatCannotBeOpenedIsSaidSo) {
    const QString path = appFile(QStringLiteral("Broken.xls"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file exists but its content is not a workbook, so the missing-file question does not
    // apply and the failure comes from opening it.
    f.write("not a workbook");
    f.close();
    addPointer(QStringLiteral("Broken"), FTYPE_DATA_ENTRY, path);
    pick(1);
    user().answerMsgBox(ui::vbOK);
    clickMenu({"Vantrel", "Open", "Data Entry Worksheet"});
    EXPECT_EQ(openWorkbooks(), 0);
    EXPECT_EQ(user().prompts(ui::PromptKind::MessageBox).at(0).text, QStringLiteral("The file '") + path + QStringLiteral("' could not be opened."));
}

TEST_F(OpenCommandsTest, OpenBriefingBookLoadsTheBookIntoTheWizard) {
    ProtocolDouble::install(kBriefingBookProtocol);
    const QString book = appFile(QStringLiteral("Review.ka3"));
    QFile f(book);
    // An empty file is enough, because the command only needs the path to exist and the double
    // records the path without reading the book.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    addPointer(QStringLiteral("Review"), FTYPE_BRIEFING_BOOKS, book);
    pick(1);
    clickMenu({"Vantrel", "Open", "Briefing Book"});
    auto& form = ui::forms(deliverable()).get<frmBriefingBook>();
    EXPECT_TRUE(form.visible());
    // The briefing book form holds no object in theDLL after opening, unlike the data loading
    // form, where it is the menus object.
    EXPECT_EQ(form.theDLL, nullptr);
    // The whole log is compared, so the order counts: the store path is set first, then the book
    // is loaded, and begin() comes last.
    EXPECT_EQ(ProtocolDouble::last(kBriefingBookProtocol.progId)->log(),
              QStringList({QStringLiteral("let ApplicationPath=") + shell().storeFile, QStringLiteral("call loadBB(") + book + u')',
                           QStringLiteral("call begin()")}));
    EXPECT_FALSE(menus->changesMade);
}

TEST_F(OpenCommandsTest, OpenDataLoadingProfileHandsTheProfileNameToTheWizard) {
    ProtocolDouble::install(kDataImportProtocol);
    addStoreItem(QStringLiteral("Daily"), FTYPE_DATA_LOADING, "Cube=Sales\r\n");
    addStoreItem(QStringLiteral("Monthly"), FTYPE_DATA_LOADING, "Cube=Sales\r\n");
    // Both profiles have the same content, so only the name passed to the wizard can show that the
    // second one was chosen.
    pick(2);
    clickMenu({"Vantrel", "Open", "Data Loading Profile"});
    auto& form = ui::forms(deliverable()).get<frmDataLoadingProfile>();
    EXPECT_TRUE(form.visible());
    EXPECT_EQ(form.theDLL, menus.get());
    const QStringList log = ProtocolDouble::last(kDataImportProtocol.progId)->log();
    // Calling last() on an empty list is not allowed in Qt, so the test stops here if nothing was
    // logged.
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.last(), QStringLiteral("call LoadProfile(Monthly)"));
    EXPECT_FALSE(ui::forms(deliverable()).get<frmOpen>().isLoaded());
    EXPECT_FALSE(menus->changesMade);
}

TEST_F(OpenCommandsTest, OpenCubeHandsTheCubeToTheCubeWizardAtItsStep) {
    ProtocolDouble::install(kCubeWizardProtocol);
    // The list shows the cubes in the order they were added, not by name: Sales is position 1 and
    // Budget position 2.
    addCube(QStringLiteral("Sales"), false);
    addCube(QStringLiteral("Budget"), true);
    const QString head = QStringLiteral("let storePath=") + shell().storeFile;
    struct Case {
        int position;
        QStringList settings;
    };
    // The used-in-editor flag decides the start step: Sales has it off and starts at step 2,
    // Budget has it on and starts at step 9. The two paths also set the same properties in a
    // different order, which the expected lists follow.
    const Case cases[] = {
        {1,
         {QStringLiteral("let excelApplication=<object>"), QStringLiteral("let cubeModel=<object>"), head,
          QStringLiteral("let editorMode=True"), QStringLiteral("let startStep=2")}},
        {2,
         {QStringLiteral("let cubeModel=<object>"), head, QStringLiteral("let excelApplication=<object>"),
          QStringLiteral("let editorMode=True"), QStringLiteral("let startStep=9")}},
    };
    for (const Case& c : cases) {
        pick(c.position);
        clickMenu({"Vantrel", "Open", "Cube"});
        auto& form = ui::forms(deliverable()).get<frmVelmoraModel>();
        ASSERT_TRUE(form.visible());
        ProtocolDouble* d = ProtocolDouble::last(kCubeWizardProtocol.progId);
        // These four entries are common to both cubes and come before the settings of the case.
        // The store path therefore appears twice in the full log.
        QStringList expected = {head, QStringLiteral("let excelApplication=<object>"), QStringLiteral("call startWizard()"),
                                QStringLiteral("let openExisting=True")};
        expected += c.settings;
        // The complete log is compared, so calls left over from the first round would make the
        // second one fail.
        EXPECT_EQ(d->log(), expected);
        // The double keeps the object it was given, so the test can check that the cube itself was
        // passed and that it carries the store path.
        auto cube = std::dynamic_pointer_cast<Cube>(d->value(QStringLiteral("cubeModel")).toObject());
        ASSERT_TRUE(cube);
        EXPECT_EQ(cube->name(), c.position == 1 ? QStringLiteral("Sales") : QStringLiteral("Budget"));
        EXPECT_EQ(cube->applicationPath(), shell().storeFile);
        form.unload();
        pumpEvents();  // the event loop's turn between two commands
    }
    EXPECT_FALSE(menus->changesMade);
}

TEST_F(OpenCommandsTest, ACubeHeldOpenElsewhereIsNotOpened) {
    ProtocolDouble::install(kCubeWizardProtocol);
    addCube(QStringLiteral("Sales"), false);
    const QString cub = appFile(QStringLiteral("Sales.cub"));
    QFile f(cub);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // A stray probe file does not make the cube look held, and the cube file is not touched.
    QFile probe(appFile(QStringLiteral("temp.!!!")));
    ASSERT_TRUE(probe.open(QIODevice::WriteOnly));
    probe.close();
    // A cube file that nobody holds counts as free, and so does a cube with no file at all.
    EXPECT_FALSE(checkIfCubeIsOpen(shell().storeFile, QStringLiteral("Sales")));
    EXPECT_FALSE(checkIfCubeIsOpen(shell().storeFile, QStringLiteral("NoCubeFile")));
    {
        // The hold lasts until the end of this block, so it covers the whole command and is
        // released before the checks that follow.
        FileHold hold(cub);
        pick(1);
        user().answerMsgBox(ui::vbOK);
        clickMenu({"Vantrel", "Open", "Cube"});
    }
    const ui::Prompt p = user().prompts(ui::PromptKind::MessageBox).at(0);
    EXPECT_EQ(p.text, QStringLiteral("This cube is being held open by another process.  You will not be able to modify this cube "
                                     "until you close the other process"));
    EXPECT_EQ(p.title, QStringLiteral("Warning"));
    EXPECT_EQ(p.style, 69680);
    EXPECT_EQ(ProtocolDouble::created(kCubeWizardProtocol.progId), 0);
    EXPECT_TRUE(fileExists(cub));
}

TEST_F(OpenCommandsTest, ACubeNameThatIsNoFileNameIsRefused) {
    ProtocolDouble::install(kCubeWizardProtocol);
    // The store item is called "Other" but the cube inside is named "../Other". The refusal must
    // therefore come from the name read from the archive, not from the name in the list.
    addCube(QStringLiteral("Other"), false, "../Other");
    pick(1);
    user().answerMsgBox(ui::vbOK);
    clickMenu({"Vantrel", "Open", "Cube"});
    EXPECT_EQ(user().prompts(ui::PromptKind::MessageBox).at(0).text,
              QStringLiteral("The cube name '../Other' cannot be used as a file name.  The cube can't be opened."));
    EXPECT_EQ(ProtocolDouble::created(kCubeWizardProtocol.progId), 0);
}

TEST_F(OpenCommandsTest, SavedWorkbooksAreFiledByTheirMarkerSheets) {
    struct Case {
        QString file;
        QStringList sheets;
        int32_t type;  // 0: not filed
        QString item;
    };
    // The cases show the rules. Only the last extension is dropped, so "Sales.2001.xls" becomes
    // "Sales.2001". A data entry sheet wins over a pivot sheet in the same book. "My Connection"
    // is recognised by part of its name, but lower case "connection" is not.
    const Case cases[] = {
        {QStringLiteral("Sales.2001.xls"), {QStringLiteral("Notes"), QStringLiteral("Vantrel Pivot")}, 5, QStringLiteral("Sales.2001")},
        {QStringLiteral("Entry.xls"), {QStringLiteral("Data Entry Details"), QStringLiteral("Vantrel Pivot")}, 3, QStringLiteral("Entry")},
        {QStringLiteral("Report.xls"), {QStringLiteral("My Connection")}, 4, QStringLiteral("Report")},
        {QStringLiteral("Lower.xls"), {QStringLiteral("connection")}, 0, QString()},
        {QStringLiteral("Plain.xls"), {QStringLiteral("Sheet1")}, 0, QString()},
    };
    for (const Case& c : cases) {
        const QString path = savedWorkbook(c.file, c.sheets);
        auto book = app->Workbooks()->Open(path);
        menus->writeToStore(book);
        // Filing must leave events switched on again, also for a workbook that is not filed.
        EXPECT_FALSE(shell().ignoreEvents);
        book->Close(false);
        // Workbooks that are not filed have no item to look up. The counts after the loop show
        // that they added nothing under the three types.
        if (c.type == 0) continue;
        EXPECT_TRUE(storeItems(c.type).contains(c.item)) << c.file.toStdString();
        const QString copy = appFile(QStringLiteral("pointer.txt"));
        ASSERT_TRUE(applicationStore().extractItem(shell().storeFile, c.item, copy, c.type));
        QFile f(copy);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // A pointer item is one line of text: the full path of the workbook in UTF-8, ended by a
        // carriage return and line feed.
        EXPECT_EQ(f.readAll(), (path + QStringLiteral("\r\n")).toUtf8());
        f.close();
        // The copy is removed so that the next round extracts to a free name.
        deleteFile(copy);
    }
    for (int32_t type : {3, 4, 5}) EXPECT_EQ(storeItems(type).size(), 1) << type;
    // A name without a dot is returned whole.
    EXPECT_EQ(pointerItemName(QStringLiteral("NoDot")), QStringLiteral("NoDot"));
}

// A cube item whose archive cannot be read: the failure is reported, screen updating is back on, the
// temporary copy is gone (checked at the end of every test) and no wizard starts.
TEST_F(OpenCommandsTest, ACubeThatCannotBeReadIsReportedAndLeavesNothingBehind) {
    ProtocolDouble::install(kCubeWizardProtocol);
    addStoreItem(QStringLiteral("Broken"), FTYPE_MODELS, QByteArray::fromHex("0100000002"));
    atWindow();  // the window shows its menus before code turns screen updating off
    // Screen updating is turned off beforehand, so finding it on afterwards proves that the failed
    // command restored it.
    app->setScreenUpdating(false);
    pick(1);
    expectedTraps = 1;
    clickMenu({"Vantrel", "Open", "Cube"});
    // The unreadable cube and the empty pointer file in the next test end in the same error
    // number.
    EXPECT_EQ(deliverable().lastTrap()->number, 62);
    EXPECT_TRUE(app->ScreenUpdating());
    EXPECT_EQ(ProtocolDouble::created(kCubeWizardProtocol.progId), 0);
    // The error leaves its state behind, so the forms are unloaded and the error flag is cleared
    // before the tear-down runs.
    ui::forms(deliverable()).unloadAll();
    deliverable().setErrorShown(false);
}

TEST_F(OpenCommandsTest, AnEmptyPointerFileTakesTheErrorPath) {
    // A pointer with no content has no path to look for, so the command ends in a trapped error
    // instead of asking whether to delete the item.
    addStoreItem(QStringLiteral("Empty"), FTYPE_PIVOT_TABLES, QByteArray());
    pick(1);
    expectedTraps = 1;
    clickMenu({"Vantrel", "Open", "PivotTable"});
    EXPECT_EQ(deliverable().lastTrap()->number, 62);
    EXPECT_EQ(openWorkbooks(), 0);
    ui::forms(deliverable()).unloadAll();
    deliverable().setErrorShown(false);
}

}  // namespace
}  // namespace vt::vtmain::testing
