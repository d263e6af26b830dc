// Workbook files: what the layer writes comes back as it was, saves never damage the file that
// was there, files of other programs are read as far as they map, and a real spreadsheet
// program reads what the layer writes.

#include "runtime/dates.h"
#include "sheet/sheet.h"
#include "sheet/testing/sheet_kit.h"
#include "sheet/workbookfile.h"
#include "sheet/xlsx_package.h"
#include "sheet/worksheet.h"
#include "runtime/testing/expect_error.h"
#include "runtime/testing/qt_printers.h"
#include "runtime/testing/test_env.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <list>
#include <unistd.h>
#include <zip.h>

namespace vt::sheet {
namespace {

using vt::testkit::errorNumberOf;

// A test gets its own folder and a first application; `reopen` adds a second one, so that a file
// is read by an application which did not write it. The applications share one settings file and
// one prompts object.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder carries the running test's name, so tests that use the same file name, such
        // as kept.xls, do not meet each other's files.
        folder = vt::testkit::freshFolder(QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        app = newApp();
    }
    ApplicationRef newApp() {
        ApplicationOptions options;
        options.settingsFile = folder + QStringLiteral("/sheethost.json");
        auto a = Application::create(options);
        // The application is given the address of the fixture's member, so its questions go to the
        // same script whichever application of the test asks them.
        a->setPrompts(&prompts);
        return a;
    }
    WorksheetRef sheet(const WorkbookRef& wb, const QString& name) {
        // The cast gives null for a sheet of another kind, such as Chart1, so callers must name a
        // worksheet before they use the result unchecked.
        return std::dynamic_pointer_cast<Worksheet>(wb->Sheets()->Item(name));
    }
    // The dump without its first line (the workbook's name differs after a save).
    static QString body(Workbook& wb) { return dumpWorkbook(wb).section(QLatin1Char('\n'), 1); }
    // Opens a file in an application of its own, as another run of the host would (the file's
    // workbook is closed first: an open workbook holds its file).
    WorkbookRef reopen(const QString& path) {
        // Both applications are searched, because the file may be held by the workbook that saved
        // it or by the one an earlier `reopen` returned.
        for (const ApplicationRef& a : {app, other})
            if (a)
                for (const WorkbookRef& wb : a->workbookList())
                    if (wb->FullName() == QFileInfo(path).absoluteFilePath()) {
                        // False drops unsaved changes, so what is read next is the file as it was
                        // last saved.
                        wb->Close(false);
                        // Leaves the workbook list right after the close, since closing may change
                        // that list. Only the inner loop ends; the other application is still
                        // searched.
                        break;
                    }
        // The member keeps the new application alive while the test works with the returned
        // workbook. The fixture lets go of the application from an earlier `reopen` here.
        other = newApp();
        return other->Workbooks()->Open(path);
    }
    // Lists what an unfinished save would leave behind. The names begin with a dot, which Unix
    // systems treat as hidden, so without the Hidden filter the list would be empty whatever lay
    // there.
    QStringList leftovers() const {
        return QDir(folder).entryList({QStringLiteral(".~*")}, QDir::Files | QDir::Hidden);
    }
    // Gives an empty array when the file cannot be opened. A test that compares two reads must
    // first check that one is not empty, or two failed reads would count as equal.
    static QByteArray fileBytes(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The assertion needs a function that returns void, and a failure ends this helper alone, not
    // the test that called it. The file is flushed and closed when `f` goes out of scope.
    void writeFile(const QString& path, const QByteArray& data) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }

    QString folder;
    // `other` is null until a test first makes a second application, which is why `reopen` checks
    // each reference before it uses it.
    ApplicationRef app, other;
    ScriptedPrompts prompts;
};

// Everything the system writes into a workbook.
const char* kRichWorkbook = R"(
sheet 'Data Entry' protect:secret
A1 12.5 | fmt=0.00 fill=15 bold font=3
A2 '0012 | unlocked
A3 =A1*2 | cached=25 fmt=#,##0.00
A4 ="a"&"b" | cached=ab
A5 =A1>1 | cached=TRUE
A6 =1/0 | cached=#DIV/0!
A7 =FOO(1) | cached=7
A8 #REF! | italic
A9 TRUE | align=right
A10 text with _x0041_ inside | comment="two\nlines" note-visible
A11 '=not a formula
B1 -1234567.875 | fmt=0% fill=0 font=0
B2 | fill=36 pattern=17
B3 Straße ünd 東京 | align=center comment="plain"
B4 0
width B 20.5
width C 3
height 3 30.75
sheet 'Other Sheet'
B2 0 | fmt=@
C3 the end
sheet Hidden hidden
A1 h
sheet 'Very Hidden' veryhidden
A1 vh
chart Chart1
active 'Other Sheet'
workbook protect:book
)";

