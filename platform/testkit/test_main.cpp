/*
 * Runs the linked GoogleTest cases in a temporary directory tree, with Qt's offscreen platform as
 * the default and a fixed English locale.
 */
#include "runtime/locale.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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

    // QApplication chooses its platform plugin while it is constructed, so the environment changes
    // above must come first.
    QApplication app(argc, argv);
    vt::setCurrentLocale(vt::RtLocale::fixedEnglish());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
