// The cube documentation control on a host form, driven by the simulated user: the worked example
// on a worksheet and in a text file, the empty cube, rules without sub-cube items, names that look
// like formulas, the file path choices and a folder that does not exist.

#include "controls/VtDocumentation/documentation.h"

#include "common/registry.h"
#include "model/calculated_cell.h"
#include "model/testing/model_fixture.h"
#include "registry/testing/fresh_registry.h"
#include "sheet/application.h"
#include "sheet/range.h"
#include "sheet/testing/sheet_kit.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"
#include "runtime/testing/test_env.h"
#include "ui/controls/basic.h"
#include "ui/factory.h"
#include "ui/latebound.h"
#include "ui/msgbox.h"
#include "ui/testing/simulator.h"
#include "runtime/testing/fresh_start.h"

#include <QFile>

namespace vt::documentation {
namespace {

using ui::testing::Simulator;

// Stands in for a real host window: it creates the control through its program id and reaches it
// by late binding only, so the tests use the same route as a real caller.
class frmDocHost : public ui::Form {
public:
    explicit frmDocHost(ui::FormSet* set) : Form(set, QStringLiteral("frmDocHost")) {}
    QPointer<ui::Control> doc;
    QList<bool> results;

protected:
    void build() override {
        resizeClient(5175, 3255);
        // The list holds the outcomes of one build of the form, so a form built again starts with
        // no earlier results.
        results.clear();
        doc = ui::createControl(*this, kProgId, QStringLiteral("VmDocumentationCtrl1"), {0, 0, 5175, 3255});
        // QList::value returns a default Variant when the event brings no argument, where indexing
        // would go out of range.
        ui::lateConnect(doc, QStringLiteral("wizardResult"), [this](QList<Variant>& a) { results << a.value(0).toBool(); });
    }
};

// Runs each test against its own registry, application object and application folder. The tests
// fill the cube, queue an answer for the message box, click, and then read back the sheet or the
// file.
class DocumentationTest : public modeltest::ModelTest {
protected:
    void SetUp() override {
        // The registry scope opens before the base fixture and closes after it in TearDown, so
        // everything between, including the ApplicationDir value written below, happens inside the
        // scope.
        registry_.emplace();
        ModelTest::SetUp();
        registerControls();
        deliverable().setReporterProvider({});
        vt::freshStart(deliverable());
        app = sheet::Application::create();
        appDir = testkit::freshFolder(QStringLiteral("app"));
        // rbOption_Click reads this value to propose a path. It is stored without a trailing
        // slash, so the tests also cover the slash that the control adds.
        common::fWriteValue(QStringLiteral("HKCU"), QStringLiteral("Software\\Vantrel\\Defaults"), QStringLiteral("ApplicationDir"),
                            QStringLiteral("S"), Variant(appDir));
    }
    void TearDown() override {
        // Forms unload and pending events run while the cube and the registry scope still exist.
        // The later steps take those away.
        forms.unloadAll();
        pumpEvents();
        ModelTest::TearDown();
        registry_.reset();
    }
    // Loads the form on first use and hands the control its properties between load and show.
    // Later calls return the same loaded form, so the properties are set once per load; after
    // unloadAll the next call sets them again.
    frmDocHost& host() {
        frmDocHost& f = forms.get<frmDocHost>();
        if (!f.isLoaded()) {
            f.load();
            ui::lateLet(f.doc, QStringLiteral("selectedApp"), Variant(appDir + QStringLiteral("/Vantrel.VTS")));
            ui::lateSet(f.doc, QStringLiteral("theCube"), Variant(cube));
            ui::lateSet(f.doc, QStringLiteral("theXLapp"), Variant(app));
            f.show();
        }
        return f;
    }
    Simulator sim() { return Simulator(host()); }

