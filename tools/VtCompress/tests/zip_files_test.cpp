/*
 * Tests ZkZipFiles by packing real files into a fresh folder and reading the archive back through
 * the libzip helpers of the fixture. A typical test names the archive, lists files, calls
 * MakeZipFile and then compares its return code, the message text and the stored entries. Two
 * threads run through the tests: the list starts out holding a placeholder name, "querty", which
 * takes a place but never reaches the archive, and a listed file that is missing is reported in
 * the messages without failing the call. Misuse of the list is expected as a VtError carrying
 * number, description and source.
 */
#include "tools/VtCompress/zk_zip_files.h"

#include "runtime/testing/expect_error.h"
#include "runtime/testing/qt_printers.h"
#include "runtime/testing/test_env.h"
#include "tools/VtCompress/tests/zip_fixture.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace vt {
namespace {

using namespace ziptest;

// The count leaves out one place for the placeholder by arithmetic, not by looking for its name.
// Two files give 2, and once "querty" itself is removed the same two files count as 1.
TEST(ZkZipFiles, CountsListedFilesWithoutThePlaceholder) {
    ZkZipFiles z;
    EXPECT_EQ(z.ZipFileCount(), 0);
    z.AddFile(QStringLiteral("/a/one.txt"));
    z.AddFile(QStringLiteral("/a/two.txt"));
    EXPECT_EQ(z.ZipFileCount(), 2);
    z.RemoveFile(QStringLiteral("querty"));
    EXPECT_EQ(z.ZipFileCount(), 1);
}

// Names are compared without regard to case, so "c:\A.TXT" and "C:\a.txt" are the same file to the
// list.
TEST(ZkZipFiles, RefusesANameListedTwiceAndRemovingAnUnlistedName) {
    ZkZipFiles z;
    z.AddFile(QStringLiteral("c:\\A.TXT"));
    try {
        z.AddFile(QStringLiteral("C:\\a.txt"));
        // FAIL() leaves the test at once, so a call that throws nothing cannot pass for one that
        // threw the right error.
        FAIL() << "no error";
    } catch (const VtError& e) {
        EXPECT_EQ(static_cast<uint32_t>(e.number()), 0x800407D1u);
        EXPECT_EQ(e.description(), QStringLiteral("File is already in Zip List"));
        EXPECT_EQ(e.source(), QStringLiteral("ZkZip::AddFile"));
    }
    // The placeholder is listed from the start, so adding its name in another case is a duplicate
    // even though the test never added it.
    EXPECT_EQ(static_cast<uint32_t>(testkit::errorNumberOf([&] { z.AddFile(QStringLiteral("QUERTY")); })),
              0x800407D1u);
    // Still 1: neither refused name was left behind in the list.
    EXPECT_EQ(z.ZipFileCount(), 1);
    try {
        z.RemoveFile(QStringLiteral("c:\\b.txt"));
        FAIL() << "no error";
    } catch (const VtError& e) {
        EXPECT_EQ(static_cast<uint32_t>(e.number()), 0x800407D2u);
        EXPECT_EQ(e.description(), QStringLiteral("File is not in Zip List"));
        EXPECT_EQ(e.source(), QStringLiteral("ZkZip::RemoveFile"));
    }
}

// Lists two files that exist and one that does not. The call still returns 0, and the missing name
// shows up only in the message text.
TEST(ZkZipFiles, WritesAStandardArchiveWithFoldersAndReportsMissingNames) {
    const QString dir = testkit::freshFolder(QStringLiteral("zip"));
    const QString log = writeFile(dir + QStringLiteral("/Error Logs/VtError.log"), "line 1\r\nline 2\r\n");
    const QString store = writeFile(dir + QStringLiteral("/Vantrel.vts"), QByteArray(20000, 'x'));
    const QString missing = dir + QStringLiteral("/Error Logs/screenShot.bmp");
    const QString zipPath = dir + QStringLiteral("/report.zip");

    ZkZipFiles z;
    z.setZipFileName(zipPath);
    z.AddFile(store);
    z.AddFile(missing);
    z.AddFile(log);
    EXPECT_EQ(z.MakeZipFile(), 0);

    const auto contents = archiveContents(zipPath);
    // Three names were added and two are stored, so neither the missing file nor the placeholder
    // became an entry. The check is an ASSERT because the comparisons below mean little if the set
    // of entries is wrong.
    ASSERT_EQ(contents.size(), 2);
    EXPECT_EQ(contents.value(storedOf(log)), readFile(log));
    EXPECT_EQ(contents.value(storedOf(store)), readFile(store));
    // The placeholder is looked up like a file and, not being found, is reported in the same words
    // as the missing one.
    EXPECT_TRUE(z.GetLastMessage().contains(QStringLiteral("name not matched: querty")));
    EXPECT_TRUE(z.GetLastMessage().contains(QStringLiteral("name not matched: ") + missing));

    // A second opinion from a separate program, taken only where unzip is installed; elsewhere
    // this part is skipped and the test can still pass.
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    if (!unzip.isEmpty()) {
        QProcess p;
        p.start(unzip, {QStringLiteral("-t"), zipPath});
        // The exit code means something only once the process has ended, hence the ASSERT on the
        // wait of up to 30 seconds.
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString();
    }
}

// When no listed name matches a file, the call returns ZeNone and creates no empty archive.
TEST(ZkZipFiles, NothingToDoWritesNoArchive) {
    const QString dir = testkit::freshFolder(QStringLiteral("zip"));
    ZkZipFiles z;
    z.setZipFileName(dir + QStringLiteral("/none.zip"));
    z.AddFile(dir + QStringLiteral("/absent.txt"));
    EXPECT_EQ(z.MakeZipFile(), ZkZipFiles::ZeNone);
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/none.zip")));
    EXPECT_TRUE(z.GetLastMessage().contains(QStringLiteral("Nothing to do!")));
}

// The limit covers 1000 names including the placeholder. Files 0 to 998 make 999, which fits;
// adding 999.txt makes 1000 files beside the placeholder, one too many. AddFile accepts that one,
// and the error comes from MakeZipFile.
TEST(ZkZipFiles, TakesAtMostNineHundredAndNinetyNineFilesBesideThePlaceholder) {
    const QString dir = testkit::freshFolder(QStringLiteral("zip"));
    ZkZipFiles z;
    z.setZipFileName(dir + QStringLiteral("/many.zip"));
    for (int i = 0; i < 999; ++i)
        z.AddFile(writeFile(dir + QStringLiteral("/f/%1.txt").arg(i), QByteArray::number(i)));
    EXPECT_EQ(z.MakeZipFile(), 0);
    EXPECT_EQ(archiveContents(dir + QStringLiteral("/many.zip")).size(), 999);

    z.AddFile(writeFile(dir + QStringLiteral("/f/999.txt"), "999"));
    // The archive of the first call has to go, or the check at the end could not tell that the
    // failing call wrote nothing.
    QFile::remove(dir + QStringLiteral("/many.zip"));
    try {
        z.MakeZipFile();
        FAIL() << "no error";
    } catch (const VtError& e) {
        EXPECT_EQ(e.number(), err::SubscriptOutOfRange);
        EXPECT_EQ(e.description(), QStringLiteral("Subscript out of range"));
        EXPECT_EQ(e.source(), QStringLiteral("ZkZipFiles::MakeZipFile"));
    }
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/many.zip")));
}

// A listed folder gets an entry of its own, ending in "/", in both runs; the files beneath it
// follow only with recursion on.
TEST(ZkZipFiles, AListedFolderBringsItsContentsOnlyWhenRecursing) {
    const QString dir = testkit::freshFolder(QStringLiteral("zip"));
    const QString folder = dir + QStringLiteral("/data");
    writeFile(folder + QStringLiteral("/a.txt"), "a");
    writeFile(folder + QStringLiteral("/sub/b.txt"), "b");

    for (bool recurse : {false, true}) {
        // Each run has its own archive, so entries of one cannot turn up in the other.
        const QString zipPath = dir + (recurse ? QStringLiteral("/deep.zip") : QStringLiteral("/flat.zip"));
        ZkZipFiles z;
        z.setZipFileName(zipPath);
        z.setRecurseFolders(recurse);
        z.AddFile(folder);
        EXPECT_EQ(z.MakeZipFile(), 0);
        const auto contents = archiveContents(zipPath);
        const QString base = storedOf(folder);
        EXPECT_TRUE(contents.contains(base + QLatin1Char('/')));
        EXPECT_EQ(contents.contains(base + QStringLiteral("/a.txt")), recurse);
        // value() gives an empty array for a name that is not there, which is what the run without
        // recursion expects.
        EXPECT_EQ(contents.value(base + QStringLiteral("/sub/b.txt")), recurse ? QByteArray("b") : QByteArray());
    }
}

// Steps through three repacks of one file, with its time set by hand so that the outcome does not
// depend on how fast the test runs.
TEST(ZkZipFiles, UpdatingReplacesOnlyByNewerFiles) {
    const QString dir = testkit::freshFolder(QStringLiteral("zip"));
    const QString file = writeFile(dir + QStringLiteral("/a.txt"), "first");
    const QString zipPath = dir + QStringLiteral("/u.zip");
    // Opening with ReadWrite keeps the contents, and setFileTime needs an open file. This has to
    // follow each writeFile, since writing moves the modification time to now.
    auto setTime = [](const QString& path, qint64 secs) {
        QFile f(path);
        f.open(QIODevice::ReadWrite);
        f.setFileTime(QDateTime::fromSecsSinceEpoch(secs), QFileDevice::FileModificationTime);
    };
    // An hour back, so that t0 + 60 is newer than t0 and yet not in the future.
    const qint64 t0 = QDateTime::currentSecsSinceEpoch() - 3600;
    setTime(file, t0);
    // A new object for each call: only the archive on disk carries over from one pack to the next.
    auto pack = [&](bool updating) {
        ZkZipFiles z;
        z.setZipFileName(zipPath);
        z.setUpdatingZip(updating);
        z.AddFile(file);
        return z.MakeZipFile();
    };
    ASSERT_EQ(pack(false), 0);

    writeFile(file, "second");
    setTime(file, t0);  // same time: not newer
    ASSERT_EQ(pack(true), 0);
    EXPECT_EQ(archiveContents(zipPath).value(storedOf(file)), QByteArray("first"));

    // The contents stay "second"; only the time moves, by far more than the two-second step of the
    // times in a zip entry.
    setTime(file, t0 + 60);
    ASSERT_EQ(pack(true), 0);
    EXPECT_EQ(archiveContents(zipPath).value(storedOf(file)), QByteArray("second"));

    writeFile(file, "third");
    setTime(file, t0);  // older, but without updating it replaces all the same
    ASSERT_EQ(pack(false), 0);
    EXPECT_EQ(archiveContents(zipPath).value(storedOf(file)), QByteArray("third"));
}

// The name is found on disk despite its different case and its backslash. The entry keeps the
// spelling given to AddFile, with "/" for the backslash and without the root directory.
TEST(ZkZipFiles, RelativeNamesAreTakenFromTheRootDirectoryWhateverItsCase) {
    const QString dir = testkit::freshFolder(QStringLiteral("zip"));
    writeFile(dir + QStringLiteral("/app/Error Logs/VtError.log"), "log");
    ZkZipFiles z;
    z.setZipFileName(dir + QStringLiteral("/r.zip"));
    z.setRootDirectory(dir + QStringLiteral("/app"));  // used upper-cased
    z.AddFile(QStringLiteral("error logs\\vterror.LOG"));
    EXPECT_EQ(z.MakeZipFile(), 0);
    const auto contents = archiveContents(dir + QStringLiteral("/r.zip"));
    EXPECT_EQ(contents.keys(), QStringList{QStringLiteral("error logs/vterror.LOG")});
    EXPECT_EQ(contents.value(QStringLiteral("error logs/vterror.LOG")), QByteArray("log"));
}

// A file that is in the way and is not an archive gives ZeForm, and its bytes must come through
// unchanged.
TEST(ZkZipFiles, AnArchivePathThatIsNoZipIsReportedAndKept) {
    const QString dir = testkit::freshFolder(QStringLiteral("zip"));
    const QString zipPath = writeFile(dir + QStringLiteral("/not.zip"), "plain text, not an archive");
    ZkZipFiles z;
    z.setZipFileName(zipPath);
    z.AddFile(writeFile(dir + QStringLiteral("/a.txt"), "a"));
    EXPECT_EQ(z.MakeZipFile(), ZkZipFiles::ZeForm);
    EXPECT_EQ(readFile(zipPath), QByteArray("plain text, not an archive"));
}

}  // namespace
}  // namespace vt