// The dump taken before the save is the measure for the whole workbook. The checks after it ask
// the model for single values and then work with the read workbook: protection must still refuse
// writes and formulas must still recalculate.
TEST_F(FilesTest, EverythingWrittenComesBack) {
    auto wb = buildWorkbook(*app, QString::fromUtf8(kRichWorkbook));
    auto de = sheet(wb, "Data Entry");
    auto otherSheet = sheet(wb, "Other Sheet");
    // The workbook text protects this sheet, and writes to its locked cells would raise error
    // 1004. The same password is set again before the dump, so the protection goes into the file
    // too.
    de->Unprotect("secret");
    de->Range("C1")->setValue(QStringLiteral("='Data Entry'!$A$1+'Other Sheet'!B2"));  // a sheet further on
    de->Range("D1")->setValue(DateValue{45000.25});
    // The sum is not the double 0.3 but 0.30000000000000004, which takes 17 significant digits to
    // write. A writer that stopped at 15 digits would bring back 0.3 and fail the exact comparison
    // below.
    de->Range("D2")->setValue(0.1 + 0.2);
    // Spaces at both ends, a tab and a line break are what an XML writer or reader loses first if
    // white space is not marked and kept.
    de->Range("D3")->setValue(QStringLiteral("  spaced\ttext\nnext line  "));
    // Formats of a whole row and a whole column are checked below at Z7 and E300, cells that were
    // never written, so the format has to come from the row or column itself.
    de->Rows(7)->Interior()->setColorIndex(36);
    de->Columns(5)->Font()->setBold(true);
    de->Range("B3")->Comment()->Shape()->setWidth(150.25);
    de->Range("B3")->Comment()->Shape()->setHeight(40);
    de->Protect("secret");
    // Must come after the last change and before the save. `body` leaves out the first line, since
    // `SaveAs` gives the workbook a new name.
    const QString before = body(*wb);
    const QString path = folder + "/Rich.xls";
    wb->SaveAs(path);
    EXPECT_TRUE(wb->Saved());

    auto back = reopen(path);
    EXPECT_EQ(body(*back), before);
    EXPECT_EQ(back->Name().toStdString(), "Rich.xls");
    // Sheet order, kinds, visibility and the active sheet.
    QStringList names;
    // Visible reads -1 for a shown sheet, 0 for a hidden one and 2 for a very hidden one, so the
    // three states have to be told apart in the file.
    for (const SheetRef& s : back->sheetList()) names << QStringLiteral("%1:%2:%3").arg(s->Name(), s->typeName()).arg(s->Visible());
    EXPECT_EQ(names, QStringList({"Data Entry:Worksheet:-1", "Other Sheet:Worksheet:-1", "Hidden:Worksheet:0",
                                  "Very Hidden:Worksheet:2", "Chart1:Chart:-1"}));
    EXPECT_EQ(back->ActiveSheet()->Name().toStdString(), "Other Sheet");
    auto de2 = sheet(back, "Data Entry");
    // Values of every type, exactly.
    EXPECT_TRUE(de2->Range("D1")->Value().isDate());
    EXPECT_EQ(de2->Range("D1")->Value().toDate().serial, 45000.25);
    EXPECT_EQ(de2->Range("D2")->Value().toDouble(), 0.1 + 0.2);
    EXPECT_EQ(de2->Range("D3")->Value().toString(), QStringLiteral("  spaced\ttext\nnext line  "));
    // The file format reads _x0041_ as an escape for the letter A. Unless the writer escapes the
    // underscore, this text would come back as "text with A inside".
    EXPECT_EQ(de2->Range("A10")->Value().toString(), QStringLiteral("text with _x0041_ inside"));
    EXPECT_EQ(de2->Range("A8")->Value().toErrorValue().code, xlErrRef);
    EXPECT_EQ(de2->Range("A7")->Value().toDouble(), 7.0);  // a function the evaluator lacks keeps its result
    // A11 was entered with a leading apostrophe, so it is text that starts with an equals sign. It
    // must not turn into a formula on the way through the file.
    EXPECT_EQ(de2->Range("A11")->Formula().toString(), QStringLiteral("=not a formula"));
    // A1 holds 12.5 and B2 of the other sheet holds 0, so the sum is 12.5.
    EXPECT_EQ(de2->Range("C1")->Value().toDouble(), 12.5);
    // Sizes and the formats of whole rows and columns.
    EXPECT_EQ(de2->rowHeight(3), 30.75);
    EXPECT_EQ(de2->rowHeightMap().size(), 1u);  // rows of the standard height are not set one by one
    EXPECT_EQ(de2->Range("Z7")->Interior()->ColorIndex().toInt32(), 36);
    EXPECT_TRUE(de2->Range("E300")->Font()->Bold().toBool());
    // B2 has a pattern but no value, so cells that carry nothing but a format must be written as
    // well.
    EXPECT_EQ(de2->Range("B2")->Interior()->Pattern().toInt32(), 17);
    // Protection keeps its passwords.
    EXPECT_TRUE(de2->ProtectContents());
    // A1 is locked and refuses the write, while A2 was marked unlocked and takes the next one.
    // Both the sheet's protection and the lock of the single cell have to survive.
    EXPECT_EQ(errorNumberOf([&] { de2->Range("A1")->setValue(1); }), 1004);
    de2->Range("A2")->setValue(QStringLiteral("unlocked cells take writes"));
    EXPECT_EQ(errorNumberOf([&] { de2->Unprotect("wrong"); }), 1004);
    de2->Unprotect("secret");
    EXPECT_TRUE(back->ProtectStructure());
    EXPECT_EQ(errorNumberOf([&] { back->Worksheets()->Add(); }), 1004);
    // The password differs from the right one in the case of one letter, which must be enough to
    // refuse it.
    EXPECT_EQ(errorNumberOf([&] { back->Unprotect("Book"); }), 1004);
    back->Unprotect("book");
    // Live formulas after the open.
    sheet(back, "Other Sheet")->Range("B2")->setValue(2.5);
    // 12.5 + 2.5 = 15. The old result 12.5 would show that the formula came back as a stored
    // value, without its link to the other sheet.
    EXPECT_EQ(de2->Range("C1")->Value().toDouble(), 15.0);
}