    // The worked example: Sales, Region (Country, City with Population; France, Paris, Lyon), Growth on Region.
    void workedExample() {
        cube->setName(QStringLiteral("Sales"));
        const DimensionRef region = addDimension(QStringLiteral("Region"));
        const HierarchyRef h = addHierarchy(region, QStringLiteral("Region"));
        const LevelRef country = addLevel(h, QStringLiteral("Country"));
        const LevelRef city = addLevel(h, QStringLiteral("City"));
        auto population = std::make_shared<Property>();
        population->setName(QStringLiteral("Population"));
        city->addProperty(population);
        const MemberRef france = addTop(country, QStringLiteral("France"));
        addChild(france, QStringLiteral("Paris"));
        addChild(france, QStringLiteral("Lyon"));
        addRule(QStringLiteral("Growth"), {region});
    }
    // An empty list of dimensions still gives the rule a collection, one with no items. That
    // exercises the zero count in the control's walk, not its branch for a rule that has no
    // collection.
    void addRule(const QString& name, const QList<DimensionRef>& dims) {
        auto cell = std::make_shared<CalculatedCell>();
        cell->setName(name);
        auto items = std::make_shared<SubCubeItemCollection>();
        for (const DimensionRef& d : dims) {
            auto item = std::make_shared<SubCubeDefinitionItem>();
            item->setSubCubeDimension(d);
            items->add(item, d->name());
        }
        cell->setSubCubeDefinition(items);
        cube->addCalculatedCell(cell);
    }
    // The documentation sheet as rows "A(colour)|B|C|D|E", trailing empty cells dropped.
    QStringList sheetRows() {
        // Cells on the application addresses the active sheet, so the name check also confirms
        // that the reads below look at the documentation sheet. Reading stops at the first row
        // with five empty cells; anything written after a gap would not be returned.
        sheet::SheetRef ws = app->ActiveSheet();
        EXPECT_EQ(ws->Name(), QStringLiteral("Cube Documentation"));
        QStringList rows;
        for (int r = 1;; ++r) {
            QStringList cells;
            bool any = false;
            for (int c = 1; c <= 5; ++c) {
                const QString text = app->Cells(r, c)->Value().toString();
                any = any || !text.isEmpty();
                // Only column A carries its colour. Empty cells between texts are kept, so
                // "Hierarchy: (35)||Region" means colour 35 in A, nothing in B and the name in C.
                cells << (c == 1 && !text.isEmpty() ? text + QStringLiteral("(") + app->Cells(r, 1)->Interior()->ColorIndex().toString() + u')'
                                                   : text);
            }
            if (!any) break;
            while (!cells.isEmpty() && cells.last().isEmpty()) cells.removeLast();
            rows << cells.join(u'|');
        }
        return rows;
    }
    // Requires a line break after the last line too. Splitting "a\r\nb\r\n" gives "a", "b" and an
    // empty piece, and removeLast drops that piece.
    QStringList fileLines(const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
        QStringList lines = text.split(QStringLiteral("\r\n"));
        lines.removeLast();
        return lines;
    }
    // The option must come first: choosing it overwrites the box with the proposed path, so a path
    // typed earlier would be lost.
    void chooseFile(const QString& path) {
        sim().choose(QStringLiteral("rbOption"), 1);
        sim().retype(QStringLiteral("txtFile"), path);
    }

