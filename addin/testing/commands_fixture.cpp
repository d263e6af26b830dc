/*
 * Gives each test its own registry folder, application folder, store file and menu, and dismantles
 * them afterwards. The add-in's state sits in the global shell(), so SetUp fills it before the
 * menu is built and TearDown replaces it with a fresh one; otherwise one test's application and
 * menu would reach the next. The store helpers work on the file named in that state and need SetUp
 * to have run.
 */
#include "addin/testing/commands_fixture.h"

#include "addin/menu_access.h"
#include "addin/registry_keys.h"
#include "appstore/application_store.h"
#include "common/registry.h"
#include "registry/registry.h"
#include "runtime/files.h"
#include "sheet/ui/user_prompts.h"
#include "runtime/testing/test_env.h"
#include "ui/form.h"
#include "runtime/testing/last_trap.h"

#include <QFile>

namespace vt::vtmain::testing {

void CommandsTest::SetUp() {
    UiTest::SetUp();
    // A registry of the test's own.
    savedHome_ = qgetenv("VANTREL_HOME");
    // The variable changes before the hives are closed, so that hives opened from now on belong to
    // the test's folder.
    qputenv("VANTREL_HOME", testkit::freshFolder(QStringLiteral("registry")).toLocal8Bit());
    reg::closeAllHives();
    reg::setLogonName(QString());
    appDir = testkit::freshFolder(QStringLiteral("app"));
    app = sheet::Application::create();
    app->setPrompts(&sheet::userPrompts());
    ShellState& s = shell();
    s.excelApp = app;
    s.storeFile = appFile(QStringLiteral("Vantrel.VTS"));
    s.productCaption = kProductCaption;
    applicationStore().createStore(s.storeFile);
    menus = std::make_unique<Menus>();
    menus->xlApp = app;
    // The add-in's menu as the connection puts it on the bar, every item shown and usable.
    for (int i = 0; i <= 12; ++i) {
        // Written before addMenu runs, for the thirteen numbers 0 to 12.
        common::fWriteValue(QStringLiteral("HKCU"), kMenuKey, QStringLiteral("display%1").arg(i), QStringLiteral("D"), -1);
        common::fWriteValue(QStringLiteral("HKCU"), kMenuKey, QStringLiteral("access%1").arg(i), QStringLiteral("D"), -1);
    }
    s.menusObject = menus.get();
    menus->addMenu();
    setMenus();
}

void CommandsTest::TearDown() {
    // Forms are unloaded and pending events handled before the trap count is compared, so traps
    // raised while closing count too.
    ui::forms(deliverable()).unloadAll();
    pumpEvents();
    EXPECT_EQ(deliverable().trapCount(), expectedTraps) << testkit::lastTrapText(deliverable());
    ProtocolDouble::resetAll();
    window.close();
    menus.reset();
    shell() = ShellState();
    app.reset();
    reg::closeAllHives();
    qputenv("VANTREL_HOME", savedHome_);
    UiTest::TearDown();
}

QString CommandsTest::appFile(const QString& name) const { return appDir + QLatin1Char('/') + name; }

// The content passes through item.src, which is deleted after each add, so the name can be reused.
// A failed ASSERT_TRUE leaves only this helper; the calling test continues.
void CommandsTest::addStoreItem(const QString& name, int32_t type, const QByteArray& content) {
    const QString source = appFile(QStringLiteral("item.src"));
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    applicationStore().addItem(shell().storeFile, name, source, type);
    deleteFile(source);
}

void CommandsTest::addPointer(const QString& name, int32_t type, const QString& path) {
    addStoreItem(name, type, (path + QStringLiteral("\r\n")).toUtf8());
}

QStringList CommandsTest::storeItems(int32_t type) const {
    applicationStore store;
    QStringList out;
    // Store items are numbered from 1, and the list keeps the store's order.
    const int n = store.itemCount(shell().storeFile, type);
    for (int i = 1; i <= n; ++i) out << store.itemName(shell().storeFile, i, type);
    return out;
}

}  // namespace vt::vtmain::testing
