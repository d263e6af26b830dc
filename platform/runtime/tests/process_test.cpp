/*
 * Checks how other programs are started, first against a recorder that notes the program,
 * arguments, folder and window state, then with real processes. The two ways to start differ in
 * failing: createProcess returns false, while shell raises FileNotFound.
 */
#include "runtime/error.h"
#include "runtime/process.h"

#include "runtime/testing/expect_error.h"
#include "runtime/testing/qt_printers.h"
#include "runtime/testing/test_env.h"
#include "runtime/testing/process_recorder.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

using namespace vt;
using vt::testkit::errorNumberOf;

namespace {
// The file is closed before use, since Linux refuses to execute one that is still open for
// writing.
QString makeProgram(const QString& path, const QByteArray& script) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(script);
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    return path;
}
}  // namespace

TEST(Process, StartsAreRecordedWithTheirFolderAndWindowState) {
    const QString install = testkit::freshFolder("install");
    QDir().mkpath(install + "/System");
    makeProgram(install + "/System/VtRestart", "#!/bin/sh\n");
    ProcessRecorder& starts = recordProcessStarts();

    // "System\VtRestart.exe" starts the installed program without the extension.
    EXPECT_TRUE(createProcess(install + "\\system\\VtRestart.exe", "", install + "/System"));
    // An ASSERT, because the lines below index the first entry.
    ASSERT_EQ(starts.starts().size(), 1u);
    EXPECT_EQ(starts.starts()[0].program, install + "/System/VtRestart");
    EXPECT_TRUE(starts.starts()[0].arguments.isEmpty());
    EXPECT_EQ(starts.starts()[0].workingFolder, install + "/System");

    // The quotes keep the blank in the file name together and are not part of the recorded
    // argument.
    EXPECT_GT(shell("\"/usr/bin/xdg-open\" \"" + install + "/Help/My Tutorial.pdf\"", vbMinimizedFocus), 0);
    EXPECT_EQ(starts.starts()[1].program, "/usr/bin/xdg-open");
    EXPECT_EQ(starts.starts()[1].arguments, QStringList{install + "/Help/My Tutorial.pdf"});
    EXPECT_EQ(starts.starts()[1].windowState, vbMinimizedFocus);

    starts.failNextStart();
    setLastSystemError(0);
    EXPECT_EQ(errorNumberOf([] { shell("viewer file.pdf", vbMinimizedFocus); }), err::FileNotFound);
    EXPECT_NE(lastSystemError(), 0);
    // Requested again, since the failure asked for above was used up by shell.
    starts.failNextStart();
    EXPECT_FALSE(createProcess(install + "/System/VtRestart", "", ""));
}

TEST(Process, RealStartsRunDetachedAndMissingProgramsFail) {
    const QString folder = testkit::freshFolder("proc");
    const QString program = makeProgram(folder + "/touch-here", "#!/bin/sh\ntouch started.txt\n");
    EXPECT_TRUE(createProcess(program, "", folder));
    // createProcess does not wait for the program, so the test looks for its file every 10 ms, up
    // to 500 times or about 5 seconds.
    for (int i = 0; i < 500 && !QFile::exists(folder + "/started.txt"); ++i) QThread::msleep(10);
    EXPECT_TRUE(QFile::exists(folder + "/started.txt"));  // ran in its working folder

    EXPECT_EQ(errorNumberOf([&] { shell(folder + "/no-such-program arg", vbNormalFocus); }), err::FileNotFound);
    EXPECT_FALSE(createProcess(folder + "/no-such-program.exe", "", folder));
}

TEST(Process, CommandLinesSplitAtBlanksWithQuotesGrouping) {
    // Quotes inside a word join it: d"e f"g becomes "de fg". An empty pair gives an empty
    // argument, whereas blanks alone give none.
    EXPECT_EQ(splitCommandLine("a  \"b c\" d\"e f\"g \"\""), QStringList({"a", "b c", "de fg", ""}));
    EXPECT_TRUE(splitCommandLine("   ").isEmpty());
}
