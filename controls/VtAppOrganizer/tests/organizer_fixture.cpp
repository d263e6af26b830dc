/*
 * Sets up each organizer test with its own registry, application folder and store file, then
 * drives the control through late-bound calls as a host would. A test usually adds items to the
 * store first and then calls open(), because the views are filled from the store only at that
 * point. Items enter and leave the store through temporary files, so content can be compared byte
 * for byte. TearDown undoes the setup in reverse and also checks that no error was trapped along
 * the way.
 */
#include "controls/VtAppOrganizer/tests/organizer_fixture.h"

#include "common/registry.h"
#include "controls/VtDocumentation/documentation.h"
#include "controls/VtSizer/sizer_library.h"
#include "cubebuild/cub_file.h"
#include "runtime/testing/test_env.h"
#include "ui/factory.h"
#include "ui/latebound.h"
#include "runtime/testing/fresh_start.h"
#include "runtime/testing/last_trap.h"

#include <QFile>

namespace vt::organizer::testing {

void frmOrgHost::build() {
    resizeClient(7620, 4950);
    organizer = ui::createControl(*this, kProgId, QStringLiteral("VmAppOrganizerCtrl1"), {120, 720, 7380, 3375});
}

void OrganizerTest::SetUp() {
    // The registry scope comes first, so that everything later in the setup, including the
    // ApplicationDir value written below, goes to the test's own registry.
    registry_.emplace();
    ModelTest::SetUp();
    registerControls();
    documentation::registerControls();
    sizer::registerControls();
    // Both the organizer and the documentation control get their reporter provider cleared and
    // their state reset, so a trap left by an earlier test cannot fail this one in TearDown.
    for (DeliverableContext* d : {&deliverable(), &documentation::deliverable()}) {
        d->setReporterProvider({});
        vt::freshStart(*d);
    }
    appDir = testkit::freshFolder(QStringLiteral("app"));
    storePath = appFile(QStringLiteral("Vantrel.VTS"));
    store.createStore(storePath);
    common::fWriteValue(QStringLiteral("HKCU"), QStringLiteral("Software\\Vantrel\\Defaults"), QStringLiteral("ApplicationDir"),
                        QStringLiteral("S"), Variant(appDir));
    app = sheet::Application::create();
}

void OrganizerTest::TearDown() {
    // Forms are unloaded and pending events run before lastTrap is read, so an error raised while
    // closing still counts against the test. The registry goes last because the earlier steps may
    // still use it.
    forms.unloadAll();
    ui::forms(deliverable()).unloadAll();
    pumpEvents();
    EXPECT_FALSE(deliverable().lastTrap()) << testkit::lastTrapText(deliverable());
    ModelTest::TearDown();
    registry_.reset();
}

// May be called again within a test: the same host form is fetched and setApp reloads the views.
// The spreadsheet application is handed over before setApp.
VmAppOrganizerCtrl* OrganizerTest::open(const QString& defaultType) {
    frmOrgHost& f = forms.get<frmOrgHost>();
    f.load();
    f.show();
    ui::lateLet(f.organizer, QStringLiteral("theXLApp"), Variant(app));
    ui::lateCall(f.organizer, QStringLiteral("setApp"), {Variant(storePath), Variant(defaultType)});
    return org();
}

// Texts come in tree order, and a checked node gets a leading "*", for example "*Cubes". Positions
// in the collection start at 1.
QStringList OrganizerTest::typeNodes() const {
    QStringList out;
    auto* o = qobject_cast<VmAppOrganizerCtrl*>(const_cast<ui::FormSet&>(forms).get<frmOrgHost>().organizer.data());
    for (int i = 1; i <= o->tree()->nodes().count(); ++i) {
        ui::Node* n = o->tree()->nodes().item(i);
        out << (n->checked() ? u'*' + n->text() : n->text());
    }
    return out;
}

QStringList OrganizerTest::listed() const {
    QStringList out;
    auto* o = qobject_cast<VmAppOrganizerCtrl*>(const_cast<ui::FormSet&>(forms).get<frmOrgHost>().organizer.data());
    for (int i = 1; i <= o->list()->listItems().count(); ++i) {
        ui::ListItem* it = o->list()->listItems().item(i);
        out << (it->checked() ? u'*' + it->text() : it->text());
    }
    return out;
}

void OrganizerTest::addItem(const QString& name, int type, const QByteArray& content) {
    const QString source = testkit::freshFolder(QStringLiteral("src")) + QStringLiteral("/item");
    writeFile(source, content);
    store.addItem(storePath, name, source, type);
}

void OrganizerTest::addCubeItem(const CubeRef& c) {
    const QString archive = testkit::freshFolder(QStringLiteral("src")) + QStringLiteral("/cube.vtc");
    c->Save(archive, false);
    store.addItem(storePath, c->name(), archive, kCubesType);
}

// Names come back in the store's own order within the type; store positions run from 1 to
// itemCount.
QStringList OrganizerTest::items(int type) const {
    QStringList out;
    const int n = const_cast<applicationStore&>(store).itemCount(storePath, type);
    for (int i = 1; i <= n; ++i) out << const_cast<applicationStore&>(store).itemName(storePath, i, type);
    return out;
}

QByteArray OrganizerTest::itemBytes(const QString& name, int type) const {
    const QString target = testkit::freshFolder(QStringLiteral("out")) + QStringLiteral("/item");
    if (!const_cast<applicationStore&>(store).extractItem(storePath, name, target, type)) return QByteArray("<none>");
    return readFile(target);
}

// Replaces existing content. A failed open is a fatal assertion, but it leaves only this helper;
// the calling test goes on unless it checks for the failure.
void OrganizerTest::writeFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(content);
}

QByteArray OrganizerTest::readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
    return f.readAll();
}

CubeRef OrganizerTest::buildCube(const QString& name) {
    // The cube must be in the fixture's member before the helpers below run, since addDimension is
    // not told which cube to extend.
    cube = std::make_shared<Cube>();
    cube->setName(name);
    const DimensionRef measures = addDimension(QStringLiteral("Measures"), DIMENSION_TYPE_MEASURES);
    addTop(addLevel(addHierarchy(measures, QStringLiteral("Measures")), QStringLiteral("MeasuresLevel")), QStringLiteral("Amount"));
    const DimensionRef region = addDimension(QStringLiteral("Region"));
    const LevelRef area = addLevel(addHierarchy(region, QStringLiteral("Region")), QStringLiteral("Area"));
    addTop(area, QStringLiteral("North"));
    addTop(area, QStringLiteral("South"));
    cubFile builder;
    builder.setTheCube(cube);
    builder.setTheMDB(appFile(name + QStringLiteral(".VTF")));
    builder.setTheCub(appFile(name + QStringLiteral(".CUB")));
    builder.setTheProvider(QStringLiteral("MSOLAP.2"));
    // The three flags run in one execute call. A failed build is reported with the builder's error
    // text, yet the cube is still added to the store and returned.
    const int32_t result = builder.execute(CREATE_MDB | MAKE_CUB | CREATE_DATA_ENTRY_TABLE);
    EXPECT_EQ(result, cuberrorsuccess) << builder.lastError().toStdString();
    addCubeItem(cube);
    return cube;
}

}  // namespace vt::organizer::testing
