// The generation of the data entry workbook through Finish: whole workbooks against expected
// dumps, the sheet options, the size check, a cube file that no longer fits the cube's design, and
// the workbook saved and opened again.

#include "controls/VtDataEntry/tests/data_entry_fixture.h"

#include "controls/VtDataEntry/data_entry_workbook.h"
#include "model/dimension.h"
#include "host/testing/window_user.h"
#include "sheet/application.h"
#include "sheet/constants.h"
#include "sheet/range.h"
#include "sheet/testing/sheet_kit.h"
#include "sheet/workbook.h"
#include "sheet/workbookfile.h"
#include "sheet/worksheet.h"
#include "runtime/testing/test_env.h"
#include "appstore/application_store.h"
#include "common/registry.h"
#include "runtime/heldfiles.h"
#include "ui/controls/basic.h"
#include "ui/controls/listview.h"
#include "ui/controls/ranges.h"
#include "ui/msgbox.h"
#include "ui/testing/simulator.h"

#include <QDir>
#include <QDomDocument>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>
#include <functional>

namespace vt::dataentry::testing {
namespace {

using namespace vt::dataentry::workbook;
using ui::testing::Simulator;

class GenerationTest : public DataEntryTest {
protected:
    // Finish on the options page after the layout and member choices given; `options` sets the
    // page's controls first.
    void generate(const QStringList& rows, const QStringList& cols, const QStringList& slice,
                  const QMap<QString, QStringList>& members = {}, const std::function<void(Simulator&)>& options = {}) {
        toLayoutStep();
        const auto fill = [&](const char* name, const QStringList& texts) {
            ui::ListView* list = Simulator(host()).as<ui::ListView>(QString::fromLatin1(name));
            list->listItems().clear();
            for (const QString& t : texts) list->listItems().add(-1, t + u'K', t);
        };
        fill("lstRows", rows);
        fill("lstCols", cols);
        fill("lstSlice", slice);
        click(QStringLiteral("butNext"));
        ASSERT_EQ(wizard()->currentStep(), 4);
        for (auto it = members.begin(); it != members.end(); ++it) {
            DimensionRef d = wizard()->cube()->dimensionByName(it.key());
            const MemberCollection all = d->selectedMembers();
            d->deselectAllMembers();
            for (const MemberRef& m : all) m->setSelected(it.value().contains(m->name()));
        }
        click(QStringLiteral("butNext"));
        click(QStringLiteral("butNext"));
        ASSERT_EQ(wizard()->currentStep(), 7);
        Simulator sim(host());
        if (options) options(sim);
        click(QStringLiteral("butFinish"));
    }
    sheet::WorksheetRef sheetOf(const QString& name) {
        return std::dynamic_pointer_cast<sheet::Worksheet>(app->ActiveWorkbook()->Worksheets()->Item(name));
    }
    QString dump(const QString& name) { return sheet::dumpSheet(*sheetOf(name)).replace(folder, QStringLiteral("<app>")); }
    // The cells of one column of a sheet from row 1 down to `rows`, "" for empty.
    QStringList column(const QString& sheet, int col, int rows) {
        QStringList out;
        for (int r = 1; r <= rows; ++r) out << readText(sheetOf(sheet)->Cells(r, col));
        return out;
    }
    bool built() { return host().events.contains(QStringLiteral("result True")); }
    // The whole active workbook against tests/expected/<name>.txt (the application folder shown as
    // <app>). VT_UPDATE_EXPECTED=1 writes the file instead, for review.
    void expectWorkbook(const QString& name) {
        // The sheets (the workbook's own name is left out: new workbooks are numbered per run).
        // The saved query (Details A20 down) is checked on its own: the XML writer orders attributes
        // differently from run to run.
        QString got;
        bool details = false;
        static const QRegularExpression savedQueryCell(QStringLiteral("^A([2-9][0-9]|[0-9]{3,}): "));
        for (const QString& line : sheet::dumpWorkbook(*app->ActiveWorkbook()).section(u'\n', 1).split(u'\n')) {
            if (line.startsWith(QStringLiteral("sheet "))) details = line.startsWith(QStringLiteral("sheet Data Entry Details "));
            if (details && savedQueryCell.match(line).hasMatch()) continue;
            got += line + u'\n';
        }
        got.replace(folder, QStringLiteral("<app>"));
        const QString path = QStringLiteral(VT_DATAENTRY_EXPECTED "/") + name + QStringLiteral(".txt");
        QFile file(path);
        if (qEnvironmentVariableIntValue("VT_UPDATE_EXPECTED") == 1) {
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(got.toUtf8());
            return;
        }
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_EQ(got, QString::fromUtf8(file.readAll()));
    }
    // The start cell moved with the up-down arrows (from A1).
    void setStart(Simulator& sim, int row, int col) {
        for (int r = sim.as<ui::UpDown>(QStringLiteral("UpDown2"))->value(); r < row; ++r) sim.upDown(QStringLiteral("UpDown2"), true);
        for (int c = sim.as<ui::UpDown>(QStringLiteral("UpDown1"))->value(); c < col; ++c) sim.upDown(QStringLiteral("UpDown1"), true);
    }
    // A start cell far from A1, taken from the sheet: the person goes there with the keys in the
    // host window (Ctrl+Home or Ctrl+End to the sheet's first or last cell, Home or End to its
    // first or last column, arrows the rest of the way) and clicks "Get current cell".
    void takeStartFromSheet(Simulator& sim, int row, int col) {
        host::testing::WindowUser& at = window.at(app);
        const auto press = [&](int key, int times, Qt::KeyboardModifiers mods = {}) {
            for (int i = 0; i < times; ++i) at.pressKeys(key, mods);
        };
        const bool nearTop = row <= sheet::kMaxRows / 2, nearLeft = col <= sheet::kMaxColumns / 2;
        press(nearTop ? Qt::Key_Home : Qt::Key_End, 1, Qt::ControlModifier);
        if (nearTop != nearLeft) press(nearLeft ? Qt::Key_Home : Qt::Key_End, 1);
        press(nearTop ? Qt::Key_Down : Qt::Key_Up, nearTop ? row - 1 : sheet::kMaxRows - row);
        press(nearLeft ? Qt::Key_Right : Qt::Key_Left, nearLeft ? col - 1 : sheet::kMaxColumns - col);
        sim.click(QStringLiteral("butSelectStart"));
        EXPECT_EQ(sim.as<ui::Label>(QStringLiteral("txtRow"))->caption(), QString::number(row));
        EXPECT_EQ(sim.as<ui::Label>(QStringLiteral("txtCol"))->caption(), QString::number(col));
    }
    void TearDown() override {
        window.close();
        DataEntryTest::TearDown();
    }
    host::testing::TestWindow window;
};

TEST_F(GenerationTest, DefaultLayoutGivesTheWholeWorkbook) {
    makeApplication();
    generate({"Measures"}, {"Time"}, {"Product", "Region"});
    ASSERT_TRUE(built()) << messages().join(u'\n').toStdString();
    EXPECT_EQ(host().events.mid(host().events.indexOf(QStringLiteral("start"))), QStringList({"start", "result True"}));
    EXPECT_EQ(app->ActiveSheet()->Name(), kGridSheet);
    EXPECT_FALSE(wizard()->command());
    EXPECT_FALSE(wizard()->session());
    EXPECT_EQ(app->statusText(), QStringLiteral("Ready"));
    EXPECT_TRUE(app->ScreenUpdating());
    expectWorkbook(QStringLiteral("default_layout"));
    // The saved query: the command's details in pieces of 1000 characters from A20, then an empty cell.
    const sheet::WorksheetRef details = sheetOf(kDetailsSheet);
    const QString query = readSavedQuery(details);
    const int pieces = static_cast<int>((query.size() + kSavedQueryPiece - 1) / kSavedQueryPiece);
    ASSERT_GE(pieces, 2);
    for (int k = 0; k < pieces - 1; ++k) EXPECT_EQ(readText(details->Cells(20 + k, 1)).size(), kSavedQueryPiece);
    EXPECT_TRUE(details->Cells(20 + pieces, 1)->Value().isEmpty());
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(query));
    const QDomElement q = doc.documentElement().firstChildElement(QStringLiteral("Command")).firstChildElement(QStringLiteral("Query"));
    QStringList axes;
    for (QDomElement a = q.firstChildElement(QStringLiteral("Axis")); !a.isNull(); a = a.nextSiblingElement(QStringLiteral("Axis"))) {
        QStringList members;
        for (QDomElement d = a.firstChildElement(); !d.isNull(); d = d.nextSiblingElement())
            for (QDomElement m = d.firstChildElement(); !m.isNull(); m = m.nextSiblingElement())
                members << m.attribute(QStringLiteral("uniqueName"));
        axes << a.attribute(QStringLiteral("number")) + u'=' + members.join(u',');
    }
    EXPECT_EQ(axes, QStringList({"0=[Product].[Fruit],[Region].[North]", "1=[Time].[2000],[Time].[2000].[Q1 2000],[Time].[2000].[Q2 2000]",
                                 "2=[Measures].[Amount],[Measures].[Units]"}));
}

TEST_F(GenerationTest, MergedRowHeadersFromAnotherStartCell) {
    makeApplication();
    generate({"Product", "Region"}, {"Measures"}, {"Time"}, {{"Product", {"Apples", "Carrots"}}},
             [&](Simulator& sim) {
                 setStart(sim, 5, 3);
                 sim.tick(QStringLiteral("chkMerge"), true);
                 sim.tick(QStringLiteral("chkComments"), false);
             });
    ASSERT_TRUE(built()) << messages().join(u'\n').toStdString();
    // Background row 5, separator 6, column header 7, data from row 8 in column D; the layout
    // positions start at A1 all the same, the merged headers one row above their data.
    expectWorkbook(QStringLiteral("merged_c5"));
}

TEST_F(GenerationTest, DuplicateHeadersAreLeftOutPerLevelAndEmptyCellsShowTheNullsText) {
    makeApplication();
    generate({"Product", "Region"}, {"Measures"}, {"Time"}, {{"Product", {"Apples", "Carrots"}}},
             [&](Simulator& sim) {
                 EXPECT_EQ(sim.as<ui::CheckBox>(QStringLiteral("chkRemoveDuplicates"))->value(), 1);
                 // The person replaces the "0" by "none".
                 sim.key(QStringLiteral("edtNulls"), ui::vbKeyEnd);
                 sim.key(QStringLiteral("edtNulls"), ui::vbKeyBack);
                 sim.type(QStringLiteral("edtNulls"), QStringLiteral("none"));
                 EXPECT_EQ(sim.as<ui::TextBox>(QStringLiteral("edtNulls"))->text(), QStringLiteral("none"));
             });
    ASSERT_TRUE(built()) << messages().join(u'\n').toStdString();
    // Level 0: Apples, (empty), Carrots, (empty); level 1 always written; every header filled.
    EXPECT_EQ(column(kGridSheet, 1, 7), QStringList({"Time", "", "", "Apples", "", "Carrots", ""}));
    EXPECT_EQ(column(kGridSheet, 2, 7), QStringList({"2000", "", "", "North", "South", "North", "South"}));
    EXPECT_EQ(sheetOf(kGridSheet)->Cells(5, 1)->Interior()->ColorIndex().toInt32(), kHeaderFill);
    // Apples in the South has no value: the text "none" on the grid, the query's value in the copy.
    EXPECT_EQ(readText(sheetOf(kGridSheet)->Cells(5, 3)), QStringLiteral("none"));
    EXPECT_TRUE(sheetOf(kGridSheet)->Cells(5, 3)->Value().isString());
    EXPECT_EQ(sheetOf(kCopySheet)->Cells(5, 3)->Value().toDouble(), 0.0);
    EXPECT_EQ(sheetOf(kGridSheet)->Cells(4, 3)->Value().toDouble(), 22.5);
}

TEST_F(GenerationTest, TheSizeCheckRefusesALayoutPastTheSheetsEdges) {
    makeApplication();
    // Rows: r0 + S (2) + NC (1) + rows (2) <= 65536; columns: c0 + NR (1) + columns (3) <= 256.
    const struct {
        int row, col;
        bool fits;
    } cases[] = {{65532, 1, false}, {1, 253, false}, {65531, 252, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.row << "," << c.col);
        user().clearRecord();
        if (!c.fits) user().answerMsgBox(ui::vbOK);
        // The person's own workbook, in whose sheet the start cell is chosen.
        sheet::buildWorkbook(*app, QStringLiteral("sheet Sheet1\n"));
        generate({"Measures"}, {"Time"}, {"Product", "Region"}, {}, [&](Simulator& sim) { takeStartFromSheet(sim, c.row, c.col); });
        EXPECT_EQ(built(), c.fits);
        if (!c.fits) {
            EXPECT_EQ(messages().last(), QStringLiteral("Too much Data|The data you have selected is too large to display on "
                                                        "the spreadsheet, please change your selection and try again"));
            EXPECT_EQ(user().record().last().style, 0x11030);
            EXPECT_FALSE(host().events.contains(QStringLiteral("start")));
            EXPECT_EQ(app->Workbooks()->Count(), 1);  // the person's own, no new one
            EXPECT_EQ(wizard()->currentStep(), 3);
            EXPECT_EQ(wizard()->shownStep(), 3);
        } else {
            // Data rows from 65535 on keep their headers and get no data cells.
            const int D = c.row + 2 + 1 + 1;
            EXPECT_EQ(D, 65535);
            EXPECT_EQ(readText(sheetOf(kGridSheet)->Cells(D, c.col)), QStringLiteral("Amount"));
            EXPECT_TRUE(sheetOf(kGridSheet)->Cells(D, c.col + 1)->Value().isEmpty());
            EXPECT_TRUE(sheetOf(kCopySheet)->Cells(D, c.col + 1)->Value().isEmpty());
            EXPECT_TRUE(sheetOf(kIfSheet)->Cells(D, c.col + 1)->Value().isEmpty());
            EXPECT_EQ(readText(sheetOf(kCoordinatesSheet)->Cells(5, 1)), QStringLiteral("[Measures].[Amount]"));
            EXPECT_TRUE(sheetOf(kCoordinatesSheet)->Cells(5, 2)->Value().isEmpty());
        }
        forms.unloadAll();
        pumpEvents();
        while (app->Workbooks()->Count() > 0) app->Workbooks()->Item(1)->Close(false);
    }
}

TEST_F(GenerationTest, ACubeFileThatNoLongerFitsTheCubesDesignIsRefusedWithNothingWritten) {
    // The store's design changes after the cube file was built: it gains a dimension, or loses one.
    const struct {
        const char* what;
        QStringList slice;
    } cases[] = {{"gained", {"Product", "Region", "Channel"}}, {"lost", {"Product"}}};
    makeApplication();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.slice.contains(QStringLiteral("Channel"))) {
            DimensionRef channel = addDimension(QStringLiteral("Channel"));
            addTop(addLevel(addHierarchy(channel, QStringLiteral("Channel")), QStringLiteral("Kind")), QStringLiteral("Shop"));
        } else {
            cube->deleteDimension(cube->dimensionByName(QStringLiteral("Channel")));
            cube->deleteDimension(cube->dimensionByName(QStringLiteral("Region")));
        }
        const QString archive = QDir(testkit::freshFolder(QStringLiteral("newdesign"))).filePath(QStringLiteral("Sales.vtc"));
        cube->Save(archive, false);
        applicationStore().addItem(storePath, QStringLiteral("Sales"), archive, 1);
        user().clearRecord();
        user().answerMsgBox(ui::vbOK);
        generate({"Measures"}, {"Time"}, c.slice);
        EXPECT_FALSE(built());
        EXPECT_EQ(messages().last(), QStringLiteral("Error|The cube file has different dimensions to those in the cube.\r\n"
                                                    "Data Entry cannot be done on this cube"));
        EXPECT_FALSE(host().events.contains(QStringLiteral("start")));
        EXPECT_EQ(app->Workbooks()->Count(), 0);
        EXPECT_EQ(wizard()->currentStep(), 3);
        EXPECT_FALSE(isHeld(cubPath));  // the cube step can take the cube again
        forms.unloadAll();
        pumpEvents();
    }
}

