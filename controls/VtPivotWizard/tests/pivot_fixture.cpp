/*
 * Builds the world a pivot wizard test runs in and gives the tests their handles on it. SetUp
 * points the registry at a fresh folder, makes a fact cube named after the running test, puts it
 * in a new store as "Sales" and starts a headless spreadsheet. The host form is made at the first
 * use of host(), and the helpers that click, read lists or fetch trees go through it.
 * compareWithCube then checks the finished table by putting its own queries to the same cube file.
 * TearDown checks that no trap was recorded and no prompt went unscripted.
 */
#include "controls/VtPivotWizard/tests/pivot_fixture.h"

#include "appstore/application_store.h"
#include "common/registry.h"
#include "controls/VtCubeSelector/cube_selector.h"
#include "controls/VtHelp/help_library.h"
#include "controls/VtStoreLoad/store_load.h"
#include "model/cube.h"
#include "olap/ado_connection.h"
#include "olap/adomd_cellset.h"
#include "registry/registry.h"
#include "runtime/files.h"
#include "sheet/pivot.h"
#include "sheet/testing/pivot_hooks.h"
#include "runtime/testing/test_env.h"
#include "ui/controls/lists.h"
#include "ui/factory.h"
#include "olap/k_connection.h"
#include "olap/k_session.h"

#include <algorithm>
#include "sheet/pivot_layout.h"
#include "ui/latebound.h"
#include "ui/testing/simulator.h"
#include "runtime/testing/fresh_start.h"

