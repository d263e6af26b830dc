// The report route: a report laid out as a person would (a title, two levels of row headers with
// a subtotal row and a total, two levels of column headers, blanks) taken through the scan, the
// default members and the examination to the colour-coded "Report Data" sheet; corrections by
// double click; and reports the wizard must refuse, with the user's sheet left as it was.

#include "cube_probe.h"
#include "import_fixture.h"
#include "member_picker_double.h"

#include "frm_change_cells.h"
#include "frm_data_range.h"
#include "frm_new_members.h"
#include "frm_pick_single_member.h"
#include "frm_progress.h"
#include "import_private.h"
#include "new_members.h"

#include "appstore/application_store.h"
#include "dao/testing/dao_kit.h"
#include "cubebuild/cub_file.h"
#include "model/calculated_cell.h"
#include "model/cube.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"
#include "sheet/application.h"
#include "sheet/range.h"
#include "sheet/testing/sheet_kit.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"
#include "runtime/testing/test_env.h"
#include "ui/controls/basic.h"
#include "ui/controls/containers.h"
#include "ui/controls/listview.h"
#include "ui/controls/treeview.h"
#include "ui/factory.h"
#include "ui/latebound.h"
#include "ui/msgbox.h"
#include "ui/usercontrol.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <functional>

namespace vt::dataimport {
// Runs the re-analysis after new members as the new member commands do.
struct CorrectionsProbe {
    static void checkDataCells(VmDataImportCtrl& c, const PendingMembers& pending) { c.CheckDataCells(pending); }
    static bool memberToBeCreated(VmDataImportCtrl& c, const QString& dim, const QString& text) {
        return c.MemberToBeCreated(dim, text);
    }
};
}  // namespace vt::dataimport

namespace vt::dataimport::test {


namespace {

// Builds a cube once per process (archive, local cube file and fact database) in a folder of its
// own; `fill` gives it its dimensions.
QString cubeTemplate(const QString& name, const std::function<void(Cube&)>& fill) {
    static QHash<QString, QString> folders;
    if (folders.contains(name)) return folders.value(name);
    const QString folder = testkit::freshFolder(name + QStringLiteral("-cube-template"));
    auto cube = std::make_shared<Cube>();
    cube->setName(name);
    fill(*cube);
    cube->Save(folder + QLatin1Char('/') + name + QStringLiteral(".vtc"), false);
    cubFile builder;
    builder.setTheCube(cube);
    builder.setTheMDB(folder + QLatin1Char('/') + name + QStringLiteral(".vtf"));
    builder.setTheCub(folder + QLatin1Char('/') + name + QStringLiteral(".cub"));
    builder.setTheProvider(QStringLiteral("MSOLAP.2"));
    EXPECT_EQ(builder.execute(CREATE_MDB | INITIALIZE_FACT | MAKE_CUB), cuberrorsuccess) << builder.lastError().toStdString();
    folders.insert(name, folder);
    return folder;
}

// A dimension of one hierarchy; each level a list of families: a member of the level above (empty
// on the top level) followed by its members on this level.
void addDimension(Cube& cube, const QString& name, int type, const QList<QList<QStringList>>& levels) {
    auto d = std::make_shared<Dimension>();
    d->setName(name);
    d->setDimensionType(type);
    cube.addDimension(d);
    auto h = std::make_shared<Hierarchy>();
    h->setName(name);
    d->addHierarchy(h);
    for (int i = 0; i < levels.size(); ++i) {
        auto l = std::make_shared<level>();
        l->setName(name + QStringLiteral("Level") + (i > 0 ? QString::number(i + 1) : QString()));
        h->addLevel(l);
        for (const QStringList& family : levels[i]) {
            const MemberRef parent = family.first().isEmpty() ? nullptr : h->memberBySmallName(family.first());
            for (const QString& child : family.mid(1)) {
                auto m = std::make_shared<Member>();
                m->setName(child);
                l->addMember(m);
                if (parent) m->setParent(parent);
            }
        }
    }
}

// The cube "Shop": Measures (Sales, Units), Product (Apples, Pears), Region (Europe over France
// and Germany, Asia over Japan, all on one level) and the time dimension Year (2001, 2002).
void fillShop(Cube& cube) {
    auto dimension = [&](const QString& name, int type, const QList<QStringList>& members) {
        auto d = std::make_shared<Dimension>();
        d->setName(name);
        d->setDimensionType(type);
        cube.addDimension(d);
        auto h = std::make_shared<Hierarchy>();
        h->setName(name);
        d->addHierarchy(h);
        auto l = std::make_shared<level>();
        l->setName(name + QStringLiteral("Level"));
        h->addLevel(l);
        // Each list: a top member followed by its children.
        for (const QStringList& family : members) {
            auto top = std::make_shared<Member>();
            top->setName(family.first());
            l->addMember(top);
            for (const QString& child : family.mid(1)) {
                auto m = std::make_shared<Member>();
                m->setName(child);
                l->addMember(m);
                m->setParent(top);
            }
        }
    };
    dimension(QStringLiteral("Measures"), DIMENSION_TYPE_MEASURES, {{"Sales"}, {"Units"}});
    dimension(QStringLiteral("Product"), DIMENSION_TYPE_CATEGORY, {{"Apples"}, {"Pears"}});
    dimension(QStringLiteral("Region"), DIMENSION_TYPE_CATEGORY, {{"Europe", "France", "Germany"}, {"Asia", "Japan"}});
    dimension(QStringLiteral("Year"), DIMENSION_TYPE_TIME, {{"2001"}, {"2002"}});
}

QString shopTemplate() { return cubeTemplate(QStringLiteral("Shop"), fillShop); }

// "Shop" with the rule "Japan Net", [Measures].[Sales]*0.9 on the sales of Japan, whatever the
// product (members still to be created among them) and the year.
QString shopWithRuleTemplate() {
    return cubeTemplate(QStringLiteral("ShopRule"), [](Cube& cube) {
        fillShop(cube);
        auto rule = std::make_shared<CalculatedCell>();
        rule->setTheCube(cube.shared_from_this());
        rule->setName(QStringLiteral("Japan Net"));
        rule->setEnabled(true);
        rule->setSubCubeFormula(QStringLiteral("[Measures].[Sales]*0.9"));
        rule->checkSubCube(cube.memberByCaption(QStringLiteral("Sales")).item(1));
        rule->checkSubCube(cube.memberByCaption(QStringLiteral("Japan")).item(1));
        cube.addCalculatedCell(rule);
    });
}

// The cube "Farm": Measures (Sales), Product (Apples, Pears) and Region on two levels, areas
// (Europe, Asia) over countries (France, Germany; Japan).
QString farmTemplate() {
    return cubeTemplate(QStringLiteral("Farm"), [](Cube& cube) {
        addDimension(cube, QStringLiteral("Measures"), DIMENSION_TYPE_MEASURES, {{{"", "Sales"}}});
        addDimension(cube, QStringLiteral("Product"), DIMENSION_TYPE_CATEGORY, {{{"", "Apples", "Pears"}}});
        addDimension(cube, QStringLiteral("Region"), DIMENSION_TYPE_CATEGORY,
                     {{{"", "Europe", "Asia"}}, {{"Europe", "France", "Germany"}, {"Asia", "Japan"}}});
    });
}

// The report as a person lays it out.
const char* kReport = R"(
sheet Sales
A1 Sales Report | bold
A2 '2001
C3 Apples
E3 Pears
C4 Sales
D4 Units
E4 Sales
F4 Units
A5 Europe
C5 =SUM(C6:C7)
D5 =SUM(D6:D7)
E5 =SUM(E6:E7)
F5 =SUM(F6:F7)
B6 France
C6 10
D6 1
E6 20
F6 2
B7 Germany
C7 30
D7 3
E7 40
F7 4
A8 Asia
B8 Japan
C8 50
D8 5
E8 60
F8 6
A10 Total | bold
C10 =C5+C8
D10 =D5+D8
E10 =E5+E8
F10 =F5+F8
)";

class ReportTest : public ImportTest {
protected:
    void SetUp() override {
        ImportTest::SetUp();
        install(QStringLiteral("Shop"), shopTemplate());
    }
    // Puts a cube built by cubeTemplate into the application.
    void install(const QString& name, const QString& from) {
        const QString to = QFileInfo(storePath).absolutePath();
        for (const char* ext : {".cub", ".vtf"})
            QFile::copy(from + QLatin1Char('/') + name + QLatin1String(ext), to + QLatin1Char('/') + name + QLatin1String(ext));
        applicationStore().addItem(storePath, name, from + QLatin1Char('/') + name + QStringLiteral(".vtc"), 1);
    }

    sheet::WorksheetRef userSheet() { return std::dynamic_pointer_cast<sheet::Worksheet>(report->sheetList().first()); }

    // Opens the report and takes the wizard to the report range page of the cube (by default "Shop").
    void toRangePage(const QString& layout = QString::fromLatin1(kReport), const QString& cube = QStringLiteral("Shop")) {
        report = sheet::buildWorkbook(*app, layout);
        before = sheet::dumpSheet(*userSheet());
        start();
        next();
        ui::lateLet(ctl<ui::Control>(QStringLiteral("VmCubeSelectorCtrl1")), QStringLiteral("cubeName"), cube);
        next();
        ASSERT_EQ(wizard()->step(), 3);
    }