// The second save starts from what the reader built, not from what the test text built. Anything
// the reader leaves out or changes in a way the writer cannot repeat shows up as a difference
// between the two dumps.
TEST_F(FilesTest, AReopenedWorkbookSavedAgainIsTheSame) {
    auto wb = buildWorkbook(*app, QString::fromUtf8(kRichWorkbook));
    const QString first = folder + "/first.xls", second = folder + "/second.xls";
    wb->SaveAs(first);
    auto back = reopen(first);
    const QString once = body(*back);
    back->SaveAs(second);
    auto again = reopen(second);
    EXPECT_EQ(body(*again), once);
}

// Replaces one part of a zip archive.
void replacePart(const QString& path, const char* part, const QByteArray& data) {
    int error = 0;
    // Flags of 0 open an archive that must already exist; nothing is created for a wrong path.
    zip_t* z = zip_open(QFile::encodeName(path).constData(), 0, &error);
    ASSERT_TRUE(z);
    // The source keeps the address and does not copy the bytes, and the last argument tells libzip
    // not to free them. `data` must therefore stay alive until `zip_close`, which it does as the
    // caller's argument.
    zip_source_t* s = zip_source_buffer(z, data.constData(), data.size(), 0);
    // Without the overwrite flag libzip refuses to add a name that the archive already has. The
    // result is the entry's index, or -1 on failure.
    ASSERT_GE(zip_file_add(z, part, s, ZIP_FL_OVERWRITE), 0);
    // The archive is written here; until this call the file on disk is unchanged.
    ASSERT_EQ(zip_close(z), 0);
}

// Returns an empty array if the archive or the part cannot be opened, so callers check for that
// before they use the bytes.
QByteArray readPart(const QString& path, const char* part) {
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    zip_file_t* f = z ? zip_fopen(z, part, 0) : nullptr;
    QByteArray out;
    char buf[4096];
    // Holds the count of the last read: 0 at the end of the part and -1 on an error, both of which
    // end the loop.
    zip_int64_t n;
    while (f && (n = zip_fread(f, buf, sizeof buf)) > 0) out.append(buf, n);
    if (f) zip_fclose(f);
    // Closes the archive without writing anything back.
    if (z) zip_discard(z);
    return out;
}

// The private part holds what the standard parts cannot say, but it may count only while those
// parts are as the layer wrote them. The test changes the stylesheet and the sheet part and
// expects the new standard parts to win.
TEST_F(FilesTest, ThePrivatePartIsIgnoredWhereAnotherProgramRewroteTheStandardParts) {
    auto wb = buildWorkbook(*app, "sheet S\nA1 1 | fill=0 bold\nB1 2 | fill=36");
    sheet(wb, "S")->Range("C1")->setValue(DateValue{45000.0});
    const QString path = folder + "/kept.xls";
    wb->SaveAs(path);
    // The workbook is closed first because an open one holds its file, and the parts are replaced
    // behind the layer's back.
    wb->Close(false);
    // Another program keeps the private part but writes its own stylesheet (here: every format
    // plain) and its own sheet part (here: the same cells in other words).
    replacePart(path, "xl/styles.xml",
                R"(<?xml version="1.0"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><cellXfs><xf/><xf/><xf/></cellXfs></styleSheet>)");
    const QByteArray sheetXml = readPart(path, "xl/worksheets/sheet1.xml");
    ASSERT_FALSE(sheetXml.isEmpty());
    // One added line break leaves the cells the same in meaning but changes the part's bytes. That
    // must be enough for the layer to see the sheet as rewritten.
    replacePart(path, "xl/worksheets/sheet1.xml", QByteArray(sheetXml).replace("<sheetData>", "<sheetData>\n"));
    auto back = reopen(path);
    auto ws = sheet(back, "S");
    // The new stylesheet has three entries without bold or fill. A1 and B1 must follow it,
    // although the private part still describes their old formats.
    EXPECT_FALSE(ws->Range("A1")->Font()->Bold().toBool());
    EXPECT_EQ(ws->Range("A1")->Interior()->ColorIndex().toInt32(), xlNone);
    EXPECT_EQ(ws->Range("B1")->Interior()->ColorIndex().toInt32(), xlNone);
    EXPECT_TRUE(ws->Range("C1")->Value().isDouble());  // the date mark belonged to the old part
    EXPECT_EQ(ws->Range("C1")->Value().toDouble(), 45000.0);
}

