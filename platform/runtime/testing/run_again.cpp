/*
 * Runs the program's own executable with a filter for the current test and gathers how it ended
 * and what it printed. It must be called from inside a running test, as the name comes from
 * current_test_info. The copy runs the same test body, so that body must check a variable passed
 * here, or each copy would start another.
 */
#include "runtime/testing/run_again.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace vt::testkit {

RunAgain runThisTestAgain(const QMap<QString, QString>& environment, int timeoutMs) {
    RunAgain out;
    const ::testing::TestInfo* self = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // insert replaces, so a value given by the caller wins over the inherited one.
    for (auto i = environment.constBegin(); i != environment.constEnd(); ++i) env.insert(i.key(), i.value());
    QProcess again;
    again.setProcessEnvironment(env);
    again.setProcessChannelMode(QProcess::MergedChannels);
    again.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2").arg(QLatin1String(self->test_suite_name()), QLatin1String(self->name()))});
    out.started = again.waitForStarted(30000);
    if (!out.started) {
        out.output = again.errorString().toStdString();
        return out;
    }
    out.ended = again.waitForFinished(timeoutMs);
    if (!out.ended) {
        // A copy killed here also counts as crashed, so ended is what tells a timeout from a
        // crash.
        again.kill();
        again.waitForFinished(10000);
    }
    out.output = again.readAll().toStdString();
    out.crashed = again.exitStatus() == QProcess::CrashExit;
    out.exitCode = again.exitCode();
    return out;
}

}  // namespace vt::testkit