    void TearDown() override {
        ui::unregisterProgId(kDimEditProgId);
        ImportTest::TearDown();
    }
    // The user will pick this member whenever the member picker opens.
    void willPick(const QString& caption) {
        MemberPickerDouble::registerAsEditor();
        MemberPickerDouble::choice = caption;
        user().onModal(QStringLiteral("frmPickSingleMember"), [](ui::Form& f) { ui::testing::Simulator(f).click(QStringLiteral("cmdOk")); });
    }
    // The report analysed, the wizard on the page of the corrections.
    void toCorrections() {
        toRangePage();
        next();
        next();
        ASSERT_EQ(wizard()->step(), 5);
    }
    void SetRangeTo(const QString& ref) {
        ui::lateCall(host().VmDataImportCtrl1, QStringLiteral("SetRange"), {Variant(userSheet()->Range(ref))});
    }
    ReportDetailsRef details() { return wizard()->repDetailsValue().objectAs<clsReportDetails>(); }
    sheet::RangeRef onData(const QString& ref) { return details()->DataSheet->Range(ref); }
    int fill(const QString& ref) { return onData(ref)->Interior()->ColorIndex().toInt32(); }
    QString comment(const QString& ref) {
        const sheet::CommentRef c = onData(ref)->Comment();
        return c ? c->Text() : QStringLiteral("<none>");
    }
    QString detail(int sheetNo, const QString& ref) {
        const sheet::WorksheetRef s = sheetNo == 1 ? details()->DataSheetHidden : details()->DataSheetHidden2;
        return s->Range(ref)->Text().toString();
    }

    // Whether the range holds exactly the cells of the reference on "Report Data".
    bool sameCells(const sheet::RangeRef& r, const QString& ref) {
        const sheet::RangeRef expected = onData(ref);
        if (!r || r->Count() != expected->Count()) return false;
        const sheet::RangeRef both = app->Intersect({r, expected});
        return both && both->Count() == expected->Count();
    }

