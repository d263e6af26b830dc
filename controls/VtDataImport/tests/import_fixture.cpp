/*
 * Gives each test its own registry home, an application folder with a store and the Sales cube,
 * and a spreadsheet application, then drives the wizard on its host form. The cube is built once
 * per process in a template folder, and each test gets copies of its files that it may change.
 * start() connects the event recorders and hands over the store and the spreadsheet before Begin.
 * The page helpers build on one another: toMatchPage uses toInputPage and pickFile, and
 * toInputPage uses start().
 */
#include "import_fixture.h"

#include "appstore/application_store.h"
#include "controls/VtCubeSelector/cube_selector.h"
#include "controls/VtHelp/help_library.h"
#include "controls/VtStoreLoad/store_load.h"
#include "common/registry.h"
#include "cubebuild/cub_file.h"
#include "model/cube.h"
#include "model/testing/model_builders.h"
#include "registry/registry.h"
#include "runtime/drives.h"
#include "sheet/application.h"
#include "sheet/ui/user_prompts.h"
#include "runtime/testing/test_env.h"
#include "ui/controls/basic.h"
#include "ui/controls/filelists.h"
#include "ui/controls/listview.h"
#include "ui/controls/lists.h"
#include "ui/factory.h"
#include "ui/latebound.h"
#include "runtime/testing/fresh_start.h"
#include "runtime/testing/last_trap.h"

#include <QDir>
#include <QFile>

