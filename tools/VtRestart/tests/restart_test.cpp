// The restarter as a program: it closes a host that listens under the handle in the registry and
// runs the program named there, and leaves every other process alone.

#include "common/registry.h"
#include "runtime/testing/test_env.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <memory>

namespace vt {
namespace {

// Has to be the key the restarter itself reads, or the values set here never reach it.
const QString kDefaults = QStringLiteral("Software\\Vantrel\\Defaults");
const QString kRestarter = QStringLiteral(VT_RESTART_PROGRAM);
const QString kHost = QStringLiteral(VT_TEST_HOST);

class RestartTest : public ::testing::Test {
protected:
    // Kills what a test left running, such as the host that the second test expects to survive, so
    // that no process outlives its test.
    void TearDown() override {
        for (auto& p : started_) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }

    // Starts a host program and waits until it listens.
    QProcess& startHost(const QString& program) {
        // Held by pointer, so the reference returned stays good when later starts make the vector
        // grow.
        started_.push_back(std::make_unique<QProcess>());
        QProcess& p = *started_.back();
        p.start(program, {});
        EXPECT_TRUE(p.waitForStarted(10000));
        EXPECT_TRUE(p.waitForReadyRead(10000));
        EXPECT_TRUE(p.readAllStandardOutput().startsWith("ready"));
        return p;
    }
    // Returns once the process runs, not when it is done. The program gets no arguments, since the
    // handle and the path reach it through the registry; call setHost first.
    QProcess& startRestarter() {
        started_.push_back(std::make_unique<QProcess>());
        QProcess& p = *started_.back();
        p.start(kRestarter, {});
        EXPECT_TRUE(p.waitForStarted(10000));
        return p;
    }
    // A failed ASSERT_EQ leaves only this function; the calling test goes on with the failure
    // recorded.
    static void setHost(int32_t handle, const QString& path) {
        ASSERT_EQ(common::fWriteValue(QStringLiteral("HKCU"), kDefaults, QStringLiteral("ExcelHnd"), QStringLiteral("D"),
                                      Variant(handle)),
                  0);
        ASSERT_EQ(common::fWriteValue(QStringLiteral("HKCU"), kDefaults, QStringLiteral("ExcelPath"),
                                      QStringLiteral("S"), Variant(path)),
                  0);
    }

    std::vector<std::unique_ptr<QProcess>> started_;
};

TEST_F(RestartTest, ClosesTheHostAboutOneSecondAfterItStarts) {
    QProcess& host = startHost(kHost);
    // The test host listens under its own process id, so that id serves as the window handle.
    setHost(static_cast<int32_t>(host.processId()), kHost);

    QElapsedTimer clock;
    clock.start();
    QProcess& restarter = startRestarter();
    ASSERT_TRUE(host.waitForFinished(15000));
    // The restarter sleeps 1000 ms before it sends, and 50 ms are allowed for timer slack. The
    // clock starts before the process does, so a slow start only adds to the time measured.
    EXPECT_GE(clock.elapsed(), 950);
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host.exitCode(), 0);  // ended by the close request
    // The host ends first, as the restarter still has its second sleep ahead.
    ASSERT_TRUE(restarter.waitForFinished(15000));
    EXPECT_EQ(restarter.exitCode(), 0);
}

TEST_F(RestartTest, LeavesAHostOfAnotherProgramAndStaleHandlesAlone) {
    // The same host program copied elsewhere: a live window, but not of the program in ExcelPath.
    const QString otherProgram = testkit::freshFolder(QStringLiteral("other")) + QStringLiteral("/other_host");
    ASSERT_TRUE(QFile::copy(kHost, otherProgram));
    // The copy must be executable like the original, or it could not be started as a host.
    QFile::setPermissions(otherProgram, QFile::permissions(kHost));
    QProcess& other = startHost(otherProgram);

    struct Case {
        const char* what;
        int32_t handle;
        QString path;
    };
    // The rows fail isHostWindow for different reasons: unequal paths, an empty path, a live
    // process that never called HostLink::listen, and a zero handle.
    const Case cases[] = {
        {"a host of another program", static_cast<int32_t>(other.processId()), kHost},
        {"no host path recorded", static_cast<int32_t>(other.processId()), QString()},
        {"a process that is no host", static_cast<int32_t>(QCoreApplication::applicationPid()), kHost},
        {"no handle", 0, kHost},
    };
    for (const Case& c : cases) {
        setHost(c.handle, c.path);
        QElapsedTimer clock;
        clock.start();
        QProcess& restarter = startRestarter();
        ASSERT_TRUE(restarter.waitForFinished(15000)) << c.what;
        EXPECT_EQ(restarter.exitCode(), 0) << c.what;
        // A refused handle skips the message but neither sleep: 2000 ms, less 100 for slack.
        EXPECT_GE(clock.elapsed(), 1900) << c.what;  // its two waits
        EXPECT_EQ(other.state(), QProcess::Running) << c.what;
    }
}

}  // namespace
}  // namespace vt
