#include "runtime/testing/other_program.h"

#include "runtime/heldfiles.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

namespace vt::testkit {

OtherProgramHold::OtherProgramHold(const QString& path) : process_(std::make_unique<QProcess>()) {
    process_->start(QStringLiteral("flock"), {QStringLiteral("--shared"), path, QStringLiteral("sleep"), QStringLiteral("600")});
    if (!process_->waitForStarted(10000)) {
        ADD_FAILURE() << "flock could not be started: " << process_->errorString().toStdString();
        return;
    }
    const QDeadlineTimer deadline(10000);
    while (!isHeld(path) && !deadline.hasExpired()) QThread::msleep(10);
    if (!isHeld(path)) ADD_FAILURE() << "the other program did not take " << path.toStdString();
}

OtherProgramHold::~OtherProgramHold() {
    if (process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(10000);
    }
}

}  // namespace vt::testkit
