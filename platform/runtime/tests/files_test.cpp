/*
 * Exercises path lookup, file operations, listings, file holds and drives against real files. The
 * fixture gives each test a fresh folder tree with names in mixed letter case, and the tests ask
 * for them in other spellings and expect the spelling on disk back. Failures are compared by error
 * number; several tests also clear the last system error first and expect the failing call to set
 * it. The tests on holds run other processes to show that locks and open files are seen from both
 * sides.
 */
#include "runtime/drives.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/heldfiles.h"
#include "runtime/paths.h"

#include "runtime/testing/expect_error.h"
#include "runtime/testing/qt_printers.h"
#include "runtime/testing/test_env.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>


using namespace vt;
using vt::testkit::errorNumberOf;

namespace {

// A failed ASSERT returns from this helper only: the test is marked as failed, but its body goes
// on. The bytes are sure to be on disk once the QFile is destroyed at the end.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// A file that cannot be opened gives a marker text instead of an error, so a comparison tells it
// from an empty file, which gives no bytes.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class Files : public ::testing::Test {
protected:
    // The folders come first because opening a file for writing does not create them. The dot file
    // is there for the listing test, which expects it only when hidden entries are asked for.
    void SetUp() override {
        root = testkit::freshFolder("files");
        QDir().mkpath(root + "/Apps/Sub");
        writeFile(root + "/Apps/Sales.CUB", "cube");
        writeFile(root + "/Apps/Notes.txt", "notes");
        writeFile(root + "/Apps/.hidden", "h");
    }
    // Set anew before each test body; the tests build their absolute paths from it.
    QString root;
};

}  // namespace

TEST_F(Files, FindsExistingNamesWhateverTheirCaseInEveryComponent) {
    // Both the letter case and the backslash are put right: the result has the spelling on disk
    // and forward slashes.
    PathLookup found = lookupPath(root + "/APPS\\sales.cub");
    EXPECT_EQ(found.path, root + "/Apps/Sales.CUB");
    EXPECT_EQ(found.kind, PathKind::File);

    found = lookupPath(root + "/apps/New File.Txt");  // new files keep the spelling given
    EXPECT_EQ(found.path, root + "/Apps/New File.Txt");
    EXPECT_EQ(found.kind, PathKind::Missing);
    EXPECT_TRUE(found.folderExists);

    // Both this lookup and the one above end in Missing. folderExists tells them apart: a new file
    // could be made there, but not here, where the folder is missing too.
    found = lookupPath(root + "/apps/Missing/x.txt");
    EXPECT_EQ(found.kind, PathKind::Missing);
    EXPECT_FALSE(found.folderExists);

    found = lookupPath(root + "/apps/notes.txt/x");  // a file where a folder is needed
    EXPECT_FALSE(found.folderExists);

    // Several spellings: an exact match wins, else the first in sorted order.
    writeFile(root + "/Apps/q1.XLS", "lower");
    // The two names differ only in letter case, so this needs a file system that keeps them apart.
    // The last request, Q1.XLS, equals neither; capital Q sorts before small q, so Q1.xls is
    // chosen.
    writeFile(root + "/Apps/Q1.xls", "upper");
    EXPECT_EQ(resolvePath(root + "/Apps/q1.XLS"), root + "/Apps/q1.XLS");
    EXPECT_EQ(resolvePath(root + "/Apps/Q1.XLS"), root + "/Apps/Q1.xls");

    // Relative paths resolve against the current folder.
    setCurrentFolder(root + "/apps");
    // The current folder was given as "apps", yet the results say "Apps".
    EXPECT_EQ(resolvePath("SUB"), root + "/Apps/Sub");
    EXPECT_EQ(resolvePath("..\\apps\\notes.TXT"), root + "/Apps/Notes.txt");
}

TEST_F(Files, ExistenceTestsNeverRaise) {
    EXPECT_TRUE(fileExists(root + "/apps/SALES.cub"));
    EXPECT_FALSE(fileExists(root + "/Apps/Sub"));  // folders are not files
    EXPECT_TRUE(folderExists(root + "/apps/sub"));
    EXPECT_FALSE(folderExists(root + "/Apps/Sales.CUB"));
    // lookupPath raises an error for a name with a refused character and for an empty one; the
    // existence tests answer false instead.
    EXPECT_FALSE(fileExists(root + "/Apps/what?.cub"));
    EXPECT_FALSE(fileExists(""));
}