// The same file is read twice: first with the private part, which restores the cells' own formats,
// then with that part spoiled, which shows what the standard parts say by themselves.
TEST_F(FilesTest, DatesAreWrittenInADateFormatThatOtherProgramsRead) {
    auto wb = buildWorkbook(*app, "sheet S\nA1 x");
    auto ws = sheet(wb, "S");
    const double leapDay = dateSerial(2024, 2, 29).serial;
    ws->Range("C1")->setValue(DateValue{leapDay});
    // A serial counts days and its fraction is the time of day, so 0.75 is 18:00:00.
    ws->Range("C2")->setValue(DateValue{leapDay + 0.75});
    ws->Range("C3")->setValue(DateValue{leapDay});
    ws->Range("C3")->setNumberFormat(QStringLiteral("yyyy-mm-dd"));
    ws->Range("C4")->setValue(leapDay);  // a number stays a number
    ws->Range("C5")->setValue(DateValue{0.75});  // a time of day alone
    const QString path = folder + "/dates.xlsx";
    wb->SaveAs(path);
    // This layer reads its own formats back.
    auto ownBook = reopen(path);
    // The date format in the standard parts is there for other programs. C1 never had one set, so
    // the layer's own reading must give General again and still know the value as a date.
    EXPECT_EQ(sheet(ownBook, "S")->Range("C1")->NumberFormat().toString(), QStringLiteral("General"));
    EXPECT_TRUE(sheet(ownBook, "S")->Range("C1")->Value().isDate());
    // Frees the file before its part is replaced.
    ownBook->Close(false);
    // Without the private part, as another program reads the file: the dates in date formats.
    replacePart(path, xlsx::kStatePart, "damaged");
    auto ws2 = sheet(reopen(path), "S");
    struct Case {
        const char* cell;
        double serial;
        const char* format;
    };
    // The format written depends on the value: a whole day gets the date, a day with a fraction
    // gets date and time, and a serial below 1 gets the time alone. C3 keeps the format that was
    // set for it.
    for (const Case& c : {Case{"C1", leapDay, "dd/mm/yyyy"}, Case{"C2", leapDay + 0.75, "dd/mm/yyyy hh:mm:ss"},
                          Case{"C3", leapDay, "yyyy-mm-dd"}, Case{"C5", 0.75, "hh:mm:ss"}}) {
        const Variant v = ws2->Range(c.cell)->Value();
        ASSERT_TRUE(v.isDate()) << c.cell;
        EXPECT_EQ(v.toDate().serial, c.serial) << c.cell;
        EXPECT_EQ(ws2->Range(c.cell)->NumberFormat().toString(), QString::fromLatin1(c.format)) << c.cell;
    }
    // C4 holds the same number as C1 but was set as a number, so no date format was written for it
    // and nothing turns it into a date.
    EXPECT_TRUE(ws2->Range("C4")->Value().isDouble());
    EXPECT_EQ(ws2->textAt(2, 3), QStringLiteral("########"));  // the column is too narrow
    // "29/02/2024 18:00:00" has 19 characters, so a width of 19 is just enough to replace the
    // filler signs with the text.
    ws2->Range("C2")->setColumnWidth(19);
    EXPECT_EQ(ws2->textAt(2, 3), QStringLiteral("29/02/2024 18:00:00"));
}

// Works in one application throughout, unlike the tests that use `reopen`, so closing the workbook
// must free its file for the next open by the same host.
TEST_F(FilesTest, SaveAndOpenThroughTheModel) {
    auto wb = app->Workbooks()->Add();
    auto ws = sheet(wb, "Sheet1");
    // The apostrophe makes the entry text and is not part of it: both Value and Formula give 007.
    // The formula in A2 would give "7!" if the file brought the cell back as a number.
    ws->Range("A1")->setValue(QStringLiteral("'007"));
    ws->Range("A2")->setValue(QStringLiteral("=A1&\"!\""));
    const QString path = folder + "/Report.XLS";
    wb->SaveAs(path);
    // These four bytes open a zip archive's first entry. The extension here is an upper-case XLS,
    // which must not change the format that is written.
    EXPECT_TRUE(fileBytes(path).startsWith("PK\x03\x04"));  // a package whatever the extension
    wb->Close();
    auto back = app->Workbooks()->Open(path);
    EXPECT_EQ(back->FullName(), QFileInfo(path).absoluteFilePath());
    EXPECT_TRUE(back->Saved());
    auto s = sheet(back, "Sheet1");
    EXPECT_EQ(s->Range("A1")->Value().toString(), QStringLiteral("007"));
    EXPECT_EQ(s->Range("A1")->Formula().toString(), QStringLiteral("007"));
    EXPECT_EQ(s->Range("A2")->Value().toString(), QStringLiteral("007!"));
    // Saved over itself while open.
    s->Range("B1")->setValue(3);
    // The open workbook itself holds this file, so the save has to replace it in spite of that
    // hold.
    back->Save();
    back->Close();
    EXPECT_EQ(sheet(app->Workbooks()->Open(path), "Sheet1")->Range("B1")->Value().toDouble(), 3.0);
}

