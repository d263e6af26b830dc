// Import of one file (its type from its name, a workbook's from its worksheets; its name cut to 31
// characters beyond 32; another name asked for when taken) and export of the checked items.

#include "controls/VtAppOrganizer/tests/organizer_fixture.h"

#include "sheet/workbook.h"
#include "sheet/worksheet.h"
#include "runtime/testing/test_env.h"
#include "ui/msgbox.h"

#include <QDir>
#include <QFile>

namespace vt::organizer::testing {
namespace {

class ImportExportTest : public OrganizerTest {
protected:
    // The person imports a file of that name (made in a fresh folder).
    // `names`: the person's answers to the name question, if it comes.
    void importFile(const QString& fileName, const QByteArray& content = "data", const QStringList& names = {}) {
        const QString path = testkit::freshFolder(QStringLiteral("import")) + u'/' + fileName;
        writeFile(path, content);
        importPath(path, names);
    }
    void importPath(const QString& path, const QStringList& names = {}) {
        user().answerFile(path);
        for (const QString& n : names) user().answerInputBox(n);
        call("import");
    }
    // A saved workbook with these worksheet names.
    QString workbookWith(const QStringList& sheets) {
        auto book = app->Workbooks()->Add();
        auto ws = book->Worksheets();
        for (int i = 0; i < sheets.size(); ++i) {
            if (i >= ws->Count()) ws->Add(nullptr, ws->Item(ws->Count()));
            ws->Item(i + 1)->setName(sheets[i]);
        }
        const QString path = testkit::freshFolder(QStringLiteral("books")) + QStringLiteral("/Book.xls");
        book->SaveAs(path);
        book->Close(false);
        return path;
    }
    // Where the store put an item of that name: its type, or -1.
    int typeOfItem(const QString& name) {
        for (int t = 0; t <= 10; ++t)
            if (items(t).contains(name)) return t;
        return -1;
    }
};

TEST_F(ImportExportTest, TheTypeAndNameComeFromTheFileName) {
    open();
    const struct {
        const char* file;
        const char* name;
        int type;
    } cases[] = {
        {"Sales.VTC", "Sales", kCubesType},        {"my.cube.vtc", "my", kCubesType},
        {"Base.vtt", "Base", kTemplates},          {"Daily.vtd", "Daily", kProfiles},
        {"Review.ka3", "Review", kBooks},          {"Other.vts", "Other", 7},
        {"logo.BMP", "logo.BMP", kGraphicsType},   {"shot.gif", "shot.gif", kGraphicsType},
        {"notes.doc", "notes.doc", kGeneralType},  {"readme", "readme", kGeneralType},
        {"report.jpeg", "report.jpeg", kGeneralType}, {"Load.txt", "Load", kAuditType},
    };
    for (const auto& c : cases) {
        importFile(QString::fromLatin1(c.file));
        EXPECT_EQ(typeOfItem(QString::fromLatin1(c.name)), c.type) << c.file;
    }
    // The organizer shows the type of the last import.
    EXPECT_TRUE(org()->auditSelected());
}

TEST_F(ImportExportTest, AWorkbookIsADataEntryViewAReportOrAPivotTableByItsSheets) {
    open();
    const struct {
        QStringList sheets;
        const char* name;
        int type;
    } cases[] = {
        {{"Data Entry", "Sales Connection", "Data Entry Details"}, "Entry", kDataEntry},
        {{"Sheet1", "data entry details", "Sales Connection"}, "Report", kReports},
        {{"Sheet1", "Pivot"}, "Pivot", kPivots},
    };
    for (const auto& c : cases) {
        const QString book = workbookWith(c.sheets);
        const QString renamed = QFileInfo(book).absolutePath() + u'/' + QString::fromLatin1(c.name) + QStringLiteral(".xls");
        ASSERT_TRUE(QFile::rename(book, renamed));
        importPath(renamed);
        EXPECT_EQ(typeOfItem(QString::fromLatin1(c.name)), c.type) << c.name;
        // The workbook itself is the item, not a pointer to it.
        EXPECT_EQ(itemBytes(QString::fromLatin1(c.name), c.type), readFile(renamed));
    }
    EXPECT_EQ(app->Workbooks()->Count(), 0);
    EXPECT_TRUE(app->ScreenUpdating());
}

TEST_F(ImportExportTest, LongNamesAreCutAndATakenNameAsksForAnother) {
    open();
    const QString forty = QString(40, u'a'), thirtyTwo = QString(32, u'b'), thirtyThree = QString(33, u'c');
    for (const QString& base : {forty, thirtyTwo, thirtyThree}) importFile(base + QStringLiteral(".vtc"));
    EXPECT_EQ(items(kCubesType), QStringList({forty.left(31), thirtyTwo, thirtyThree.left(31)}));

    // Sales exists as a cube: the box proposes "New Sales"; a taken answer asks again with the same
    // proposal; a Reports item of the same name does not count.
    addItem(QStringLiteral("Sales"), kCubesType, "old");
    addItem(QStringLiteral("Taken"), kCubesType, "taken");
    addItem(QStringLiteral("Other"), kReports, "report");
    user().clearRecord();
    importFile(QStringLiteral("Sales.vtc"), "new", {QStringLiteral("Taken"), QStringLiteral("Fresh")});
    const auto boxes = user().prompts(ui::PromptKind::InputBox);
    ASSERT_EQ(boxes.size(), 2);
    for (const auto& b : boxes) {
        EXPECT_EQ(b.text, QStringLiteral("This item already exists, Please enter a new name"));
        EXPECT_EQ(b.title, QStringLiteral("Item Exists"));
        EXPECT_EQ(b.defaultText, QStringLiteral("New Sales"));
    }
    EXPECT_EQ(itemBytes(QStringLiteral("Fresh"), kCubesType), QByteArray("new"));
    EXPECT_EQ(itemBytes(QStringLiteral("Sales"), kCubesType), QByteArray("old"));
    importFile(QStringLiteral("Other.vtc"), "cube named like a report");
    EXPECT_EQ(itemBytes(QStringLiteral("Other"), kCubesType), QByteArray("cube named like a report"));
    // An empty answer adds nothing.
    importFile(QStringLiteral("Sales.vtc"), "newer", {QString()});
    EXPECT_EQ(items(kCubesType).size(), 7);
}

TEST_F(ImportExportTest, CheckedItemsAreExportedWithTheirTypesExtensions) {
    addItem(QStringLiteral("Budget"), kCubesType, "budget");
    addItem(QStringLiteral("notes.doc"), kGeneralType, "notes");
    addPointer(QStringLiteral("Entry"), kDataEntry, QStringLiteral("/books/Entry.xls"));
    open();
    QDir().mkpath(appFile(QStringLiteral("Exported")));  // an existing folder is no matter
    tickType(kCubesType);
    clickType(kGeneralType);
    tickType(kGeneralType);
    clickType(kDataEntry);
    tickType(kDataEntry);
    user().answerMsgBox(ui::vbYes);
    user().answerMsgBox(ui::vbOK);
    call("exportSelected");
    const QString folder = appFile(QStringLiteral("Exported/"));
    EXPECT_EQ(user().prompts(ui::PromptKind::MessageBox).last().text, QStringLiteral("3 items have been exported to ") + folder);
    EXPECT_EQ(readFile(folder + QStringLiteral("Budget.vtc")), QByteArray("budget"));
    EXPECT_EQ(readFile(folder + QStringLiteral("notes.doc")), QByteArray("notes"));
    EXPECT_EQ(readFile(folder + QStringLiteral("Entry.xls")), QByteArray("/books/Entry.xls\r\n"));
    // Nothing checked: still the message, with 0; No: nothing at all.
    open();
    user().clearRecord();
    user().answerMsgBox(ui::vbYes);
    user().answerMsgBox(ui::vbOK);
    call("exportSelected");
    EXPECT_EQ(user().prompts(ui::PromptKind::MessageBox).last().text, QStringLiteral("0 items have been exported to ") + folder);
    user().clearRecord();
    user().answerMsgBox(ui::vbNo);
    call("exportSelected");
    EXPECT_EQ(user().prompts(ui::PromptKind::MessageBox).size(), 1);
}

}  // namespace
}  // namespace vt::organizer::testing