    std::shared_ptr<sheet::Application> app;
    QString appDir;
    ui::FormSet forms{QStringLiteral("VtDocumentationTests")};

private:
    // Held as an optional so that SetUp and TearDown decide when the scope opens and closes,
    // rather than the construction of the fixture.
    std::optional<testkit::FreshRegistryScope> registry_;
};

// Pins the row order: both levels, with the property directly after its own level, come before the
// members. The rule follows after the whole dimension, and its first applied dimension shares the
// row of the "Applied to: " label.
TEST_F(DocumentationTest, TheWorkedExampleOnASheet) {
    workedExample();
    // The answer is queued before the click because the message box opens while the click is still
    // being handled.
    user().answerMsgBox(ui::vbOK);
    sim().click(QStringLiteral("btOk"));
    EXPECT_EQ(sheetRows(), QStringList({"Cube Name: (40)|Sales", "Dimension: (36)|Region", "Hierarchy: (35)||Region",
                                        "Level: (34)|||Country", "Level: (34)|||City", "Property: (34)||||Population",
                                        "Member: (24)|||France", "Member: (24)|||Paris", "Member: (24)|||Lyon",
                                        "Calculation Rule: (19)|Growth", "Applied to: (19)|Region"}));
    ASSERT_EQ(user().record().size(), 1);
    EXPECT_EQ(user().record()[0].text, QStringLiteral("Documentation for cube Sales has been created successfully."));
    EXPECT_EQ(user().record()[0].title, QStringLiteral("Created Successfully"));
    EXPECT_EQ(host().results, QList<bool>({true}));
    EXPECT_EQ(app->Cells(2, 2)->Interior()->ColorIndex().toInt32(), -4142);  // names keep the default
    EXPECT_TRUE(app->ScreenUpdating());
    // Each label and name shows whole in its column, the long rule label beside its name too.
    for (int r = 1; r <= 11; ++r)
        for (int c = 1; c <= 5; ++c) {
            const QString shown = app->Cells(r, c)->Text().toString();
            // Column widths count characters, so text length and width can be compared directly.
            // "Calculation Rule: " has 18 characters, so column A must be at least 18 wide.
            EXPECT_LE(shown.size(), app->Cells(r, c)->ColumnWidth().toDouble()) << shown.toStdString();
        }
}

// Saves the workbook and reads it back through a separate program, which checks the stored file
// and not just the objects in memory. Without that program the test is skipped, not failed.
TEST_F(DocumentationTest, AnotherSpreadsheetProgramOpensTheDocumentationSheet) {
    const QString program = sheet::officeProgram();
    if (program.isEmpty()) GTEST_SKIP() << "LibreOffice is not installed";
    workedExample();
    user().answerMsgBox(ui::vbOK);
    sim().click(QStringLiteral("btOk"));
    const QString path = appDir + QStringLiteral("/documentation.xlsx");
    app->ActiveWorkbook()->SaveAs(path);
    const QString csv = sheet::convertWithOffice(program, path, QStringLiteral("csv"), appDir);
    ASSERT_FALSE(csv.isEmpty()) << "the conversion failed";
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\n"), Qt::SkipEmptyParts);
    for (QString& l : lines) l = l.trimmed();
    // Each line has four commas because the property name in column E makes the used area five
    // columns wide.
    EXPECT_EQ(lines.mid(0, 4), QStringList({"Cube Name: ,Sales,,,", "Dimension: ,Region,,,", "Hierarchy: ,,Region,,",
                                            "Level: ,,,Country,"}));
}

// Puts a file at the path first and then compares every line, so any leftover of the old text
// would show. The text layout differs from the sheet: "rule" is in lower case and the applied
// dimension stands on a line of its own.
TEST_F(DocumentationTest, TheWorkedExampleInATextFileReplacingAnOldOne) {
    workedExample();
    const QString path = appDir + QStringLiteral("/doc.txt");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older and much longer text that must go entirely\r\n");
    old.close();
    chooseFile(path);
    user().answerMsgBox(ui::vbOK);
    sim().click(QStringLiteral("btOk"));
    EXPECT_EQ(fileLines(path), QStringList({"Cube Name: Sales", "Dimension: Region", "Hierarchy: Region", "Level: Country",
                                            "Level: City", "Property: Population", "Member: France", "Member: Paris",
                                            "Member: Lyon", "Calculation rule: Growth", "Applied to: ", "Region"}));
    EXPECT_EQ(host().results, QList<bool>({true}));
}

// Runs the control twice, with the form unloaded in between. The second run adds its own workbook
// and activates its sheet, so sheetRows then reads the new output and not the first one.
TEST_F(DocumentationTest, AnEmptyCubeARuleWithoutItemsAndNamesThatLookLikeFormulas) {
    cube->setName(QStringLiteral("Empty"));
    user().answerMsgBox(ui::vbOK);
    sim().click(QStringLiteral("btOk"));
    EXPECT_EQ(sheetRows(), QStringList({"Cube Name: (40)|Empty"}));
    forms.unloadAll();

    // A rule with no sub-cube items keeps its "Applied to: " row; a caption "=1+1" stays text.
    const DimensionRef d = addDimension(QStringLiteral("D"));
    const LevelRef l = addLevel(addHierarchy(d, QStringLiteral("H")), QStringLiteral("L"));
    // The caption differs from the name "m" on purpose: the expected row shows that the caption is
    // what gets written.
    addTop(l, QStringLiteral("m"), QStringLiteral("=1+1"));
    // The rule without items comes before another rule, so the test sees whether the row moves on:
    // "Applied to: " stays alone in row 7 and "Second" starts in row 8.
    addRule(QStringLiteral("First"), {});
    addRule(QStringLiteral("Second"), {d});
    user().answerMsgBox(ui::vbOK);
    sim().click(QStringLiteral("btOk"));
    EXPECT_EQ(sheetRows(), QStringList({"Cube Name: (40)|Empty", "Dimension: (36)|D", "Hierarchy: (35)||H", "Level: (34)|||L",
                                        "Member: (24)|||=1+1", "Calculation Rule: (19)|First", "Applied to: (19)",
                                        "Calculation Rule: (19)|Second", "Applied to: (19)|D"}));
    // Row 5 is the member row, after cube, dimension, hierarchy and level, and column 4 holds its
    // caption.
    EXPECT_FALSE(app->Cells(5, 4)->HasFormula());
}

TEST_F(DocumentationTest, TheFilePathFollowsTheApplicationDirectoryAndAMissingFolderIsSaid) {
    workedExample();
    auto* box = sim().as<ui::TextBox>(QStringLiteral("txtFile"));
    EXPECT_FALSE(box->visible());
    sim().choose(QStringLiteral("rbOption"), 1);
    EXPECT_TRUE(box->visible());
    EXPECT_EQ(box->text(), appDir + QStringLiteral("/cube.txt"));
    // Back to the sheet hides the box and keeps its text; the file option again resets it.
    sim().retype(QStringLiteral("txtFile"), QStringLiteral("typed"));
    sim().choose(QStringLiteral("rbOption"), 0);
    EXPECT_FALSE(box->visible());
    EXPECT_EQ(box->text(), QStringLiteral("typed"));
    sim().choose(QStringLiteral("rbOption"), 1);
    EXPECT_EQ(box->text(), appDir + QStringLiteral("/cube.txt"));

    // The folder "missing" is never created, so opening the output fails before anything is
    // written.
    sim().retype(QStringLiteral("txtFile"), appDir + QStringLiteral("/missing/cube.txt"));
    user().answerMsgBox(ui::vbOK);
    sim().click(QStringLiteral("btOk"));
    ASSERT_EQ(user().record().size(), 1);
    EXPECT_EQ(user().record()[0].text, QStringLiteral("Directory does not exist. Please, try again."));
    // A failed attempt sends no result, so the host keeps the window open and the user can correct
    // the path.
    EXPECT_TRUE(host().results.isEmpty());
    // Cancel: no output, the result False.
    sim().click(QStringLiteral("btCancel"));
    // Exactly one entry also proves that the failed OK before it sent nothing.
    EXPECT_EQ(host().results, QList<bool>({false}));
    EXPECT_FALSE(QFile::exists(appDir + QStringLiteral("/cube.txt")));
}

}  // namespace
}  // namespace vt::documentation