// Goes through three saves of one file: one refused for its content, one that succeeds, and one
// refused for the file's permissions. After a refusal the old content must be there and no
// temporary file may remain.
TEST_F(FilesTest, AFailedSaveLeavesTheFileThatWasThere) {
    auto wb = buildWorkbook(*app, "sheet S\nA1 original");
    const QString path = folder + "/kept.xls";
    wb->SaveAs(path);
    const QByteArray saved = fileBytes(path);
    // Without this check an unreadable file would give two empty arrays, and the comparison after
    // the failed save would prove nothing.
    ASSERT_FALSE(saved.isEmpty());

    auto ws = sheet(wb, "S");
    // A cell in the file holds at most 32767 characters. The model takes the 40000 in memory, so
    // it is the save that has to refuse them.
    ws->Range("A1")->setValue(QString(40000, QLatin1Char('x')));  // more than a file's cell can hold
    try {
        wb->Save();
        FAIL() << "the save should have been refused";
    } catch (const VtError& e) {
        EXPECT_EQ(e.number(), 1004);
        EXPECT_TRUE(e.description().contains("32767")) << e.description().toStdString();
    }
    // A refused save must not mark the workbook as saved, or the changes could be lost without a
    // question on closing.
    EXPECT_FALSE(wb->Saved());
    EXPECT_EQ(fileBytes(path), saved);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(", ").toStdString();
    // A save that succeeds keeps the file's permissions.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // The long text has to go first, or this save would be refused as well.
    ws->Range("A1")->setValue(QStringLiteral("original"));
    wb->Save();
    // Qt also reports rights for the current user, which depend on who runs the test. The mask
    // leaves the owner, group and other bits, which are the file's own.
    const auto modeBits = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup |
                          QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFile::permissions(path) & modeBits, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);

    // A file that may not be written is refused, not replaced (the superuser may write anything).
    if (::geteuid() != 0) {
        ws->Range("A1")->setValue(QStringLiteral("changed"));
        // On Unix, putting a new file in place of another takes rights on the folder, not on the
        // file. A save that works that way must look at the file's own permission to refuse here.
        QFile::setPermissions(path, QFile::ReadOwner);
        EXPECT_EQ(errorNumberOf([&] { wb->Save(); }), 1004);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }
    // The workbook in memory says "changed" and is closed without saving, so "original" can only
    // come from the file.
    EXPECT_EQ(sheet(reopen(path), "S")->Range("A1")->Value().toString(), QStringLiteral("original"));
    EXPECT_TRUE(leftovers().isEmpty());
}

// The refusals must differ in their message: a file in the older binary format is named as such,
// while plain text and a damaged package are both called no workbook.
TEST_F(FilesTest, WhatIsNotAWorkbookIsRefused) {
    auto wb = buildWorkbook(*app, "sheet S\nA1 1");
    const QString good = folder + "/good.xls";
    wb->SaveAs(good);
    // Half of a good file makes the third case. It still starts like a package, but a zip archive
    // keeps its directory at the end, so the cut loses it.
    const QByteArray bytes = fileBytes(good);
    struct Case {
        const char* name;
        QByteArray data;
        // A piece of the error text that must appear, so the test does not depend on the full
        // wording.
        const char* says;
    };
    const std::vector<Case> cases = {
        {"legacy.xls", QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(512, '\0'), "older binary format"},
        {"text.xls", "Name,Value\nA,1\n", "not a workbook"},
        {"cut.xls", bytes.left(bytes.size() / 2), "not a workbook"},
    };
    for (const Case& c : cases) {
        writeFile(folder + "/" + c.name, c.data);
        try {
            app->Workbooks()->Open(folder + "/" + c.name);
            // Records the failure and goes on, so the remaining cases still run.
            ADD_FAILURE() << c.name << " was opened";
        } catch (const VtError& e) {
            EXPECT_EQ(e.number(), 1004) << c.name;
            EXPECT_TRUE(e.description().contains(QLatin1String(c.says))) << c.name << ": " << e.description().toStdString();
        }
    }
    // A refused file must not leave a half-opened workbook in the list.
    EXPECT_EQ(app->Workbooks()->Count(), 1);  // only the fixture
}

