#include "runtime/testing/other_program.h"

#include "runtime/heldfiles.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <gtest/gtest.h>

namespace vt::testkit {

OtherProgramHold::OtherProgramHold(const QString& path) : process_(std::make_unique<QProcess>()) {
    // flock takes the lock, then becomes the shell (same process, the lock kept), which says so and
    // waits; killing it lets the lock go.
    process_->start(QStringLiteral("flock"), {QStringLiteral("--shared"), QStringLiteral("--no-fork"), path, QStringLiteral("sh"),
                                              QStringLiteral("-c"), QStringLiteral("echo locked; exec sleep 600")});
    if (!process_->waitForStarted(10000)) {
        ADD_FAILURE() << "flock could not be started: " << process_->errorString().toStdString();
        return;
    }
    QByteArray said;
    const QDeadlineTimer deadline(10000);
    while (!said.contains("locked") && !deadline.hasExpired() && process_->waitForReadyRead(int(deadline.remainingTime())))
        said += process_->readAllStandardOutput();
    if (!said.contains("locked") || !isHeld(path)) ADD_FAILURE() << "the other program did not take " << path.toStdString();
}

OtherProgramHold::~OtherProgramHold() {
    if (process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(10000);
    }
}

}  // namespace vt::testkit
