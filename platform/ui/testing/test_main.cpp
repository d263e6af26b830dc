#include "runtime/clock.h"
#include "runtime/deliverable.h"
#include "runtime/testing/fresh_start.h"
#include "runtime/testing/point_watch.h"
#include "runtime/drives.h"
#include "runtime/locale.h"
#include "runtime/process.h"

#include "ui/guarded_app.h"
#include "ui/look.h"
#include "ui/testing/desktop_double.h"
#include "ui/testing/user.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// After every test: the real clock, fresh per-deliverable state, the starting working folder and
// drives, and real process starts again.
class RuntimeReset : public ::testing::EmptyTestEventListener {
public:
    explicit RuntimeReset(QString folder) : folder_(std::move(folder)) {}
    void OnTestEnd(const ::testing::TestInfo&) override {
        vt::useRealClock();
        vt::freshStartAll();
        QDir::setCurrent(folder_);
        qunsetenv("VANTREL_DRIVES");
        vt::setProcessLauncher(nullptr);
        vt::testkit::watchPoints(nullptr);
    }

private:
    QString folder_;
};

// CTest runs a test program in shards through GoogleTest's sharding variables. GoogleTest has
// picked this shard's tests by the time the program starts; the variables go then, so that a
// program a test starts (another copy of this one, run for one test by its filter) runs its own
// tests, not a shard of them.
class ShardVariablesGo : public ::testing::EmptyTestEventListener {
public:
    void OnTestProgramStart(const ::testing::UnitTest&) override {
        qunsetenv("GTEST_TOTAL_SHARDS");
        qunsetenv("GTEST_SHARD_INDEX");
    }
};

// The offscreen platform says so each time a window asks for what it cannot do (raise, grab the
// keyboard, size hints); the tests do not need those lines.
QtMessageHandler g_previousHandler = nullptr;
void quietOffscreen(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support"))) return;
    if (g_previousHandler) g_previousHandler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

    // Every test process gets its own home for settings and its own temporary folder.
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/vttest-XXXXXX"));
    const QString home = root.path() + QStringLiteral("/home");
    const QString tmp = root.path() + QStringLiteral("/tmp");
    QDir().mkpath(home);
    QDir().mkpath(tmp);
    qputenv("VT_TEST_ROOT", root.path().toLocal8Bit());
    qputenv("VANTREL_HOME", home.toLocal8Bit());
    qputenv("TMPDIR", tmp.toLocal8Bit());
    // Qt keeps the file dialog's history and last folder in the user's configuration; tests running
    // side by side must neither share nor leave it.
    const QString config = root.path() + QStringLiteral("/config");
    const QString runtime = root.path() + QStringLiteral("/runtime");
    QDir().mkpath(config);
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());

    g_previousHandler = qInstallMessageHandler(quietOffscreen);
    vt::ui::prepareInterfaceLook();
    vt::ui::GuardedApplication app(argc, argv);
    vt::ui::useInterfaceLook();
    // Every prompt of a test is answered from its script: nobody sits at a test's screen.
    vt::ui::User::instance();
    // Nor does a test open addresses on the desktop; it reads the calls the program made.
    vt::ui::TestDesktop::instance();
    vt::setCurrentLocale(vt::RtLocale::fixedEnglish());
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ShardVariablesGo);
    ::testing::UnitTest::GetInstance()->listeners().Append(new RuntimeReset(QDir::currentPath()));
    const int result = RUN_ALL_TESTS();
    vt::DeliverableContext::releaseAllSingletons();  // windows kept by libraries go while Qt still runs
    return result;
}
