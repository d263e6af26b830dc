// Delimited text files opened as workbooks: fields split as a spreadsheet program splits them,
// typed as a person's entries, texts kept exactly; saving never writes a workbook over the text.

#include "runtime/dates.h"
#include "sheet/delimited.h"
#include "sheet/sheet.h"
#include "sheet/testing/sheet_kit.h"
#include "sheet/testing/event_record.h"
#include "runtime/testing/expect_error.h"
#include "runtime/testing/qt_printers.h"
#include "runtime/testing/test_env.h"

#include <QFile>
#include <gtest/gtest.h>

namespace vt::sheet {
namespace {

using vt::testkit::errorNumberOf;

class TextFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = vt::testkit::freshFolder(QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        ApplicationOptions options;
        options.settingsFile = folder + QStringLiteral("/sheethost.json");
        app = Application::create(options);
        app->setPrompts(&prompts);
        sheet::eventRecord(*app).setEnabled(true);
    }
    void TearDown() override { EXPECT_TRUE(prompts.unscripted().isEmpty()) << prompts.unscripted().join("; ").toStdString(); }
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = folder + QLatin1Char('/') + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    static QByteArray bytesOf(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    WorksheetRef first(const WorkbookRef& wb) { return std::dynamic_pointer_cast<Worksheet>(wb->Sheets()->Item(1)); }

    QString folder;
    ApplicationRef app;
    ScriptedPrompts prompts;
};

TEST_F(TextFilesTest, FieldsAreSplitAsASpreadsheetProgramSplitsThem) {
    using Records = std::vector<QStringList>;
    const struct {
        const char* text;
        Records records;
    } cases[] = {
        {"a,b,c", {{"a", "b", "c"}}},
        {"a,\"b,c\",d\r\n1,2,3\r\n", {{"a", "b,c", "d"}, {"1", "2", "3"}}},
        {"\"say \"\"hi\"\"\",x\n", {{"say \"hi\"", "x"}}},
        {"\"two\r\nlines\",z\n\"and\rthis\"", {{"two\nlines", "z"}, {"and\nthis"}}},
        {",,\n\"\",x", {{"", "", ""}, {"", "x"}}},
        {"a\rb\r", {{"a"}, {"b"}}},
        {"a\n\nb\n", {{"a"}, {""}, {"b"}}},
        {"x\"y,z", {{"x\"y", "z"}}},           // a quote inside a field is a character
        {"\"ab\"c,d", {{"abc", "d"}}},         // text after the closing quote is kept
        {"1,\"open,to the end\n", {{"1", "open,to the end\n"}}},  // a quote left open takes the rest
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseDelimited(QString::fromUtf8(c.text), QLatin1Char(',')), c.records) << c.text;

    // Clipboard text: what is joined comes back field for field.
    const Records awkward{{"plain", "with\ttab", "say \"hi\""}, {"two\nlines", "", "x"}, {""}};
    EXPECT_EQ(parseDelimited(joinDelimited(awkward, QLatin1Char('\t')), QLatin1Char('\t')), awkward);
    EXPECT_EQ(joinDelimited({{"a", "b"}, {"1", "2"}}, QLatin1Char('\t')), QStringLiteral("a\tb\n1\t2\n"));
}

TEST_F(TextFilesTest, ACsvFileOpensAsAWorkbookTypedAsAPersonTypes) {
    // A byte order mark, CR LF line ends, quoted fields, empty fields.
    const QString path = write("Sales [2024].csv",
                               "\xEF\xBB\xBF"
                               "Region,Units,Share,Date,Code,Note\r\n"
                               "\"Europe, West\",\"1,234.5\",12%,2024-02-29,007,=1+2\r\n"
                               "Asia,-3,,2024-03-01 18:00,'42,\"line\nbreak\"\r\n"
                               "Zürich,1E3,TRUE,,#N/A,  spaced  \r\n");
    const WorkbookRef wb = app->Workbooks()->Open(path);
    EXPECT_EQ(wb->Name(), QStringLiteral("Sales [2024].csv"));
    ASSERT_EQ(wb->Sheets()->Count(), 1);
    const WorksheetRef ws = first(wb);
    EXPECT_EQ(ws->Name(), QStringLiteral("Sales _2024_"));  // the characters a sheet name cannot hold
    EXPECT_TRUE(wb->Saved());
    EXPECT_EQ(app->ActiveSheet(), ws);
    EXPECT_TRUE(sheet::eventRecord(*app).lines().contains(QStringLiteral("Application.WorkbookOpen(Sales [2024].csv)")));

    const struct {
        const char* cell;
        const char* type;
        Variant value;
        const char* text;
    } cells[] = {
        {"A1", "String", "Region", "Region"},
        {"A2", "String", "Europe, West", "Europe, West"},
        {"B2", "Double", 1234.5, "1234.5"},
        {"C2", "Double", 0.12, "12%"},
        {"D2", "Date", Variant(dateSerial(2024, 2, 29)), "29/02/2024"},
        {"E2", "Double", 7.0, "7"},  // leading zeros go, as when typed
        {"F2", "String", "=1+2", "=1+2"},  // never a formula: kept as the text it is
        {"B3", "Double", -3.0, "-3"},
        {"C3", "Empty", Variant(), ""},
        {"E3", "String", "'42", "'42"},  // the apostrophe is part of the text
        {"F3", "String", "line\nbreak", "line\nbreak"},
        {"A4", "String", QStringLiteral("Zürich"), "Zürich"},
        {"B4", "Double", 1000.0, "1000"},
        {"C4", "Boolean", true, "TRUE"},
        {"E4", "Error", Variant(ErrorValue{xlErrNA}), "#N/A"},
        {"F4", "String", "  spaced  ", "  spaced  "},
    };
    for (const auto& c : cells) {
        const Variant v = ws->Range(c.cell)->Value();
        EXPECT_EQ(v.typeName(), QString::fromLatin1(c.type)) << c.cell;
        EXPECT_EQ(v, c.value) << c.cell;
        EXPECT_EQ(ws->Range(c.cell)->Text().toString(), QString::fromUtf8(c.text)) << c.cell;
        EXPECT_FALSE(ws->Range(c.cell)->HasFormula()) << c.cell;
    }
    EXPECT_DOUBLE_EQ(ws->Range("D3")->Value().toDate().serial, dateSerial(2024, 3, 1).serial + 0.75);
    // The date column is wide enough to show its dates rather than "#" signs.
    EXPECT_GE(ws->Range("D1")->ColumnWidth().toDouble(), 10.0);
    EXPECT_EQ(ws->Range("D1")->Text().toString(), QStringLiteral("Date"));
    EXPECT_EQ(ws->UsedRange()->Address(), QStringLiteral("$A$1:$F$4"));
}

TEST_F(TextFilesTest, TextThatIsNotUtf8IsReadAsCodePage1252AndTextFilesSplitAtTabs) {
    const WorkbookRef csv = app->Workbooks()->Open(write("ansi.csv", "Caf\xE9,\x80 5,na\xEFve\n"));
    const WorksheetRef ws = first(csv);
    EXPECT_EQ(ws->Range("A1")->Value().toString(), QStringLiteral("Café"));
    EXPECT_EQ(ws->Range("B1")->Value().toString(), QStringLiteral("€ 5"));
    EXPECT_EQ(ws->Range("C1")->Value().toString(), QStringLiteral("naïve"));

    const WorkbookRef tabs = app->Workbooks()->Open(write("list.TXT", "name\tamount, with comma\nx\t5\n"));
    EXPECT_EQ(first(tabs)->Range("B1")->Value().toString(), QStringLiteral("amount, with comma"));
    EXPECT_EQ(first(tabs)->Range("B2")->Value().toDouble(), 5.0);
    const WorkbookRef commas = app->Workbooks()->Open(write("plain.txt", "a,b\n"));
    EXPECT_EQ(first(commas)->Range("B1")->Value().toString(), QStringLiteral("b"));

    // A workbook package under a text name is read as the workbook it is.
    auto book = app->Workbooks()->Add();
    first(book)->Range("A1")->setValue(QStringLiteral("packaged"));
    book->SaveAs(folder + "/real.xls");
    book->Close(false);
    QFile::rename(folder + "/real.xls", folder + "/misnamed.csv");
    EXPECT_EQ(first(app->Workbooks()->Open(folder + "/misnamed.csv"))->Range("A1")->Value().toString(),
              QStringLiteral("packaged"));

    // More columns than a sheet has: refused, not cut.
    QByteArray wide;
    for (int i = 0; i <= kMaxColumns; ++i) wide += i ? ",x" : "x";
    EXPECT_EQ(errorNumberOf([&] { app->Workbooks()->Open(write("wide.csv", wide)); }), errRefused);
    EXPECT_EQ(app->Workbooks()->Count(), 4);
}

TEST_F(TextFilesTest, SavingNeverWritesAWorkbookOverTheTextFile) {
    const QByteArray original = "Region,Units\nEurope,5\n";
    const QString csv = write("data.csv", original);
    const WorkbookRef wb = app->Workbooks()->Open(csv);
    first(wb)->Range("B2")->setValue(6);
    ASSERT_FALSE(wb->Saved());

    // Save asks for a workbook file name in the same folder; Cancel saves nothing.
    prompts.answerFileName(QString());
    wb->Save();
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_EQ(prompts.asked()[0].kind, QStringLiteral("save as"));
    EXPECT_EQ(prompts.asked()[0].text, folder + "/data.xls");
    EXPECT_FALSE(wb->Saved());

    // A text file's name: in the dialog the person is told and asked again; code is refused.
    prompts.answerFileName(folder + "/other.csv");
    prompts.answer(vbOK);
    prompts.answerFileName(QString());
    wb->Save();
    ASSERT_EQ(prompts.asked().size(), 4u);
    EXPECT_EQ(prompts.asked()[2].text, textFileNameMessage(folder + "/other.csv"));
    EXPECT_EQ(prompts.asked()[3].kind, QStringLiteral("save as"));
    EXPECT_EQ(errorNumberOf([&] { wb->SaveAs(csv); }), errRefused);
    EXPECT_EQ(errorNumberOf([&] { wb->SaveAs(folder + "/notes.TXT"); }), errRefused);
    EXPECT_FALSE(QFile::exists(folder + "/other.csv"));
    EXPECT_FALSE(QFile::exists(folder + "/notes.TXT"));

    // Without anyone to ask, Save refuses rather than choose a file.
    app->setPrompts(nullptr);
    EXPECT_EQ(errorNumberOf([&] { wb->Save(); }), errRefused);
    app->setPrompts(&prompts);

    prompts.answerFileName(folder + "/data.xls");
    wb->Save();
    EXPECT_TRUE(wb->Saved());
    EXPECT_EQ(wb->Name(), QStringLiteral("data.xls"));
    EXPECT_EQ(bytesOf(csv), original);
    // Now a workbook file: Save writes it without asking.
    first(wb)->Range("B2")->setValue(7);
    wb->Save();
    EXPECT_EQ(prompts.asked().size(), 5u);
    wb->Close();
    const WorkbookRef back = app->Workbooks()->Open(folder + "/data.xls");
    EXPECT_EQ(first(back)->Range("B2")->Value().toDouble(), 7.0);
    EXPECT_EQ(first(back)->Range("A2")->Value().toString(), QStringLiteral("Europe"));

    // An empty text file is a text file too; closing with Yes and a cancelled dialog keeps it open.
    const WorkbookRef empty = app->Workbooks()->Open(write("empty.csv", QByteArray()));
    first(empty)->Range("A1")->setValue(1);
    prompts.answer(vbYes);
    prompts.answerFileName(QString());
    empty->Close();
    EXPECT_TRUE(empty->alive());
    EXPECT_TRUE(bytesOf(folder + "/empty.csv").isEmpty());
}

}  // namespace
}  // namespace vt::sheet