// A package as another program writes it: shared formulas, inline texts, colours by RGB and by
// theme, cells without references, error and date cells, a formula the evaluator cannot read,
// and a comment with its box in the legacy drawing.
QByteArray foreignPackage(const QString& path) {
    // The part names and the x: prefix in the workbook part are unusual on purpose: a reader has
    // to follow the relationships and namespaces, not fixed names. Targets come as an absolute
    // path, relative to the folder, and with "..". The drawing has an unclosed br tag, so it is
    // not well-formed XML and must be read nevertheless.
    const std::vector<std::pair<const char*, QByteArray>> parts = {
        {"[Content_Types].xml",
         R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="xml" ContentType="application/xml"/></Types>)"},
        {"_rels/.rels",
         R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="r1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="/xl/Book.xml"/></Relationships>)"},
        {"xl/Book.xml",
         R"(<?xml version="1.0"?><x:workbook xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><x:bookViews><x:workbookView activeTab="1"/></x:bookViews><x:sheets><x:sheet name="Figures" sheetId="1" r:id="s1"/><x:sheet name="Notes" sheetId="2" r:id="s2"/></x:sheets><x:definedNames><x:definedName name="Total">Figures!$B$4</x:definedName></x:definedNames></x:workbook>)"},
        {"xl/_rels/Book.xml.rels",
         R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="s1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="sheets/one.xml"/><Relationship Id="s2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="sheets/two.xml"/><Relationship Id="st" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/><Relationship Id="ss" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="strings.xml"/></Relationships>)"},
        {"xl/strings.xml",
         R"(<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>Units</t></si><si><r><t>Rich </t></r><r><rPr><b/></rPr><t>text</t></r><rPh><t>yomi</t></rPh></si></sst>)"},
        {"xl/styles.xml",
         R"(<?xml version="1.0"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><numFmts><numFmt numFmtId="170" formatCode="0.000"/><numFmt numFmtId="171" formatCode="[$-809]DD/MM/YYYY\ HH:MM"/></numFmts><fonts><font><sz val="11"/><color theme="1"/></font><font><b/><color rgb="FFFF0000"/></font></fonts><fills><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill><fill><patternFill patternType="solid"><fgColor rgb="FFFFFF99"/></patternFill></fill></fills><cellXfs><xf numFmtId="0" fontId="0" fillId="0"/><xf numFmtId="170" fontId="1" fillId="2" applyFont="1"><alignment horizontal="right"/></xf><xf numFmtId="4" fontId="0" fillId="0" quotePrefix="1"><protection locked="0"/></xf><xf numFmtId="14" fontId="0" fillId="0" applyNumberFormat="1"/><xf numFmtId="171" fontId="0" fillId="0" applyNumberFormat="1"/></cellXfs></styleSheet>)"},
        {"xl/sheets/one.xml",
         R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><cols><col min="2" max="3" width="20.7109375" customWidth="1"/></cols><sheetData>
<row r="1"><c r="A1" t="s"><v>0</v></c><c t="s"><v>1</v></c><c r="C1" t="inlineStr"><is><t>inline</t></is></c></row>
<row r="2" ht="25" customHeight="1"><c r="A2" s="1"><v>1.5</v></c><c r="B2"><f t="shared" ref="B2:B4" si="0">A2*2</f><v>3</v></c></row>
<row r="3"><c r="A3"><v>2</v></c><c r="B3"><f t="shared" si="0"/><v>4</v></c><c r="C3" t="e"><v>#N/A</v></c></row>
<row r="4"><c r="A4" t="b"><v>1</v></c><c r="B4"><f t="shared" si="0"/><v>2</v></c><c r="C4" t="d"><v>2024-02-29T12:00:00</v></c></row>
<row r="5"><c r="A5"><f>_xlfn.CONCAT("a","b")</f><v>9</v></c><c r="B5" t="str"><f>Table1[Units]</f><v>kept</v></c><c r="C5" s="2" t="s"><v>0</v></c></row>
<row r="6"><c r="A6" s="3"><v>45351</v></c><c r="B6" s="4"><v>45351.75</v></c><c r="C6" s="1"><v>45351</v></c></row>
</sheetData><sheetProtection sheet="1" password="HASH"/><legacyDrawing r:id="d1"/></worksheet>)"},
        {"xl/sheets/_rels/one.xml.rels",
         R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="c1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments" Target="../notes.xml"/><Relationship Id="d1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/vmlDrawing" Target="../drawing.vml"/></Relationships>)"},
        {"xl/notes.xml",
         R"(<?xml version="1.0"?><comments xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><authors><author>Ann</author></authors><commentList><comment ref="B2" authorId="0"><text><r><t>Doubled</t></r></text></comment></commentList></comments>)"},
        {"xl/drawing.vml",
         R"(<xml xmlns:v="urn:schemas-microsoft-com:vml" xmlns:x="urn:schemas-microsoft-com:office:excel"><v:shape id="s1" style="position:absolute;width:120pt;height:60pt;visibility:visible"><x:ClientData ObjectType="Note"><br><x:Row>1</x:Row><x:Column>1</x:Column><x:Visible/></x:ClientData></v:shape></xml>)"},
        {"xl/sheets/two.xml",
         R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row r="1"><c r="A1"><f>Figures!B4+1</f><v>3</v></c></row></sheetData></worksheet>)"},
    };
    // The sheet part keeps the password as a hash in hexadecimal digits. Computing it here ties
    // the package to the same function the layer offers.
    const QByteArray hash = QByteArray::number(passwordHash("secret"), 16).toUpper();
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // Holds the final bytes of each part until `zip_close` reads them, since the sources keep
    // addresses only. A list never moves its elements as it grows.
    std::list<QByteArray> kept;
    for (const auto& [name, data] : parts) {
        // The placeholder stands in the sheet part alone; the other parts pass through unchanged.
        kept.push_back(QByteArray(data).replace("HASH", hash));
        zip_source_t* s = zip_source_buffer(z, kept.back().constData(), kept.back().size(), 0);
        zip_file_add(z, name, s, 0);
    }
    zip_close(z);
    return {};
}

