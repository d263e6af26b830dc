// Backup of checked items into one zip with its manifest, and restore: the members and the
// manifest byte for byte, a whole application round trip, the overwrite question (for items and
// for cube files without an item), archives that are not backups or whose manifest names what may
// not be restored or what they lack, a disk without room, and pointer workbooks.

#include "controls/VtAppOrganizer/frm_overwrite.h"
#include "controls/VtAppOrganizer/tests/organizer_fixture.h"

#include "runtime/heldfiles.h"
#include "runtime/testing/file_size_limit.h"
#include "runtime/testing/test_env.h"
#include "tools/VtCompress/tests/zip_fixture.h"
#include "tools/VtCompress/zk_zip_files.h"
#include "ui/controls/basic.h"
#include "ui/msgbox.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace vt::organizer::testing {
namespace {

using ui::testing::Simulator;

class BackupTest : public OrganizerTest {
protected:
    // The person backs up the checked items to `archive` (answering the overwrite question first
    // when it comes) and reads the closing message.
    QString backupTo(const QString& archive, int overwrite = -1) {
        user().answerFile(archive);
        if (overwrite >= 0) user().answerMsgBox(overwrite);
        user().answerMsgBox(ui::vbOK);
        user().clearRecord();
        call("backup");
        const auto boxes = user().prompts(ui::PromptKind::MessageBox);
        return boxes.isEmpty() ? QString() : boxes.last().text;
    }
    // The archive's member names, as unzip lists them; the archive tested by unzip -t.
    static QStringList members(const QString& archive) {
        QProcess test;
        test.start(QStringLiteral("unzip"), {QStringLiteral("-tq"), archive});
        test.waitForFinished();
        EXPECT_EQ(test.exitCode(), 0) << test.readAllStandardOutput().toStdString();
        QProcess list;
        list.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive});
        list.waitForFinished();
        QStringList names;
        for (const QString& line : QString::fromUtf8(list.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
            names << line.section(u'/', -1);
        return names;
    }
    static QByteArray memberBytes(const QString& archive, const QString& name) {
        QProcess p;
        p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, QStringLiteral("*") + name});
        p.waitForFinished();
        return p.readAllStandardOutput();
    }
    // The person restores `archive`, answering Yes to "Really restore".
    void restoreFrom(const QString& archive, const QList<int>& laterAnswers = {}) {
        user().answerFile(archive);
        user().answerMsgBox(ui::vbYes);
        for (int a : laterAnswers) user().answerMsgBox(a);
        call("restore");
    }
    QString tempDir() const { return appDir + QStringLiteral("/Temp"); }
    // Everything in the temporary folder, hidden files and folders too.
    QStringList tempEntries() const {
        return QDir(tempDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    // An archive of the given members, written as any zip program would.
    static QString archiveOf(const QString& name, const QList<QPair<QString, QByteArray>>& members) {
        const QString path = testkit::freshFolder(name) + u'/' + name + QStringLiteral(".vtb");
        ziptest::craftArchive(path, members);
        return path;
    }
    QString lastMessage() { return user().prompts(ui::PromptKind::MessageBox).last().text; }
    // The person answers every overwrite question with the button `answer` and reads its label.
    void answerOverwrite(QStringList& labels, const QString& answer) {
        user().onModal(QStringLiteral("frmOverwrite"), [&labels, answer](ui::Form& f) {
            labels << Simulator(f).as<ui::Label>(QStringLiteral("Label1"))->caption();
            Simulator(f).click(answer);
        });
    }
};

TEST_F(BackupTest, CheckedItemsTravelWithTheirFilesAndTheManifestListsThemInTypeOrder) {
    const QString workbook = appFile(QStringLiteral("Entry.xls"));
    writeFile(workbook, "workbook bytes");
    addItem(QStringLiteral("Base"), kTemplates, "template");
    addItem(QStringLiteral("Sales"), kCubesType, "cube definition");
    writeFile(appFile(QStringLiteral("Sales.CUB")), "cube file");  // no fact database
    addPointer(QStringLiteral("Entry1"), kDataEntry, workbook);
    addPointer(QStringLiteral("Entry2"), kDataEntry, workbook);
    addPointer(QStringLiteral("Gone"), kReports, appFile(QStringLiteral("Gone.xls")));
    open();
    tickType(kTemplates);
    clickType(kReports);
    tickItem(QStringLiteral("Gone"));
    clickType(kDataEntry);
    tickItem(QStringLiteral("Entry2"));
    tickItem(QStringLiteral("Entry1"));
    clickType(kCubesType);
    tickItem(QStringLiteral("Sales"));

    const QString archive = appFile(QStringLiteral("backup.vtb"));
    EXPECT_EQ(backupTo(archive), QStringLiteral("The selected items have been backed up to ") + archive);
    EXPECT_EQ(members(archive), QStringList({"00Base", "01Sales", "Sales.CUB", "03Entry2", "Entry.xls", "03Entry1", "04Gone",
                                             "backupset.bus"}));
    EXPECT_EQ(memberBytes(archive, QStringLiteral("backupset.bus")),
              QByteArray(" 0 \r\n00Base\r\n 1 \r\n01Sales\r\n 3 \r\n03Entry2\r\n 3 \r\n03Entry1\r\n 4 \r\n04Gone\r\n"));
    EXPECT_EQ(memberBytes(archive, QStringLiteral("01Sales")), QByteArray("cube definition"));
    // The temporary files are gone; the checks stay.
    EXPECT_EQ(QDir(tempDir()).entryList(QDir::Files), QStringList());
    EXPECT_EQ(org()->checkedKeys(kDataEntry), QStringList({"KEntry2", "KEntry1"}));
}

TEST_F(BackupTest, NothingCheckedGivesAnEmptyManifestAndNoKeepsAnExistingArchive) {
    addItem(QStringLiteral("Base"), kTemplates, "template");
    open();
    const QString archive = appFile(QStringLiteral("empty.vtb"));
    EXPECT_EQ(backupTo(archive), QStringLiteral("The selected items have been backed up to ") + archive);
    EXPECT_EQ(members(archive), QStringList({"backupset.bus"}));
    EXPECT_EQ(memberBytes(archive, QStringLiteral("backupset.bus")), QByteArray());

    const QString existing = appFile(QStringLiteral("old.vtb"));
    writeFile(existing, "an older backup");
    user().answerFile(existing);
    user().answerMsgBox(ui::vbNo);
    user().clearRecord();
    call("backup");
    const auto asked = user().prompts(ui::PromptKind::MessageBox);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text, existing + QStringLiteral(" exists, do you want to overwrite it?"));
    EXPECT_EQ(asked[0].title, QStringLiteral("Overwrite"));
    EXPECT_EQ(readFile(existing), QByteArray("an older backup"));
    // Cancel in the file dialog: nothing at all.
    user().cancelDialog();
    user().clearRecord();
    call("backup");
    EXPECT_TRUE(user().prompts(ui::PromptKind::MessageBox).isEmpty());
}

