/*
 * Builds a small Sales cube with its store, fact database and cube file on disk, and runs the
 * wizard on a host form that logs the events it raises. Each test gets fresh folders and its own
 * registry home, which are set up before any form is loaded. Data comes first: makeApplication
 * writes the files, then start hands the store path and the spreadsheet application to the wizard
 * and begins it. From there tests press buttons through the simulator and read the outcome from
 * the wizard, the event log and the record of message boxes. Teardown unloads the forms before it
 * looks for trapped errors.
 */
#include "controls/VtDataEntry/tests/data_entry_fixture.h"

#include "appstore/application_store.h"
#include "common/registry.h"
#include "controls/VtHelp/help_library.h"
#include "controls/VtStoreLoad/store_load.h"
#include "cubebuild/cub_file.h"
#include "dao/dao.h"
#include "registry/registry.h"
#include "sheet/application.h"
#include "runtime/testing/test_env.h"
#include "ui/controls/basic.h"
#include "ui/factory.h"
#include "ui/latebound.h"
#include "ui/testing/simulator.h"
#include "vendor/vendor.h"
#include "runtime/testing/fresh_start.h"
#include "runtime/testing/last_trap.h"

#include <QDir>
#include <QFile>

namespace vt::dataentry::testing {

void frmDataEntryHost::build() {
    resizeClient(8415, 6495);
    // The log starts empty with each build, so events of an earlier form do not count for the new
    // one.
    events.clear();
    wizard = ui::createControl(*this, kProgId, QStringLiteral("VmDataEntryCtrl1"), {0, 0, 8415, 6495});
    ui::lateConnect(wizard, QStringLiteral("stepDescription"), [this](QList<Variant>& a) {
        // The event passes the description first and the number second; the log turns them round,
        // as in "step 3 " followed by the description. value() gives a default for an argument
        // that is absent instead of failing.
        events << QStringLiteral("step %1 %2").arg(a.value(1).toInt32()).arg(a.value(0).toString());
    });
    ui::lateConnect(wizard, QStringLiteral("startDataEntry"), [this](QList<Variant>&) { events << QStringLiteral("start"); });
    ui::lateConnect(wizard, QStringLiteral("wizardResult"), [this](QList<Variant>& a) {
        events << (a.value(0).toBool() ? QStringLiteral("result True") : QStringLiteral("result False"));
    });
}

void DataEntryTest::SetUp() {
    ModelTest::SetUp();
    savedHome_ = qgetenv("VANTREL_HOME");
    // The home folder is changed before the hives are closed, so that a hive opened from now on
    // comes from the empty folder and not from the one an earlier test used.
    qputenv("VANTREL_HOME", testkit::freshFolder(QStringLiteral("registry")).toLocal8Bit());
    reg::closeAllHives();
    storeload::registerControls();
    help::registerControls();
    vendor::registerControls();
    registerControls();
    for (DeliverableContext* d : {&deliverable(), &help::deliverable(), &storeload::deliverable()}) {
        d->setReporterProvider({});  // traps are read from lastTrap()
        // Each deliverable keeps its own last trap, so all three are started afresh; an error left
        // by one test would otherwise fail the teardown of the next.
        vt::freshStart(*d);
    }
    folder = testkit::freshFolder(QStringLiteral("app"));
    storePath = QDir(folder).filePath(QStringLiteral("Vantrel.VTS"));
    cubPath = QDir(folder).filePath(QStringLiteral("Sales.CUB"));
    mdbPath = QDir(folder).filePath(QStringLiteral("Sales.VTF"));
    app = sheet::Application::create();
}

void DataEntryTest::TearDown() {
    // The forms go first and pending events are run, so an error trapped while closing is seen by
    // the check below. The application is released after that, since the wizard was given it.
    forms.unloadAll();
    pumpEvents();
    for (DeliverableContext* d : {&deliverable(), &storeload::deliverable(), &help::deliverable()})
        EXPECT_FALSE(d->lastTrap()) << testkit::lastTrapText(*d);
    app.reset();
    // The hives are closed while the test's home is still set, then the saved home is put back for
    // whatever runs next.
    reg::closeAllHives();
    qputenv("VANTREL_HOME", savedHome_);
    ModelTest::TearDown();
}

namespace {

DimensionRef newDimension(const CubeRef& cube, const QString& name, int32_t type = DIMENSION_TYPE_CATEGORY) {
    auto d = std::make_shared<Dimension>();
    d->setName(name);
    d->setDimensionType(type);
    cube->addDimension(d);
    return d;
}
HierarchyRef newHierarchy(const DimensionRef& d, const QString& name) {
    auto h = std::make_shared<Hierarchy>();
    h->setName(name);
    d->addHierarchy(h);
    return h;
}
LevelRef newLevel(const HierarchyRef& h, const QString& name) {
    auto l = std::make_shared<level>();
    l->setName(name);
    h->addLevel(l);
    return l;
}
MemberRef newMember(const QString& name, const QString& caption = QString()) {
    auto m = std::make_shared<Member>();
    m->setName(name);
    // A null caption, the default, leaves the caption unset. The test is for null and not for
    // empty, so a caller could still set an empty caption on purpose.
    if (!caption.isNull()) m->setCaption(caption);
    return m;
}
MemberRef newTop(const LevelRef& l, const QString& name, const QString& caption = QString()) {
    MemberRef m = newMember(name, caption);
    l->addMember(m);
    return m;
}
// A child is attached through its parent and not through a level, so the hierarchy's lower level
// has to be added separately by the caller.
MemberRef newChild(const MemberRef& parent, const QString& name, const QString& caption = QString()) {
    MemberRef m = newMember(name, caption);
    m->setParent(parent);
    return m;
}

}  // namespace

// Works in stages that build on each other: the model and its store entry, the fact database, then
// the cube file. Without the fact database it returns early, so no cube file is made whatever
// withCubeFile says. It takes the cube and folder as arguments so that a test outside this fixture
// can use it.
void makeSalesApplication(const CubeRef& cube, const QString& folder, bool withCubeFile, bool withFactDatabase) {
    const QString storePath = QDir(folder).filePath(QStringLiteral("Vantrel.VTS"));
    const QString cubPath = QDir(folder).filePath(QStringLiteral("Sales.CUB"));
    const QString mdbPath = QDir(folder).filePath(QStringLiteral("Sales.VTF"));
    cube->setName(QStringLiteral("Sales"));
    cube->setDescription(QStringLiteral("Sales by product and region"));
    // The order in which dimensions are added matters: the server cube test expects Measures, the
    // first, on the rows.
    const DimensionRef measures = newDimension(cube, QStringLiteral("Measures"), DIMENSION_TYPE_MEASURES);
    const LevelRef measureLevel = newLevel(newHierarchy(measures, QStringLiteral("Measures")), QStringLiteral("MeasuresLevel"));
    newTop(measureLevel, QStringLiteral("Amount"));
    newTop(measureLevel, QStringLiteral("Units"));
    const DimensionRef time = newDimension(cube, QStringLiteral("Time"), DIMENSION_TYPE_TIME);
    const HierarchyRef calendar = newHierarchy(time, QStringLiteral("Time"));
    const LevelRef year = newLevel(calendar, QStringLiteral("Year"));
    newLevel(calendar, QStringLiteral("Quarter"));
    const MemberRef y2000 = newTop(year, QStringLiteral("2000"));
    // The name carries the year and the caption is the short form. The facts below refer to
    // members by name, so they say "Q1 2000" and not "Q1".
    newChild(y2000, QStringLiteral("Q1 2000"), QStringLiteral("Q1"));
    newChild(y2000, QStringLiteral("Q2 2000"), QStringLiteral("Q2"));
    const DimensionRef product = newDimension(cube, QStringLiteral("Product"));
    const HierarchyRef products = newHierarchy(product, QStringLiteral("Product"));
    const LevelRef category = newLevel(products, QStringLiteral("Category"));
    newLevel(products, QStringLiteral("Item"));
    const MemberRef fruit = newTop(category, QStringLiteral("Fruit"));
    newChild(fruit, QStringLiteral("Apples"));
    newChild(fruit, QStringLiteral("Pears"));
    newChild(newTop(category, QStringLiteral("Veg")), QStringLiteral("Carrots"));
    const DimensionRef region = newDimension(cube, QStringLiteral("Region"));
    const LevelRef area = newLevel(newHierarchy(region, QStringLiteral("Region")), QStringLiteral("Area"));
    newTop(area, QStringLiteral("North"));
    newTop(area, QStringLiteral("South"));

    // A store already in the folder is kept and gains an item.
    if (!QFile::exists(storePath)) applicationStore().createStore(storePath);
    const QString archive = QDir(testkit::freshFolder(QStringLiteral("archive"))).filePath(QStringLiteral("Sales.vtc"));
    cube->Save(archive, false);
    applicationStore().addItem(storePath, QStringLiteral("Sales"), archive, 1);
    if (!withFactDatabase) return;

    cubFile builder;
    builder.setTheCube(cube);
    builder.setTheMDB(mdbPath);
    builder.setTheCub(cubPath);
    builder.setTheProvider(QStringLiteral("MSOLAP.2"));
    // An ASSERT leaves this function but not its caller, so after a failure here makeApplication
    // still goes on to look up the dimensions.
    ASSERT_EQ(builder.execute(CREATE_MDB | INITIALIZE_FACT | CREATE_DATA_ENTRY_TABLE), cuberrorsuccess)
        << builder.lastError().toStdString();
    {
        auto& ws = dao::DBEngine::instance().Workspaces(0);
        auto db = ws.OpenDatabase(mdbPath);
        auto rs = db->OpenRecordset(QStringLiteral("Fact"));
        // Four facts at the lowest level, leaving most combinations empty. Amount adds up to 10 +
        // 12.5 + 5 + 7 = 34.5 and Units to 1 + 2 + 1 + 3 = 7; Fruit has 27.5 of the amount and Veg
        // 7.
        const struct {
            const char *product, *quarter, *region;
            double amount, units;
        } facts[] = {{"Apples", "Q1 2000", "North", 10, 1},
                     {"Apples", "Q2 2000", "North", 12.5, 2},
                     {"Pears", "Q1 2000", "South", 5, 1},
                     {"Carrots", "Q2 2000", "North", 7, 3}};
        for (const auto& f : facts) {
            rs->AddNew();
            rs->setValue(QStringLiteral("Product"), QString::fromLatin1(f.product));
            rs->setValue(QStringLiteral("Time"), QString::fromLatin1(f.quarter));
            rs->setValue(QStringLiteral("Region"), QString::fromLatin1(f.region));
            rs->setValue(QStringLiteral("Amount"), f.amount);
            rs->setValue(QStringLiteral("Units"), f.units);
            rs->Update();
        }
        // The recordset and database are closed before the cube file is built from the same
        // database.
        rs->Close();
        db->Close();
    }
    if (!withCubeFile) return;
    cubFile cubBuilder;
    cubBuilder.setTheCube(cube);
    cubBuilder.setTheMDB(mdbPath);
    cubBuilder.setTheCub(cubPath);
    cubBuilder.setTheProvider(QStringLiteral("MSOLAP.2"));
    // This step must follow the inserts, because the cube file takes its figures from the fact
    // table as it stands now.
    ASSERT_EQ(cubBuilder.execute(MAKE_CUB), cuberrorsuccess) << cubBuilder.lastError().toStdString();
}

void DataEntryTest::makeApplication(bool withCubeFile, bool withFactDatabase) {
    makeSalesApplication(cube, folder, withCubeFile, withFactDatabase);
    // The dimension shortcuts are filled here, so a test can use them after this call and not
    // before.
    measures = cube->dimensionByName(QStringLiteral("Measures"));
    time = cube->dimensionByName(QStringLiteral("Time"));
    product = cube->dimensionByName(QStringLiteral("Product"));
    region = cube->dimensionByName(QStringLiteral("Region"));
}

// Loads the form if need be, so any helper may call it first. After unloadAll the next call gives
// a newly built form with a new wizard.
frmDataEntryHost& DataEntryTest::host() {
    frmDataEntryHost& f = forms.get<frmDataEntryHost>();
    f.load();
    return f;
}

frmDataEntryHost& DataEntryTest::start() {
    frmDataEntryHost& f = host();
    f.show();
    ui::lateLet(f.wizard, QStringLiteral("selectedApp"), Variant(storePath));
    ui::lateLet(f.wizard, QStringLiteral("theXLApp"), Variant(app));
    // The store path and the application are set before begin, which starts the wizard with them.
    ui::lateCall(f.wizard, QStringLiteral("begin"));
    return f;
}

// Gives null if the hosted control is gone or is of another class.
VmDataEntryCtrl* DataEntryTest::wizard() { return qobject_cast<VmDataEntryCtrl*>(host().wizard.data()); }

void DataEntryTest::click(const QString& button) { ui::testing::Simulator(host()).click(button); }

void DataEntryTest::toLayoutStep() {
    setWelcomeSwitch(QStringLiteral("False"));
    start();
    click(QStringLiteral("butNext"));
    // Expects makeApplication to have run. If Next is refused, the message boxes shown are
    // printed, as they hold the reason.
    ASSERT_EQ(wizard()->currentStep(), 3) << messages().join(u'\n').toStdString();
}

// One digit for each button in the order Back, Next, Finish: "011" means Back is disabled and the
// other two are enabled.
QString DataEntryTest::buttons() {
    ui::testing::Simulator sim(host());
    QString out;
    for (const char* name : {"butBack", "butNext", "butFinish"})
        out += qobject_cast<ui::Control*>(sim.find(QString::fromLatin1(name)))->enabled() ? u'1' : u'0';
    return out;
}

// Each box becomes "title|text", in the order shown. Other kinds of prompt are skipped, and the
// record is not emptied by reading, so later checks in a test see the earlier boxes too.
QStringList DataEntryTest::messages() const {
    QStringList out;
    for (const ui::Prompt& p : ui::User::instance().record())
        if (p.kind == ui::PromptKind::MessageBox) out << p.title + u'|' + p.text;
    return out;
}

// An empty value deletes the switch, which puts the wizard in the state of a user who has no such
// setting; any other text is stored as given.
void DataEntryTest::setWelcomeSwitch(const QString& value) {
    if (value.isEmpty())
        common::fDeleteValue(QStringLiteral("HKCU"), QStringLiteral("Software\\Vantrel\\Defaults"),
                             QStringLiteral("ShowDataEntryWizardStep1"));
    else
        common::fWriteValue(QStringLiteral("HKCU"), QStringLiteral("Software\\Vantrel\\Defaults"),
                            QStringLiteral("ShowDataEntryWizardStep1"), QStringLiteral("S"), Variant(value));
}

QString DataEntryTest::welcomeSwitch() const {
    Variant v;
    common::fReadValue(QStringLiteral("HKCU"), QStringLiteral("Software\\Vantrel\\Defaults"),
                       QStringLiteral("ShowDataEntryWizardStep1"), QStringLiteral("S"), Variant(QStringLiteral("<missing>")), v);
    // After a delete this gives "<missing>", which differs from both "True" and "False".
    return v.toString();
}

}  // namespace vt::dataentry::testing