TEST_F(Files, RefusedCharactersRaise52AndSetTheSystemError) {
    // The last literal is split in two because a hex escape would otherwise take the following b
    // as one more digit.
    for (const char* bad : {"a<b", "a>b", "a\"b", "a|b", "a?b", "a*b", "a\x01" "b"}) {
        // Cleared on every pass, so that a value left by the previous call cannot satisfy the
        // check below.
        setLastSystemError(0);
        EXPECT_EQ(errorNumberOf([&] { lookupPath(root + "/" + bad + "/x.txt"); }), err::BadFileName) << bad;
        EXPECT_NE(lastSystemError(), 0);
    }
    EXPECT_EQ(errorNumberOf([&] { makeFolder(root + "/Apps/x|y"); }), err::BadFileName);
    EXPECT_EQ(errorNumberOf([&] { dirList(root + "/Ap?s/*.cub"); }), err::BadFileName);  // wildcards only in the name
    EXPECT_EQ(errorNumberOf([&] { lookupPath(""); }), err::BadFileName);
}

TEST_F(Files, OperationErrorsFollowTheOldRuntime) {
    const QString apps = root + "/Apps";
    // The call is stored rather than made, so that it runs inside errorNumberOf. The text names
    // the failing case, since the checks share one loop.
    struct Case { const char* what; std::function<void()> call; int number; };
    // A missing last component gives FileNotFound, while a missing folder before it gives
    // PathNotFound. The kind of entry matters as well: reading a folder is an access error, but
    // deleting one with deleteFile reports FileNotFound, as if no such file were there.
    const std::vector<Case> cases = {
        {"read missing file", [&] { existingFileForReading(apps + "/nope.txt"); }, err::FileNotFound},
        {"read in missing folder", [&] { existingFileForReading(apps + "/No/x.txt"); }, err::PathNotFound},
        {"read a folder", [&] { existingFileForReading(apps + "/Sub"); }, err::PathFileAccessError},
        {"write in missing folder", [&] { fileForWriting(apps + "/No/x.txt"); }, err::PathNotFound},
        {"make existing folder", [&] { makeFolder(apps + "/SUB"); }, err::PathFileAccessError},
        {"make folder over a file", [&] { makeFolder(apps + "/notes.txt"); }, err::PathFileAccessError},
        {"make folder, parent missing", [&] { makeFolder(apps + "/No/New"); }, err::PathNotFound},
        {"delete missing file", [&] { deleteFile(apps + "/nope.txt"); }, err::FileNotFound},
        {"delete a folder", [&] { deleteFile(apps + "/Sub"); }, err::FileNotFound},
        {"delete in missing folder", [&] { deleteFile(apps + "/No/x.txt"); }, err::PathNotFound},
        {"rename missing file", [&] { renameFile(apps + "/nope.txt", apps + "/x.txt"); }, err::FileNotFound},
        {"rename onto existing", [&] { renameFile(apps + "/Notes.txt", apps + "/SALES.CUB"); }, err::FileAlreadyExists},
        {"rename into missing folder", [&] { renameFile(apps + "/Notes.txt", apps + "/No/x.txt"); }, err::PathNotFound},
        {"copy missing file", [&] { copyFile(apps + "/nope.txt", apps + "/x.txt"); }, err::FileNotFound},
        {"copy onto a folder", [&] { copyFile(apps + "/Notes.txt", apps + "/Sub"); }, err::PathFileAccessError},
        {"copy into missing folder", [&] { copyFile(apps + "/Notes.txt", apps + "/No/x.txt"); }, err::PathNotFound},
        {"read-only of missing", [&] { isReadOnly(apps + "/nope.txt"); }, err::FileNotFound},
    };
    for (const Case& c : cases) {
        setLastSystemError(0);
        EXPECT_EQ(errorNumberOf(c.call), c.number) << c.what;
        EXPECT_NE(lastSystemError(), 0) << c.what;
    }
    // nothing was changed by the failures
    EXPECT_EQ(readFile(apps + "/Sales.CUB"), "cube");
    EXPECT_EQ(readFile(apps + "/Notes.txt"), "notes");
}

