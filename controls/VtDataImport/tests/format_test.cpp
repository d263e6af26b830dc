// The preview and format steps of the file route: the raw preview and start row, the guesses of
// separator and header line, the split preview, the qualifier, and what survives Back and Next.

#include "import_fixture.h"

#include "ui/controls/basic.h"
#include "ui/controls/flexgrid.h"
#include "ui/controls/lists.h"
#include "ui/controls/ranges.h"
#include "ui/msgbox.h"

namespace vt::dataimport::test {
namespace {

class FormatTest : public ImportTest {
protected:
    // To the preview step with this file.
    void toPreview(const QString& name) {
        toInputPage();
        pickFile(name);
        next();
        ASSERT_EQ(wizard()->step(), 4);
    }
    ui::FlexGrid* grid(const char* name) { return ctl<ui::FlexGrid>(QString::fromLatin1(name)); }
    int ticked(const char* box) { return ctl<ui::CheckBox>(QString::fromLatin1(box))->value(); }
    QStringList row(ui::FlexGrid* g, int r, int cols) {
        QStringList out;
        for (int c = 0; c < cols; ++c) out << g->textMatrix(r, c);
        return out;
    }
};

TEST_F(FormatTest, PreviewShowsTheFirstLinesAndKeepsTheStartRowInRange) {
    QByteArray text = "product,Region,Sales\r\n";
    for (int i = 1; i <= 24; ++i) text += "  Apples,North," + QByteArray::number(i) + "  \r\n";
    writeInput(QStringLiteral("sales.csv"), text);
    toPreview(QStringLiteral("sales.csv"));
    ui::FlexGrid* g = grid("grdPreview");
    EXPECT_EQ(g->rows(), 20);
    EXPECT_EQ(row(g, 0, 2), QStringList({"1", "product,Region,Sales"}));
    EXPECT_EQ(row(g, 19, 2), QStringList({"20", "Apples,North,19"}));
    EXPECT_EQ(wizard()->lineCount(), 25);
    EXPECT_EQ(ctl<ui::UpDown>(QStringLiteral("spnStart"))->max(), 25);

    // Letters do not go in; a number above the line count becomes the line count.
    auto* start = ctl<ui::TextBox>(QStringLiteral("lblStart"));
    sim().retype(QStringLiteral("lblStart"), QStringLiteral("x9y9"));
    EXPECT_EQ(start->text(), "25");
    EXPECT_EQ(wizard()->firstRow(), 25);
    // The spinner keeps its own value while the box is typed into.
    sim().upDown(QStringLiteral("spnStart"), true);
    EXPECT_EQ(start->text(), "2");
    EXPECT_EQ(wizard()->firstRow(), 2);

    // An empty box keeps the user on the step; 0 becomes 1.
    sim().retype(QStringLiteral("lblStart"), QString());
    user().answerMsgBox(ui::vbOK);
    next();
    EXPECT_EQ(takeMessages(), QStringList({"You haven't specified a start row."}));
    EXPECT_EQ(wizard()->step(), 4);
    sim().type(QStringLiteral("lblStart"), QStringLiteral("0"));
    next();
    EXPECT_EQ(wizard()->step(), 5);
    EXPECT_EQ(wizard()->firstRow(), 1);
    back();
    EXPECT_EQ(start->text(), "1");
}

TEST_F(FormatTest, SeparatorAndHeaderAreGuessedFromTheFirstLine) {
    struct Case {
        const char* file;
        QByteArray text;
        const char* box;  // the box ticked by the guess, or nullptr
        bool header;
        QStringList firstRow;
    };
    const Case cases[] = {
        {"comma.csv", "product,Region,Sales\r\nApples,North,3\r\n", "chkComma", true, {"1", "product", "Region", "Sales"}},
        {"tab.txt", "Apples\tNorth\t3\r\nPears\tSouth\t4\r\n", "chkTab", false, {"1", "Apples", "North", "3"}},
        // A line with three fields at its commas and at its tabs: the comma wins.
        {"both.txt", "a,b,c\td\te\r\nf,g,h\ti\tj\r\n", "chkComma", true, {"1", "a", "b", "c\td\te"}},
        {"semi.txt", "x;y;z\r\n1;2;3\r\n", "chkSemi", true, {"1", "x", "y", "z"}},
        // Two fields per line: nothing guessed, the line is one field.
        {"two.csv", "a,b\r\nc,d\r\n", nullptr, true, {"1", "a,b", "", ""}},
    };
    for (const Case& c : cases) {
        writeInput(QString::fromLatin1(c.file), c.text);
        toPreview(QString::fromLatin1(c.file));
        next();
        ASSERT_EQ(wizard()->step(), 5) << c.file;
        for (const char* box : {"chkTab", "chkSemi", "chkComma", "chkColon", "chkOther"})
            EXPECT_EQ(ticked(box), c.box && QByteArray(box) == c.box ? 1 : 0) << c.file << " " << box;
        EXPECT_EQ(wizard()->hasHeaderRow(), c.header) << c.file;
        EXPECT_EQ(ticked("chkHeaderLine"), c.header ? 1 : 0) << c.file;
        ui::FlexGrid* g = grid("grdPreview2");
        EXPECT_EQ(g->fixedRows(), c.header ? 1 : 0) << c.file;
        EXPECT_EQ(row(g, 0, 4), c.firstRow) << c.file;
        sim().click(QStringLiteral("butCancel"));
        host().unload();
    }
}

TEST_F(FormatTest, ChoicesRedrawThePreviewAndSurviveBackAndNext) {
    writeInput(QStringLiteral("data.txt"), "\"a;b\";c|d||e\r\n1;2|3||4\r\n");
    toPreview(QStringLiteral("data.txt"));
    next();
    ui::FlexGrid* g = grid("grdPreview2");
    EXPECT_EQ(row(g, 0, 4), QStringList({"1", "a;b", "c|d||e", ""}));
    // Other characters separate too; consecutive ones count as one when asked.
    sim().tick(QStringLiteral("chkOther"));
    sim().type(QStringLiteral("edtOther"), QStringLiteral("|"));
    EXPECT_EQ(row(g, 1, 6), QStringList({"2", "1", "2", "3", "", "4"}));
    sim().tick(QStringLiteral("chkConsecutive"));
    EXPECT_EQ(row(g, 1, 5), QStringList({"2", "1", "2", "3", "4"}));
    EXPECT_EQ(wizard()->separatorText(), ";|");
    // The apostrophe as qualifier leaves the double quotes in the fields.
    sim().pick(QStringLiteral("cmbTextQual"), QStringLiteral("'"));
    EXPECT_EQ(row(g, 0, 3), QStringList({"1", "\"a", "b\""}));
    sim().pick(QStringLiteral("cmbTextQual"), QStringLiteral("\""));
    sim().tick(QStringLiteral("chkHeaderLine"), false);
    EXPECT_FALSE(wizard()->hasHeaderRow());

    next();
    back();
    back();
    back();
    next();
    next();
    // The same file again: no new guess, every choice as it was.
    EXPECT_EQ(wizard()->step(), 5);
    EXPECT_EQ(ticked("chkOther"), 1);
    EXPECT_EQ(ticked("chkConsecutive"), 1);
    EXPECT_EQ(ticked("chkHeaderLine"), 0);
    EXPECT_EQ(wizard()->separatorText(), ";|");
}

TEST_F(FormatTest, ALongLineWidensTheSplitPreviewOnly) {
    QByteArray line;
    for (int i = 1; i <= 25; ++i) line += (i > 1 ? "," : "") + QByteArray("f") + QByteArray::number(i);
    writeInput(QStringLiteral("wide.csv"), line + "\r\n" + line + "\r\n");
    toPreview(QStringLiteral("wide.csv"));
    EXPECT_EQ(grid("grdPreview")->cols(), 2);
    next();
    EXPECT_EQ(grid("grdPreview2")->cols(), 26);
    EXPECT_EQ(grid("grdPreview2")->textMatrix(1, 25), "f25");
}

TEST_F(FormatTest, AOneLineFileHasNoHeaderLine) {
    writeInput(QStringLiteral("one.csv"), "product,Region,Sales\r\n");
    toPreview(QStringLiteral("one.csv"));
    next();
    auto* header = ctl<ui::CheckBox>(QStringLiteral("chkHeaderLine"));
    EXPECT_EQ(header->value(), 0);
    EXPECT_FALSE(header->enabled());
    EXPECT_FALSE(wizard()->hasHeaderRow());
    EXPECT_EQ(grid("grdPreview2")->fixedRows(), 0);
}

TEST_F(FormatTest, AQualifierThatNeverClosesKeepsTheFormatStep) {
    writeInput(QStringLiteral("open.csv"), "name,note,value\r\nA,\"fine\",1\r\nB,\"it's open,2\r\nC,x,3\r\n");
    toPreview(QStringLiteral("open.csv"));
    next();
    user().answerMsgBox(ui::vbOK);
    next();
    const QStringList messages = takeMessages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith("Line 3 of the input file opens a text qualifier (\") that is never closed."))
        << messages.first().toStdString();
    EXPECT_EQ(wizard()->step(), 5);
    // With the apostrophe the same file is balanced.
    sim().pick(QStringLiteral("cmbTextQual"), QStringLiteral("'"));
    user().answerMsgBox(ui::vbOK);
    next();
    EXPECT_EQ(takeMessages().size(), 1);  // now the apostrophe of "it's" never closes
    writeInput(QStringLiteral("open.csv"), "name,note,value\r\nA,\"fine\",1\r\nB,\"two\r\nlines\",2\r\n");
    sim().pick(QStringLiteral("cmbTextQual"), QStringLiteral("\""));
    next();
    EXPECT_EQ(wizard()->step(), 6);
    EXPECT_EQ(wizard()->lineCount(), 3);
}

}  // namespace
}  // namespace vt::dataimport::test