    sheet::WorkbookRef report;
    QString before;
};

TEST_F(ReportTest, AFormattedReportIsAnalysedIntoTheColourCodedReportSheet) {
    toRangePage();
    EXPECT_EQ(ctl<ui::TextBox>(QStringLiteral("txtReportRange"))->text(), "Sales!$A$1:$F$10");
    next();
    ASSERT_EQ(wizard()->step(), 4) << takeMessages().join(" | ").toStdString();

    // Year stands in one cell only: it is listed with that cell's member; the others are found.
    EXPECT_EQ(listTexts(QStringLiteral("lstDefaultMembers")), QStringList({"Year"}));
    EXPECT_EQ(listTexts(QStringLiteral("lstDefaultMembers"), 1), QStringList({"2001"}));
    EXPECT_EQ(listTexts(QStringLiteral("lstDefaultMembers"), 2), QStringList({"[Year].[2001]"}));
    // The initial analysis: member cells 36, data cells 37, on a copy in the wizard's workbook.
    const sheet::WorksheetRef initial = details()->InitialSheet;
    ASSERT_TRUE(initial);
    EXPECT_EQ(initial->Name(), "Initial Analysis");
    EXPECT_EQ(initial->Range("B6")->Interior()->ColorIndex().toInt32(), 36);
    EXPECT_EQ(initial->Range("C10")->Interior()->ColorIndex().toInt32(), 37);

    next();
    ASSERT_EQ(wizard()->step(), 5) << takeMessages().join(" | ").toStdString();
    EXPECT_TRUE(takeMessages().isEmpty());

    // The dimension areas: rows of Region beside the data (the total row dropped), Product and
    // Measures over the data columns, Year kept where it was found.
    QStringList areas;
    for (const ReportDimensionAreaRef& a : details()->ReportDims)
        areas << a->DimensionName + QLatin1Char(' ') + QString::number(a->RowOrColRange) + QLatin1Char(' ') +
                     a->DimensionRange->Address();
    EXPECT_EQ(areas, QStringList({"Year 0 $A$2", "Product 0 $C$3:$F$3", "Measures 0 $C$4:$F$4", "Region 1 $A$5:$B$8"}));

    // Cell by cell: member cells with a member 36, the title and the total label untouched;
    // Europe's subtotal row grey (a member with children), the leaf rows loadable, the total bad.
    struct Expected {
        const char* cell;
        int fill;
        bool bold;
    };
    const Expected cells[] = {{"A1", 0, false},  {"A2", 36, false}, {"C3", 36, false}, {"D3", 0, false},
                              {"F4", 36, false}, {"A5", 36, false}, {"B6", 36, false}, {"A10", 0, false},
                              {"C5", 15, false}, {"F5", 15, false}, {"C6", 0, true},   {"F8", 0, true},
                              {"C10", 15, false}, {"F10", 15, false}};
    for (const Expected& e : cells) {
        SCOPED_TRACE(e.cell);
        EXPECT_EQ(fill(e.cell), e.fill);
        EXPECT_EQ(onData(e.cell)->Font()->Bold().toBool(), e.bold);
    }
    EXPECT_EQ(comment("B6"), "Dimension : Region\nMember : France\nChild member : True");
    EXPECT_EQ(comment("A5"), "Dimension : Region\nMember : Europe\nChild member : False");
    EXPECT_EQ(comment("E7"), "Region : Germany\nProduct : Pears\nMeasures : Sales\nYear : 2001\n\nImport this data : TRUE");
    EXPECT_EQ(comment("D5"), "Region : Europe\nProduct : Apples\nMeasures : Units\nYear : 2001\n\nImport this data : FALSE");
    EXPECT_EQ(comment("C10"), "<none>");

    // The details behind the colours: blanks repeat the label before them.
    EXPECT_EQ(detail(1, "B6"), "Region#~?@France#~?@France#~?@1#~?@");
    EXPECT_EQ(detail(1, "A7"), "Region#~?@Europe#~?@Europe#~?@0#~?@");
    EXPECT_EQ(detail(2, "D3"), "Apples#~?@[Product].[Apples]#~?@Apples");
    EXPECT_EQ(detail(1, "D6"), "$B$6,$D$3,$D$4");
    EXPECT_EQ(detail(1, "C10"), ",$C$3,$C$4BAD_DATA_CELL");
    EXPECT_TRUE(sameCells(details()->RecordsToProcessRange, "C6:F8"));

    // The working sheets: "Report Data" right after the initial analysis and only it shows,
    EXPECT_EQ(details()->DataSheet->Index(), details()->InitialSheet->Index() + 1);
    // and, it is protected with its data cells open.
    EXPECT_EQ(details()->DataSheet->Name(), "Report Data");
    EXPECT_EQ(details()->DataSheet->Visible(), -1);
    EXPECT_EQ(details()->DataSheetHidden->Visible(), 2);
    EXPECT_TRUE(details()->DataSheet->ProtectContents());
    EXPECT_FALSE(onData("C6")->Locked().toBool());
    EXPECT_TRUE(onData("A5")->Locked().toBool());
    EXPECT_TRUE(details()->ReportWorkbook->ProtectStructure());
    EXPECT_EQ(wizard()->freezeCount(), 0);
    EXPECT_TRUE(app->ScreenUpdating());

    // The user's report is exactly as it was.
    EXPECT_EQ(sheet::dumpSheet(*userSheet()), before);
}

TEST_F(ReportTest, TheAnalysedAndCorrectedReportLoadsIntoTheCube) {
    toCorrections();
    // The person moves France's Apples sales (C6) to the year 2002 (co-ordinates: Region,
    // Product, Measures, Year).
    willPick(QStringLiteral("2002"));
    user().onModal(QStringLiteral("frmChangeDataCellInfo"), [](ui::Form& f) {
        ui::testing::Simulator form(f);
        form.clickItem(QStringLiteral("lstVwDimensions"), QStringLiteral("#4"));
        form.click(QStringLiteral("cmdChangeMember"));
        form.click(QStringLiteral("cmdOK"));
    });
    atWindow().doubleClickCell(QStringLiteral("C6"));
    next();  // the load step
    ASSERT_EQ(wizard()->step(), 6) << takeMessages().join(" | ").toStdString();
    sim().click(QStringLiteral("butRunReports"));
    // Every loadable data cell of the report is a cell of the rebuilt cube (read in 2001, the
    // year's default member); the subtotal and total rows are not loaded, and the corrected cell
    // went to 2002.
    const QString cub = QFileInfo(storePath).absolutePath() + QStringLiteral("/Shop.cub");
    const struct {
        const char* measure;
        const char* product;
        const char* region;
        std::optional<double> value;
    } cells[] = {{"Units", "Apples", "France", 1}, {"Sales", "Pears", "France", 20}, {"Units", "Pears", "Germany", 4},
                 {"Sales", "Apples", "Japan", 50}, {"Units", "Pears", "Japan", 6},   {"Sales", "Pears", "Europe", 60},
                 {"Sales", "Apples", "Europe", 30}};
    for (const auto& c : cells)
        EXPECT_EQ(cubeValue(cub, QString::fromLatin1(c.measure), QString::fromLatin1(c.product), QString::fromLatin1(c.region)),
                  c.value)
            << c.measure << " " << c.product << " " << c.region;
    EXPECT_EQ(cubeValue(cub, QStringLiteral("Sales"), QStringLiteral("Apples"), QStringLiteral("France")).value_or(0), 0);
    EXPECT_EQ(sheet::dumpSheet(*userSheet()), before);
}

TEST_F(ReportTest, ADimensionMissingFromTheReportNeedsADefaultMember) {
    QString layout = QString::fromLatin1(kReport);
    layout.remove(QStringLiteral("A2 '2001\n"));
    toRangePage(layout);
    next();
    ASSERT_EQ(wizard()->step(), 4);
    EXPECT_EQ(listTexts(QStringLiteral("lstDefaultMembers")), QStringList({"Year"}));
    EXPECT_EQ(listTexts(QStringLiteral("lstDefaultMembers"), 1), QStringList({""}));
    user().answerMsgBox(ui::vbOK);
    next();
    EXPECT_EQ(takeMessages(), QStringList({"You must select a default member for the dimensions which were not found in your report."}));
    EXPECT_EQ(wizard()->step(), 4);

    willPick(QStringLiteral("2002"));
    sim().clickItem(QStringLiteral("lstDefaultMembers"), QStringLiteral("#1"));
    sim().click(QStringLiteral("butDefaultMember"));
    EXPECT_EQ(listTexts(QStringLiteral("lstDefaultMembers"), 1), QStringList({"2002"}));
    EXPECT_EQ(listTexts(QStringLiteral("lstDefaultMembers"), 2), QStringList({"[Year].[2002]"}));
    next();
    ASSERT_EQ(wizard()->step(), 5);
    EXPECT_EQ(comment("C6"), "Region : France\nProduct : Apples\nMeasures : Sales\nYear : 2002\n\nImport this data : TRUE");

    // Back on the page the choice stays and the list does not grow.
    back();
    EXPECT_EQ(listTexts(QStringLiteral("lstDefaultMembers"), 1), QStringList({"2002"}));
}

TEST_F(ReportTest, TwoDimensionsInOneRowKeepTheirOwnLabels) {
    // Product and Measures labels share row 3: each area widens over the whole row, then each
    // column goes to the dimension its label names, and a data cell missing one is not loaded.
    toRangePage(QStringLiteral("sheet Sales\nA2 '2001\nC3 Apples\nD3 Sales\nE3 Pears\nF3 Units\nB4 France\nC4 1\nD4 2\n"
                              "E4 3\nF4 4\nB5 Germany\nC5 5\nD5 6\nE5 7\nF5 8"));
    next();
    next();
    ASSERT_EQ(wizard()->step(), 5) << takeMessages().join(" | ").toStdString();
    QStringList areas;
    for (const ReportDimensionAreaRef& a : details()->ReportDims)
        areas << a->DimensionName + QLatin1Char(' ') + a->DimensionRange->Address();
    EXPECT_EQ(areas, QStringList({"Year $A$2", "Product $C$3,$E$3", "Measures $D$3,$F$3", "Region $B$4:$B$5"}));
    EXPECT_EQ(detail(1, "C4"), "$B$4,$C$3BAD_DATA_CELL");
    EXPECT_EQ(fill("C4"), 15);
    EXPECT_FALSE(static_cast<bool>(details()->RecordsToProcessRange));
}

TEST_F(ReportTest, LoadingIntoParentsOnlyForCategoryMembers) {
    toRangePage();
    next();
    sim().tick(QStringLiteral("chkLoadParents"));
    next();
    ASSERT_EQ(wizard()->step(), 5);
    // Europe is a category member: its subtotal row is loaded now.
    EXPECT_EQ(fill("C5"), 0);
    EXPECT_TRUE(onData("C5")->Font()->Bold().toBool());
    EXPECT_TRUE(sameCells(details()->RecordsToProcessRange, "C5:F8"));

    // Back and forth with the option cleared rebuilds the sheet alone.
    back();
    sim().tick(QStringLiteral("chkLoadParents"), false);
    const sheet::WorksheetRef data = details()->DataSheet;
    next();
    ASSERT_EQ(wizard()->step(), 5);
    EXPECT_EQ(details()->DataSheet, data);
    EXPECT_EQ(fill("C5"), 15);
    EXPECT_TRUE(sameCells(details()->RecordsToProcessRange, "C6:F8"));
}

// Reports the scan refuses: the message, the wizard stays on the range page, and the user's
// sheet and workbook are as they were (no temporary sheet left, protection untouched).
TEST_F(ReportTest, ReportsTheScanRefusesLeaveTheUserSheetAsItWas) {
    struct Case {
        const char* name;
        const char* layout;
        const char* message;
    };
    const Case cases[] = {
        {"protected sheet", "sheet Sales protect:own\nA1 Europe\nB1 10", 
         "The report worksheet appears to be protected. The wizard will not be able to work unless you unprotect this sheet."},
        {"protected workbook", "sheet Sales\nA1 Europe\nB1 10\nworkbook protect:own",
         "The report workbook appears to be protected. The wizard will not be able to work unless you unprotect this book."},
        {"text only", "sheet Sales\nA1 Europe\nB1 n/a", "The wizard could not find any data cells in the report range"},
        {"numbers only", "sheet Sales\nA1 1\nB1 10", "The wizard could not find any member cells in the report range"},
        {"members not in the cube", "sheet Sales\nA1 Mars\nA2 Venus\nB1 10\nB2 20",
         "The wizard could not find any cells which correspond to members in the cube."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toRangePage(QString::fromLatin1(c.layout));
        report->setSaved(true);
        const int sheetCount = report->sheetList().size();
        user().answerMsgBox(ui::vbOK);
        next();
        EXPECT_EQ(takeMessages(), QStringList({QString::fromLatin1(c.message)}));
        EXPECT_EQ(wizard()->step(), 3);
        EXPECT_EQ(report->sheetList().size(), sheetCount);
        EXPECT_EQ(app->ActiveSheet(), userSheet());
        EXPECT_EQ(sheet::dumpSheet(*userSheet()), before);
        EXPECT_TRUE(report->Saved());
        EXPECT_EQ(wizard()->freezeCount(), 0);
        EXPECT_TRUE(app->ScreenUpdating());
        EXPECT_FALSE(app->CutCopyMode());
        host().unload();
        report->Close(false);
    }
}

TEST_F(ReportTest, WholeColumnsAndTextInDataCells) {
    // A range of whole columns (all 65,536 rows) is scanned like the report inside it; a text
    // typed where a number belongs is neither a data cell nor loaded, and a row labelled with a
    // member the cube does not have is not loaded either.
    QString layout = QString::fromLatin1(kReport);
    layout.replace(QStringLiteral("D7 3"), QStringLiteral("D7 n/a"));
    layout.replace(QStringLiteral("A10 Total"), QStringLiteral("B9 Spain\nC9 1\nD9 2\nE9 3\nF9 4\nA10 Total"));
    toRangePage(layout);
    SetRangeTo(QStringLiteral("$A:$F"));
    next();
    ASSERT_EQ(wizard()->step(), 4) << takeMessages().join(" | ").toStdString();
    next();
    ASSERT_EQ(wizard()->step(), 5);
    EXPECT_EQ(fill("D7"), 0);
    EXPECT_FALSE(onData("D7")->Font()->Bold().toBool());
    EXPECT_EQ(comment("D7"), "<none>");
    EXPECT_TRUE(sameCells(details()->RecordsToProcessRange, "C6:F6,C7,E7:F7,C8:F8"));
    EXPECT_EQ(fill("B9"), 0);
    EXPECT_EQ(comment("B9"), "<none>");
    EXPECT_EQ(fill("C9"), 15);
    EXPECT_EQ(detail(1, "C9"), ",$C$3,$C$4BAD_DATA_CELL");
    EXPECT_EQ(sheet::dumpSheet(*userSheet()), before);
}

TEST_F(ReportTest, DoubleClickOnAMemberCellAssignsAnotherMember) {
    toCorrections();
    host::testing::WindowUser& person = atWindow();
    willPick(QStringLiteral("Asia"));
    QStringList formShown;
    user().onModal(QStringLiteral("frmChangeMember"), [&](ui::Form& f) {
        ui::testing::Simulator form(f);
        formShown << static_cast<frmChangeMember&>(f).lblThisMember->caption();
        form.click(QStringLiteral("cmdChangeMember"));
        form.click(QStringLiteral("cmdOK"));
    });
    // Japan becomes Asia, a member with children: its row is no longer loaded.
    EXPECT_FALSE(person.doubleClickCell(QStringLiteral("B8")));
    EXPECT_EQ(formShown, QStringList({"Japan"}));
    EXPECT_EQ(onData("B8")->Text().toString(), "Asia");
    EXPECT_EQ(fill("B8"), 40);
    EXPECT_EQ(comment("B8"), "Dimension : Region\nMember : Asia\nChild member : False");
    EXPECT_EQ(detail(1, "B8"), "Region#~?@Asia#~?@Asia#~?@0#~?@0");
    EXPECT_EQ(detail(2, "B8"), "Asia#~?@[Region].[Asia]#~?@Asia");
    EXPECT_EQ(fill("C8"), 15);
    EXPECT_EQ(comment("C8"), "Region : Asia\nProduct : Apples\nMeasures : Sales\nYear : 2001\n\nImport this data : FALSE");
    EXPECT_TRUE(sameCells(details()->RecordsToProcessRange, "C6:F7"));
    EXPECT_TRUE(details()->DataSheet->ProtectContents());

    // Apples becomes Pears in every cell of Product's rows that shows it: the blank beside it
    // follows, and the data cells of both columns are judged again.
    willPick(QStringLiteral("Pears"));
    user().onModal(QStringLiteral("frmChangeMember"), [&](ui::Form& f) {
        ui::testing::Simulator form(f);
        form.choose(QStringLiteral("optnAllCells"));
        form.click(QStringLiteral("cmdChangeMember"));
        form.click(QStringLiteral("cmdOK"));
    });
    person.doubleClickCell(QStringLiteral("C3"));
    EXPECT_EQ(fill("C3"), 40);
    EXPECT_EQ(detail(2, "D3"), "Pears#~?@[Product].[Pears]#~?@Pears");
    EXPECT_EQ(comment("D6"), "Region : France\nProduct : Pears\nMeasures : Units\nYear : 2001\n\nImport this data : TRUE");
    EXPECT_EQ(fill("E3"), 36);

    // A blank cell and a bad data cell show nothing, and never enter the cell.
    user().clearModalHandlers();
    EXPECT_FALSE(person.doubleClickCell(QStringLiteral("C9")));
    EXPECT_FALSE(person.doubleClickCell(QStringLiteral("C10")));
    EXPECT_EQ(fill("C10"), 15);

    // The total's label, a cell without a member, takes the dimension of the area whose columns
    // hold it; once it names Japan it joins the area and its row is loaded.
    willPick(QStringLiteral("Japan"));
    user().onModal(QStringLiteral("frmChangeMember"), [&](ui::Form& f) {
        ui::testing::Simulator form(f);
        form.click(QStringLiteral("cmdChangeMember"));
        form.click(QStringLiteral("cmdOK"));
    });
    person.doubleClickCell(QStringLiteral("A10"));
    EXPECT_EQ(onData("A10")->Text().toString(), "Japan");
    EXPECT_EQ(detail(1, "C10"), "$A$10,$C$3,$C$4");
    EXPECT_TRUE(onData("C10")->Font()->Bold().toBool());
    EXPECT_EQ(comment("F10"), "Region : Japan\nProduct : Pears\nMeasures : Units\nYear : 2001\n\nImport this data : TRUE");
    EXPECT_TRUE(sameCells(details()->RecordsToProcessRange, "C6:F7,C10:F10"));
    EXPECT_EQ(fill("A10"), 40);
    EXPECT_EQ(wizard()->freezeCount(), 0);
    EXPECT_EQ(sheet::dumpSheet(*userSheet()), before);
}

TEST_F(ReportTest, DoubleClickOnADataCellChangesItsCoordinates) {
    toCorrections();
    host::testing::WindowUser& person = atWindow();
    auto change = [&](const QString& row, const QString& caption) {
        willPick(caption);
        user().onModal(QStringLiteral("frmChangeDataCellInfo"), [row](ui::Form& f) {
            ui::testing::Simulator form(f);
            form.clickItem(QStringLiteral("lstVwDimensions"), row);
            form.click(QStringLiteral("cmdChangeMember"));
            form.click(QStringLiteral("cmdOK"));
        });
        person.doubleClickCell(QStringLiteral("C6"));
    };
    // Co-ordinates in order: Region, Product, Measures, Year.
    change(QStringLiteral("#2"), QStringLiteral("Pears"));
    EXPECT_EQ(fill("C6"), 35);
    EXPECT_TRUE(onData("C6")->Font()->Bold().toBool());
    EXPECT_EQ(comment("C6"), "Region : France\nProduct : Pears\nMeasures : Sales\nYear : 2001\n\nImport this data : TRUE");
    EXPECT_EQ(detail(2, "C6"), "Product#~?@[Product].[Pears]#~?@Pears");

    // A second visit keeps the first correction and adds its own, in the co-ordinates' order.
    change(QStringLiteral("#1"), QStringLiteral("Europe"));
    EXPECT_EQ(detail(2, "C6"), "Region#~?@[Region].[Europe]#~?@Europe#~?@Product#~?@[Product].[Pears]#~?@Pears");
    EXPECT_EQ(fill("C6"), 35);
    EXPECT_FALSE(onData("C6")->Font()->Bold().toBool());
    EXPECT_TRUE(sameCells(details()->RecordsToProcessRange, "D6:F6,C7:F8"));

    // OK without a change changes nothing.
    user().onModal(QStringLiteral("frmChangeDataCellInfo"), [](ui::Form& f) { ui::testing::Simulator(f).click(QStringLiteral("cmdOK")); });
    person.doubleClickCell(QStringLiteral("D6"));
    EXPECT_EQ(detail(2, "D6"), "");
    EXPECT_EQ(fill("D6"), 0);
}

TEST_F(ReportTest, TheRangeIsGuardedAgainstChangesOfTheReportAndItsWorkbook) {
    toRangePage();
    int minimized = 0, restored = 0;
    ui::lateConnect(host().VmDataImportCtrl1, QStringLiteral("FormMinimize"), [&](QList<Variant>&) { ++minimized; });
    ui::lateConnect(host().VmDataImportCtrl1, QStringLiteral("RestoreForm"), [&](QList<Variant>&) { ++restored; });
    host::testing::WindowUser& person = atWindow();

    // The picker follows the selection while the wizard is out of the way; several areas and a
    // single cell are refused and the picker stays.
    sim().click(QStringLiteral("butGetRange"));
    frmDataRange& picker = ui::forms(deliverable()).get<frmDataRange>();
    ASSERT_TRUE(picker.visible());
    EXPECT_EQ(picker.lblRange->caption(), "Sales!$A$1:$F$10");
    EXPECT_EQ(minimized, 1);
    ui::testing::Simulator pick(picker);
    for (const char* refused : {"A3:F10,H1", "B2"}) {
        person.select(QString::fromLatin1(refused));
        user().answerMsgBox(ui::vbOK);
        pick.click(QStringLiteral("butOK"));
        EXPECT_TRUE(picker.visible());
    }
    EXPECT_EQ(takeMessages(), QStringList({"Multiple ranges not allowed.", "The report range needs to be greater than 1 cell."}));
    person.select(QStringLiteral("A2:F10"));
    EXPECT_EQ(picker.lblRange->caption(), "Sales!$A$2:$F$10");
    pick.click(QStringLiteral("butOK"));
    EXPECT_FALSE(picker.visible());
    EXPECT_EQ(ctl<ui::TextBox>(QStringLiteral("txtReportRange"))->text(), "Sales!$A$2:$F$10");
    EXPECT_EQ(restored, 1);
    // Cancel keeps the range and brings the wizard back.
    sim().click(QStringLiteral("butGetRange"));
    person.select(QStringLiteral("A1:B2"));
    pick.click(QStringLiteral("butCancel"));
    EXPECT_EQ(ctl<ui::TextBox>(QStringLiteral("txtReportRange"))->text(), "Sales!$A$2:$F$10");
    EXPECT_EQ(minimized, 2);
    EXPECT_EQ(restored, 2);
    // Next with the picker up closes it first.
    sim().click(QStringLiteral("butGetRange"));
    next();
    EXPECT_FALSE(picker.visible());
    EXPECT_EQ(restored, 3);
    ASSERT_EQ(wizard()->step(), 4);
    const sheet::WorksheetRef firstScan = details()->InitialSheet;

    // Back and forth with the same range scans nothing again; editing a data cell of the report
    // neither; retyping a member cell as it was neither.
    ASSERT_TRUE(person.switchWorkbook(report->Name()));
    EXPECT_TRUE(person.typeCell(QStringLiteral("C6"), QStringLiteral("11")));
    EXPECT_TRUE(person.typeCell(QStringLiteral("B6"), QStringLiteral("France")));
    back();
    next();
    ASSERT_EQ(wizard()->step(), 4);
    EXPECT_EQ(details()->InitialSheet, firstScan);

    // A member cell that now shows another text makes the next pass scan the report again.
    ASSERT_TRUE(person.switchWorkbook(report->Name()));
    EXPECT_TRUE(person.typeCell(QStringLiteral("B6"), QStringLiteral("Germany")));
    back();
    next();
    ASSERT_EQ(wizard()->step(), 4);
    EXPECT_NE(details()->InitialSheet, firstScan);
    EXPECT_FALSE(firstScan->alive());

    // Closing the wizard's workbook once the report is analysed asks first: No keeps it, Yes
    // ends the wizard; the user's report stays open.
    next();
    ASSERT_EQ(wizard()->step(), 5);
    const sheet::WorkbookRef made = details()->ReportWorkbook;
    user().answerMsgBox(ui::vbNo);
    person.closeWorkbook(made->Name());
    EXPECT_TRUE(made->alive());
    EXPECT_TRUE(results.isEmpty());
    user().answerMsgBox(ui::vbYes);
    person.closeWorkbook(made->Name());
    EXPECT_FALSE(made->alive());
    EXPECT_EQ(results, QList<bool>({false}));
    EXPECT_TRUE(report->alive());
    EXPECT_TRUE(app->ScreenUpdating());
    const QStringList asked = takeMessages();
    EXPECT_EQ(asked, QStringList({"Closing this workbook will close down the wizard. Continue?",
                                  "Closing this workbook will close down the wizard. Continue?"}));
}

TEST_F(ReportTest, ExcludedDataCellsLeaveTheRecordsToLoadUntilTakenBack) {
    toCorrections();
    int restored = 0;
    ui::lateConnect(host().VmDataImportCtrl1, QStringLiteral("RestoreForm"), [&](QList<Variant>&) { ++restored; });
    host::testing::WindowUser& person = atWindow();
    frmDataRange& picker = ui::forms(deliverable()).get<frmDataRange>();
    ui::testing::Simulator pick(picker);
    auto selected = [&] { return app->Selection().objectAs<sheet::Range>()->Address(); };
    auto reincludeEnabled = [&] { return ctl<ui::CommandButton>(QStringLiteral("cmdReselectDataCells"))->enabled(); };
    EXPECT_FALSE(reincludeEnabled());

    // The cells selected on "Report Data" beforehand are the picker's first pick. Of a pick that
    // mixes a member cell, a data cell that is not loaded and loadable ones, only the loadable
    // ones leave the load; the others keep their state and format.
    person.select(QStringLiteral("C6:D6"));
    sim().click(QStringLiteral("cmdDeselectDataCells"));
    ASSERT_TRUE(picker.visible());
    EXPECT_EQ(picker.lblRange->caption(), "Report Data!$C$6:$D$6");
    person.select(QStringLiteral("B5:C6"));
    pick.click(QStringLiteral("butOK"));
    EXPECT_FALSE(picker.visible());
    EXPECT_EQ(restored, 1);
    EXPECT_TRUE(sameCells(details()->RecordsNOTToProcessRange, "C6"));
    EXPECT_TRUE(sameCells(details()->RecordsToProcessRange, "D6:F6,C7:F8"));
    EXPECT_EQ(fill("C6"), 15);
    EXPECT_EQ(onData("C6")->Font()->ColorIndex().toInt32(), 3);
    EXPECT_EQ(comment("C6"), "Region : France\nProduct : Apples\nMeasures : Sales\nYear : 2001\n\nImport this data : FALSE");
    EXPECT_EQ(fill("C5"), 15);
    EXPECT_EQ(onData("C5")->Font()->ColorIndex().toInt32(), 0);
    EXPECT_EQ(fill("B6"), 36);
    EXPECT_EQ(selected(), "$C$5:$C$6");
    EXPECT_TRUE(reincludeEnabled());
    EXPECT_TRUE(details()->DataSheet->ProtectContents());
    EXPECT_EQ(wizard()->freezeCount(), 0);
    EXPECT_EQ(wizard()->hourglassCount(), 0);

    // A pick without loadable cells changes nothing; one on another sheet is refused.
    sim().click(QStringLiteral("cmdDeselectDataCells"));
    person.select(QStringLiteral("A1:B8"));
    pick.click(QStringLiteral("butOK"));
    EXPECT_TRUE(sameCells(details()->RecordsToProcessRange, "D6:F6,C7:F8"));
    sim().click(QStringLiteral("cmdDeselectDataCells"));
    ASSERT_TRUE(person.switchWorkbook(report->Name()));
    person.select(QStringLiteral("C7"));
    user().answerMsgBox(ui::vbOK);
    pick.click(QStringLiteral("butOK"));
    EXPECT_EQ(takeMessages(), QStringList({"The range must be from the sheet \"Report Data\""}));
    EXPECT_TRUE(picker.visible());
    pick.click(QStringLiteral("butCancel"));
    EXPECT_TRUE(sameCells(details()->RecordsToProcessRange, "D6:F6,C7:F8"));
    ASSERT_TRUE(person.switchWorkbook(details()->ReportWorkbook->Name()));

    // D7 excluded, then given a parent member as co-ordinate: taken back, it cannot be loaded
    // and stays out of both sets. C6 comes back loadable; with nothing left excluded the button
    // goes off again.
    sim().click(QStringLiteral("cmdDeselectDataCells"));
    person.select(QStringLiteral("D7"));
    pick.click(QStringLiteral("butOK"));
    willPick(QStringLiteral("Europe"));
    user().onModal(QStringLiteral("frmChangeDataCellInfo"), [](ui::Form& f) {
        ui::testing::Simulator form(f);
        form.clickItem(QStringLiteral("lstVwDimensions"), QStringLiteral("#1"));
        form.click(QStringLiteral("cmdChangeMember"));
        form.click(QStringLiteral("cmdOK"));
    });
    person.doubleClickCell(QStringLiteral("D7"));
    user().clearModalHandlers();
    EXPECT_TRUE(sameCells(details()->RecordsNOTToProcessRange, "C6,D7"));
    sim().click(QStringLiteral("cmdReselectDataCells"));
    person.select(QStringLiteral("C6:D8"));
    pick.click(QStringLiteral("butOK"));
    EXPECT_FALSE(details()->RecordsNOTToProcessRange);
    EXPECT_TRUE(sameCells(details()->RecordsToProcessRange, "C6:F6,C7,E7:F7,C8:F8"));
    EXPECT_FALSE(reincludeEnabled());
    EXPECT_EQ(fill("C6"), 0);
    EXPECT_TRUE(onData("C6")->Font()->Bold().toBool());
    EXPECT_EQ(comment("D7"), "Region : Europe\nProduct : Apples\nMeasures : Units\nYear : 2001\n\nImport this data : FALSE");
    EXPECT_EQ(selected(), "$C$6:$D$8");
    EXPECT_TRUE(details()->DataSheet->ProtectContents());
    EXPECT_EQ(restored, 6);
}

TEST_F(ReportTest, LargeExclusionsShowTheirProgress) {
    // 24 loadable cells: three regions by two years, two products and two measures.
    QString layout = QStringLiteral("sheet Sales\nC2 '2001\nG2 '2002\nC3 Apples\nE3 Pears\nG3 Apples\nI3 Pears\n");
    const char* measures[] = {"Sales", "Units"};
    for (int c = 0; c < 8; ++c) layout += QChar(u'C' + c) + QStringLiteral("4 ") + QLatin1String(measures[c % 2]) + QLatin1Char('\n');
    const char* regions[] = {"France", "Germany", "Japan"};
    for (int r = 0; r < 3; ++r) {
        layout += QStringLiteral("B%1 %2\n").arg(5 + r).arg(QLatin1String(regions[r]));
        for (int c = 0; c < 8; ++c) layout += QChar(u'C' + c) + QStringLiteral("%1 %2\n").arg(5 + r).arg(r * 8 + c + 1);
    }
    toRangePage(layout);
    next();
    next();
    ASSERT_EQ(wizard()->step(), 5) << takeMessages().join(" | ").toStdString();
    ASSERT_TRUE(sameCells(details()->RecordsToProcessRange, "C5:J7"));
    host::testing::WindowUser& person = atWindow();
    frmDataRange& picker = ui::forms(deliverable()).get<frmDataRange>();
    ui::testing::Simulator pick(picker);
    frmProgress& progress = ui::forms(deliverable()).get<frmProgress>();
    struct Run {
        const char* button;
        const char* cells;
        const char* progressCaption;  // empty: no progress window
    };
    const Run runs[] = {{"cmdDeselectDataCells", "C5:J6,C7:F7", ""},
                        {"cmdReselectDataCells", "C5:J7", ""},
                        {"cmdDeselectDataCells", "C5:J7", "Excluding Data..."},
                        {"cmdReselectDataCells", "C5:J7", "Reincluding Data..."}};
    for (const Run& run : runs) {
        SCOPED_TRACE(run.button);
        progress.setCaption(QString());
        sim().click(QString::fromLatin1(run.button));
        person.select(QString::fromLatin1(run.cells));
        pick.click(QStringLiteral("butOK"));
        EXPECT_EQ(progress.caption(), QString::fromLatin1(run.progressCaption));
        EXPECT_FALSE(progress.visible());
    }
    EXPECT_FALSE(details()->RecordsNOTToProcessRange);
    EXPECT_TRUE(sameCells(details()->RecordsToProcessRange, "C5:J7"));
    EXPECT_EQ(wizard()->freezeCount(), 0);
}

TEST_F(ReportTest, NumbersPickedOnTheInitialAnalysisBecomeMemberCells) {
    QString layout = QString::fromLatin1(kReport);
    layout.replace(QStringLiteral("A2 '2001\n"), QStringLiteral("A2 2001\n"));
    toRangePage(layout);
    next();
    ASSERT_EQ(wizard()->step(), 4);
    EXPECT_EQ(listTexts(QStringLiteral("lstDefaultMembers"), 1), QStringList({""}));
    const sheet::WorksheetRef initial = details()->InitialSheet;
    EXPECT_EQ(initial->Range("A2")->Interior()->ColorIndex().toInt32(), 37);
    host::testing::WindowUser& person = atWindow();
    frmDataRange& picker = ui::forms(deliverable()).get<frmDataRange>();
    ui::testing::Simulator pick(picker);

    // A pick on the user's own sheet is refused; the picker stays for another.
    sim().click(QStringLiteral("butSelectDataCells"));
    ASSERT_TRUE(picker.visible());
    EXPECT_EQ(picker.lblRange->caption(), "");
    ASSERT_TRUE(person.switchWorkbook(report->Name()));
    person.select(QStringLiteral("A2"));
    user().answerMsgBox(ui::vbOK);
    pick.click(QStringLiteral("butOK"));
    EXPECT_EQ(takeMessages(), QStringList({"The range must be from the sheet \"Initial Analysis\""}));
    ASSERT_TRUE(picker.visible());

    // Of several areas: 2001 names a member and becomes a member cell; 10 names none and stays
    // data; a member cell, a blank and a cell outside the report are passed over.
    ASSERT_TRUE(person.switchWorkbook(details()->ReportWorkbook->Name()));
    person.select(QStringLiteral("A2,C6,B6:B7,B9,H12"));
    pick.click(QStringLiteral("butOK"));
    EXPECT_FALSE(picker.visible());
    EXPECT_EQ(initial->Range("A2")->Interior()->ColorIndex().toInt32(), 36);
    EXPECT_EQ(initial->Range("C6")->Interior()->ColorIndex().toInt32(), 37);
    EXPECT_EQ(initial->Range("B9")->Interior()->ColorIndex().toInt32(), 0);
    EXPECT_EQ(details()->ReportMemberCells->Count(), 14);
    EXPECT_FALSE(app->Intersect({details()->ReportDataCells, userSheet()->Range("A2")}));
    EXPECT_TRUE(app->Intersect({details()->ReportMemberCells, userSheet()->Range("A2")}));
    EXPECT_EQ(listTexts(QStringLiteral("lstDefaultMembers"), 1), QStringList({"2001"}));
    EXPECT_TRUE(initial->ProtectContents());
    EXPECT_EQ(wizard()->hourglassCount(), 0);

    // Leaving the page examines the report again from the corrected cells.
    next();
    ASSERT_EQ(wizard()->step(), 5);
    EXPECT_EQ(fill("A2"), 36);
    EXPECT_EQ(comment("C6"), "Region : France\nProduct : Apples\nMeasures : Sales\nYear : 2001\n\nImport this data : TRUE");
    EXPECT_TRUE(sameCells(details()->RecordsToProcessRange, "C6:F8"));
    EXPECT_EQ(sheet::dumpSheet(*userSheet()), before);
}

// Numbers that name members and label the figures (years across the top, or down the side) are
// member cells from the first scan; figures that merely equal members' names stay figures: a row
// labelled by a product among products, and a first row that the years down the side cross.
TEST_F(ReportTest, NumbersThatNameMembersAndLabelTheFiguresAreMemberCells) {
    // Four reports on one sheet, each picked as the report range in turn.
    toRangePage(QStringLiteral("sheet Sales\n"
                               "B1 2001\nC1 2002\nA2 Apples\nB2 10\nC2 20\nA3 Pears\nB3 30\nC3 40\n"
                               "F1 Apples\nG1 Pears\nE2 2001\nF2 10\nG2 20\nE3 2002\nF3 30\nG3 40\n"
                               "B6 Sales\nC6 Units\nA7 Apples\nB7 2001\nC7 2002\nA8 Pears\nB8 5\nC8 6\n"
                               "F6 Apples\nG6 Pears\nE7 2001\nF7 2001\nG7 2002\nE8 2002\nF8 5\nG8 6\n"));
    struct Case {
        const char* name;
        const char* range;
        const char* members;   // the member cells found, on the user's sheet
        const char* defaults;  // the dimensions left for a default member
    };
    const Case cases[] = {
        {"years across the top", "A1:C3", "B1:C1,A2:A3", "Measures|Region"},
        {"years down the side", "E1:G3", "F1:G1,E2:E3", "Measures|Region"},
        {"figures equal to years in rows labelled by products", "A6:C8", "B6:C6,A7:A8", "Region|Year"},
        {"figures equal to years crossed by years down the side", "E6:G8", "F6:G6", "Measures|Region|Year"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (wizard()->step() == 4) back();
        ASSERT_EQ(wizard()->step(), 3);
        SetRangeTo(QString::fromLatin1(c.range));
        next();
        ASSERT_EQ(wizard()->step(), 4) << takeMessages().join(" | ").toStdString();
        const sheet::RangeRef expected = userSheet()->Range(QString::fromLatin1(c.members));
        const sheet::RangeRef found = details()->ReportMemberCells;
        ASSERT_TRUE(found);
        const sheet::RangeRef shared = app->Intersect({found, expected});
        EXPECT_EQ(found->Count(), expected->Count());
        EXPECT_EQ(shared ? shared->Count() : 0, expected->Count());
        EXPECT_EQ(listTexts(QStringLiteral("lstDefaultMembers")).join(u'|'), QString::fromLatin1(c.defaults));
    }
}

TEST_F(ReportTest, TheColourKeysExplainTheSampleUnderTheMouse) {
    const QString hintA = QStringLiteral("You can modify a data cells co-ordinates by double clicking on the cell.");
    struct Hover {
        const char* picture;
        const char* label;
        QString text;
    };
    auto hover = [&](const QList<Hover>& hovers) {
        for (const Hover& h : hovers) {
            SCOPED_TRACE(h.picture);
            sim().mouseMove(QString::fromLatin1(h.picture), 0, 10, 10);
            EXPECT_EQ(ctl<ui::Label>(QString::fromLatin1(h.label))->caption(), h.text);
        }
    };
    // Each key is read on its own page: the first scan's before the analysis, the other after it.
    toRangePage();
    next();
    ASSERT_EQ(wizard()->step(), 4);
    hover({
        {"pctrDataPre", "lblDescriptionPre", QStringLiteral("Cells which will be treated as data cells.")},
        {"frameKeyPre", "lblDescriptionPre", QString()},
    });
    next();
    ASSERT_EQ(wizard()->step(), 5);
    // The longest description shows whole (the layout check runs before the next move).
    hover({
        {"pctrDataGoodmodifiedRemoved", "lblKeyDescription",
         QStringLiteral("Cell contains data which can be imported to the cube, and has had its co-ordinates modified. Cells with this "
                        "format have been excluded from the data import process.\r\r"
                        "You can exclude data from the import process by pressing the 'Exclude Data...' button.")},
        {"pctrDataGood", "lblKeyDescription", QStringLiteral("Cell contains data which can be imported to the cube.\r\r") + hintA},
        {"pctrDataNotAllFound", "lblKeyDescription", QStringLiteral("Cells where not all the data cells co-ordinates could be worked out.")},
        {"pctrDataGoodRemoved", "lblKeyDescription",
         QStringLiteral("Cell contains data which can be imported into the cube, but has been excluded from the data import process.\r\r"
                        "You can exclude data from the import process by pressing the 'Exclude Data...' button")},
        {"frameKeyPost", "lblKeyDescription", QString()},
    });
}

TEST_F(ReportTest, CellsNamingMembersToCreateBecomeMemberCells) {
    // Kiwis heads two data columns: its label and a blank beside it.
    QString layout = QString::fromLatin1(kReport);
    layout += QStringLiteral("G3 Kiwis\nG4 Sales\nH4 Units\nG6 5\nH6 6\nG7 7\nH7 8\nG8 9\nH8 10\n");
    toRangePage(layout);
    next();
    next();
    ASSERT_EQ(wizard()->step(), 5) << takeMessages().join(" | ").toStdString();
    EXPECT_EQ(detail(1, "G6"), "$B$6,$G$4BAD_DATA_CELL");
    // As the new members form leaves it: Kiwis to be created in Product, its cells in the area.
    // Details left beside the areas: one in Product's row over no data, one in the row of
    // Measures, which is never touched.
    // The new member commands run it with "Report Data" unprotected.
    details()->DataSheet->Unprotect(VmDataImportCtrl::protectionPassword());
    const ReportDimensionAreaRef product = details()->ReportDims.at(1);
    ASSERT_EQ(product->DimensionName, "Product");
    product->DimensionRange = app->Union({product->DimensionRange, onData("G3:H3")});
    for (const char* stray : {"J3", "J4"}) {
        details()->DataSheetHidden->Range(stray)->setValue(Variant(QStringLiteral("Product#~?@Pears#~?@Pears#~?@1#~?@")));
        onData(stray)->Interior()->setColorIndex(36);
        onData(stray)->AddComment(QStringLiteral("Dimension : Product"));
    }
    PendingMembers pending;
    pending.HasNewMems = [](const QString& d) { return d == "Product" || d == "Measures"; };
    pending.GetNewMemDetails = [](const QString& d, const QString& caption) -> std::optional<PendingMember> {
        if (d == "Product" && caption == "Kiwis") return PendingMember{QStringLiteral("Kiwis"), QStringLiteral("Kiwi"), nullptr};
        return std::nullopt;
    };
    frmProgress& progress = ui::forms(deliverable()).get<frmProgress>();
    CorrectionsProbe::checkDataCells(*wizard(), pending);

    EXPECT_EQ(fill("G3"), 36);
    EXPECT_EQ(comment("G3"), "Dimension : Product\nMember : Kiwis\nChild member : True\n");
    for (const char* heading : {"G3", "H3"}) {
        SCOPED_TRACE(heading);
        EXPECT_EQ(detail(1, heading), "Product#~?@Kiwis#~?@Kiwi#~?@1#~?@");
        EXPECT_EQ(detail(2, heading), "Kiwi#~?@[Kiwi]#~?@Kiwis");
    }
    EXPECT_EQ(fill("H3"), 0);
    EXPECT_EQ(comment("H3"), "<none>");
    EXPECT_EQ(detail(1, "J3"), "");
    EXPECT_EQ(fill("J3"), 0);
    EXPECT_EQ(comment("J3"), "<none>");
    EXPECT_EQ(fill("J4"), 36);
    EXPECT_EQ(comment("J4"), "Dimension : Product");
    // The data cells under Kiwis have all their co-ordinates now, in one pass with progress.
    EXPECT_EQ(detail(1, "G6"), "$B$6,$G$3,$G$4");
    EXPECT_EQ(detail(1, "H8"), "$B$8,$H$3,$H$4");
    EXPECT_EQ(comment("H8"), "Region : Japan\nProduct : Kiwis\nMeasures : Units\nYear : 2001\n\nImport this data : TRUE");
    EXPECT_EQ(progress.caption(), "Analysing New Data Cells...");
    EXPECT_EQ(wizard()->freezeCount(), 0);
    EXPECT_EQ(wizard()->hourglassCount(), 0);

    // Run again with nothing new: nothing changes and no progress shows.
    progress.setCaption(QString());
    const QString dataBefore = sheet::dumpSheet(*details()->DataSheet);
    CorrectionsProbe::checkDataCells(*wizard(), pending);
    EXPECT_EQ(progress.caption(), "");
    EXPECT_EQ(sheet::dumpSheet(*details()->DataSheet), dataBefore);
}

TEST_F(ReportTest, CorrectionsLeftHalfWayChangeNothing) {
    toCorrections();
    host::testing::WindowUser& person = atWindow();
    const QString dataBefore = sheet::dumpSheet(*details()->DataSheet);
    const QString detailsBefore = sheet::dumpSheet(*details()->DataSheetHidden) + sheet::dumpSheet(*details()->DataSheetHidden2);
    auto unchanged = [&] {
        EXPECT_EQ(sheet::dumpSheet(*details()->DataSheet), dataBefore);
        EXPECT_EQ(sheet::dumpSheet(*details()->DataSheetHidden) + sheet::dumpSheet(*details()->DataSheetHidden2), detailsBefore);
        EXPECT_TRUE(sameCells(details()->RecordsToProcessRange, "C6:F8"));
        EXPECT_FALSE(details()->RecordsNOTToProcessRange);
    };
    // Each way of leaving a window before its OK: a member picked then the window closed or
    // cancelled, and a member the cube does not have (the picker finds none).
    using Leave = std::function<void(ui::testing::Simulator&)>;
    const Leave dataCellWays[] = {
        [](ui::testing::Simulator& form) {
            form.clickItem(QStringLiteral("lstVwDimensions"), QStringLiteral("#2"));
            form.click(QStringLiteral("cmdChangeMember"));
            form.close();
        },
        [](ui::testing::Simulator& form) {
            form.clickItem(QStringLiteral("lstVwDimensions"), QStringLiteral("#2"));
            form.click(QStringLiteral("cmdChangeMember"));
            form.click(QStringLiteral("cmdCancel"));
        },
    };
    for (const Leave& leave : dataCellWays) {
        willPick(QStringLiteral("Pears"));
        user().onModal(QStringLiteral("frmChangeDataCellInfo"), [&](ui::Form& f) {
            ui::testing::Simulator form(f);
            leave(form);
        });
        person.doubleClickCell(QStringLiteral("C6"));
        unchanged();
    }
    const Leave memberCellWays[] = {
        [](ui::testing::Simulator& form) {
            form.click(QStringLiteral("cmdChangeMember"));
            form.close();
        },
        [](ui::testing::Simulator& form) {
            form.choose(QStringLiteral("optnAllCells"));
            form.click(QStringLiteral("cmdChangeMember"));
            form.click(QStringLiteral("cmdCancel"));
        },
    };
    for (const Leave& leave : memberCellWays) {
        willPick(QStringLiteral("Japan"));
        user().onModal(QStringLiteral("frmChangeMember"), [&](ui::Form& f) {
            ui::testing::Simulator form(f);
            leave(form);
        });
        person.doubleClickCell(QStringLiteral("B6"));
        unchanged();
    }
    willPick(QStringLiteral("Bananas"));
    user().onModal(QStringLiteral("frmChangeMember"), [](ui::Form& f) {
        ui::testing::Simulator form(f);
        form.click(QStringLiteral("cmdChangeMember"));
        EXPECT_EQ(static_cast<frmChangeMember&>(f).lblThisMember->caption(), "France");
        form.click(QStringLiteral("cmdOK"));
    });
    person.doubleClickCell(QStringLiteral("B6"));
    unchanged();
    user().onModal(QStringLiteral("frmChangeDataCellInfo"), [](ui::Form& f) {
        ui::testing::Simulator form(f);
        form.clickItem(QStringLiteral("lstVwDimensions"), QStringLiteral("#2"));
        form.click(QStringLiteral("cmdChangeMember"));
        form.click(QStringLiteral("cmdOK"));
    });
    person.doubleClickCell(QStringLiteral("C6"));
    unchanged();

    // The range picker closed by its window's close box brings the wizard back with nothing done.
    int restored = 0;
    ui::lateConnect(host().VmDataImportCtrl1, QStringLiteral("RestoreForm"), [&](QList<Variant>&) { ++restored; });
    sim().click(QStringLiteral("cmdDeselectDataCells"));
    frmDataRange& picker = ui::forms(deliverable()).get<frmDataRange>();
    person.select(QStringLiteral("C6:F8"));
    ui::testing::Simulator(picker).close();
    EXPECT_EQ(restored, 1);
    unchanged();
    EXPECT_TRUE(takeMessages().isEmpty());
}

// Add Members: cells of the report whose text names no member of the cube, picked on "Report Data",
// become members to create. The picker starts from the selection and hands over its own pick, also
// when the person looked at another workbook before pressing OK; the window finds the new member
// along the report's dimension areas; OK widens the area, describes the heading and the blank
// beside it as the new member's cells, and makes the data cells under them loadable. The load
// creates the member and writes its data.
TEST_F(ReportTest, AddMembersTurnsReportCellsNamingNoMemberIntoMembersToCreate) {
    QString layout = QString::fromLatin1(kReport);
    layout += QStringLiteral("G3 Kiwi/Lime\nG4 Sales\nH4 Units\nG6 5\nH6 6\nG7 7\nH7 8\nG8 9\nH8 10\n");
    toRangePage(layout);
    next();
    next();
    ASSERT_EQ(wizard()->step(), 5) << takeMessages().join(" | ").toStdString();
    EXPECT_EQ(ctl<ui::CommandButton>(QStringLiteral("cmdAddMembers"))->caption(), "Add Members");
    EXPECT_EQ(ctl<ui::Frame>(QStringLiteral("fraNewMembers"))->caption(), "Create new members");
    EXPECT_TRUE(enabled(QStringLiteral("cmdAddMembers")));
    EXPECT_FALSE(enabled(QStringLiteral("cmdEditNewMembers")));
    EXPECT_EQ(detail(1, "G6"), "$B$6,$G$4BAD_DATA_CELL");
    int minimized = 0, restored = 0;
    ui::lateConnect(host().VmDataImportCtrl1, QStringLiteral("FormMinimize"), [&](QList<Variant>&) { ++minimized; });
    ui::lateConnect(host().VmDataImportCtrl1, QStringLiteral("RestoreForm"), [&](QList<Variant>&) { ++restored; });
    host::testing::WindowUser& person = atWindow();
    frmDataRange& picker = ui::forms(deliverable()).get<frmDataRange>();
    ui::testing::Simulator pick(picker);

    person.select(QStringLiteral("G3"));
    sim().click(QStringLiteral("cmdAddMembers"));
    ASSERT_TRUE(picker.visible());
    EXPECT_EQ(picker.lblRange->caption(), "Report Data!$G$3");
    EXPECT_EQ(minimized, 1);
    person.select(QStringLiteral("A3:H3"));
    ASSERT_TRUE(person.switchWorkbook(report->Name()));
    QStringList found;
    user().onModal(QStringLiteral("frmNewMembers"), [&](ui::Form& f) {
        ui::ListItems& rows = static_cast<frmNewMembers&>(f).lstVwNewMembers->listItems();
        for (int i = 1; i <= rows.count(); ++i)
            found << rows.item(i)->text() + "|" + rows.item(i)->subItem(1) + "|" + rows.item(i)->subItem(2) + "|" +
                         rows.item(i)->subItem(3);
        ui::testing::Simulator(f).click(QStringLiteral("cmdOk"));
    });
    pick.click(QStringLiteral("butOK"));
    EXPECT_FALSE(picker.visible());
    EXPECT_EQ(found, QStringList({"Product|Kiwi/Lime||Kiwi_Lime"}));
    EXPECT_EQ(restored, 1);
    EXPECT_TRUE(enabled(QStringLiteral("cmdEditNewMembers")));
    EXPECT_TRUE(takeMessages().isEmpty());

    // The member details give the caption, then the name; the path is the name's own.
    for (const char* heading : {"G3", "H3"}) {
        SCOPED_TRACE(heading);
        EXPECT_EQ(detail(1, heading), "Product#~?@Kiwi/Lime#~?@Kiwi_Lime#~?@1#~?@");
        EXPECT_EQ(detail(2, heading), "Kiwi_Lime#~?@[Kiwi_Lime]#~?@Kiwi/Lime");
    }
    EXPECT_EQ(fill("G3"), 36);
    EXPECT_EQ(comment("G3"), "Dimension : Product\nMember : Kiwi/Lime\nChild member : True\n");
    QStringList areas;
    for (const ReportDimensionAreaRef& a : details()->ReportDims) areas << a->DimensionName + QLatin1Char(' ') + a->DimensionRange->Address();
    EXPECT_TRUE(areas.contains("Product $C$3:$H$3")) << areas.join(" | ").toStdString();
    EXPECT_EQ(detail(1, "G6"), "$B$6,$G$3,$G$4");
    EXPECT_EQ(comment("H8"), "Region : Japan\nProduct : Kiwi/Lime\nMeasures : Units\nYear : 2001\n\nImport this data : TRUE");
    EXPECT_TRUE(sameCells(details()->RecordsToProcessRange, "C6:H8"));
    EXPECT_TRUE(details()->DataSheet->ProtectContents());
    EXPECT_EQ(wizard()->freezeCount(), 0);

    // A pick without a member cell does nothing and says nothing.
    ASSERT_TRUE(person.switchWorkbook(details()->ReportWorkbook->Name()));
    sim().click(QStringLiteral("cmdAddMembers"));
    person.select(QStringLiteral("C6:D7"));
    user().clearModalHandlers();
    pick.click(QStringLiteral("butOK"));
    EXPECT_EQ(restored, 2);
    EXPECT_TRUE(takeMessages().isEmpty());

    // The load creates the member and writes its data.
    next();
    ASSERT_EQ(wizard()->step(), 6);
    sim().click(QStringLiteral("butRunReports"));
    const QString cub = QFileInfo(storePath).absolutePath() + QStringLiteral("/Shop.cub");
    EXPECT_EQ(cubeValue(cub, QStringLiteral("Units"), QStringLiteral("Kiwi_Lime"), QStringLiteral("Japan")), 10.0);
    EXPECT_EQ(cubeValue(cub, QStringLiteral("Sales"), QStringLiteral("Kiwi_Lime"), QStringLiteral("France")), 5.0);
    ASSERT_NE(wizard()->model()->memberByName("[Product].[Kiwi_Lime]"), nullptr);
    EXPECT_EQ(wizard()->model()->memberByName("[Product].[Kiwi_Lime]")->caption(), "Kiwi/Lime");
    EXPECT_EQ(sheet::dumpSheet(*userSheet()), before);
}

// A figure that a calculated cell computes is judged alike whether its members were known or were
// created by the load: it is not loaded, and the run names it with that reason where the person
// reads the run's outcome, in the error log, and counts it as not loaded. Every other figure is
// loaded, also after such a figure under "Stop on errors".
TEST_F(ReportTest, FiguresACalculatedCellComputesAreNamedAndCountedAsNotLoaded) {
    install(QStringLiteral("ShopRule"), shopWithRuleTemplate());
    QString layout = QString::fromLatin1(kReport);
    layout += QStringLiteral("G3 Kiwi\nG4 Sales\nH4 Units\nG6 5\nH6 6\nG7 7\nH7 8\nG8 9\nH8 10\n");
    toRangePage(layout, QStringLiteral("ShopRule"));
    next();
    next();
    ASSERT_EQ(wizard()->step(), 5) << takeMessages().join(" | ").toStdString();
    // Japan's known sales are grey; the new product's are judged once it exists.
    for (const char* cell : {"C8", "E8"}) {
        SCOPED_TRACE(cell);
        EXPECT_EQ(fill(cell), 15);
        EXPECT_TRUE(comment(cell).endsWith("Import this data : FALSE"));
    }
    EXPECT_EQ(fill("D8"), 0);
    // The page names the grey cells with their reason as it opens, and again whenever the mouse
    // leaves the key's samples.
    const QString note = QStringLiteral("Grey cells not loaded: the calculated cell 'Japan Net' computes the figures of 2 cells (C8, E8).");
    auto* description = ctl<ui::Label>(QStringLiteral("lblKeyDescription"));
    EXPECT_EQ(description->caption(), note);
    sim().mouseMove(QStringLiteral("pctrDataBad"), 0, 10, 10);
    EXPECT_TRUE(description->caption().startsWith("Cell contains data which won't be imported")) << description->caption().toStdString();
    sim().mouseMove(QStringLiteral("frameKeyPost"), 0, 10, 10);
    EXPECT_EQ(description->caption(), note);

    host::testing::WindowUser& person = atWindow();
    frmDataRange& picker = ui::forms(deliverable()).get<frmDataRange>();
    person.select(QStringLiteral("G3"));
    sim().click(QStringLiteral("cmdAddMembers"));
    ASSERT_TRUE(picker.visible());
    person.select(QStringLiteral("A3:H3"));
    ASSERT_TRUE(person.switchWorkbook(report->Name()));
    user().onModal(QStringLiteral("frmNewMembers"), [](ui::Form& f) { ui::testing::Simulator(f).click(QStringLiteral("cmdOk")); });
    ui::testing::Simulator(picker).click(QStringLiteral("butOK"));
    ASSERT_TRUE(enabled(QStringLiteral("cmdEditNewMembers")));

    next();
    ASSERT_EQ(wizard()->step(), 6) << takeMessages().join(" | ").toStdString();
    const QString folder = QFileInfo(storePath).absolutePath();
    // The error log where the wizard proposes it.
    sim().tick(QStringLiteral("chkErrorReports"), true);
    const QString errorLog = ctl<ui::TextBox>(QStringLiteral("edterrorLogReports"))->text();
    ASSERT_TRUE(errorLog.startsWith(folder)) << errorLog.toStdString();
    sim().pick(QStringLiteral("cmbErrorReports"), QStringLiteral("Stop on errors"));
    sim().click(QStringLiteral("butRunReports"));
    ASSERT_TRUE(takeMessages().isEmpty());

    // The outcome as the page shows it.
    auto* tree = ctl<ui::TreeView>(QStringLiteral("trvProgressReports"));
    QStringList lines;
    ui::Node* group = nullptr;
    for (ui::Node* n : tree->nodes().item(1)->childNodes()) {
        lines << n->text().section(QStringLiteral(" - "), 0, 0);
        if (n->text().startsWith(QStringLiteral("Records Not Loaded, computed by"))) group = n;
    }
    EXPECT_TRUE(lines.contains("Data Import Completed")) << lines.join(" | ").toStdString();
    EXPECT_TRUE(lines.contains("Records Processed : 18"));
    EXPECT_TRUE(lines.contains("Records Loaded : 15"));
    EXPECT_TRUE(lines.contains("Records Not Loaded : 3"));
    ASSERT_NE(group, nullptr) << lines.join(" | ").toStdString();
    EXPECT_EQ(group->text(), "Records Not Loaded, computed by the calculated cell 'Japan Net' : 3");
    EXPECT_TRUE(group->expanded());
    QStringList named;
    for (ui::Node* n : group->childNodes()) named << n->text();
    named.sort();
    ASSERT_EQ(named.size(), 3);
    EXPECT_TRUE(named[0].startsWith("Report Data!$C$8 : Region - Japan : Product - Apples : Measures - Sales")) << named[0].toStdString();
    EXPECT_TRUE(named[1].startsWith("Report Data!$E$8 : ")) << named[1].toStdString();
    EXPECT_TRUE(named[2].startsWith("Report Data!$G$8 : Region - Japan : Product - Kiwi : Measures - Sales"))
        << named[2].toStdString();

    // The error log names each with the reason.
    QFile log(errorLog);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    for (const char* cell : {"$C$8 : Cell value = 50", "$E$8 : Cell value = 60", "$G$8 : Cell value = 9"})
        EXPECT_TRUE(logged.contains(QStringLiteral("Error in cell ") + QLatin1String(cell) +
                                    QStringLiteral("\r\nNot loaded: the calculated cell 'Japan Net' computes this figure.")))
            << cell << "\n" << logged.toStdString();

    // "Fact" holds every other figure and none of the three.
    const auto fact = dao::testhooks::dumpTable(folder + QStringLiteral("/ShopRule.vtf"), QStringLiteral("Fact"));
    auto column = [&](const char* name) {
        for (size_t i = 0; i < fact.fields.size(); ++i)
            if (fact.fields[i].name == QLatin1String(name)) return i;
        ADD_FAILURE() << "no column " << name;
        return size_t{0};
    };
    const size_t product = column("Product"), region = column("Region"), sales = column("Sales"), units = column("Units");
    QStringList salesOf, unitsOf;
    for (const auto& row : fact.rows) {
        const QString at = row[product].toString() + QLatin1Char('/') + row[region].toString() + QLatin1Char('=');
        if (!row[sales].isNull() && row[sales].toDouble() != 0) salesOf << at + QString::number(row[sales].toDouble());
        if (!row[units].isNull() && row[units].toDouble() != 0) unitsOf << at + QString::number(row[units].toDouble());
    }
    salesOf.sort();
    unitsOf.sort();
    EXPECT_EQ(salesOf, QStringList({"Apples/France=10", "Apples/Germany=30", "Kiwi/France=5", "Kiwi/Germany=7",
                                    "Pears/France=20", "Pears/Germany=40"}));
    EXPECT_EQ(unitsOf, QStringList({"Apples/France=1", "Apples/Germany=3", "Apples/Japan=5", "Kiwi/France=6", "Kiwi/Germany=8",
                                    "Kiwi/Japan=10", "Pears/France=2", "Pears/Germany=4", "Pears/Japan=6"}));
}

// A member still to be created is one whose caption the text is: its name alone does not make it
// one, nor does a member of another dimension.
TEST_F(ReportTest, AMemberToBeCreatedIsFoundByItsCaptionOnly) {
    toRangePage();
    auto pending = std::make_shared<NewMembersCollection>();
    int at = 0;
    const NewDimensionMembersRef product = dimensionRecord(*pending, QStringLiteral("Product"), at);
    product->newMembers()->Add(nullptr, nullptr, QStringLiteral("Kiwi/Lime"), QStringLiteral("Kiwi_Lime"), QStringLiteral("Product"));
    product->NewMembersCount = 1;
    pendingNewMembers() = pending;
    struct Case {
        const char* dim;
        const char* text;
        bool expected;
    } cases[] = {{"Product", "Kiwi/Lime", true}, {"Product", "Kiwi_Lime", false}, {"Product", "kiwi/lime", false},
                 {"Region", "Kiwi/Lime", false}};
    for (const Case& c : cases)
        EXPECT_EQ(CorrectionsProbe::memberToBeCreated(*wizard(), QString::fromLatin1(c.dim), QString::fromLatin1(c.text)), c.expected)
            << c.dim << " " << c.text;
    pendingNewMembers().reset();
}

// The data loading report sheet built again writes the member path details of a member still to be
// created from its pending record: after its parent was changed, the path follows the new parent.
TEST_F(ReportTest, TheRebuiltReportSheetGivesMembersToCreateTheirPaths) {
    install(QStringLiteral("Farm"), farmTemplate());
    toRangePage(QStringLiteral("sheet Farm\nA2 Sales\nC3 Apples\nD3 Pears\nB4 France\nC4 1\nD4 2\nB5 Spain\nC5 3\nD5 4\n"
                               "B6 Germany\nC6 5\nD6 6"),
                QStringLiteral("Farm"));
    next();
    next();
    ASSERT_EQ(wizard()->step(), 5) << takeMessages().join(" | ").toStdString();
    host::testing::WindowUser& person = atWindow();
    person.select(QStringLiteral("B5"));
    sim().click(QStringLiteral("cmdAddMembers"));
    user().onModal(QStringLiteral("frmNewMembers"), [](ui::Form& f) { ui::testing::Simulator(f).click(QStringLiteral("cmdOk")); });
    ui::testing::Simulator(ui::forms(deliverable()).get<frmDataRange>()).click(QStringLiteral("butOK"));
    // New members of Region start under the first area.
    EXPECT_EQ(detail(1, "B5"), "Region#~?@Spain#~?@Spain#~?@1#~?@");
    EXPECT_EQ(detail(2, "B5"), "Spain#~?@[Region].[Europe].[Spain]#~?@Spain");

    // Asia becomes its parent in Edit New Members.
    willPick(QStringLiteral("Asia"));
    user().onModal(QStringLiteral("frmNewMembers"), [](ui::Form& f) {
        ui::testing::Simulator form(f);
        form.clickItem(QStringLiteral("lstVwNewMembers"), QStringLiteral("#1"));
        form.click(QStringLiteral("cmdChangeParent"));
        form.click(QStringLiteral("cmdOk"));
    });
    sim().click(QStringLiteral("cmdEditNewMembers"));
    ASSERT_EQ(pendingNewMembers()->size(), 1);
    ASSERT_NE(pendingNewMembers()->at(0)->newMembers()->Item(1)->MemParentObj, nullptr);
    EXPECT_EQ(pendingNewMembers()->at(0)->newMembers()->Item(1)->MemParentObj->name(), "Asia");

    // The report sheet is built again (loading into parents was switched on and off).
    back();
    sim().tick(QStringLiteral("chkLoadParents"));
    next();
    ASSERT_EQ(wizard()->step(), 5);
    EXPECT_EQ(detail(1, "B5"), "Region#~?@Spain#~?@Spain#~?@1#~?@");
    EXPECT_EQ(detail(2, "B5"), "Spain#~?@[Region].[Asia].[Spain]#~?@Spain");
    EXPECT_EQ(comment("B5"), "Dimension : Region\nMember : Spain\nChild member : True");
    EXPECT_EQ(fill("B5"), 36);
    EXPECT_EQ(detail(2, "B4"), "France#~?@[Region].[Europe].[France]#~?@France");
}

}  // namespace
}  // namespace vt::dataimport::test

#include "report_test.moc"