TEST_F(GenerationTest, TheSavedWorkbookOpensAgainWithTheSameCells) {
    makeApplication();
    generate({"Product", "Region"}, {"Time"}, {"Measures"}, {{"Product", {"Apples", "Pears"}}});
    ASSERT_TRUE(built()) << messages().join(u'\n').toStdString();
    const QString before = sheet::dumpWorkbook(*app->ActiveWorkbook());
    const QString path = QDir(folder).filePath(QStringLiteral("Workbooks/Sales entry.xls"));
    QDir().mkpath(QFileInfo(path).path());
    app->ActiveWorkbook()->SaveAs(path);
    app->ActiveWorkbook()->Close(false);
    auto other = sheet::Application::create();
    const sheet::WorkbookRef reopened = other->Workbooks()->Open(path);
    EXPECT_EQ(sheet::dumpWorkbook(*reopened).section(u'\n', 1), before.section(u'\n', 1));
    EXPECT_EQ(reopened->Worksheets()->Item(kDetailsSheet)->Visible(), kVeryHidden);
    reopened->Close(false);

    // Another spreadsheet program opens it with the same cells and saves it again; the details
    // sheet stays out of sight (that program knows hidden sheets only, not very hidden ones).
    const QString program = sheet::officeProgram();
    if (program.isEmpty()) GTEST_SKIP() << "LibreOffice is not installed";
    const QString outDir = QDir(folder).filePath(QStringLiteral("resaved"));
    QDir().mkpath(outDir);
    const QString resaved = sheet::convertWithOffice(program, path, QStringLiteral("xlsx:Calc MS Excel 2007 XML"), outDir);
    ASSERT_FALSE(resaved.isEmpty()) << "the conversion failed";
    const sheet::WorkbookRef ours = other->Workbooks()->Open(path);
    const sheet::WorkbookRef theirs = other->Workbooks()->Open(resaved);
    const auto grid = std::dynamic_pointer_cast<sheet::Worksheet>(ours->Worksheets()->Item(kGridSheet));
    const auto gridBack = std::dynamic_pointer_cast<sheet::Worksheet>(theirs->Worksheets()->Item(kGridSheet));
    ASSERT_TRUE(grid && gridBack);
    for (int r = 1; r <= 30; ++r)
        for (int c = 1; c <= 12; ++c)
            EXPECT_EQ(gridBack->Cells(r, c)->Value().toString(), grid->Cells(r, c)->Value().toString()) << r << "," << c;
    EXPECT_NE(theirs->Worksheets()->Item(kDetailsSheet)->Visible(), -1);  // not shown
    theirs->Close(false);
    ours->Close(false);
}

TEST_F(GenerationTest, WithTheDebugPreferenceEverySheetStaysVisible) {
    makeApplication();
    common::fWriteValue(QStringLiteral("HKCU"), QStringLiteral("Software\\Vantrel\\Preferences"), QStringLiteral("debug"),
                        QStringLiteral("D"), Variant(int32_t(1)));
    generate({"Measures"}, {"Time"}, {"Product", "Region"});
    ASSERT_TRUE(built());
    for (const QString& name : {kGridSheet, kHiddenSheet, kCoordinatesSheet, kIfSheet, kCopySheet, kDetailsSheet})
        EXPECT_EQ(sheetOf(name)->Visible(), -1) << name.toStdString();
}

}  // namespace
}  // namespace vt::dataentry::testing