TEST_F(Files, RenameMovesAcrossFoldersAndChangesLetterCase) {
    const QString apps = root + "/Apps";
    renameFile(apps + "/sales.cub", apps + "/Sub/Moved.cub");
    EXPECT_EQ(readFile(apps + "/Sub/Moved.cub"), "cube");
    EXPECT_FALSE(fileExists(apps + "/Sales.CUB"));

    // Looked up without regard to case, the target is the source itself. It must not count as an
    // existing file, which would raise FileAlreadyExists as it does for another file.
    renameFile(apps + "/Sub/Moved.cub", apps + "/Sub/MOVED.CUB");  // case only
    // The listing returns names as they are on disk; fileExists could not show the change, because
    // it ignores letter case.
    EXPECT_EQ(dirList(apps + "/Sub/*.cub"), QStringList{"MOVED.CUB"});

    renameFile(apps + "/sub", apps + "/Renamed");  // folders too
    EXPECT_TRUE(fileExists(apps + "/Renamed/moved.cub"));

    // A move onto another file system (the temporary folder may be one) still works.
    const QString tmp = QDir::tempPath() + "/vt-move-test.bin";
    // A plain rename cannot cross file systems, so there the content has to be copied and the
    // source removed.
    renameFile(apps + "/Notes.txt", tmp);
    EXPECT_EQ(readFile(tmp), "notes");
    // renameFile refuses an existing target, so moving back works only if the first move really
    // took Notes.txt away.
    renameFile(tmp, apps + "/Notes.txt");
    EXPECT_EQ(readFile(apps + "/Notes.txt"), "notes");
}

TEST_F(Files, CopyReplacesTheTargetAndMakeFolderMakesOneLevel) {
    const QString apps = root + "/Apps";
    // Unlike a rename, a copy may land on an existing file. The target is found whatever its case,
    // so no second file named notes.TXT appears beside it.
    copyFile(apps + "/SALES.cub", apps + "/notes.TXT");
    EXPECT_EQ(readFile(apps + "/Notes.txt"), "cube");
    EXPECT_EQ(dirList(apps + "/*.txt"), QStringList{"Notes.txt"});  // the target kept its spelling
    copyFile(apps + "/Sales.CUB", apps + "/Sub/Copy.cub");
    EXPECT_EQ(readFile(apps + "/Sub/Copy.cub"), "cube");

    // The parent is found as Sub although written in small letters; only the last level is new.
    makeFolder(apps + "/sub/Deeper");
    EXPECT_TRUE(QDir(apps + "/Sub/Deeper").exists());
}

TEST_F(Files, HeldFilesRefuseDeleteRenameAndOverwrite) {
    const QString cube = root + "/Apps/Sales.CUB";
    {
        // The hold lasts until the end of this block. It is taken under another spelling than the
        // one asked about, so holds must be matched by the file found, not by the text given.
        FileHold hold(root + "/apps/sales.cub");
        EXPECT_TRUE(isHeld(cube));
        EXPECT_EQ(errorNumberOf([&] { deleteFile(cube); }), err::PathFileAccessError);
        // The number depends on the operation: deleting and renaming a held file raise
        // PathFileAccessError, while copying onto it and opening it for writing raise
        // PermissionDenied.
        EXPECT_EQ(errorNumberOf([&] { renameFile(cube, root + "/Apps/temp.!!!"); }), err::PathFileAccessError);
        EXPECT_EQ(errorNumberOf([&] { copyFile(root + "/Apps/Notes.txt", cube); }), err::PermissionDenied);
        EXPECT_EQ(errorNumberOf([&] { fileForWriting(cube); }), err::PermissionDenied);
        copyFile(cube, root + "/Apps/Copy.cub");  // reading a held file is allowed
        EXPECT_EQ(readFile(cube), "cube");
        EXPECT_FALSE(fileExists(root + "/Apps/temp.!!!"));
    }
    EXPECT_FALSE(isHeld(cube));
    // The same rename as above now succeeds, so it was the hold that had stopped it.
    renameFile(cube, root + "/Apps/temp.!!!");
    EXPECT_TRUE(fileExists(root + "/Apps/temp.!!!"));
}

TEST_F(Files, HoldsAreSeenAcrossProcesses) {
    const QString cube = root + "/Apps/Sales.CUB";
    // Another process holds the file with a shared lock, as a FileHold does.
    QProcess other;
    // With -o, flock closes the lock's descriptor for the command it runs, so flock itself holds
    // the lock while it waits for the shell. The shell prints only once the lock is taken, and
    // then blocks in read until its input is closed.
    other.start("flock", {"-s", "-o", cube, "sh", "-c", "echo locked; read line"});
    // Waiting for the printed line makes sure that the lock exists before isHeld is asked.
    ASSERT_TRUE(other.waitForReadyRead(10000));
    EXPECT_TRUE(isHeld(cube));
    EXPECT_EQ(errorNumberOf([&] { deleteFile(cube); }), err::PathFileAccessError);
    other.closeWriteChannel();  // the other process ends and lets go
    ASSERT_TRUE(other.waitForFinished(10000));
    EXPECT_FALSE(isHeld(cube));

    // Our hold is seen by another process that asks for the file exclusively.
    auto othersCanLock = [&] { return QProcess::execute("flock", {"-n", "-x", cube, "true"}) == 0; };
    {
        FileHold hold(cube);
        EXPECT_FALSE(othersCanLock());
    }
    EXPECT_TRUE(othersCanLock());
}