TEST_F(BackupTest, ABackupThatFailsLeavesTheOldArchiveAndNoTemporaryFiles) {
    // More items than the zip wrapper takes.
    const QString source = testkit::freshFolder(QStringLiteral("many")) + QStringLiteral("/item");
    writeFile(source, "x");
    for (int i = 0; i < ZkZipFiles::kMaxNames; ++i) store.addItem(storePath, QStringLiteral("G%1").arg(i), source, kGeneralType);
    open();
    tickType(kGeneralType);
    const QString archive = appFile(QStringLiteral("full.vtb"));
    writeFile(archive, "the backup of yesterday");
    EXPECT_EQ(backupTo(archive, ui::vbYes), QStringLiteral("The backup failed.  Try selecting fewer items."));
    EXPECT_EQ(readFile(archive), QByteArray("the backup of yesterday"));
    EXPECT_EQ(QDir(tempDir()).entryList(QDir::Files), QStringList());
    EXPECT_EQ(QDir(appDir).entryList({QStringLiteral(".~*")}, QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(BackupTest, AWholeApplicationRoundTripsByteForByte) {
    const QString workbook = appFile(QStringLiteral("Q1.xls"));
    writeFile(workbook, "report workbook");
    const QString book = appFile(QStringLiteral("Review.ka3"));
    writeFile(book, "briefing book");
    addItem(QStringLiteral("Sales"), kCubesType, "cube definition");
    writeFile(appFile(QStringLiteral("Sales.CUB")), "cube file");
    writeFile(appFile(QStringLiteral("Sales.VTF")), "fact database");
    addItem(QStringLiteral("Daily"), kProfiles, "Cube=Sales\r\n");
    addPointer(QStringLiteral("Q1"), kReports, workbook);
    addPointer(QStringLiteral("Review"), kBooks, book);
    addItem(QStringLiteral("Load"), kAuditType, "a,b,c\r\n");
    addItem(QStringLiteral("logo.bmp"), kGraphicsType, QByteArray("\x00\x01\x02", 3));
    open();
    for (int t : {kCubesType, kProfiles, kReports, kBooks, kGraphicsType, kAuditType}) tickType(t);
    const QString archive = testkit::freshFolder(QStringLiteral("backups")) + QStringLiteral("/all.vtb");
    backupTo(archive);

    // The application loses everything, then the backup comes back.
    for (int t = 0; t <= 10; ++t)
        for (const QString& n : items(t)) store.deleteItem(storePath, n, t);
    for (const char* f : {"Sales.CUB", "Sales.VTF", "Q1.xls"}) QFile::remove(appFile(QString::fromLatin1(f)));
    open();
    user().clearRecord();
    restoreFrom(archive);
    EXPECT_EQ(user().prompts(ui::PromptKind::MessageBox).size(), 1);  // the question only
    EXPECT_EQ(itemBytes(QStringLiteral("Sales"), kCubesType), QByteArray("cube definition"));
    EXPECT_EQ(readFile(appFile(QStringLiteral("Sales.CUB"))), QByteArray("cube file"));
    EXPECT_EQ(readFile(appFile(QStringLiteral("Sales.VTF"))), QByteArray("fact database"));
    EXPECT_EQ(itemBytes(QStringLiteral("Daily"), kProfiles), QByteArray("Cube=Sales\r\n"));
    EXPECT_EQ(itemBytes(QStringLiteral("Load"), kAuditType), QByteArray("a,b,c\r\n"));
    EXPECT_EQ(itemBytes(QStringLiteral("logo.bmp"), kGraphicsType), QByteArray("\x00\x01\x02", 3));
    // The report's workbook goes to "Workbooks" and its pointer follows it; the book keeps its path.
    const QString restoredWorkbook = appFile(QStringLiteral("Workbooks/Q1.XLS"));
    EXPECT_EQ(readFile(restoredWorkbook), QByteArray("report workbook"));
    EXPECT_EQ(itemBytes(QStringLiteral("Q1"), kReports), (restoredWorkbook + QStringLiteral("\r\n")).toUtf8());
    EXPECT_EQ(itemBytes(QStringLiteral("Review"), kBooks), (book + QStringLiteral("\r\n")).toUtf8());
    EXPECT_EQ(typeNodes(), QStringList({"Cubes", "Data Loading Profiles", "Reports", "Briefing Books", "Graphics", "Audit Trails"}));
}

TEST_F(BackupTest, ExistingItemsAreAskedForAndClosingTheQuestionIsNo) {
    addItem(QStringLiteral("Sales"), kCubesType, "old definition");
    writeFile(appFile(QStringLiteral("Sales.CUB")), "old cube");
    addItem(QStringLiteral("Budget"), kCubesType, "old budget");
    addItem(QStringLiteral("Plan"), kCubesType, "old plan");
    open();
    tickType(kCubesType);
    const QString archive = testkit::freshFolder(QStringLiteral("backups")) + QStringLiteral("/cubes.vtb");
    backupTo(archive);
    addItem(QStringLiteral("Sales"), kCubesType, "new definition");
    writeFile(appFile(QStringLiteral("Sales.CUB")), "new cube");
    addItem(QStringLiteral("Budget"), kCubesType, "new budget");
    addItem(QStringLiteral("Plan"), kCubesType, "new plan");

    // Sales: the question, closed by its close box (No). Budget: Yes To All, so Plan is not asked.
    QStringList labels;
    int shown = 0;
    user().onModal(QStringLiteral("frmOverwrite"), [&](ui::Form& f) {
        labels << Simulator(f).as<ui::Label>(QStringLiteral("Label1"))->caption();
        if (shown++ == 0)
            Simulator(f).close();
        else
            Simulator(f).click(QStringLiteral("butYesAll"));
    });
    restoreFrom(archive);
    EXPECT_EQ(labels, QStringList({"Do You wish to overwrite Sales and its associated data?",
                                   "Do You wish to overwrite Budget and its associated data?"}));
    EXPECT_EQ(itemBytes(QStringLiteral("Sales"), kCubesType), QByteArray("new definition"));
    EXPECT_EQ(readFile(appFile(QStringLiteral("Sales.CUB"))), QByteArray("new cube"));
    EXPECT_EQ(itemBytes(QStringLiteral("Budget"), kCubesType), QByteArray("old budget"));
    EXPECT_EQ(itemBytes(QStringLiteral("Plan"), kCubesType), QByteArray("old plan"));

    // The next run asks again, and an earlier Yes To All does not answer a closed question.
    labels.clear();
    shown = 0;
    user().onModal(QStringLiteral("frmOverwrite"), [&](ui::Form& f) {
        labels << Simulator(f).as<ui::Label>(QStringLiteral("Label1"))->caption();
        Simulator(f).close();
    });
    addItem(QStringLiteral("Budget"), kCubesType, "newer budget");
    restoreFrom(archive);
    EXPECT_EQ(labels.size(), 3);
    EXPECT_EQ(itemBytes(QStringLiteral("Budget"), kCubesType), QByteArray("newer budget"));
    // The files of the items not restored do not stay behind.
    EXPECT_EQ(tempEntries(), QStringList());

    // A third run from the same archive: the dialog opens where the archive was chosen last, and
    // takes its name typed again.
    user().onModal(QStringLiteral("frmOverwrite"), [&](ui::Form& f) { Simulator(f).click(QStringLiteral("butYesAll")); });
    restoreFrom(archive);
    const auto files = user().prompts(ui::PromptKind::OpenFile);
    ASSERT_EQ(files.size(), 3);
    EXPECT_EQ(itemBytes(QStringLiteral("Budget"), kCubesType), QByteArray("old budget"));
}

TEST_F(BackupTest, ACubesFilesWithoutItsItemAreAskedForAsTheItemIs) {
    addItem(QStringLiteral("Sales"), kCubesType, "definition");
    writeFile(appFile(QStringLiteral("Sales.CUB")), "backed-up cube");
    writeFile(appFile(QStringLiteral("Sales.VTF")), "backed-up facts");
    open();
    tickType(kCubesType);
    const QString archive = testkit::freshFolder(QStringLiteral("backups")) + QStringLiteral("/sales.vtb");
    backupTo(archive);

    // The store has no item Sales, but the application directory has its files: No keeps them.
    store.deleteItem(storePath, QStringLiteral("Sales"), kCubesType);
    writeFile(appFile(QStringLiteral("Sales.CUB")), "another cube");
    writeFile(appFile(QStringLiteral("Sales.VTF")), "other facts");
    QStringList labels;
    answerOverwrite(labels, QStringLiteral("butNo"));
    restoreFrom(archive);
    EXPECT_EQ(labels, QStringList({"Do You wish to overwrite Sales and its associated data?"}));
    EXPECT_EQ(items(kCubesType), QStringList());
    EXPECT_EQ(readFile(appFile(QStringLiteral("Sales.CUB"))), QByteArray("another cube"));
    EXPECT_EQ(readFile(appFile(QStringLiteral("Sales.VTF"))), QByteArray("other facts"));

    // A fact database alone is asked for as well; Yes puts the backup's item and files back.
    QFile::remove(appFile(QStringLiteral("Sales.CUB")));
    labels.clear();
    answerOverwrite(labels, QStringLiteral("butYes"));
    restoreFrom(archive);
    EXPECT_EQ(labels.size(), 1);
    EXPECT_EQ(itemBytes(QStringLiteral("Sales"), kCubesType), QByteArray("definition"));
    EXPECT_EQ(readFile(appFile(QStringLiteral("Sales.CUB"))), QByteArray("backed-up cube"));
    EXPECT_EQ(readFile(appFile(QStringLiteral("Sales.VTF"))), QByteArray("backed-up facts"));
}

TEST_F(BackupTest, NothingOfARefusedArchiveStaysForALaterOneAndAMissingMemberIsNamed) {
    open();
    // The manifest of this archive cannot be read: nothing is restored, and none of its files stay.
    const QString refused = archiveOf(QStringLiteral("refused"), {{QStringLiteral("08Planted"), "planted"},
                                                                  {QStringLiteral("backupset.bus"), "eight\r\n08Planted\r\n"}});
    restoreFrom(refused, {ui::vbOK});
    EXPECT_EQ(lastMessage(), refused + QStringLiteral(" is not a backup that can be restored.  Nothing has been restored."));
    EXPECT_EQ(tempEntries(), QStringList());

    // A later archive names that member without holding it: the entry is named, not restored.
    QDir().mkpath(tempDir());
    writeFile(tempDir() + QStringLiteral("/08Stray"), "left by hand");
    const QString later = archiveOf(QStringLiteral("later"),
                                    {{QStringLiteral("08Fine"), "fine"},
                                     {QStringLiteral("backupset.bus"), " 8 \r\n08Planted\r\n 8 \r\n08Fine\r\n 8 \r\n08Stray\r\n"}});
    user().clearRecord();
    restoreFrom(later, {ui::vbOK});
    EXPECT_EQ(lastMessage(), QStringLiteral("These entries of the backup have no file in it and were not restored: 08Planted, 08Stray"));
    EXPECT_EQ(items(kGeneralType), QStringList({"Fine"}));
    EXPECT_EQ(tempEntries(), QStringList());
}

TEST_F(BackupTest, ADiskWithoutRoomForTheArchiveSaysSoAndRestoresNothing) {
    addItem(QStringLiteral("Keep"), kTemplates, "kept");
    open();
    const QString manifest = QStringLiteral("backupset.bus");
    auto diskFull = [&](const QString& archive) {
        return QStringLiteral("The disk is full: ") + archive + QStringLiteral(" cannot be unpacked into ") + tempDir() +
               QStringLiteral(".  Nothing has been restored.");
    };

    // The entries claim more room than any disk has: nothing is unpacked.
    const QString claiming = testkit::freshFolder(QStringLiteral("claims")) + QStringLiteral("/claims.vtb");
    ziptest::craftClaimingArchive(claiming, {{QStringLiteral("00Keep"), "replaced"},
                                             {QStringLiteral("Huge.CUB"), "tiny", quint64(1) << 60},
                                             {manifest, " 0 \r\n00Keep\r\n"}});
    restoreFrom(claiming, {ui::vbOK});
    EXPECT_EQ(lastMessage(), diskFull(claiming));
    EXPECT_EQ(itemBytes(QStringLiteral("Keep"), kTemplates), QByteArray("kept"));
    EXPECT_EQ(tempEntries(), QStringList());

    // The disk fills while the archive unpacks: a limit on the size of files for the restore
    // makes the writes fail as a full disk does.
    const QString big = archiveOf(QStringLiteral("big"), {{QStringLiteral("00Keep"), "replaced"},
                                                          {QStringLiteral("Big.CUB"), QByteArray(2 << 20, '\0')},
                                                          {manifest, " 0 \r\n00Keep\r\n"}});
    const QString said = testkit::freshFolder(QStringLiteral("said")) + QStringLiteral("/message.txt");
    const int code = testkit::runWithFileSizeLimit(1 << 20, [&] {
        user().clearRecord();
        restoreFrom(big, {ui::vbOK});
        QFile out(said);
        if (!out.open(QIODevice::WriteOnly)) return 1;
        out.write(lastMessage().toUtf8());
        return 0;
    });
    ASSERT_EQ(code, 0);
    EXPECT_EQ(QString::fromUtf8(readFile(said)), diskFull(big));
    EXPECT_EQ(itemBytes(QStringLiteral("Keep"), kTemplates), QByteArray("kept"));
    EXPECT_EQ(tempEntries(), QStringList());
}

TEST_F(BackupTest, AnArchiveThatIsNoBackupOrNamesOtherPlacesRestoresNothingUnsafe) {
    addItem(QStringLiteral("Keep"), kTemplates, "kept");
    open();
    // Not a zip at all, with a manifest of an earlier run lying in the temporary folder.
    QDir().mkpath(tempDir());
    writeFile(tempDir() + QStringLiteral("/backupset.bus"), " 0 \r\n00Keep\r\n");
    writeFile(tempDir() + QStringLiteral("/00Keep"), "left over");
    const QString junk = appFile(QStringLiteral("junk.vtb"));
    writeFile(junk, "not a zip");
    restoreFrom(junk, {ui::vbOK});
    EXPECT_EQ(user().prompts(ui::PromptKind::MessageBox).last().text,
              junk + QStringLiteral(" is not a backup that can be restored.  Nothing has been restored."));
    EXPECT_EQ(itemBytes(QStringLiteral("Keep"), kTemplates), QByteArray("kept"));

    // A manifest whose names leave the folder: those pairs are refused, the plain one restored.
    const QString work = testkit::freshFolder(QStringLiteral("crafted"));
    writeFile(work + QStringLiteral("/backupset.bus"), " 8 \r\n08../evil\r\n 8 \r\n09Wrong\r\n 8 \r\n08Fine\r\n");
    writeFile(work + QStringLiteral("/08Fine"), "fine");
    writeFile(work + QStringLiteral("/09Wrong"), "wrong");
    ZkZipFiles zip;
    const QString crafted = work + QStringLiteral("/crafted.vtb");
    zip.setZipFileName(crafted);
    for (const char* f : {"/08Fine", "/09Wrong", "/backupset.bus"}) zip.AddFile(work + QString::fromLatin1(f));
    ASSERT_EQ(zip.MakeZipFile(), 0);
    user().clearRecord();
    restoreFrom(crafted, {ui::vbOK});
    EXPECT_EQ(user().prompts(ui::PromptKind::MessageBox).last().text,
              QStringLiteral("These entries of the backup do not name an item and were not restored: 08../evil, 09Wrong"));
    EXPECT_EQ(items(kGeneralType), QStringList({"Fine"}));
    EXPECT_FALSE(QFile::exists(appDir + QStringLiteral("/../evil")));
}

TEST_F(BackupTest, AReportWorkbookStoredUnderItsOwnNameIsFoundThroughItsPointer) {
    const QString workbook = appFile(QStringLiteral("Quarter.xls"));
    writeFile(workbook, "quarter workbook");
    addPointer(QStringLiteral("Q1"), kReports, workbook);
    open();
    tickType(kReports);
    const QString archive = testkit::freshFolder(QStringLiteral("backups")) + QStringLiteral("/q.vtb");
    backupTo(archive);
    store.deleteItem(storePath, QStringLiteral("Q1"), kReports);
    restoreFrom(archive);
    const QString restored = appFile(QStringLiteral("Workbooks/Quarter.xls"));
    EXPECT_EQ(readFile(restored), QByteArray("quarter workbook"));
    EXPECT_EQ(itemBytes(QStringLiteral("Q1"), kReports), (restored + QStringLiteral("\r\n")).toUtf8());
}

}  // namespace
}  // namespace vt::organizer::testing
