/*
 * Tests extraction on two levels, with archives made in fresh folders. The Unzip tests call
 * zip::extractArchive through a helper that gathers the status and the printed text, and compare
 * these with the files found on disk. The ZkUnzipTest cases drive the ZkUnzipFiles class, whose
 * overwrite and password questions go to a scripted user; the answers must be queued before Unzip
 * is called, because the questions come up while it runs.
 */
#include "tools/VtCompress/zip_reader.h"
#include "tools/VtCompress/zk_zip_files.h"

#include "runtime/testing/file_size_limit.h"
#include "runtime/testing/qt_printers.h"
#include "runtime/testing/test_env.h"
#include "tools/VtCompress/tests/zip_fixture.h"

#include <QDirIterator>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace vt {
namespace {

using namespace ziptest;

// What one extraction returned and printed. The printed pieces are joined in order, so a test can
// search for a text however it was split between calls.
struct Outcome {
    int32_t status = 0;
    QString messages;
};

// Sets just the print callback; the overwrite and password questions are tested through the class
// further down.
Outcome extract(const QString& zipPath, const QString& dir, const zip::ExtractOptions& options = {}) {
    Outcome run;
    zip::ExtractCallbacks cb;
    cb.print = [&run](const QString& t) { run.messages += t; };
    run.status = zip::extractArchive(zipPath, dir, options, cb);
    return run;
}

// The files below a folder as sorted relative paths, since the iterator promises no order. Hidden
// and system files are included so that a stray leftover shows up in a comparison. Folders are not
// listed, and linked folders are not entered.
QStringList filesUnder(const QString& dir) {
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(dir).relativeFilePath(it.next());
    out.sort();
    return out;
}

TEST(Unzip, ExtractsWithOrWithoutTheEntriesFolders) {
    const QString dir = testkit::freshFolder(QStringLiteral("unzip"));
    const QString zipPath = dir + QStringLiteral("/a.zip");
    // The "sub/" entry is a folder without data. It must not turn into a file in either mode, and
    // filesUnder would show it if it did.
    craftArchive(zipPath, {{QStringLiteral("top.txt"), "top"},
                           {QStringLiteral("sub/"), QByteArray()},
                           {QStringLiteral("sub/deeper/inner.txt"), "inner"}});

    const QString kept = dir + QStringLiteral("/kept");
    EXPECT_EQ(extract(zipPath, kept).status, 0);
    EXPECT_EQ(filesUnder(kept), (QStringList{QStringLiteral("sub/deeper/inner.txt"), QStringLiteral("top.txt")}));
    EXPECT_EQ(readFile(kept + QStringLiteral("/sub/deeper/inner.txt")), QByteArray("inner"));

    // Without the folders just the last component of the name counts: "sub/deeper/inner.txt"
    // becomes "inner.txt" directly in the target.
    zip::ExtractOptions flat;
    flat.honorDirectories = false;
    const QString junked = dir + QStringLiteral("/flat");
    EXPECT_EQ(extract(zipPath, junked, flat).status, 0);
    EXPECT_EQ(filesUnder(junked), (QStringList{QStringLiteral("inner.txt"), QStringLiteral("top.txt")}));
}

TEST(Unzip, RefusesEntriesThatWouldLeaveTheFolder) {
    const QString dir = testkit::freshFolder(QStringLiteral("unzip"));
    const QString zipPath = dir + QStringLiteral("/evil.zip");
    // Covers the kinds of name that entryParts refuses: ".." at the start, in the middle and with
    // backslashes, a root with either slash, a drive prefix with and without a slash after it, and
    // a control character (the tab is 9, below 32).
    const QStringList escaping = {
        QStringLiteral("../evil1.txt"),      QStringLiteral("a/../../evil2.txt"),
        QStringLiteral("..\\evil3.txt"),     QStringLiteral("/tmp/evil4.txt"),
        QStringLiteral("\\evil5.txt"),       QStringLiteral("C:\\evil6.txt"),
        QStringLiteral("c:evil7.txt"),       QStringLiteral("x/\tevil8.txt"),
    };
    QList<QPair<QString, QByteArray>> entries{{QStringLiteral("good.txt"), "good"}};
    for (const QString& name : escaping) entries.append({name, "evil"});
    craftArchive(zipPath, entries);

    // Flat mode must refuse them too. Cutting "../evil1.txt" down to "evil1.txt" would keep it
    // inside the folder, but the test expects the full name to be judged first.
    for (bool honor : {true, false}) {
        // The target lies one folder deeper than dir, so a file climbing one level lands in "in"
        // or "flat", where the check on the target's parent finds it.
        const QString target = dir + (honor ? QStringLiteral("/in/target") : QStringLiteral("/flat/target"));
        zip::ExtractOptions options;
        options.honorDirectories = honor;
        const Outcome run = extract(zipPath, target, options);
        // Refused names make the result a warning, not an error, and good.txt is still extracted.
        EXPECT_EQ(run.status, zip::PkWarn);
        EXPECT_EQ(filesUnder(QFileInfo(target).path()), QStringList{QStringLiteral("target/good.txt")});
        for (const QString& name : escaping)
            EXPECT_TRUE(run.messages.contains(QStringLiteral("refused to extract \"%1\"").arg(name))) << name.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/evil4.txt")));
    // Looks at the whole test folder after both runs, to catch a file that climbed further than
    // the target's parent.
    EXPECT_EQ(filesUnder(dir), (QStringList{QStringLiteral("evil.zip"), QStringLiteral("flat/target/good.txt"),
                                            QStringLiteral("in/target/good.txt")}));
}

// Two links are set up: one to a folder that an entry's path passes through, which makes the entry
// refused, and one with the very name of an entry, which is replaced.
TEST(Unzip, DoesNotWriteThroughALinkInTheTargetFolder) {
    const QString dir = testkit::freshFolder(QStringLiteral("unzip"));
    const QString outside = dir + QStringLiteral("/outside");
    const QString target = dir + QStringLiteral("/target");
    QDir().mkpath(outside);
    QDir().mkpath(target);
    writeFile(outside + QStringLiteral("/victim.txt"), "precious");
    ASSERT_TRUE(QFile::link(outside, target + QStringLiteral("/linkdir")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/victim.txt"), target + QStringLiteral("/victim.txt")));

    const QString zipPath = dir + QStringLiteral("/links.zip");
    craftArchive(zipPath, {{QStringLiteral("linkdir/planted.txt"), "evil"}, {QStringLiteral("victim.txt"), "replaced"}});
    const Outcome run = extract(zipPath, target);
    EXPECT_EQ(run.status, zip::PkWarn);
    EXPECT_TRUE(run.messages.contains(QStringLiteral("refused to extract \"linkdir/planted.txt\"")));
    EXPECT_EQ(filesUnder(outside), QStringList{QStringLiteral("victim.txt")});
    // The list of names alone would not show a write through the file link, as victim.txt would
    // still be there; its content does.
    EXPECT_EQ(readFile(outside + QStringLiteral("/victim.txt")), QByteArray("precious"));
    // The link named like the entry is replaced by the entry's file.
    EXPECT_FALSE(QFileInfo(target + QStringLiteral("/victim.txt")).isSymLink());
    EXPECT_EQ(readFile(target + QStringLiteral("/victim.txt")), QByteArray("replaced"));
}

TEST(Unzip, ReadsBackWhatTheZipWrapperWrote) {
    const QString dir = testkit::freshFolder(QStringLiteral("unzip"));
    const QString file = writeFile(dir + QStringLiteral("/src/Vantrel.vts"), QByteArray(5000, 's'));
    ZkZipFiles z;
    z.setZipFileName(dir + QStringLiteral("/w.zip"));
    z.AddFile(file);
    ASSERT_EQ(z.MakeZipFile(), 0);

    zip::ExtractOptions flat;
    // Without folders the file lands directly in "out", whatever folders its stored name carries.
    flat.honorDirectories = false;
    EXPECT_EQ(extract(dir + QStringLiteral("/w.zip"), dir + QStringLiteral("/out"), flat).status, 0);
    EXPECT_EQ(readFile(dir + QStringLiteral("/out/Vantrel.vts")), readFile(file));
    // Zip keeps times in steps of two seconds, so both are compared in halves: a file saved at
    // second 101 may come back as 100, and both give 50.
    EXPECT_EQ(QFileInfo(dir + QStringLiteral("/out/Vantrel.vts")).lastModified().toSecsSinceEpoch() / 2,
              QFileInfo(file).lastModified().toSecsSinceEpoch() / 2);
}

TEST(Unzip, ExistingFilesFollowTheOverwriteAndNewerSwitches) {
    const QString dir = testkit::freshFolder(QStringLiteral("unzip"));
    const QString zipPath = dir + QStringLiteral("/n.zip");
    craftArchive(zipPath, {{QStringLiteral("old.txt"), "from zip"}, {QStringLiteral("new.txt"), "from zip"}});
    const QString target = dir + QStringLiteral("/t");
    // Starts each case from one freshly written old.txt and no new.txt; otherwise a file extracted
    // by an earlier case could satisfy a later check.
    auto reset = [&] {
        QDir(target).removeRecursively();
        writeFile(target + QStringLiteral("/old.txt"), "on disk");
    };
    // Qt sets a file's time only while the file is open. ReadWrite opens it without emptying it,
    // so the "on disk" content stays.
    auto setTime = [](const QString& path, qint64 secs) {
        QFile f(path);
        f.open(QIODevice::ReadWrite);
        f.setFileTime(QDateTime::fromSecsSinceEpoch(secs), QFileDevice::FileModificationTime);
    };

    reset();
    // With overwriting off an existing file is passed over without a warning: the status stays 0
    // and the missing file is still written.
    zip::ExtractOptions keep;
    keep.overwrite = false;
    EXPECT_EQ(extract(zipPath, target, keep).status, 0);
    EXPECT_EQ(readFile(target + QStringLiteral("/old.txt")), QByteArray("on disk"));
    EXPECT_EQ(readFile(target + QStringLiteral("/new.txt")), QByteArray("from zip"));

    // Freshen: only files that exist, and only when the entry is newer.
    zip::ExtractOptions freshen;
    freshen.freshen = true;
    reset();
    EXPECT_EQ(extract(zipPath, target, freshen).status, 0);  // file just written: newer than the entry
    EXPECT_EQ(readFile(target + QStringLiteral("/old.txt")), QByteArray("on disk"));
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/new.txt")));
    // Ten years of 365 days are 315,360,000 seconds, which falls at the end of 1979. Zip dates
    // begin in 1980, so the entry is newer than the file whatever time it carries.
    setTime(target + QStringLiteral("/old.txt"), 86400 * 365 * 10);
    EXPECT_EQ(extract(zipPath, target, freshen).status, 0);
    EXPECT_EQ(readFile(target + QStringLiteral("/old.txt")), QByteArray("from zip"));
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/new.txt")));

    // Update: new files too.
    zip::ExtractOptions update;
    update.updateOnlyNewer = true;
    // old.txt is newer than its entry again, so it must stay, while the missing new.txt is
    // created.
    reset();
    EXPECT_EQ(extract(zipPath, target, update).status, 0);
    EXPECT_EQ(readFile(target + QStringLiteral("/old.txt")), QByteArray("on disk"));
    EXPECT_EQ(readFile(target + QStringLiteral("/new.txt")), QByteArray("from zip"));
}

TEST(Unzip, ListTestAndCommentModesWriteNothing) {
    const QString dir = testkit::freshFolder(QStringLiteral("unzip"));
    const QString zipPath = dir + QStringLiteral("/l.zip");
    craftArchive(zipPath, {{QStringLiteral("one.txt"), "1"}, {QStringLiteral("f/two.txt"), "22"}});
    const QString target = dir + QStringLiteral("/t");

    zip::ExtractOptions list;
    list.list = true;
    const Outcome listed = extract(zipPath, target, list);
    EXPECT_EQ(listed.status, 0);
    EXPECT_TRUE(listed.messages.contains(QStringLiteral("one.txt")));
    EXPECT_TRUE(listed.messages.contains(QStringLiteral("f/two.txt")));

    zip::ExtractOptions test;
    test.test = true;
    test.quiet = 0;
    const Outcome tested = extract(zipPath, target, test);
    EXPECT_EQ(tested.status, 0);
    EXPECT_TRUE(tested.messages.contains(QStringLiteral("testing: f/two.txt   OK")));

    zip::ExtractOptions out;
    out.toStdOut = true;
    // The contents "1" and "22" come out one after the other in archive order, with no names or
    // line ends between them.
    EXPECT_EQ(extract(zipPath, target, out).messages, QStringLiteral("122"));
    // Checked once for the three runs above: none of them may even create the target folder.
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST(Unzip, DamagedOrMissingArchivesAreReported) {
    const QString dir = testkit::freshFolder(QStringLiteral("unzip"));
    // A missing file and a file that is no archive give the same status.
    EXPECT_EQ(extract(dir + QStringLiteral("/absent.zip"), dir + QStringLiteral("/t")).status, zip::PkNoZip);
    EXPECT_EQ(extract(writeFile(dir + QStringLiteral("/text.zip"), "no archive"), dir + QStringLiteral("/t")).status,
              zip::PkNoZip);

    // One entry's stored data damaged: that entry fails, nothing half-written is left.
    const QString zipPath = dir + QStringLiteral("/bad.zip");
    craftArchive(zipPath, {{QStringLiteral("ok.txt"), "fine"}, {QStringLiteral("bad.txt"), QByteArray(4000, 'b')}});
    QByteArray bytes = readFile(zipPath);
    // The first match is the one in the local header, since the central directory with its second
    // copy of the name comes at the end of the archive. The 7 is the length of "bad.txt".
    const qsizetype second = bytes.indexOf("bad.txt") + 7;  // data follow the local header's name
    // An exclusive or with a value other than zero changes each of the ten bytes for certain. The
    // length stays the same, so the archive's offsets still hold and just this entry's data is
    // wrong.
    for (int i = 2; i < 12; ++i) bytes[second + i] = static_cast<char>(bytes[second + i] ^ 0x5a);
    writeFile(zipPath, bytes);
    const QString target = dir + QStringLiteral("/t");
    const Outcome run = extract(zipPath, target);
    EXPECT_EQ(run.status, zip::PkErr);
    // The entry before the damaged one is kept, although the run as a whole reports an error.
    EXPECT_EQ(filesUnder(target), QStringList{QStringLiteral("ok.txt")});
}

TEST(Unzip, NoRoomOnTheDiskStopsTheExtraction) {
    const QString dir = testkit::freshFolder(QStringLiteral("unzip"));
    // Entries that claim more room than the disk has: nothing is written.
    const QString claiming = dir + QStringLiteral("/claims.zip");
    // huge.bin holds four bytes but claims 2^60, about 1.15 million terabytes. first.txt would fit
    // by itself, yet it is not written either, so the claimed sizes have to be checked before the
    // first write.
    craftClaimingArchive(claiming, {{QStringLiteral("first.txt"), "first"}, {QStringLiteral("huge.bin"), "tiny", quint64(1) << 60}});
    const QString refusedDir = dir + QStringLiteral("/refused");
    const Outcome refused = extract(claiming, refusedDir);
    EXPECT_EQ(refused.status, zip::PkDisk);
    EXPECT_TRUE(refused.messages.contains(QStringLiteral("not enough room in ") + refusedDir)) << refused.messages.toStdString();
    EXPECT_EQ(filesUnder(refusedDir), QStringList());

    // A write that finds no room (a file size limit stands in for the full disk): the extraction
    // stops there and leaves no part of that file.
    const QString big = dir + QStringLiteral("/big.zip");
    // big.bin unpacks to 2,097,152 bytes, twice the limit of 1,048,576 set below. The small files
    // on either side of it would fit, so a missing after.txt shows that the run stopped and did
    // not just skip one entry.
    craftArchive(big, {{QStringLiteral("small.txt"), "small"},
                       {QStringLiteral("big.bin"), QByteArray(2 << 20, '\0')},
                       {QStringLiteral("after.txt"), "after"}});
    const QString target = dir + QStringLiteral("/target");
    // The returned code tells which check failed: 1 for the status, 2 for the message, 0 when both
    // hold.
    const int code = testkit::runWithFileSizeLimit(1 << 20, [&] {
        const Outcome run = extract(big, target);
        if (run.status != zip::PkDisk) return 1;
        return run.messages.contains(QStringLiteral("disk full, cannot write ") + target + QStringLiteral("/big.bin")) ? 0 : 2;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(filesUnder(target), QStringList{QStringLiteral("small.txt")});
}

}  // namespace
}  // namespace vt

// ----- the class, with the scripted user answering its questions -----

#include "tools/VtCompress/zk_unzip_files.h"
#include "ui/msgbox.h"
#include "ui/testing/ui_test.h"

#include <QProcess>
#include <QStandardPaths>

namespace vt {
namespace {

using namespace ziptest;
using ZkUnzipTest = ui::testing::UiTest;

TEST_F(ZkUnzipTest, EmptyArgumentsKeepTheNamedArchiveAndFolder) {
    const QString dir = testkit::freshFolder(QStringLiteral("unzip"));
    craftArchive(dir + QStringLiteral("/a.zip"), {{QStringLiteral("f/a.txt"), "a"}});
    craftArchive(dir + QStringLiteral("/b.zip"), {{QStringLiteral("f/b.txt"), "b"}});

    ZkUnzipFiles u;
    // The defaults are checked before any setter runs; the silent first calls further down depend
    // on the message level seen here.
    EXPECT_TRUE(u.HonorDirectories());
    EXPECT_TRUE(u.OverWriteFiles());
    EXPECT_FALSE(u.PromptOverwrite());
    EXPECT_EQ(u.MessageLevel(), ZMessageLevel::NoMessages);
    EXPECT_EQ(u.ExtractList(), ZExtractType::Extract);
    u.setZipFileName(dir + QStringLiteral("/a.zip"));
    u.setExtractDir(dir + QStringLiteral("/one"));
    u.setHonorDirectories(false);
    EXPECT_EQ(u.Unzip(), 0);
    EXPECT_EQ(readFile(dir + QStringLiteral("/one/a.txt")), QByteArray("a"));

    // The empty folder argument keeps "one" from setExtractDir, while the archive given here
    // replaces a.zip and stays set for the next call.
    EXPECT_EQ(u.Unzip(dir + QStringLiteral("/b.zip"), QString()), 0);
    EXPECT_EQ(u.ZipFileName(), dir + QStringLiteral("/b.zip"));
    EXPECT_EQ(readFile(dir + QStringLiteral("/one/b.txt")), QByteArray("b"));
    EXPECT_TRUE(u.GetLastMessage().isEmpty());  // no messages by default

    u.setMessageLevel(ZMessageLevel::All);
    // Now the archive is left empty, so b.zip is used again. HonorDirectories is still off, which
    // is why "f/b.txt" arrives as "two/b.txt".
    EXPECT_EQ(u.Unzip(QString(), dir + QStringLiteral("/two")), 0);
    EXPECT_TRUE(u.GetLastMessage().contains(QStringLiteral("inflating: ") + dir + QStringLiteral("/two/b.txt")));
}

TEST_F(ZkUnzipTest, AsksBeforeReplacingWhenPromptingAndCancelKeepsTheRest) {
    const QString dir = testkit::freshFolder(QStringLiteral("unzip"));
    craftArchive(dir + QStringLiteral("/p.zip"), {{QStringLiteral("1.txt"), "new"},
                                                  {QStringLiteral("2.txt"), "new"},
                                                  {QStringLiteral("3.txt"), "new"},
                                                  {QStringLiteral("4.txt"), "new"}});
    const QString target = dir + QStringLiteral("/t");
    for (const char* n : {"1.txt", "2.txt", "3.txt", "4.txt"})
        writeFile(target + QLatin1Char('/') + QLatin1String(n), "old");

    ZkUnzipFiles u;
    // Overwriting off together with prompting on is the setting under which existing files are
    // asked about.
    u.setOverWriteFiles(false);
    u.setPromptOverwrite(true);
    // Three answers serve four files: Yes replaces 1.txt, No keeps 2.txt, and Cancel keeps 3.txt
    // and also 4.txt without a further question.
    user().answerMsgBox(ui::vbYes);
    user().answerMsgBox(ui::vbNo);
    user().answerMsgBox(ui::vbCancelButton);
    // Cancelling is not a failure: the status is still 0.
    EXPECT_EQ(u.Unzip(dir + QStringLiteral("/p.zip"), target), 0);

    ASSERT_EQ(user().record().size(), 3);
    EXPECT_EQ(user().record()[0].text, QStringLiteral("Overwrite ") + target + QStringLiteral("/1.txt?"));
    EXPECT_EQ(user().record()[0].title, QStringLiteral("VBUnZip32 - File Already Exists!"));
    // 51 is vbYesNoCancel (3) plus vbExclamation (48).
    EXPECT_EQ(user().record()[0].style, 51);
    EXPECT_EQ(readFile(target + QStringLiteral("/1.txt")), QByteArray("new"));
    EXPECT_EQ(readFile(target + QStringLiteral("/2.txt")), QByteArray("old"));
    EXPECT_EQ(readFile(target + QStringLiteral("/3.txt")), QByteArray("old"));
    EXPECT_EQ(readFile(target + QStringLiteral("/4.txt")), QByteArray("old"));  // not asked after Cancel
}

TEST_F(ZkUnzipTest, EncryptedEntriesTakeThePasswordTheUserGives) {
    const QString zipTool = QStandardPaths::findExecutable(QStringLiteral("zip"));
    // The encrypted archive comes from an outside program, so the test is skipped where that is
    // not installed.
    if (zipTool.isEmpty()) GTEST_SKIP() << "the zip program makes the encrypted archive";
    const QString dir = testkit::freshFolder(QStringLiteral("unzip"));
    writeFile(dir + QStringLiteral("/src/a.txt"), "secret a");
    writeFile(dir + QStringLiteral("/src/b.txt"), "secret b");
    QProcess p;
    p.setWorkingDirectory(dir + QStringLiteral("/src"));
    // -P hands over the password so that zip does not stop to ask for it. Running inside "src"
    // with bare file names keeps folders out of the entry names.
    p.start(zipTool, {QStringLiteral("-q"), QStringLiteral("-P"), QStringLiteral("pw1"), QStringLiteral("../e.zip"),
                      QStringLiteral("a.txt"), QStringLiteral("b.txt")});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0);

    ZkUnzipFiles u;
    user().answerInputBox(QStringLiteral("pw1"));  // asked once, then kept for the next entry
    EXPECT_EQ(u.Unzip(dir + QStringLiteral("/e.zip"), dir + QStringLiteral("/ok")), 0);
    EXPECT_EQ(readFile(dir + QStringLiteral("/ok/a.txt")), QByteArray("secret a"));
    EXPECT_EQ(readFile(dir + QStringLiteral("/ok/b.txt")), QByteArray("secret b"));
    // One question for two entries: the password given for a.txt was used again for b.txt.
    ASSERT_EQ(user().record().size(), 1);
    EXPECT_EQ(user().record()[0].kind, ui::PromptKind::InputBox);
    EXPECT_EQ(user().record()[0].text, QStringLiteral("Please Enter The Password!"));

    // Empties the record so that the count below covers the second run alone.
    user().clearRecord();
    user().cancelDialog();  // no password: every encrypted entry is skipped, asked only once
    // The same object asks again here, so a password is kept for the entries of one Unzip call and
    // not for the next call.
    EXPECT_EQ(u.Unzip(dir + QStringLiteral("/e.zip"), dir + QStringLiteral("/none")), 1);
    EXPECT_EQ(user().record().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/none/a.txt")));
    // b.txt is reported although the user was not asked about it, because the cancel carries over
    // from a.txt. The message is there even at the default message level, which leaves out the
    // normal progress lines.
    EXPECT_TRUE(u.GetLastMessage().contains(QStringLiteral("skipping: b.txt  incorrect password")));
}

}  // namespace
}  // namespace vt