TEST_F(FilesTest, FilesOfOtherProgramsAreReadAsFarAsTheyMap) {
    const QString path = folder + "/foreign.xlsx";
    foreignPackage(path);
    auto wb = app->Workbooks()->Open(path);
    // activeTab counts from 0, so 1 means the second sheet.
    EXPECT_EQ(wb->ActiveSheet()->Name().toStdString(), "Notes");
    auto ws = sheet(wb, "Figures");
    EXPECT_EQ(ws->Range("A1")->Value().toString(), QStringLiteral("Units"));
    // The cell has no reference, so it takes the column after A1. Its text is joined from the two
    // runs "Rich " and "text", and the phonetic reading beside them must stay out.
    EXPECT_EQ(ws->Range("B1")->Value().toString(), QStringLiteral("Rich text"));  // a cell without its reference
    EXPECT_EQ(ws->Range("C1")->Value().toString(), QStringLiteral("inline"));
    // Protection with its password.
    EXPECT_TRUE(ws->ProtectContents());
    EXPECT_EQ(errorNumberOf([&] { ws->Unprotect("Secret"); }), 1004);
    // Also needed for the write to A3 further down, which the protection would refuse.
    ws->Unprotect("secret");
    // Shared formulas are expanded and live.
    EXPECT_EQ(ws->Range("B3")->Formula().toString(), QStringLiteral("=A3*2"));
    EXPECT_EQ(ws->Range("B4")->Formula().toString(), QStringLiteral("=A4*2"));
    ws->Range("A3")->setValue(10);
    // The stored result in the file was 4; 20 shows that the formula was calculated again from the
    // new A3.
    EXPECT_EQ(ws->Range("B3")->Value().toDouble(), 20.0);
    EXPECT_EQ(ws->Range("C3")->Value().toErrorValue().code, xlErrNA);
    EXPECT_TRUE(ws->Range("A4")->Value().toBool());
    EXPECT_TRUE(ws->Range("C4")->Value().isDate());
    // The cell holds its date as ISO text, and 12:00 is half a day.
    EXPECT_EQ(ws->Range("C4")->Value().toDate().serial, dateSerial(2024, 2, 29).serial + 0.5);
    // Numbers in date formats are dates; in other formats numbers.
    EXPECT_TRUE(ws->Range("A6")->Value().isDate());
    // The cell's style uses number format 14, a built-in one that the stylesheet does not spell
    // out. C6 holds the same 45351 in the format 0.000 and must stay a number.
    EXPECT_EQ(ws->Range("A6")->Value().toDate().serial, 45351.0);
    EXPECT_EQ(ws->Range("A6")->NumberFormat().toString(), QStringLiteral("m/d/yyyy"));
    EXPECT_TRUE(ws->Range("B6")->Value().isDate());
    // The bracketed locale code of the format is not shown, the escaped space appears as a space,
    // and the fraction 0.75 gives 18:00.
    EXPECT_EQ(ws->textAt(6, 2), QStringLiteral("29/02/2024 18:00"));  // the column is 20 wide
    EXPECT_TRUE(ws->Range("C6")->Value().isDouble());
    // The stored 9 is on purpose not what the formula would give, "ab", so the check tells a kept
    // result from a calculated one.
    EXPECT_EQ(ws->Range("A5")->Value().toDouble(), 9.0);          // function the evaluator lacks: cached
    EXPECT_EQ(ws->Range("B5")->Value().toString(), QStringLiteral("kept"));  // formula it cannot read: the value
    // B4 of Figures is TRUE*2 = 2, and 2 + 1 = 3, the same as the stored result.
    EXPECT_EQ(sheet(wb, "Notes")->Range("A1")->Value().toDouble(), 3.0);
    // Styles as far as they map: RGB to the palette, number formats, alignment, prefix, lock.
    EXPECT_EQ(ws->Range("A2")->NumberFormat().toString(), QStringLiteral("0.000"));
    // Style 1 points to the second font, whose red FF0000 becomes palette index 3, and to the
    // third fill, whose FFFF99 becomes index 36. Style and font numbers in the file count from 0.
    EXPECT_EQ(ws->Range("A2")->Font()->ColorIndex().toInt32(), 3);
    EXPECT_TRUE(ws->Range("A2")->Font()->Bold().toBool());
    EXPECT_EQ(ws->Range("A2")->Interior()->ColorIndex().toInt32(), 36);
    EXPECT_EQ(ws->Range("A2")->HorizontalAlignment().toInt32(), xlRight);
    // A1 names no style and so uses style 0, whose font colour is given by theme. That must end as
    // the automatic colour, not as a palette index.
    EXPECT_EQ(ws->Range("A1")->Font()->ColorIndex().toInt32(), xlAutomatic);
    // Format 4 is built in as well, so its code has to come from the reader's own table.
    EXPECT_EQ(ws->Range("C5")->NumberFormat().toString(), QStringLiteral("#,##0.00"));
    EXPECT_FALSE(ws->Range("C5")->Locked().toBool());
    // The quote prefix of the style is kept as a mark on the cell and stays out of the text, just
    // as for an entry typed with an apostrophe.
    EXPECT_EQ(ws->formulaTextAt(5, 3), QStringLiteral("Units"));
    EXPECT_TRUE(ws->cells().find(5, 3)->prefix);
    // Sizes, the comment with its box.
    EXPECT_EQ(ws->Range("B1")->ColumnWidth().toDouble(), 20.0);
    EXPECT_EQ(ws->rowHeight(2), 25.0);
    ASSERT_TRUE(ws->Range("B2")->Comment());
    EXPECT_EQ(ws->Range("B2")->Comment()->Text(), QStringLiteral("Doubled"));
    // The box is found through the drawing's row 1 and column 1, which count from 0 and so mean
    // B2. Its size is given there in points.
    EXPECT_EQ(ws->Range("B2")->Comment()->Shape()->Width(), 120.0);
    EXPECT_TRUE(ws->Range("B2")->Comment()->Visible());
}