TEST_F(Files, WhoUsesAFileIsToldApartAndThisProgramsHoldersByTheirNames) {
    const QString cube = root + "/Apps/Sales.CUB";
    EXPECT_EQ(fileUse(cube).by, FileUse::By::Nobody);
    {
        // Holds taken while an owner names itself are named by it, as it is named when asked.
        QString book = "Book1";
        // The function captures book by reference and is called when fileUse asks, so the answer
        // below has the new name, not the one in force when the hold was taken. book is declared
        // first and so outlives the owner.
        HoldOwner owner([&book] { return "the workbook " + book; });
        FileHold named(root + "/apps/sales.cub");
        FileHold again(cube);
        book = "Q1.xlsx";
        const FileUse use = fileUse(cube);
        EXPECT_EQ(use.by, FileUse::By::ThisProgram);
        // Two holds of the same owner on the same file give one entry.
        EXPECT_EQ(use.owners, QStringList{"the workbook Q1.xlsx"});
    }
    {
        // The owner ended with the block above, so this hold has no name; it still counts as use
        // by this program, with an empty list of owners.
        FileHold unnamed(cube);
        EXPECT_EQ(fileUse(cube).by, FileUse::By::ThisProgram);
        EXPECT_EQ(fileUse(cube).owners, QStringList());
    }
    EXPECT_EQ(fileUse(cube).by, FileUse::By::Nobody);

    // Another process that holds the file, or merely has it open.
    for (const QStringList& command : {QStringList{"flock", "-s", "-o", cube, "sh", "-c", "echo ready; read line"},
                                       QStringList{"sh", "-c", "exec 3<\"$0\"; echo ready; read line", cube}}) {
        // The second command only opens the file on descriptor 3 and takes no lock, so finding it
        // cannot rest on locks alone. The word after the script becomes $0 in sh -c, which is how
        // the path gets in. The trace adds the command to failure messages.
        SCOPED_TRACE(command.join(' ').toStdString());
        QProcess other;
        other.start(command.first(), command.mid(1));
        ASSERT_TRUE(other.waitForReadyRead(10000));
        EXPECT_EQ(fileUse(cube).by, FileUse::By::AnotherProcess);
        other.closeWriteChannel();
        // The process must have ended before the next question, since until then it still has the
        // file open.
        ASSERT_TRUE(other.waitForFinished(10000));
        EXPECT_EQ(fileUse(cube).by, FileUse::By::Nobody);
    }
}

TEST_F(Files, ReadOnlyFilesRefuseWritingAndDeleting) {
    const QString notes = root + "/Apps/Notes.txt";
    EXPECT_FALSE(isReadOnly(notes));
    setReadOnly(notes, true);
    EXPECT_TRUE(isReadOnly(root + "/apps/NOTES.TXT"));
    EXPECT_EQ(errorNumberOf([&] { fileForWriting(notes); }), err::PermissionDenied);
    EXPECT_EQ(errorNumberOf([&] { copyFile(root + "/Apps/Sales.CUB", notes); }), err::PermissionDenied);
    // On Linux the permissions of the folder decide whether a file can be removed, so the file's
    // own read-only state has to be checked for this refusal.
    EXPECT_EQ(errorNumberOf([&] { deleteFile(notes); }), err::PathFileAccessError);
    EXPECT_EQ(readFile(notes), "notes");
    // Deleting works only after the state is cleared again.
    setReadOnly(notes, false);
    deleteFile(notes);
    EXPECT_FALSE(fileExists(notes));
}

