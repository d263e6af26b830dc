/*
 * Builds the surroundings each wizard test runs in and gives the tests short calls for driving the
 * wizard. SetUp isolates the registry, registers the controls, then creates a cube file and a
 * store in one folder and writes that folder to the registry as the application directory. The
 * wizard itself is created later, when host() first loads the form, so a test can still change the
 * switch or the files before that. The host form turns the wizard's two events into text lines
 * that tests compare in order.
 */
#include "controls/VtBBookWizard/tests/bbook_fixture.h"

#include "appstore/application_store.h"
#include "common/registry.h"
#include "controls/VtCubeSelector/cube_selector.h"
#include "controls/VtHelp/help_library.h"
#include "controls/VtStoreLoad/store_load.h"
#include "model/cube.h"
#include "olap/ado_connection.h"
#include "runtime/testing/test_env.h"
#include "ui/controls/basic.h"
#include "ui/factory.h"
#include "ui/latebound.h"
#include "ui/testing/simulator.h"
#include "vendor/vendor.h"
#include "runtime/testing/fresh_start.h"

namespace vt::bbookwizard::testing {

void frmBookHost::build() {
    resizeClient(8415, 6480);
    // A form loaded again after an unload starts with an empty list, so its events are not mixed
    // with those of the earlier wizard.
    events.clear();
    wizard = ui::createControl(*this, kProgId, QStringLiteral("VmBriefBookWizardCtrl1"), {0, 0, 8415, 6480});
    // The event carries the description first and the number second; the text line turns them
    // round, as in "step 2 Briefing Book Wizard".
    ui::lateConnect(wizard, QStringLiteral("stepDescription"), [this](QList<Variant>& a) {
        events << QStringLiteral("step %1 %2").arg(a.value(1).toInt32()).arg(a.value(0).toString());
    });
    ui::lateConnect(wizard, QStringLiteral("wizardResult"), [this](QList<Variant>& a) {
        events << (a.value(0).toBool() ? QStringLiteral("result True") : QStringLiteral("result False"));
    });
}

void BookWizardTest::SetUp() {
    registry_.emplace();
    UiTest::SetUp();
    storeload::registerControls();
    cubeselector::registerControls();
    help::registerControls();
    vendor::registerControls();
    registerControls();
    for (DeliverableContext* d : {&deliverable(), &cubeselector::deliverable(), &help::deliverable()}) {
        d->setReporterProvider({});  // traps are read from lastTrap()
        vt::freshStart(*d);
    }
    // The application: the cube's fact database and local cube file, built by the provider, and the
    // store beside them with the cube's definition.
    fx = olap::testing::FactFixture::create(QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    olap::Connection cn;
    cn.Open(fx.connectionString());
    cn.Close();
    storePath = fx.folder + QStringLiteral("/Vantrel.VTS");
    applicationStore().createStore(storePath);
    // Needs storePath and the store file from the two lines before.
    addStoreCube(QStringLiteral("Sales"));
    common::fWriteValue(QStringLiteral("HKCU"), QStringLiteral("Software\\Vantrel\\Defaults"), QStringLiteral("ApplicationDir"),
                        QStringLiteral("S"), Variant(fx.folder));
}

void BookWizardTest::TearDown() {
    forms.unloadAll();
    pumpEvents();
    // Checked after the unload so that a trap raised while the wizard closes also fails the test.
    // A test that provokes a trap on purpose has to clear it first with freshStart.
    EXPECT_FALSE(deliverable().lastTrap()) << deliverable().lastTrap()->description.toStdString();
    UiTest::TearDown();
    registry_.reset();
}

// Every helper goes through here, so even the first call to wizard() or click() creates the
// wizard. After forms.unloadAll() the next call builds a new one.
frmBookHost& BookWizardTest::host() {
    frmBookHost& f = forms.get<frmBookHost>();
    f.load();
    return f;
}

VmBriefBookWizardCtrl* BookWizardTest::wizard() { return qobject_cast<VmBriefBookWizardCtrl*>(host().wizard.data()); }

vendor::KProClarity* BookWizardTest::viewer() { return qobject_cast<vendor::KProClarity*>(wizard()->viewer()); }

void BookWizardTest::click(const QString& button) {
    ui::testing::Simulator(host()).click(button);
}

QString BookWizardTest::buttons() {
    ui::testing::Simulator sim(host());
    QString out;
    for (const char* name : {"butBack", "butNext", "butFinish", "butCancel"})
        out += qobject_cast<ui::Control*>(sim.find(QString::fromLatin1(name)))->enabled() ? u'1' : u'0';
    out += qobject_cast<ui::Control*>(sim.find(QStringLiteral("butHelp"), 0))->enabled() ? u'1' : u'0';
    return out;
}

QStringList BookWizardTest::storeItems(int32_t type) const {
    applicationStore store;
    QStringList out;
    const int n = store.itemCount(storePath, type);
    // Store items count from 1, and the list keeps the store's order.
    for (int i = 1; i <= n; ++i) out << store.itemName(storePath, i, type);
    return out;
}

void BookWizardTest::addStoreCube(const QString& name) {
    auto cube = std::make_shared<Cube>();
    cube->setName(name);
    const QString archive = testkit::freshFolder(QStringLiteral("archive")) + u'/' + name + QStringLiteral(".vtc");
    cube->Save(archive, false);
    applicationStore().addItem(storePath, name, archive, 1);
}

void BookWizardTest::setWelcomeSwitch(const QString& value) {
    // Without the value the wizard falls back to showing the welcome step. The wizard reads the
    // switch while it is created, so call this before host().
    if (value.isEmpty())
        common::fDeleteValue(QStringLiteral("HKCU"), QStringLiteral("Software\\Vantrel\\Defaults"), QStringLiteral("ShowBookWizardStep1"));
    else
        common::fWriteValue(QStringLiteral("HKCU"), QStringLiteral("Software\\Vantrel\\Defaults"),
                            QStringLiteral("ShowBookWizardStep1"), QStringLiteral("S"), Variant(value));
}

QString BookWizardTest::welcomeSwitch() const {
    // The default "<missing>" lets a test tell an absent value from a stored "True".
    Variant v;
    common::fReadValue(QStringLiteral("HKCU"), QStringLiteral("Software\\Vantrel\\Defaults"), QStringLiteral("ShowBookWizardStep1"),
                       QStringLiteral("S"), Variant(QStringLiteral("<missing>")), v);
    return v.toString();
}

}  // namespace vt::bbookwizard::testing