namespace vt::dataimport::test {

namespace {

const QString kDefaultsKey = QStringLiteral("Software\\Vantrel\\Defaults");

// Builds the cube once per process: archive, local cube file and fact database.
const QString& cubeTemplate() {
    // Empty until the first call; later calls return the same folder without building, so its
    // files must stay unchanged for the tests that follow.
    static QString folder;
    if (!folder.isEmpty()) return folder;
    folder = testkit::freshFolder(QStringLiteral("sales-cube-template"));
    const CubeRef cube = modeltest::flatCube(
        QStringLiteral("Sales"), {{QStringLiteral("Measures"), DIMENSION_TYPE_MEASURES, {QStringLiteral("Sales"), QStringLiteral("Units")}},
                                  {QStringLiteral("Product"), DIMENSION_TYPE_CATEGORY, {QStringLiteral("Apples"), QStringLiteral("Pears")}},
                                  {QStringLiteral("Region"), DIMENSION_TYPE_CATEGORY, {QStringLiteral("North"), QStringLiteral("South")}}});
    cube->Save(folder + QStringLiteral("/Sales.vtc"), false);
    cubFile builder;
    builder.setTheCube(cube);
    builder.setTheMDB(folder + QStringLiteral("/Sales.vtf"));
    builder.setTheCub(folder + QStringLiteral("/Sales.cub"));
    builder.setTheProvider(QStringLiteral("MSOLAP.2"));
    const auto outcome = builder.execute(CREATE_MDB | INITIALIZE_FACT | MAKE_CUB);
    // An ASSERT cannot stand in a function that returns a value, so a failed build is reported and
    // the folder is returned all the same.
    EXPECT_EQ(outcome, cuberrorsuccess) << builder.lastError().toStdString();
    return folder;
}

}  // namespace

void installSalesCube(const QString& storePath, const QString& name, bool withItem) {
    const QString from = cubeTemplate();
    const QString to = QFileInfo(storePath).absolutePath();
    // With the name Budget these become Budget.cub and Budget.vtf. QFile::copy does not overwrite,
    // so a file already there under that name stays as it is.
    for (const char* ext : {"cub", "vtf"})
        QFile::copy(from + QStringLiteral("/Sales.") + QLatin1String(ext), to + u'/' + name + u'.' + QLatin1String(ext));
    // The archive is the template's Sales.vtc whatever the name; only the store item is called
    // differently.
    if (withItem) applicationStore().addItem(storePath, name, from + QStringLiteral("/Sales.vtc"), 1);
}

void frmImportHost::build() {
    setCaption(QStringLiteral("Data Load Wizard"));
    // The form's client area and the control have the same size, so the two pairs of numbers
    // change together.
    resizeClient(8415, 6465);
    VmDataImportCtrl1 = ui::createControl(*this, kProgId, QStringLiteral("VmDataImportCtrl1"), {0, 0, 8415, 6465});
}

// Some load tests call TearDown and SetUp again inside one test, on the same object. The paths and
// the application are then set anew, while captions, results and expectedTraps keep their
// contents.
void ImportTest::SetUp() {
    UiTest::SetUp();
    savedHome_ = qgetenv("VANTREL_HOME");
    qputenv("VANTREL_HOME", testkit::freshFolder(QStringLiteral("registry")).toLocal8Bit());
    // Hives opened under the earlier home are closed once the variable points to the new one, so
    // that none of them is carried into this test.
    reg::closeAllHives();
    storeload::registerControls();
    cubeselector::registerControls();
    help::registerControls();
    registerControls();
    for (DeliverableContext* d : {&storeload::deliverable(), &cubeselector::deliverable(), &deliverable()}) {
        d->setReporterProvider({});
        vt::freshStart(*d);
    }
    appDir = testkit::freshFolder(QStringLiteral("Apps")) + QStringLiteral("/Sales");
    // The order matters from here: the store needs its folder, and installSalesCube adds its item
    // to a store that exists.
    QDir().mkpath(appDir);
    storePath = appDir + QStringLiteral("/Vantrel.VTS");
    applicationStore().createStore(storePath);
    installSalesCube(storePath);
    app = sheet::Application::create();
    app->setPrompts(&sheet::userPrompts());
}

void ImportTest::TearDown() {
    window.close();
    for (ui::Form* f : forms.forms())
        if (f->isLoaded()) f->unload();
    // Forms the wizard opened itself, such as frmDataRange, belong to the deliverable's set and
    // not to the test's own.
    for (ui::Form* f : ui::forms(deliverable()).forms())
        if (f->isLoaded()) f->unload();
    pumpEvents();
    // Counted only after the forms are unloaded and the waiting events handled, so a trap raised
    // while closing fails the test too.
    EXPECT_EQ(deliverable().trapCount(), expectedTraps) << testkit::lastTrapText(deliverable());
    app.reset();
    // Closed before the old home is put back, so that no hive of this test's folder stays open
    // beyond it.
    reg::closeAllHives();
    qputenv("VANTREL_HOME", savedHome_);
    UiTest::TearDown();
}

void ImportTest::setWelcome(bool show) {
    common::fWriteValue(QStringLiteral("HKCU"), kDefaultsKey, QStringLiteral("ShowDataLoadingWizardStep1"), QStringLiteral("S"),
                        show ? QStringLiteral("True") : QStringLiteral("False"));
}

void ImportTest::start() {
    host().show();
    QObject* w = host().VmDataImportCtrl1;
    ASSERT_NE(w, nullptr);
    // Both recorders are connected before Begin, so events raised while the wizard starts are
    // recorded as well.
    ui::lateConnect(w, QStringLiteral("stepDescription"), [this](QList<Variant>& a) { captions << a[0].toString(); });
    ui::lateConnect(w, QStringLiteral("wizardResult"), [this](QList<Variant>& a) { results << a[0].toBool(); });
    ui::lateLet(w, QStringLiteral("SelectedApp"), storePath);
    ui::lateLet(w, QStringLiteral("XLApp"), Variant(app));
    ui::lateCall(w, QStringLiteral("Begin"));
}

// Null when the host's control is gone or is of another class.
VmDataImportCtrl* ImportTest::wizard() { return qobject_cast<VmDataImportCtrl*>(host().VmDataImportCtrl1.data()); }

QString ImportTest::writeInput(const QString& name, const QByteArray& bytes) {
    const QString path = appDir + QLatin1Char('/') + name;
    QFile f(path);
    // Opened without text mode, so line ends and code page bytes reach the file exactly as given;
    // an earlier file of that name is replaced.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    return path;
}

void ImportTest::toInputPage() {
    start();
    next();
    sim().choose(QStringLiteral("optnFromFile"));
    next();
    ASSERT_EQ(wizard()->step(), 3);
}

void ImportTest::pickFile(const QString& name) {
    // The file list is read again when the filter changes.
    sim().pick(QStringLiteral("cmbInputFileTypes"), QStringLiteral("All Files (*.*)"));
    sim().pick(QStringLiteral("FileInput"), name);
}

// The file must have been written before. The preview and format pages are left as the wizard
// fills them, so its guesses of separator and header line apply. A failed ASSERT ends only this
// helper, not the calling test.
void ImportTest::toMatchPage(const QString& file) {
    toInputPage();
    pickFile(file);
    next();
    ASSERT_EQ(wizard()->step(), 4);
    next();
    ASSERT_EQ(wizard()->step(), 5);
    next();
    ASSERT_EQ(wizard()->step(), 6);
}

QStringList ImportTest::listTexts(const QString& list, int column) {
    auto* l = ctl<ui::ListView>(list);
    QStringList out;
    // List items are counted from 1.
    for (int i = 1; i <= l->listItems().count(); ++i)
        out << (column == 0 ? l->listItems().item(i)->text() : l->listItems().item(i)->subItem(column));
    return out;
}

QList<int> ImportTest::listIcons(const QString& list) {
    auto* l = ctl<ui::ListView>(list);
    QList<int> out;
    for (int i = 1; i <= l->listItems().count(); ++i) out << l->listItems().item(i)->smallIcon();
    return out;
}

QStringList ImportTest::takeMessages() {
    QStringList out;
    for (const ui::Prompt& p : user().prompts(ui::PromptKind::MessageBox)) out << p.text;
    // Without this the next call would return the same messages again.
    user().clearRecord();
    return out;
}

bool ImportTest::enabled(const QString& button) { return ctl<ui::CommandButton>(button)->enabled(); }

}  // namespace vt::dataimport::test
