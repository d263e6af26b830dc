// Workbooks and sheets: adding, opening, saving, closing, names, copies, deletion, visibility,
// protection and objects that outlive their sheet or workbook.

#include "sheet_fixture.h"
#include "runtime/testing/other_program.h"
#include "sheet/testing/event_record.h"

#include <QDir>
#include <QFile>

namespace vt::sheet::testing {

class WorkbookTest : public SheetTest {
protected:
    QString emptyFile(const QString& name) {
        const QString path = folder + QLatin1Char('/') + name;
        QFile f(path);
        // Opening for writing creates the file with no content, and QFile closes it when the
        // function returns, so the path is free for the test to open.
        f.open(QIODevice::WriteOnly);
        return path;
    }
};

TEST_F(WorkbookTest, NewWorkbooksAndTheirSheets) {
    auto b1 = app->Workbooks()->Add();
    auto b2 = app->Workbooks()->Add();
    EXPECT_EQ(str(b1->Name()), "Book1");
    EXPECT_EQ(str(b2->Name()), "Book2");
    EXPECT_EQ(str(b2->Path()), "");
    EXPECT_EQ(app->ActiveWorkbook(), b2);
    // Names are matched without regard to letter case, and numbers count from 1 in the order of
    // adding. A name or number that is not there raises 9, subscript out of range.
    EXPECT_EQ(app->Workbooks()->Item("book1"), b1);
    EXPECT_EQ(app->Workbooks()->Item(2), b2);
    EXPECT_EQ(errorNumberOf([&] { app->Workbooks()->Item("Book9"); }), 9);
    EXPECT_EQ(errorNumberOf([&] { app->Workbooks()->Item(3); }), 9);
    EXPECT_EQ(b2->Worksheets()->Count(), 3);
    EXPECT_EQ(str(b2->ActiveSheet()->Name()), "Sheet1");
    EXPECT_EQ(b2->Worksheets()->Item("SHEET2"), b2->Worksheets()->Item(2));  // one object per sheet
    EXPECT_EQ(errorNumberOf([&] { b2->Worksheets()->Item("Sheet9"); }), 9);
    // Added sheets go before the active sheet and become active, so repeated adds reverse.
    b2->Worksheets()->Add();
    // Each add lands before the sheet that is active at that moment: Sheet4 goes before Sheet1,
    // then Sheet5 before Sheet4.
    b2->Worksheets()->Add();
    QStringList names;
    for (const SheetRef& s : b2->Sheets()->list()) names << s->Name();
    EXPECT_EQ(names, QStringList({"Sheet5", "Sheet4", "Sheet1", "Sheet2", "Sheet3"}));
    EXPECT_EQ(str(app->ActiveSheet()->Name()), "Sheet5");
    // The first argument is the sheet to go before, the second the sheet to go after. Five sheets
    // exist and Sheet3 is last, so the new one gets index 6.
    auto after = b2->Worksheets()->Add(nullptr, b2->Sheets()->Item("Sheet3"));
    EXPECT_EQ(after->Index(), 6);
    EXPECT_EQ(app->ActiveSheet(), after);
    // Chart sheets are sheets but not worksheets.
    auto chart = b2->Charts()->Add();
    EXPECT_EQ(app->ActiveChart(), chart);
    // Three original worksheets and three added ones make 6; the chart sheet brings Sheets to 7.
    EXPECT_EQ(b2->Sheets()->Count(), 7);
    EXPECT_EQ(b2->Worksheets()->Count(), 6);
    EXPECT_EQ(app->Selection().toObject(), chart);
    // With a chart sheet active the selection is the chart itself, which has no Address, so the
    // lookup by name raises 438.
    EXPECT_EQ(errorNumberOf([&] { getMember(app->Selection().toObject(), "Address"); }), 438);
}

TEST_F(WorkbookTest, SheetNamesAreCheckedAndCopiesNamedAfterTheirSource) {
    auto wb = app->Workbooks()->Add();
    auto s1 = sheet(wb, "Sheet1");
    // Refused are an empty name, one of 32 characters, each of the seven forbidden characters, and
    // a name that another sheet already has in other letters.
    for (const QString& bad : {QString(), QString(32, 'x'), QString("a:b"), QString("a\\b"), QString("a/b"),
                               QString("a?b"), QString("a*b"), QString("a[b"), QString("a]b"), QString("sheet2")})
        EXPECT_EQ(errorNumberOf([&] { s1->setName(bad); }), 1004) << str(bad);
    // 31 characters is the longest name accepted, one fewer than the refused case above.
    s1->setName(QString(31, 'y'));
    s1->setName("Report");
    s1->setName("report");  // its own name in other letters
    s1->Copy(nullptr, s1);
    EXPECT_EQ(str(app->ActiveSheet()->Name()), "report (2)");
    // Copying the same source again skips "report (2)", which is taken. The copy goes before s1,
    // which was first, so it gets index 1.
    s1->Copy(s1);
    EXPECT_EQ(str(app->ActiveSheet()->Name()), "report (3)");
    EXPECT_EQ(app->ActiveSheet()->Index(), 1);
    // Numbering goes on from the three original sheets: "Sheet1" is free since the renaming but is
    // not used again.
    EXPECT_EQ(str(wb->Worksheets()->Add()->Name()), "Sheet4");
}

TEST_F(WorkbookTest, CopiedSheetsCarryEverything) {
    auto wb = buildWorkbook(*app, R"(
sheet Report
A1 Caption | fill=15 bold comment="note"
B2 =A1&"x"
C3 1234.5 | fmt=#,##0.00
width B 20
)");
    auto src = sheet(wb, "Report");
    src->setRowHeightDirect(2, 30);
    src->Copy(nullptr, src);
    auto copy = active();
    EXPECT_EQ(str(copy->Name()), "Report (2)");
    QString expected = dumpSheet(*src);
    // The two dumps may differ in the sheet's name alone, so the name is replaced in the source's
    // dump and everything else must match exactly.
    expected.replace("sheet Report ", "sheet Report (2) ");
    EXPECT_EQ(str(dumpSheet(*copy)), str(expected));
    // The copy needs a comment object of its own; a shared one would let an edit on one sheet show
    // on the other.
    EXPECT_NE(copy->Range("A1")->Comment(), src->Range("A1")->Comment());
    EXPECT_EQ(copy->Range("B2")->RowHeight(), Variant(30.0));
    // The copied formula must read A1 of its own sheet: the copy recalculates to "changedx" while
    // the source stays at "Captionx".
    copy->Range("A1")->setValue("changed");
    EXPECT_EQ(copy->Range("B2")->Value(), Variant("changedx"));
    EXPECT_EQ(src->Range("B2")->Value(), Variant("Captionx"));
}

TEST_F(WorkbookTest, DeletingSheetsAsksAndKeepsOneVisible) {
    auto wb = app->Workbooks()->Add();
    auto s2 = sheet(wb, "Sheet2");
    // Delete asks first, and Cancel leaves the sheet alive; the second attempt is answered with
    // OK.
    prompts.answer(vbCancel);
    s2->Delete();
    EXPECT_TRUE(s2->alive());
    EXPECT_EQ(str(prompts.asked().back().text), str(deleteSheetPrompt()));
    prompts.answer(vbOK);
    s2->Delete();
    EXPECT_EQ(wb->Worksheets()->Count(), 2);
    EXPECT_EQ(errorNumberOf([&] { s2->Name(); }), 424);
    // From here no question is expected, and one without a scripted answer would fail the test in
    // TearDown.
    app->setDisplayAlerts(false);
    // Sheet2 is gone, so hiding Sheet3 leaves Sheet1 as the last visible sheet.
    sheet(wb, "Sheet3")->setVisible(xlSheetHidden);
    EXPECT_EQ(errorNumberOf([&] { sheet(wb, "Sheet1")->Delete(); }), 1004);  // the last visible one
    sheet(wb, "Sheet3")->Delete();                                             // a hidden one may go
    EXPECT_EQ(wb->Worksheets()->Count(), 1);
    EXPECT_EQ(sheet::eventRecord(*app).history("DisplayAlerts"), QStringList({"False"}));
}

TEST_F(WorkbookTest, HiddenAndVeryHiddenSheets) {
    auto wb = app->Workbooks()->Add();
    auto s1 = sheet(wb, "Sheet1"), s2 = sheet(wb, "Sheet2"), s3 = sheet(wb, "Sheet3");
    s2->setVisible(xlSheetVeryHidden);
    EXPECT_EQ(s2->Visible(), xlSheetVeryHidden);
    EXPECT_EQ(errorNumberOf([&] { s2->Activate(); }), 1004);
    // Visible accepts a Boolean as well as the constants: False reads back as xlSheetHidden, and
    // True shows the sheet again.
    s3->setVisible(false);
    EXPECT_EQ(s3->Visible(), xlSheetHidden);
    EXPECT_EQ(errorNumberOf([&] { s3->Activate(); }), 1004);
    // Sheet2 and Sheet3 are both hidden now, so hiding Sheet1 would leave nothing to show.
    EXPECT_EQ(errorNumberOf([&] { s1->setVisible(xlSheetHidden); }), 1004);
    EXPECT_EQ(errorNumberOf([&] { s1->setVisible(5); }), 1004);
    s3->setVisible(true);
    s3->Activate();
    // Sheet2 lies between the two but is very hidden, so it is passed over and Sheet1 becomes
    // active.
    s3->setVisible(xlSheetHidden);  // hiding the active sheet activates its neighbour
    EXPECT_EQ(app->ActiveSheet(), s1);
    // The same property reached by name must agree with the direct calls, for reading and for
    // writing; an unknown name raises 438.
    EXPECT_EQ(getMember(s2, "Visible"), Variant(xlSheetVeryHidden));
    letMember(s2, "Visible", Variant(xlSheetVisible));
    EXPECT_EQ(s2->Visible(), xlSheetVisible);
    EXPECT_EQ(errorNumberOf([&] { getMember(s2, "Nonsense"); }), 438);
}

TEST_F(WorkbookTest, SheetProtectionIsEnforcedWithItsPassword) {
    auto wb = buildWorkbook(*app, R"(
sheet Report
A1 locked
B1 | unlocked
)");
    auto s = sheet(wb, "Report");
    s->Protect("Secret");
    EXPECT_TRUE(s->ProtectContents());
    EXPECT_TRUE(s->ProtectDrawingObjects());
    EXPECT_EQ(errorNumberOf([&] { s->Range("A1")->setValue(1); }), 1004);
    // The range mixes a locked and an unlocked cell. One locked cell is enough to refuse the whole
    // call, and A1 keeps its value.
    EXPECT_EQ(errorNumberOf([&] { s->Range("A1:B1")->ClearContents(); }), 1004);
    EXPECT_EQ(s->Range("A1")->Value(), Variant("locked"));
    s->Range("B1")->setValue(2);  // unlocked cells can be written
    EXPECT_EQ(s->Range("B1")->Value(), Variant(2.0));
    // Unlocking a cell frees its contents only: formatting, comments, deleting rows and column
    // widths stay refused, even where B1 is concerned.
    EXPECT_EQ(errorNumberOf([&] { s->Range("B1")->Interior()->setColorIndex(3); }), 1004);
    EXPECT_EQ(errorNumberOf([&] { s->Range("B1")->AddComment("x"); }), 1004);
    EXPECT_EQ(errorNumberOf([&] { s->Rows(1)->Delete(); }), 1004);
    EXPECT_EQ(errorNumberOf([&] { s->Columns(1)->setColumnWidth(3); }), 1004);
    s->Protect("Secret");  // the same password again: nothing changes
    EXPECT_EQ(errorNumberOf([&] { s->Protect("other"); }), 1004);
    EXPECT_EQ(errorNumberOf([&] { s->Unprotect("secret"); }), 1004);  // letter case counts
    EXPECT_EQ(errorNumberOf([&] { s->Unprotect(); }), 1004);
    s->Unprotect("Secret");
    EXPECT_FALSE(s->ProtectContents());
    s->Unprotect("anything");  // an unprotected sheet: nothing
    s->Range("A1")->setValue(1);
    // Protected for the user interface only: code writes, the person is refused with a message.
    s->Protect("", true, true, true, true);
    s->Range("A1")->setValue(3);
    Person person(app);
    // The refusal is shown as a message, which needs an answer of its own in the script.
    prompts.answer(vbOK);
    EXPECT_FALSE(person.type("A1", "4"));
    EXPECT_EQ(str(prompts.asked().back().text), str(protectedCellMessage()));
    EXPECT_EQ(s->Range("A1")->Value(), Variant(3.0));
    EXPECT_NE(passwordHash("Secret"), passwordHash("secret"));
    // The hash tells letter case apart, as Unprotect does above, and an empty password gives 0.
    EXPECT_EQ(passwordHash(""), 0);
}

TEST_F(WorkbookTest, WorkbookStructureProtection) {
    auto wb = app->Workbooks()->Add();
    auto s1 = sheet(wb, "Sheet1");
    wb->Protect("pw");
    EXPECT_TRUE(wb->ProtectStructure());
    EXPECT_FALSE(wb->ProtectWindows());
    // Turned off so that deleting s1 is tested for its refusal and not for its question.
    app->setDisplayAlerts(false);
    EXPECT_EQ(errorNumberOf([&] { wb->Worksheets()->Add(); }), 1004);
    EXPECT_EQ(errorNumberOf([&] { s1->setName("New"); }), 1004);
    EXPECT_EQ(errorNumberOf([&] { s1->Delete(); }), 1004);
    EXPECT_EQ(errorNumberOf([&] { sheet(wb, "Sheet2")->setVisible(xlSheetHidden); }), 1004);
    EXPECT_EQ(errorNumberOf([&] { s1->Copy(nullptr, s1); }), 1004);
    // Structure protection covers adding, renaming, deleting, hiding and copying sheets; cells can
    // still be written.
    s1->Range("A1")->setValue("contents may change");
    // Repeating the same password is accepted, while "PW" differs in letter case and is refused.
    wb->Protect("pw");
    EXPECT_EQ(errorNumberOf([&] { wb->Protect("PW"); }), 1004);
    EXPECT_EQ(errorNumberOf([&] { wb->Unprotect("wrong"); }), 1004);
    wb->Unprotect("pw");
    s1->setName("New");
    EXPECT_EQ(str(s1->Name()), "New");
}

TEST_F(WorkbookTest, OpeningFiles) {
    // An empty file opens as a workbook with a single sheet, named after the file without its last
    // extension: "1.Cube.xlt" gives "1.Cube".
    const QString marker = emptyFile("1.Cube.xlt");
    auto wb = app->Workbooks()->Open(marker);
    EXPECT_EQ(str(wb->Name()), "1.Cube.xlt");
    EXPECT_EQ(str(wb->FullName()), str(marker));
    EXPECT_EQ(str(wb->Path()), str(folder));
    EXPECT_TRUE(wb->Saved());
    EXPECT_EQ(wb->Worksheets()->Count(), 1);
    EXPECT_EQ(str(wb->Worksheets()->Item(1)->Name()), "1.Cube");
    // Makes Book1 active, so that opening the first file again has a workbook to deactivate.
    // Clearing the record afterwards keeps Book1's own events out of the comparison.
    app->Workbooks()->Add();
    sheet::eventRecord(*app).clear();
    EXPECT_EQ(app->Workbooks()->Open(marker), wb);  // already open: activated, no WorkbookOpen
    EXPECT_EQ(appEvents(), QStringList({"Application.WorkbookDeactivate(Book1)", "Application.WorkbookActivate(1.Cube.xlt)"}));
    EXPECT_EQ(errorNumberOf([&] { app->Workbooks()->Open(folder + "/missing.xls"); }), 1004);
    QDir().mkpath(folder + "/other");
    // The path differs but the file name is the same, and two open workbooks cannot share a name.
    QFile::copy(marker, folder + "/other/1.Cube.xlt");
    EXPECT_EQ(errorNumberOf([&] { app->Workbooks()->Open(folder + "/other/1.Cube.xlt"); }), 1004);  // same name
    QFile f(folder + "/data.xls");
    f.open(QIODevice::WriteOnly);
    // Unlike an empty file, one with content that cannot be read as a workbook is refused.
    f.write("not a workbook");
    f.close();
    EXPECT_EQ(errorNumberOf([&] { app->Workbooks()->Open(folder + "/data.xls"); }), 1004);
    const QString held = emptyFile("held.xls");
    {
        // Each hold lasts for its block only; both must be released before the same file is opened
        // successfully below.
        FileHold other(held);  // another component has it open
        EXPECT_EQ(errorNumberOf([&] { app->Workbooks()->Open(held); }), 1004);
    }
    {
        testkit::OtherProgramHold other(held);  // another program has it open
        EXPECT_EQ(errorNumberOf([&] { app->Workbooks()->Open(held); }), 1004);
    }
    // An open workbook holds its file: it cannot be deleted until the workbook closes.
    auto opened = app->Workbooks()->Open(held);
    EXPECT_TRUE(isHeld(held));
    opened->Close();
    EXPECT_FALSE(isHeld(held));
}

TEST_F(WorkbookTest, SavingAndClosing) {
    auto wb = app->Workbooks()->Add();
    sheet(wb, "Sheet1")->Range("A1")->setValue(1);
    EXPECT_FALSE(wb->Saved());
    wb->Save();  // never saved: Name + ".xls" in the default folder, without asking
    EXPECT_EQ(str(wb->Name()), "Book1.xls");
    EXPECT_TRUE(wb->Saved());
    EXPECT_TRUE(QFile::exists(wb->FullName()));
    const QString target = folder + "/Report.xls";
    wb->SaveAs(target);
    EXPECT_EQ(str(wb->FullName()), str(target));
    // The format lists the paths it wrote in order, so the last entry is the file just saved.
    EXPECT_EQ(files->written.back(), target);
    {
        // While another program holds the target, Save raises 1004 instead of writing.
        testkit::OtherProgramHold other(target);
        EXPECT_EQ(errorNumberOf([&] { wb->Save(); }), 1004);
    }
    // Close asks while there are changes: Cancel keeps it, No closes without saving.
    sheet(wb, "Sheet1")->Range("A1")->setValue(2);
    prompts.answer(vbCancel);
    wb->Close();
    EXPECT_TRUE(wb->alive());
    EXPECT_EQ(str(prompts.asked().back().text), "Do you want to save the changes you made to 'Report.xls'?");
    EXPECT_EQ(prompts.asked().back().buttons, vbYesNoCancel | vbExclamation);
    // Counted before the Yes, so that closing must add exactly one write. The same number serves
    // at the end of the test to show that b2 and b3 wrote nothing.
    const int writes = static_cast<int>(files->written.size());
    prompts.answer(vbYes);
    wb->Close();
    EXPECT_FALSE(wb->alive());
    EXPECT_EQ(static_cast<int>(files->written.size()), writes + 1);
    EXPECT_EQ(app->Workbooks()->Count(), 0);
    // With the last workbook closed there is no active workbook or sheet, and Selection is
    // Nothing.
    EXPECT_EQ(app->ActiveWorkbook(), nullptr);
    EXPECT_EQ(app->ActiveSheet(), nullptr);
    EXPECT_TRUE(app->Selection().isNothing());
    // Without alerts, and with SaveChanges False, nothing is asked or saved.
    auto b2 = app->Workbooks()->Add();
    sheet(b2, "Sheet1")->Range("A1")->setValue(2);
    b2->Close(false);
    auto b3 = app->Workbooks()->Add();
    sheet(b3, "Sheet1")->Range("A1")->setValue(2);
    app->setDisplayAlerts(false);
    b3->Close();
    EXPECT_EQ(static_cast<int>(files->written.size()), writes + 1);
}

TEST_F(WorkbookTest, ObjectsOfDeletedSheetsAndClosedWorkbooksRaise424) {
    auto wb = app->Workbooks()->Add();
    auto s = sheet(wb, "Sheet2");
    // Taken while the sheet is alive. The shared pointer keeps the object itself valid after the
    // deletion, but its calls must raise 424, object required.
    auto range = s->Range("A1:B2");
    app->setDisplayAlerts(false);
    s->Delete();
    for (auto f : std::vector<std::function<void()>>{[&] { s->Name(); }, [&] { s->Activate(); },
                                                      [&] { range->Value(); }, [&] { range->setValue(1); },
                                                      [&] { range->Address(); }})
        EXPECT_EQ(errorNumberOf(f), 424);
    auto s1 = sheet(wb, "Sheet1");
    auto cell = s1->Range("A1");
    // Nothing in the workbook was edited through a cell and alerts are off, so it closes without a
    // question. Sheets and cells obtained earlier become unusable together with it.
    wb->Close();
    EXPECT_EQ(errorNumberOf([&] { wb->Name(); }), 424);
    EXPECT_EQ(errorNumberOf([&] { s1->Cells(1, 1); }), 424);
    EXPECT_EQ(errorNumberOf([&] { cell->Text(); }), 424);
}

TEST_F(WorkbookTest, ApplicationSettingsAndHistories) {
    EXPECT_EQ(str(app->Version()), "9.0");
    EXPECT_FALSE(app->Visible());
    EXPECT_TRUE(app->TemplatesPath().endsWith(QDir::separator()));
    EXPECT_EQ(getMember(app, "TemplatesPath"), Variant(app->TemplatesPath()));
    // Kept for the comparison below: an empty caption restores the standard one.
    const QString standard = app->Caption();
    app->setCaption("Vantrel - Data Entry");
    EXPECT_EQ(str(app->Caption()), "Vantrel - Data Entry");
    app->setCaption("");
    EXPECT_EQ(app->Caption(), standard);
    app->setScreenUpdating(false);
    app->setCursor(xlWait);
    app->setStatusBar("Loading...");
    EXPECT_EQ(app->StatusBar(), Variant("Loading..."));
    // False gives the status bar back to the application: the property then reads False, while the
    // text shown is "Ready".
    app->setStatusBar(false);
    EXPECT_EQ(app->StatusBar(), Variant(false));
    EXPECT_EQ(str(app->statusText()), "Ready");
    app->setCursor(xlDefault);
    app->setScreenUpdating(true);
    EXPECT_EQ(sheet::eventRecord(*app).history("ScreenUpdating"), QStringList({"False", "True"}));
    // Histories hold each value set, in order and as text; constants appear as their numbers, so
    // xlWait is "2" and xlDefault "-4143".
    EXPECT_EQ(sheet::eventRecord(*app).history("Cursor"), QStringList({"2", "-4143"}));
    EXPECT_EQ(sheet::eventRecord(*app).history("StatusBar"), QStringList({"Loading...", "False"}));
    // This test adds no workbook, so Cells has no sheet to refer to.
    EXPECT_EQ(errorNumberOf([&] { app->Cells(1, 1); }), 1004);  // no active sheet
    EXPECT_EQ(errorNumberOf([&] { app->Dialogs(1); }), 438);
}

}  // namespace vt::sheet::testing