// ---------------------------------------------------------------- a real spreadsheet program

TEST_F(FilesTest, ASpreadsheetProgramReadsWhatIsWritten) {
    const QString program = officeProgram();
    if (program.isEmpty()) GTEST_SKIP() << "LibreOffice is not installed";
    auto wb = buildWorkbook(*app, R"(
sheet Values
A1 Region
B1 Units
A2 North
B2 1234.5
A3 '0042
B3 =B2*2 | cached=2469
A4 TRUE
B4 #DIV/0!
A5 ="x"&"y" | cached=xy
B5 -0.125 | fmt=0.00 fill=36 bold
)");
    // A date, a date with its time, and a number in a scientific format.
    const double leapDay = dateSerial(2024, 2, 29).serial;
    auto values = sheet(wb, "Values");
    values->Range("A6")->setValue(DateValue{leapDay});
    values->Range("B6")->setValue(DateValue{leapDay + 0.75});
    values->Range("A7")->setValue(12345.678);
    values->Range("A7")->setNumberFormat(QStringLiteral("0.00E+00"));
    const QString path = folder + "/values.xlsx";
    wb->SaveAs(path);
    const QString csv = convertWithOffice(program, path, QStringLiteral("csv"), folder);
    ASSERT_FALSE(csv.isEmpty()) << "the conversion failed";
    // The last line ends with a line break, and skipping empty parts keeps that from counting as
    // an eighth line.
    const QStringList lines = QString::fromUtf8(fileBytes(csv)).split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 7);
    // The CSV carries the values, not the shown texts: B5 gives -0.125 although its format has two
    // decimals. 0042 keeps its zeros because it went into the file as text.
    EXPECT_EQ(lines.mid(0, 5), QStringList({"Region,Units", "North,1234.5", "0042,2469", "TRUE,#DIV/0!", "xy,-0.125"}));
    // The program writes dates in its own locale's order: dates, not the numbers the file keeps.
    EXPECT_TRUE(QRegularExpression("^(02/29|29/02)/2024,(02/29|29/02)/2024 18:00:00$").match(lines[5]).hasMatch())
        << lines[5].toStdString();
    // B7 is empty, which leaves the comma at the end, and the scientific format of A7 does not
    // shorten the number.
    EXPECT_EQ(lines[6], QStringLiteral("12345.678,"));

    // And the layer reads what the program writes.
    const QString xlsxDir = folder + "/resaved";
    // The converted workbook has the same extension as its source, so a folder of its own keeps
    // the two files apart.
    QDir().mkpath(xlsxDir);
    const QString resaved = convertWithOffice(program, path, QStringLiteral("xlsx:Calc MS Excel 2007 XML"), xlsxDir);
    ASSERT_FALSE(resaved.isEmpty());
    other = newApp();
    auto back = other->Workbooks()->Open(resaved);
    auto ws = sheet(back, "Values");
    EXPECT_EQ(ws->Range("B2")->Value().toDouble(), 1234.5);
    EXPECT_EQ(ws->Range("A3")->Value().toString(), QStringLiteral("0042"));
    EXPECT_EQ(ws->Range("B3")->Formula().toString(), QStringLiteral("=B2*2"));
    EXPECT_EQ(ws->Range("B3")->Value().toDouble(), 2469.0);
    EXPECT_TRUE(ws->Range("A4")->Value().toBool());
    EXPECT_EQ(ws->Range("B4")->Value().toErrorValue().code, xlErrDiv0);
    EXPECT_EQ(ws->Range("B5")->Interior()->ColorIndex().toInt32(), 36);
    EXPECT_TRUE(ws->Range("B5")->Font()->Bold().toBool());
    // Its dates come back as dates, shown by its formats.
    ASSERT_TRUE(ws->Range("A6")->Value().isDate());
    EXPECT_EQ(ws->Range("A6")->Value().toDate().serial, leapDay);
    ASSERT_TRUE(ws->Range("B6")->Value().isDate());
    // Another program may write the fraction of the day with fewer digits. The tolerance of 1e-9
    // days is less than a ten-thousandth of a second.
    EXPECT_NEAR(ws->Range("B6")->Value().toDate().serial, leapDay + 0.75, 1e-9);
    // The date with its time needs 19 characters; in a narrower column `textAt` would give filler
    // signs.
    ws->Range("A6:B6")->setColumnWidth(20);
    EXPECT_EQ(ws->textAt(6, 1), QStringLiteral("29/02/2024"));
    EXPECT_EQ(ws->textAt(6, 2), QStringLiteral("29/02/2024 18:00:00"));
    EXPECT_EQ(ws->Range("A7")->Value().toDouble(), 12345.678);
    // The format shows two decimals, 1.23E+04, while the value checked before it is still the full
    // 12345.678.
    EXPECT_EQ(ws->textAt(7, 1), QStringLiteral("1.23E+04"));
}

}  // namespace
}  // namespace vt::sheet