TEST_F(Files, ListingsByPatternAndAttributes) {
    const QString apps = root + "/Apps";
    writeFile(apps + "/b.csv", "");
    writeFile(apps + "/a.TXT", "");
    EXPECT_EQ(dirList(apps + "/*.cub"), QStringList{"Sales.CUB"});
    // A semicolon separates patterns. The result is one list sorted without regard to case, which
    // puts a.TXT and b.csv before Notes.txt whichever pattern they matched.
    EXPECT_EQ(dirList(apps + "/*.txt;*.CSV"), QStringList({"a.TXT", "b.csv", "Notes.txt"}));
    EXPECT_EQ(dirList(apps + "/?otes.*"), QStringList{"Notes.txt"});
    // Without attributes, hidden entries and folders are left out.
    EXPECT_EQ(dirList(apps + "/*.*"), QStringList({"a.TXT", "b.csv", "Notes.txt", "Sales.CUB"}));
    // An attribute adds entries to the plain files instead of selecting only its own kind.
    EXPECT_EQ(dirList(apps + "/*", dirHidden), QStringList({".hidden", "a.TXT", "b.csv", "Notes.txt", "Sales.CUB"}));
    // A path ending in a separator lists the whole folder. The folder attribute brings in "." and
    // ".." too, but not .hidden, which needs its own attribute.
    EXPECT_EQ(dirList(apps + "/", dirFolders), QStringList({".", "..", "a.TXT", "b.csv", "Notes.txt", "Sales.CUB", "Sub"}));

    // A path naming one entry returns it as on disk; a folder only with the folder attribute.
    EXPECT_EQ(dirList(apps + "/sales.cub"), QStringList{"Sales.CUB"});
    EXPECT_TRUE(dirList(root + "/apps").isEmpty());
    EXPECT_EQ(dirList(root + "/apps", dirFolders), QStringList{"Apps"});
    // A missing folder gives an empty list here, not PathNotFound.
    EXPECT_TRUE(dirList(root + "/Missing/*.cub").isEmpty());

    setCurrentFolder(apps);
    EXPECT_EQ(dirList("*.cub"), QStringList{"Sales.CUB"});
}

TEST_F(Files, DrivesThatAreNotReadyRaise68) {
    // A medium taken out: its mount point is gone.
    const QString drive = root + "/Apps";
    const QString out = root + "/Apps (out)";
    testkit::useDrives({drive});
    // Renaming the folder makes the mount point vanish while the drive stays registered, so its
    // paths still belong to it.
    ASSERT_TRUE(QDir().rename(drive, out));
    EXPECT_TRUE(driveRoots().contains(drive));
    EXPECT_EQ(driveOf(drive + "/Sub/x"), drive);
    // Apps2 begins with the same letters as the drive's folder, but drives are matched by whole
    // components, so this path belongs to the root.
    EXPECT_EQ(driveOf(root + "/Apps2/x"), "/");
    // The calls are kept as functions so that each can run with a cleared system error. The copy
    // shows that a source on the missing drive is enough to raise the error.
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { lookupPath(drive + "/Sales.CUB"); }, [&] { dirList(drive + "/*.*"); },
             [&] { setCurrentDrive(drive); }, [&] { setCurrentFolder(drive + "/Sub"); },
             [&] { copyFile(root + "/Apps/Sales.CUB", root + "/x.cub"); }}) {
        setLastSystemError(0);
        EXPECT_EQ(errorNumberOf(call), err::DeviceUnavailable);
        EXPECT_NE(lastSystemError(), 0);
    }
    // The existence test answers false even here, where lookupPath raises.
    EXPECT_FALSE(fileExists(drive + "/Sales.CUB"));

    ASSERT_TRUE(QDir().rename(out, drive));  // and in again
    // Nothing is registered again: the state of the drive is looked at anew.
    EXPECT_TRUE(fileExists(drive + "/Sales.CUB"));
}

TEST_F(Files, EachDriveKeepsItsCurrentFolder) {
    const QString drive = root + "/Apps";
    testkit::useDrives({drive});
    setCurrentFolder(root);
    EXPECT_EQ(currentDrive(), "/");
    // Only the folder remembered for that drive changes, stored with the spelling on disk.
    setCurrentFolder(drive + "/sub");  // another drive: the working folder stays
    EXPECT_EQ(currentFolder(), root);
    EXPECT_EQ(currentFolderOf(drive), drive + "/Sub");
    setCurrentDrive(drive);
    EXPECT_EQ(currentFolder(), drive + "/Sub");
    // Switching drives moves the working folder of the process too, not only the runtime's own
    // record.
    EXPECT_EQ(QDir::currentPath(), drive + "/Sub");
    setCurrentDrive("/");
    // The root drive comes back with the folder it had before the switch.
    EXPECT_EQ(currentFolder(), root);
    EXPECT_EQ(errorNumberOf([&] { setCurrentFolder(root + "/Nope"); }), err::PathNotFound);
    // A file where a folder is needed gives the same number as a missing path.
    EXPECT_EQ(errorNumberOf([&] { setCurrentFolder(root + "/Apps/Notes.txt"); }), err::PathNotFound);
}
