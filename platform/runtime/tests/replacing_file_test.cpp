/*
 * Checks saving by way of a hidden temporary file beside the target, which takes the target's
 * place only on commit. A ReplacingFile is made first, the content is written under tempPath or
 * through handle, and commit ends the save; destroying the object without it removes the temporary
 * file. Starting a save also clears the folder of temporary files whose process has ended, told by
 * the process id and host in their names.
 */
#include "runtime/binaryfile.h"
#include "runtime/error.h"
#include "runtime/replacing_file.h"

#include "runtime/testing/expect_error.h"
#include "runtime/testing/qt_printers.h"
#include "runtime/testing/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vt;
using vt::testkit::errorNumberOf;

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Names with a leading dot are hidden on Unix, so QDir leaves them out unless asked.
QStringList hiddenNames(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral(".~*")}, QDir::Files | QDir::Hidden, QDir::Name);
}

// The id of a process that has ended.
qint64 endedProcess() {
    QProcess p;
    p.start(QStringLiteral("/bin/sleep"), {QStringLiteral("0")});
    EXPECT_TRUE(p.waitForStarted(10000));
    // Read while the process runs, as Qt gives no id afterwards.
    const qint64 pid = p.processId();
    // Waiting also collects the ended child; otherwise its id would still be listed as a process.
    EXPECT_TRUE(p.waitForFinished(10000));
    return pid;
}

TEST(ReplacingFile, TheTargetChangesOnlyOnCommitAndKeepsItsPermissions) {
    const QString folder = testkit::freshFolder(QStringLiteral("replacing"));
    const QString target = folder + QStringLiteral("/Sales.vtc");
    // Longer than the new content, so that a leftover tail would show after the commit.
    writeFile(target, "the old content, longer than the new");
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    {
        ReplacingFile out(folder + QStringLiteral("/SALES.VTC"));  // found whatever its letter case
        EXPECT_EQ(out.target(), target);
        EXPECT_EQ(QFileInfo(out.tempPath()).absolutePath(), folder);
        writeFile(out.tempPath(), "half");
        EXPECT_EQ(readFile(target), "the old content, longer than the new");
    }  // not committed: the temporary file goes, the target stays
    EXPECT_EQ(readFile(target), "the old content, longer than the new");
    EXPECT_TRUE(hiddenNames(folder).isEmpty());

    ReplacingFile out(target);
    writeFile(out.tempPath(), "new");
    out.commit();
    EXPECT_EQ(readFile(target), "new");
    // Besides the owner's rights Qt reports those of the current user, hence two more flags than
    // were set above.
    EXPECT_EQ(QFileInfo(target).permissions() & 0x7777,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadUser |
                  QFileDevice::WriteUser);
    EXPECT_TRUE(hiddenNames(folder).isEmpty());

    // The constructor itself raises, before there is anything to write or commit.
    EXPECT_EQ(errorNumberOf([&] { ReplacingFile missing(folder + QStringLiteral("/no folder/x.vtc")); }),
              err::PathNotFound);
}

// A writer that fills the temporary file through the handle: the target changes only on commit,
// and the handle is closed either way.
TEST(ReplacingFile, WrittenThroughItsHandle) {
    const QString folder = testkit::freshFolder(QStringLiteral("handle"));
    const QString target = folder + QStringLiteral("/Sales.vtc");
    writeFile(target, "old");
    // Declared outside the block, so that the descriptor can be tested after its owner is gone.
    int handle = -1;
    {
        ReplacingFile out(target);
        handle = out.handle();
        // Asking again gives the same descriptor instead of opening the file a second time.
        EXPECT_EQ(out.handle(), handle);
        BinaryFile file(handle, out.tempPath());
        file.write("half");
        file.close();
        // Reading by name what was written through the descriptor shows that both mean the same
        // file.
        EXPECT_EQ(readFile(out.tempPath()), "half");
    }
    EXPECT_EQ(readFile(target), "old");
    EXPECT_TRUE(hiddenNames(folder).isEmpty());
    // fcntl returns -1 for a descriptor that is not open. The helpers above have closed their own
    // files by then, so none of them still occupies this number.
    EXPECT_EQ(::fcntl(handle, F_GETFD), -1) << "the handle is closed";

    ReplacingFile out(target);
    handle = out.handle();
    BinaryFile file(handle, out.tempPath());
    file.write("the new content");
    // Closed before the commit, so that the whole content is in the file when it takes the
    // target's place.
    file.close();
    out.commit();
    EXPECT_EQ(readFile(target), "the new content");
    EXPECT_TRUE(hiddenNames(folder).isEmpty());
    EXPECT_EQ(::fcntl(handle, F_GETFD), -1) << "the handle is closed";
}

// Leftovers of ended processes of this host go; those of running processes, of other hosts and
// other hidden files stay.
TEST(ReplacingFile, LeftoversOfEndedSavesAreRemovedByTheNextSave) {
    const QString folder = testkit::freshFolder(QStringLiteral("leftovers"));
    QString ours;
    {
        // A real temporary name serves as the pattern for the invented ones, so the test need not
        // build the host part itself. The probe removes its own file at the end of the block.
        ReplacingFile probe(folder + QStringLiteral("/probe.xls"));
        ours = QFileInfo(probe.tempPath()).fileName();
    }
    const QString me = QStringLiteral("~%1@").arg(::getpid());
    const qint64 ended = endedProcess();
    ASSERT_GT(ended, 0);
    // Puts another target and another owner into the probe's name; a tail stands for what a
    // library appends for its own working file.
    auto named = [&](const QString& target, const QString& owner, const QString& tail = QString()) {
        QString name = ours;
        name.replace(QStringLiteral("probe.xls"), target).replace(me, owner);
        return name + tail;
    };
    const QString endedTag = QStringLiteral("~%1@").arg(ended);
    const QStringList gone = {named("Sales.vtc", endedTag), named("Book.xls", endedTag),
                              named("Backup.zip", endedTag, ".Ab12Cd")};  // the zip library's own working file
    // These stay for different reasons: process 1 and this process are running, the lock file does
    // not follow the naming scheme, and an id from another host says nothing about processes here.
    // The expression swaps the host, which stands between the @ and the next dot.
    const QStringList kept = {named("Live.vtc", "~1@"), named("Mine.vtc", me), ".~lock.Book.xls#",
                              QString(named("Other.vtc", endedTag)).replace(QRegularExpression("@[A-Za-z0-9-]*\\."), "@elsewhere.")};
    for (const QString& name : gone + kept) {
        EXPECT_TRUE(isReplacingFileName(name) || name.startsWith(".~lock")) << name.toStdString();
        writeFile(folder + "/" + name, "x");
    }
    // Constructing the object is enough to clear the folder, with no commit, and leftovers of
    // other targets go too.
    ReplacingFile next(folder + QStringLiteral("/Sales.vtc"));
    QStringList left = hiddenNames(folder);
    // The new save's own temporary file is not a leftover and is taken out of the comparison.
    left.removeOne(QFileInfo(next.tempPath()).fileName());
    QStringList expected = kept;
    // Both lists are sorted the same way, because the order given by QDir may differ from that of
    // a string sort.
    expected.sort();
    left.sort();
    EXPECT_EQ(left, expected);
}

}  // namespace