namespace vt::pivotwizard::testing {

void frmPivotHost::build() {
    resizeClient(8370, 6465);
    events.clear();
    wizard = ui::createControl(*this, kProgId, QStringLiteral("VmPivotWizardCtrl1"), {0, 0, 8370, 6465});
    ui::lateConnect(wizard, QStringLiteral("wizardStep"), [this](QList<Variant>& a) {
        // The event hands over the caption first and the number second; the recorded text turns
        // them round, as in "step 2 PivotTable Wizard (Step 2 of 7)".
        events << QStringLiteral("step %1 %2").arg(a.value(1).toInt32()).arg(a.value(0).toString());
    });
    ui::lateConnect(wizard, QStringLiteral("PivotResult"), [this](QList<Variant>& a) {
        events << (a.value(0).toBool() ? QStringLiteral("result True") : QStringLiteral("result False"));
    });
}

void PivotWizardTest::SetUp() {
    UiTest::SetUp();
    savedHome_ = qgetenv("VANTREL_HOME");
    qputenv("VANTREL_HOME", testkit::freshFolder(QStringLiteral("registry")).toLocal8Bit());
    // Comes after the variable is changed, so hives opened under the previous home are not carried
    // into this test.
    reg::closeAllHives();
    sheet::resetPivotHooks();
    storeload::registerControls();
    cubeselector::registerControls();
    help::registerControls();
    MemberTreeDouble::registerProgId();
    registerControls();
    for (DeliverableContext* d : {&deliverable(), &cubeselector::deliverable(), &help::deliverable()}) {
        d->setReporterProvider({});  // traps are read from lastTrap()
        vt::freshStart(*d);
    }
    fx = olap::testing::FactFixture::create(QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    olap::Connection cn;
    cn.Open(fx.connectionString());
    cn.Close();
    storePath = fx.folder + QStringLiteral("/Vantrel.VTS");
    applicationStore().createStore(storePath);
    // The application cube: the model read back from its own cube file, kept in the store.
    auto cube = std::make_shared<Cube>();
    // The model comes from the same cube file that compareWithCube queries, so the application
    // cube and the local cube hold the same dimensions. The name "Sales" given to the store below
    // is the one tests choose.
    cube->loadFromCube(false, fx.cubePath, QStringLiteral("MSOLAP.2"), QString(), QString());
    const QString archive = testkit::freshFolder(QStringLiteral("archive")) + QStringLiteral("/Sales.vtc");
    cube->Save(archive, false);
    applicationStore().addItem(storePath, QStringLiteral("Sales"), archive, 1);
    sheet::ApplicationOptions options;
    options.settingsFile = fx.folder + QStringLiteral("/sheethost.json");
    options.version = QStringLiteral("10.0");
    app = sheet::Application::create(options);
    app->setPrompts(&prompts);
}

void PivotWizardTest::TearDown() {
    // Forms go first and waiting events are run, so a trap raised while unloading is still caught
    // by the checks below. The spreadsheet is released only afterwards, because the wizard was
    // handed it.
    forms.unloadAll();
    ui::forms(deliverable()).unloadAll();
    pumpEvents();
    EXPECT_FALSE(deliverable().lastTrap()) << deliverable().lastTrap()->description.toStdString();
    EXPECT_TRUE(prompts.unscripted().isEmpty()) << prompts.unscripted().join("; ").toStdString();
    sheet::resetPivotHooks();
    app.reset();
    reg::closeAllHives();
    qputenv("VANTREL_HOME", savedHome_);
    UiTest::TearDown();
}

// Loads the form once; later calls return the same one without setting the properties again. Since
// wizard(), click() and entries() all come through here, anything the wizard should find at
// creation, such as the welcome switch, must be written before the first of them is called.
frmPivotHost& PivotWizardTest::host() {
    frmPivotHost& f = forms.get<frmPivotHost>();
    if (!f.isLoaded()) {
        f.show();
        ui::lateLet(f.wizard, QStringLiteral("ApplicationPath"), Variant(storePath));
        ui::lateLet(f.wizard, QStringLiteral("xlApp"), Variant(app));
    }
    return f;
}

VmPivotWizardCtrl* PivotWizardTest::wizard() { return qobject_cast<VmPivotWizardCtrl*>(host().wizard.data()); }

void PivotWizardTest::click(int button) { ui::testing::Simulator(host()).click(QStringLiteral("butCommand"), button); }

QString PivotWizardTest::buttons() {
    ui::testing::Simulator sim(host());
    QString out;
    for (int i = 0; i < 4; ++i) out += qobject_cast<ui::Control*>(sim.find(QStringLiteral("butCommand"), i))->enabled() ? u'1' : u'0';
    return out;
}

// The selection type is set before the name: 1 goes with the name of a cube in the store, 2 below
// with the path of a cube file.
void PivotWizardTest::chooseApplicationCube(const QString& name) {
    ui::lateLet(wizard()->cubeSelector(), QStringLiteral("selectionType"), Variant(int32_t(1)));
    ui::lateLet(wizard()->cubeSelector(), QStringLiteral("cubeName"), Variant(name));
}

void PivotWizardTest::chooseLocalCube(const QString& path) {
    ui::lateLet(wizard()->cubeSelector(), QStringLiteral("selectionType"), Variant(int32_t(2)));
    ui::lateLet(wizard()->cubeSelector(), QStringLiteral("cubeName"), Variant(path));
}

// Does nothing if the wizard is already at or past the page. A refused Next ends the loop through
// the assertion, which leaves only this function: the calling test runs on, so it should check the
// step itself where it depends on it.
void PivotWizardTest::walkTo(int page) {
    while (wizard()->currentStep() < page) {
        const int before = wizard()->currentStep();
        click(1);
        ASSERT_NE(wizard()->currentStep(), before) << "Next stayed on page " << before;
    }
}

// Serves both kinds of control: a combo box is tried first, and anything else is read as a list
// box.
QStringList PivotWizardTest::entries(const QString& list, int index) {
    ui::testing::Simulator sim(host());
    QStringList out;
    if (auto* combo = qobject_cast<ui::ComboBox*>(sim.find(list, index))) {
        for (int i = 0; i < combo->listCount(); ++i) out << combo->list(i);
        return out;
    }
    auto* box = sim.as<ui::ListBox>(list, index);
    for (int i = 0; i < box->listCount(); ++i) out << box->list(i);
    return out;
}

// Null if what the wizard holds there is not the test double, so check it before use.
MemberTreeDouble* PivotWizardTest::tree(int rowsOrCols, int index) {
    return qobject_cast<MemberTreeDouble*>(wizard()->memberTree(rowsOrCols, index));
}

MemberTreeDouble* PivotWizardTest::measuresTree() { return qobject_cast<MemberTreeDouble*>(wizard()->measuresTree()); }

sheet::WorksheetRef PivotWizardTest::sheetNamed(const QString& name) {
    return std::dynamic_pointer_cast<sheet::Worksheet>(app->ActiveWorkbook()->Worksheets()->Item(name));
}

// The value says whether to show the page, the reverse of the skip box: "False" goes with a ticked
// box.
void PivotWizardTest::setWelcomeSwitch(const QString& value) {
    common::fWriteValue(QStringLiteral("HKCU"), QStringLiteral("Software\\Vantrel\\Defaults"), QStringLiteral("ShowPivotWizardStep1"),
                        QStringLiteral("S"), Variant(value));
}

// Uses the first pivot table on the sheet. Mismatches are reported without stopping, so one run
// shows them all. Callers should check the returned count, as a table whose labels match nothing
// would otherwise pass with no cell compared.
int PivotWizardTest::compareWithCube(const sheet::WorksheetRef& ws, const QString& rowDim, const QString& colDim,
                                     const QString& measure) {
    auto cn = std::make_shared<olap::Connection>();
    cn->Open(QStringLiteral("Provider=MSOLAP.2;Data Source=") + fx.cubePath);
    auto session = [&] {
        auto k = std::make_shared<olap::KConnection>();
        k->openLocalCube(QStringLiteral("MSOLAP.2"), fx.cubePath);
        return k->catalogs().item(0)->cubes().item(0)->session();
    }();
    // Captions of the members of a dimension (every level) -> their unique names.
    auto tops = [&](const QString& dim) {
        // Keyed by caption alone, from the top level down: if two members share a caption, the
        // later one's unique name replaces the earlier.
        QMap<QString, QString> out;
        auto levels = session->dimensions().item(dim)->hierarchies().item(0)->levels();
        for (int l = 0; l < levels.count(); ++l) {
            auto set = levels.item(l)->members();
            for (int i = 0; i < set->count(); ++i) out[set->item(i)->caption()] = set->item(i)->uniqueName();
        }
        return out;
    };
    const QMap<QString, QString> rows = tops(rowDim), cols = tops(colDim);
    // The dimensions on neither axis count whole: every combination of their top members (the all
    // member where a dimension has one) is asked, and the answers are put together as the measure
    // does (lowest, highest, else their sum).
    QList<QStringList> others{QStringList()};
    // The list starts with one empty combination, without which nothing could be extended. Two
    // dimensions with 2 and 3 top members give 2, then 6 combinations; with no dimension left
    // over, the single empty one remains and the query is still asked once.
    for (int d = 0; d < session->dimensions().count(); ++d) {
        const auto dim = session->dimensions().item(d);
        if (dim->isMeasures() || dim->name() == rowDim || dim->name() == colDim) continue;
        const auto levels = dim->hierarchies().item(0)->levels();
        const auto top = levels.item(0)->members();
        QList<QStringList> next;
        for (const QStringList& partial : others)
            for (int i = 0; i < top->count(); ++i) next << partial + QStringList{top->item(i)->uniqueName()};
        others = next;
    }
    sheet::PivotTableRef table = ws->PivotTables()->Item(1);
    const sheet::Rect area = table->drawing().values;
    int compared = 0;
    // Setting PIVOT_DUMP prints the sheet from its first cell to the end of the values, with the
    // row and column where the values start.
    if (qEnvironmentVariableIsSet("PIVOT_DUMP"))
        for (int r = 1; r <= area.r2; ++r) {
            QStringList line;
            for (int c = 1; c <= area.c2; ++c) line << ws->Cells(r, c)->Value().toString();
            qDebug() << r << line << area.r1 << area.c1;
        }
    for (int r = area.r1; r <= area.r2; ++r) {
        // Row labels stand in the column just left of the values. They are trimmed because the
        // lookup needs the exact caption.
        const QString rowLabel = ws->Cells(r, area.c1 - 1)->Value().toString().trimmed();
        for (int c = area.c1; c <= area.c2; ++c) {
            // The header labels above the cell: each header row's nearest label at or left of it.
            QString colLabel, measureLabel = measure;
            // A label printed once over several columns is found by walking left, never past the
            // first value column. With values from row 6, column 3, "North" in row 4, column 3 and
            // "Low" in row 5, column 4, the cell in column 4 gets North and Low. If several rows
            // name a member, the lowest wins.
            for (int h = 1; h < area.r1; ++h) {
                QString label;
                for (int lc = c; lc >= area.c1 && label.isEmpty(); --lc) label = ws->Cells(h, lc)->Value().toString().trimmed();
                if (cols.contains(label)) colLabel = label;
                else if (h == area.r1 - 1 && !label.isEmpty()) measureLabel = label;  // the data fields' row
            }
            if (!rows.contains(rowLabel) || !cols.contains(colLabel) || rowLabel.startsWith(u'(') || colLabel.startsWith(u'('))
                continue;  // totals
            Variant expected;
            for (const QStringList& other : others) {
                auto cs = std::make_shared<olap::Cellset>();
                // The column member goes into the WHERE tuple with the other dimensions' members,
                // so each query answers exactly one cell.
                cs->Open(QStringLiteral("SELECT {[Measures].[%1]} ON COLUMNS, {%2} ON ROWS FROM [Sales] WHERE (%3)")
                             .arg(measureLabel, rows[rowLabel], (QStringList{cols[colLabel]} + other).join(QStringLiteral(", "))),
                         cn);
                const Variant part = cs->Item(0, 0)->Value();
                // A combination without data must not count as zero, or it would pull Low down.
                // For Low, the parts 5, null and 3 give 5, still 5, then 3; the first real part is
                // taken as it is.
                if (part.isNull()) continue;
                if (expected.isNull() || expected.isEmpty())
                    expected = part;
                else if (measureLabel == QLatin1String("Low"))
                    expected = Variant(std::min(expected.toDouble(), part.toDouble()));
                else if (measureLabel == QLatin1String("High"))
                    expected = Variant(std::max(expected.toDouble(), part.toDouble()));
                else
                    expected = Variant(expected.toDouble() + part.toDouble());
            }
            // Where no combination had data the sheet cell must be blank, not zero.
            const Variant shown = ws->Cells(r, c)->Value();
            const std::string where = (rowLabel + " x " + colLabel + " x " + measureLabel).toStdString();
            if (expected.isNull() || expected.isEmpty())
                EXPECT_TRUE(shown.isEmpty()) << where;
            else
                EXPECT_DOUBLE_EQ(shown.toDouble(), expected.toDouble()) << where;
            ++compared;
        }
    }
    return compared;
}

}  // namespace vt::pivotwizard::testing
