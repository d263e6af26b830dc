// A cube's files in the real program, acted on as a person does (the Organize window's toolbar,
// menus, wizards, their file dialogs and questions), on a cube built beforehand with facts in its
// fact database: restores that meet a database another process has locked, open or left with its
// journal, or that the program's own data entry workbook holds; archives whose entries lack their
// files or name an item twice; a temporary folder that is a link; Audit Trail on a cube; Finish on
// a renamed cube; the tools on a cube whose last load stopped before it rebuilt the cube file.

#include "addin/frm_briefing_book.h"
#include "addin/frm_data_entry_sheet.h"
#include "addin/frm_open.h"
#include "addin/frm_pivot_report.h"
#include "addin/frm_velmora_model.h"
#include "addin/shell_context.h"
#include "appstore/application_store.h"
#include "cubebuild/cub_file.h"
#include "model/testing/model_builders.h"
#include "host/testing/running_program.h"
#include "sheet/workbook.h"
#include "runtime/testing/qt_printers.h"
#include "runtime/testing/test_env.h"
#include "tools/VtCompress/tests/zip_fixture.h"
#include "ui/controls/basic.h"
#include "ui/controls/listview.h"
#include "ui/controls/treeview.h"
#include "ui/msgbox.h"
#include "ui/testing/simulator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <sqlite3.h>

namespace vt::host {
namespace {

using ui::testing::Simulator;

const QString kCubes = QStringLiteral("K%1").arg(vtmain::FTYPE_MODELS);

// A database read with SQLite itself, as any other program reads it.
class RawDatabase {
public:
    explicit RawDatabase(const QString& path) {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db_);
            db_ = nullptr;
        }
    }
    ~RawDatabase() { sqlite3_close(db_); }
    // The rows of a query, a row's columns joined by "|"; "<error>" when it fails.
    QStringList rows(const char* sql) const {
        QStringList out;
        sqlite3_stmt* st = nullptr;
        if (!db_ || sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) return {QStringLiteral("<error>")};
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            QStringList columns;
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                columns << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
            out << columns.join(u'|');
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) out << QStringLiteral("<error>");
        return out;
    }

private:
    sqlite3* db_ = nullptr;
};

// The other program of database_user_child.cpp, started on a database.
class DatabaseUser {
public:
    DatabaseUser(const QString& path, const char* mode) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(VT_DATABASE_USER_CHILD), {path, QString::fromLatin1(mode)});
        QByteArray out;
        while (!out.contains("ready") && process_.waitForReadyRead(30000)) out += process_.readAllStandardOutput();
        ready_ = out.contains("ready");
    }
    ~DatabaseUser() { end(); }
    bool ready() const { return ready_; }
    // The program ends as it would: its input closes.
    void end() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10000)) kill();
    }
    // The program is killed in the middle of what it does.
    void kill() {
        process_.kill();
        process_.waitForFinished(10000);
    }

private:
    QProcess process_;
    bool ready_ = false;
};

class CubeFilesTest : public test::RunningProgram {
protected:
    void SetUp() override {
        RunningProgram::SetUp();
        startProgram();
    }

    // The cube Sales of the application: Amount by Time (2024 and its months Jan and Feb) and
    // Region (North and South), its fact database holding `facts` rows ("Region|Month|Amount"),
    // its cube file built from them, its definition in the store.
    void makeSales(const QStringList& facts) {
        using namespace modeltest;
        auto cube = std::make_shared<Cube>();
        cube->setName(QStringLiteral("Sales"));
        addTop(addLevel(addHierarchy(addDimension(cube, QStringLiteral("Measures"), DIMENSION_TYPE_MEASURES), QStringLiteral("Measures")),
                        QStringLiteral("MeasuresLevel")),
               QStringLiteral("Amount"));
        const HierarchyRef time = addHierarchy(addDimension(cube, QStringLiteral("Time"), DIMENSION_TYPE_TIME), QStringLiteral("Time"));
        const MemberRef year = addTop(addLevel(time, QStringLiteral("Year")), QStringLiteral("2024"));
        addLevel(time, QStringLiteral("Month"));
        addChild(year, QStringLiteral("Jan"));
        addChild(year, QStringLiteral("Feb"));
        const LevelRef area = addLevel(addHierarchy(addDimension(cube, QStringLiteral("Region")), QStringLiteral("Region")), QStringLiteral("Area"));
        addTop(area, QStringLiteral("North"));
        addTop(area, QStringLiteral("South"));
        cubFile builder;
        builder.setTheCube(cube);
        builder.setTheMDB(applicationFile(QStringLiteral("Sales.VTF")));
        builder.setTheCub(applicationFile(QStringLiteral("Sales.CUB")));
        builder.setTheProvider(QStringLiteral("MSOLAP.2"));
        ASSERT_EQ(builder.execute(INITIALIZE_FACT | CREATE_MDB | CREATE_DATA_ENTRY_TABLE), cuberrorsuccess) << builder.lastError().toStdString();
        addFacts(facts);
        ASSERT_EQ(builder.execute(MAKE_CUB), cuberrorsuccess) << builder.lastError().toStdString();
        const QString definition = testkit::freshFolder(QStringLiteral("definition")) + QStringLiteral("/Sales.vtc");
        cube->Save(definition, false);
        applicationStore().addItem(storeFile(), QStringLiteral("Sales"), definition, vtmain::FTYPE_MODELS);
    }
    // Rows added to "Fact" as a load adds them ("Region|Month|Amount").
    void addFacts(const QStringList& facts) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(applicationFile(QStringLiteral("Sales.VTF"))).constData(), &db,
                                  SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        for (const QString& fact : facts) {
            const QStringList f = fact.split(u'|');
            const QByteArray sql = QStringLiteral("INSERT INTO \"Fact\" (\"Region\", \"Time\", \"Amount\") VALUES ('%1', '%2', %3)")
                                       .arg(f[0], f[1], f[2])
                                       .toUtf8();
            EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sql.constData();
        }
        sqlite3_close(db);
    }
    QStringList facts() const {
        return RawDatabase(applicationFile(QStringLiteral("Sales.VTF")))
            .rows("SELECT \"Region\", \"Time\", \"Amount\" FROM \"Fact\" ORDER BY 1, 2, 3");
    }
    // The fact rows the cube file was built from.
    QString cubeRows() const {
        return RawDatabase(applicationFile(QStringLiteral("Sales.CUB"))).rows("SELECT sum(row_count) FROM facts").value(0);
    }
    static QByteArray bytes(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QByteArray storedSales() const {
        const QString target = testkit::freshFolder(QStringLiteral("stored")) + QStringLiteral("/Sales.vtc");
        return applicationStore().extractItem(storeFile(), QStringLiteral("Sales"), target, vtmain::FTYPE_MODELS) ? bytes(target)
                                                                                                                 : QByteArray("<none>");
    }
    // What the cube is made of: its store item, its cube file and its fact database.
    QList<QByteArray> salesAsItIs() const {
        return {storedSales(), bytes(applicationFile(QStringLiteral("Sales.CUB"))), bytes(applicationFile(QStringLiteral("Sales.VTF")))};
    }

    // Vantrel > Organize, the person working in the window, then Close.
    void organize(const std::function<void(Simulator&)>& work) {
        user().onModal(QStringLiteral("frmOrganize"), [&](ui::Form& f) {
            Simulator organizer(f);
            work(organizer);
            organizer.click(QStringLiteral("butClose"));
        });
        ASSERT_TRUE(clickMenu({"Va&ntrel", "Organi&ze"}));
    }
    // The cubes ticked and backed up into the archive.
    void backUpCubes(const QString& archive) {
        organize([&](Simulator& organizer) {
            organizer.tickNode(QStringLiteral("trvTypes"), kCubes);
            user().answerFile(archive);
            user().answerMsgBox(ui::vbOK);
            organizer.clickToolButton(QStringLiteral("Toolbar1"), QStringLiteral("BACKUP"));
        });
    }
    // Restore from the archive, Yes to its question and to every overwrite question; the messages
    // that followed ("title: text"), each answered with OK.
    QStringList restoreFrom(const QString& archive, int messages, int* overwriteQuestions = nullptr) {
        int asked = 0;
        user().onModal(QStringLiteral("frmOverwrite"), [&](ui::Form& f) {
            ++asked;
            Simulator(f).click(QStringLiteral("butYes"));
        });
        const qsizetype before = user().prompts(ui::PromptKind::MessageBox).size();
        organize([&](Simulator& organizer) {
            user().answerFile(archive);
            user().answerMsgBox(ui::vbYes);
            for (int i = 0; i < messages; ++i) user().answerMsgBox(ui::vbOK);
            organizer.clickToolButton(QStringLiteral("Toolbar1"), QStringLiteral("RESTORE"));
        });
        if (overwriteQuestions) *overwriteQuestions = asked;
        QStringList out;
        const QList<ui::Prompt> boxes = user().prompts(ui::PromptKind::MessageBox);
        for (qsizetype i = before + 1; i < boxes.size(); ++i) out << boxes[i].title + QStringLiteral(": ") + boxes[i].text;
        return out;
    }
    QString archivePath(const QString& name) const {
        const QString dir = folder + QStringLiteral("/backups");
        QDir().mkpath(dir);
        return dir + u'/' + name;
    }
    // An Open command's dialog, the first item opened.
    void openFirst(const QStringList& menu) {
        user().onModal(QStringLiteral("frmOpen"), [](ui::Form& f) {
            Simulator dialog(f);
            dialog.clickItem(QStringLiteral("lstStore"), QStringLiteral("#1"));
            dialog.click(QStringLiteral("butOpen"));
        });
        ASSERT_TRUE(clickMenu(menu));
    }
    // New > Data Entry Worksheet on the first cube, the layout the wizard proposes; the workbook's name.
    QString newDataEntryWorkbook() {
        auto& entryForm = ui::forms(vtmain::deliverable()).get<vtmain::frmDataEntrySheet>();
        EXPECT_TRUE(clickMenu({"Va&ntrel", "&New", "Data &Entry Worksheet"}));
        EXPECT_TRUE(entryForm.visible());
        Simulator wizard(entryForm);
        wizard.click(QStringLiteral("butNext"));
        wizard.clickItem(QStringLiteral("VmStoreLoadCtrl1.lstStore"), QStringLiteral("#1"));
        wizard.click(QStringLiteral("butFinish"));
        EXPECT_FALSE(entryForm.isLoaded());
        return app->ActiveWorkbook()->Name();
    }
    // A load that committed its rows and was stopped before it rebuilt the cube file.
    void stoppedLoad(const QString& fact) {
        addFacts({fact});
        sqlite3* db = nullptr;
        sqlite3_open_v2(QFile::encodeName(applicationFile(QStringLiteral("Sales.VTF"))).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS \"dlRebuildPending\" (\"Cube Definition\" TEXT); "
                                   "INSERT INTO \"dlRebuildPending\" VALUES ('')",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    bool rebuildPending() const {
        return RawDatabase(applicationFile(QStringLiteral("Sales.VTF")))
                   .rows("SELECT count(*) FROM sqlite_schema WHERE name = 'dlRebuildPending'")
                   .value(0) == QLatin1String("1");
    }
    QString notRestoredBecauseAnotherProcess() const {
        return QStringLiteral("Restore: Sales was not restored: another process has ") + applicationFile(QStringLiteral("Sales.VTF")) +
               QStringLiteral(" open.  Close the other process and restore again.");
    }
};

TEST_F(CubeFilesTest, ADatabaseAnotherProcessHasLockedOrOpenIsNotRestoredOverAndNothingOfItsCubeChanges) {
    ASSERT_NO_FATAL_FAILURE(makeSales({QStringLiteral("North|Jan|10")}));
    const QString archive = archivePath(QStringLiteral("sales.vtb"));
    backUpCubes(archive);
    ASSERT_TRUE(QFileInfo::exists(archive));
    addFacts({QStringLiteral("South|Feb|5")});
    const QList<QByteArray> current = salesAsItIs();

    // Another program writes into the fact database (its lock is SQLite's, not ours), then only
    // has it open: the cube stays whole, its store item and cube file too.
    for (const char* mode : {"lock", "open"}) {
        SCOPED_TRACE(mode);
        DatabaseUser other(applicationFile(QStringLiteral("Sales.VTF")), mode);
        ASSERT_TRUE(other.ready());
        EXPECT_EQ(restoreFrom(archive, 1), QStringList{notRestoredBecauseAnotherProcess()});
        other.end();
        EXPECT_EQ(salesAsItIs(), current);
    }
    // Once it has ended, the backup comes back.
    EXPECT_EQ(restoreFrom(archive, 0), QStringList());
    EXPECT_EQ(facts(), QStringList{QStringLiteral("North|Jan|10.0")});
}

TEST_F(CubeFilesTest, OneBackupIsRestoredThreeTimesInARow) {
    ASSERT_NO_FATAL_FAILURE(makeSales({QStringLiteral("North|Jan|10")}));
    const QString archive = archivePath(QStringLiteral("sales.vtb"));
    backUpCubes(archive);
    ASSERT_TRUE(QFileInfo::exists(archive));
    // Each time the file dialog is asked for the same archive, its path typed into the name box.
    for (const char* fact : {"South|Feb|5", "East|Mar|7", "West|Apr|9"}) {
        SCOPED_TRACE(fact);
        addFacts({QString::fromLatin1(fact)});
        EXPECT_EQ(restoreFrom(archive, 0), QStringList());
        EXPECT_EQ(facts(), QStringList{QStringLiteral("North|Jan|10.0")});
    }
    EXPECT_EQ(user().prompts(ui::PromptKind::OpenFile).size(), 3);
}

TEST_F(CubeFilesTest, ABackupNamedWithoutAnExtensionIsSavedAsABackupFile) {
    ASSERT_NO_FATAL_FAILURE(makeSales({QStringLiteral("North|Jan|10")}));
    backUpCubes(archivePath(QStringLiteral("weekly")));
    EXPECT_FALSE(QFileInfo::exists(archivePath(QStringLiteral("weekly"))));
    ASSERT_TRUE(QFileInfo::exists(archivePath(QStringLiteral("weekly.vtb"))));
    // The restore dialog, which lists backup files, finds it and brings it back.
    EXPECT_EQ(restoreFrom(archivePath(QStringLiteral("weekly.vtb")), 0), QStringList());
    EXPECT_EQ(facts(), QStringList{QStringLiteral("North|Jan|10.0")});
}

TEST_F(CubeFilesTest, AKilledWritersJournalDoesNotOutliveTheDatabaseRestoredOverIt) {
    ASSERT_NO_FATAL_FAILURE(makeSales({QStringLiteral("North|Jan|10"), QStringLiteral("South|Jan|20")}));
    const QString archive = archivePath(QStringLiteral("sales.vtb"));
    backUpCubes(archive);
    const QString vtf = applicationFile(QStringLiteral("Sales.VTF"));
    {
        DatabaseUser writer(vtf, "write");
        ASSERT_TRUE(writer.ready());
        writer.kill();
    }
    ASSERT_TRUE(QFileInfo::exists(vtf + QStringLiteral("-journal")));

    EXPECT_EQ(restoreFrom(archive, 0), QStringList());
    for (const char* companion : {"-journal", "-wal", "-shm"})
        EXPECT_FALSE(QFileInfo::exists(vtf + QLatin1String(companion))) << companion;
    EXPECT_EQ(RawDatabase(vtf).rows("PRAGMA integrity_check"), QStringList{QStringLiteral("ok")});
    EXPECT_EQ(facts(), QStringList({QStringLiteral("North|Jan|10.0"), QStringLiteral("South|Jan|20.0")}));
    EXPECT_EQ(RawDatabase(vtf).rows("SELECT count(*) FROM sqlite_schema WHERE name = 'Unfinished'"), QStringList{QStringLiteral("0")});
}

TEST_F(CubeFilesTest, ACubeTheProgramsDataEntryWorkbookHoldsIsKeptWholeAndTheMessagesNameTheWorkbook) {
    ASSERT_NO_FATAL_FAILURE(makeSales({QStringLiteral("North|Jan|10")}));
    const QString archive = archivePath(QStringLiteral("sales.vtb"));
    backUpCubes(archive);
    addFacts({QStringLiteral("South|Feb|5")});
    const QString workbook = newDataEntryWorkbook();
    ASSERT_FALSE(workbook.isEmpty());
    const QList<QByteArray> current = salesAsItIs();
    const QString holds = QStringLiteral("the workbook ") + workbook + QStringLiteral(" of this program");

    // Restore: the store item, the cube file and the fact database all stay as they are.
    EXPECT_EQ(restoreFrom(archive, 1),
              QStringList{QStringLiteral("Restore: Sales was not restored: ") + holds + QStringLiteral(" has ") +
                          applicationFile(QStringLiteral("Sales.CUB")) + QStringLiteral(" open.  Closing that workbook frees it.")});
    EXPECT_EQ(salesAsItIs(), current);
    // Delete, once the person said Yes to deleting a cube the workbook uses, and Open Cube name the
    // workbook too.
    organize([&](Simulator& organizer) {
        organizer.tickNode(QStringLiteral("trvTypes"), kCubes);
        user().answerMsgBox(ui::vbYes);
        user().answerMsgBox(ui::vbYes);
        user().answerMsgBox(ui::vbOK);
        organizer.clickToolButton(QStringLiteral("Toolbar1"), QStringLiteral("DELETE"));
    });
    EXPECT_EQ(user().prompts(ui::PromptKind::MessageBox).last().text,
              QStringLiteral("Sales cannot be deleted because ") + holds + QStringLiteral(" holds it open.  Closing that workbook frees it."));
    EXPECT_EQ(salesAsItIs(), current);
    user().answerMsgBox(ui::vbOK);
    openFirst({"Va&ntrel", "&Open", "&Cube"});
    EXPECT_EQ(user().prompts(ui::PromptKind::MessageBox).last().text,
              QStringLiteral("This cube is being held open by ") + holds +
                  QStringLiteral(".  You will not be able to modify this cube until you close that workbook"));

    // Closing the workbook frees the cube: the backup comes back whole.
    user().answerMsgBox(ui::vbNo);  // not saved
    ASSERT_TRUE(clickMenu({"&File", "&Close"}));
    EXPECT_EQ(restoreFrom(archive, 0), QStringList());
    EXPECT_EQ(facts(), QStringList{QStringLiteral("North|Jan|10.0")});
}

TEST_F(CubeFilesTest, AnEntryWithoutItsFileChangesNothingAndAnItemNamedTwiceIsRestoredOnce) {
    ASSERT_NO_FATAL_FAILURE(makeSales({QStringLiteral("North|Jan|10")}));
    const QList<QByteArray> current = salesAsItIs();
    // The manifest names the cube; the archive holds cube files but not its definition.
    const QString lacking = archivePath(QStringLiteral("lacking.vtb"));
    ziptest::craftArchive(lacking, {{QStringLiteral("Sales.CUB"), "another cube file"},
                                    {QStringLiteral("Sales.VTF"), "other facts"},
                                    {QStringLiteral("backupset.bus"), " 1 \r\n01Sales\r\n"}});
    EXPECT_EQ(restoreFrom(lacking, 1),
              QStringList{QStringLiteral("Restore: These entries of the backup have no file in it and were not restored: 01Sales")});
    EXPECT_EQ(salesAsItIs(), current);

    // An item named twice is asked for once and restored once, and nothing is said of it.
    const QString notes = testkit::freshFolder(QStringLiteral("notes")) + QStringLiteral("/Notes");
    ziptest::writeFile(notes, "old notes");
    applicationStore().addItem(storeFile(), QStringLiteral("Notes"), notes, 8);
    const QString twice = archivePath(QStringLiteral("twice.vtb"));
    ziptest::craftArchive(twice, {{QStringLiteral("08Notes"), "new notes"},
                                  {QStringLiteral("backupset.bus"), " 8 \r\n08Notes\r\n 8 \r\n08Notes\r\n"}});
    int asked = 0;
    EXPECT_EQ(restoreFrom(twice, 0, &asked), QStringList());
    EXPECT_EQ(asked, 1);
    const QString restored = testkit::freshFolder(QStringLiteral("restored")) + QStringLiteral("/Notes");
    ASSERT_TRUE(applicationStore().extractItem(storeFile(), QStringLiteral("Notes"), restored, 8));
    EXPECT_EQ(bytes(restored), QByteArray("new notes"));
}

TEST_F(CubeFilesTest, NothingIsWrittenThroughATemporaryFolderThatIsALink) {
    ASSERT_NO_FATAL_FAILURE(makeSales({QStringLiteral("North|Jan|10")}));
    const QString archive = archivePath(QStringLiteral("sales.vtb"));
    backUpCubes(archive);
    const QString temp = applicationFile(QStringLiteral("Temp"));
    const QString elsewhere = testkit::freshFolder(QStringLiteral("elsewhere"));
    QDir(temp).removeRecursively();
    ASSERT_TRUE(QFile::link(elsewhere, temp));
    const QList<QByteArray> current = salesAsItIs();
    const auto inElsewhere = [&] { return QDir(elsewhere).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); };

    EXPECT_EQ(restoreFrom(archive, 1), QStringList{QStringLiteral("Restore: ") + temp +
                                                   QStringLiteral(" is a link to another folder, and nothing is written through it.  "
                                                                  "Nothing has been restored.")});
    EXPECT_EQ(inElsewhere(), QStringList());
    EXPECT_EQ(salesAsItIs(), current);
    const QString again = archivePath(QStringLiteral("again.vtb"));
    organize([&](Simulator& organizer) {
        organizer.tickNode(QStringLiteral("trvTypes"), kCubes);
        user().answerFile(again);
        user().answerMsgBox(ui::vbOK);
        organizer.clickToolButton(QStringLiteral("Toolbar1"), QStringLiteral("BACKUP"));
    });
    EXPECT_EQ(user().prompts(ui::PromptKind::MessageBox).last().text,
              temp + QStringLiteral(" is a link to another folder, and nothing is written through it.  Nothing has been backed up."));
    EXPECT_EQ(inElsewhere(), QStringList());
    EXPECT_FALSE(QFileInfo::exists(again));
}

// A backup and a restore leave no temporary folder they made (one that was there stays). What
// stands in a restore's way is told as it is: an archive with two manifests is refused, since one
// of them would be lost unpacked, and a file named Temp where the organizer unpacks is named as the
// cause, not the archive; nothing changes either way.
TEST_F(CubeFilesTest, ARestoreTellsWhatStandsInItsWayAndLeavesNoFolderItMade) {
    ASSERT_NO_FATAL_FAILURE(makeSales({QStringLiteral("North|Jan|10")}));
    const QString temp = applicationFile(QStringLiteral("Temp"));
    const QString archive = archivePath(QStringLiteral("sales.vtb"));
    backUpCubes(archive);
    EXPECT_EQ(user().prompts(ui::PromptKind::MessageBox).last().text,
              QStringLiteral("The selected items have been backed up to ") + archive);
    EXPECT_FALSE(QFileInfo::exists(temp));
    EXPECT_EQ(restoreFrom(archive, 0), QStringList());
    EXPECT_FALSE(QFileInfo::exists(temp));
    ASSERT_TRUE(QDir().mkpath(temp));
    EXPECT_EQ(restoreFrom(archive, 0), QStringList());
    EXPECT_TRUE(QFileInfo(temp).isDir());
    EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    ASSERT_TRUE(QDir(temp).removeRecursively());
    const QList<QByteArray> current = salesAsItIs();

    const QString two = archivePath(QStringLiteral("two.vtb"));
    ziptest::craftArchive(two, {{QStringLiteral("first/08Notes"), "notes"},
                                {QStringLiteral("first/backupset.bus"), " 8 \r\n08Notes\r\n"},
                                {QStringLiteral("second/08Plans"), "plans"},
                                {QStringLiteral("second/backupset.bus"), " 8 \r\n08Plans\r\n"}});
    EXPECT_EQ(restoreFrom(two, 1), QStringList{QStringLiteral("Restore: ") + two +
                                               QStringLiteral(" holds 2 manifests (backupset.bus), so which items it holds "
                                                              "cannot be told.  Nothing has been restored.")});
    EXPECT_EQ(applicationStore().itemCount(storeFile(), 8), 0);
    EXPECT_FALSE(QFileInfo::exists(temp));

    ziptest::writeFile(temp, "a file of the person's");
    EXPECT_EQ(restoreFrom(archive, 1), QStringList{QStringLiteral("Restore: ") + temp +
                                                   QStringLiteral(" is a file, not the folder the backup is unpacked into.  "
                                                                  "Move or rename that file and try again.  Nothing has been restored.")});
    EXPECT_EQ(bytes(temp), QByteArray("a file of the person's"));
    EXPECT_EQ(salesAsItIs(), current);
    const QString again = archivePath(QStringLiteral("again.vtb"));
    backUpCubes(again);
    EXPECT_EQ(user().prompts(ui::PromptKind::MessageBox).last().text,
              temp + QStringLiteral(" is a file, not the folder the backup is put together in.  Move or rename that file and try "
                                    "again.  Nothing has been backed up."));
    EXPECT_FALSE(QFileInfo::exists(again));
    EXPECT_EQ(bytes(temp), QByteArray("a file of the person's"));
}

TEST_F(CubeFilesTest, AuditTrailOnAHighlightedCubeSaysWhatToHighlight) {
    ASSERT_NO_FATAL_FAILURE(makeSales({}));
    organize([&](Simulator& organizer) {
        organizer.clickNode(QStringLiteral("trvTypes"), kCubes);
        organizer.clickItem(QStringLiteral("lstItems"), QStringLiteral("KSales"));
        user().answerMsgBox(ui::vbOK);
        organizer.clickToolButton(QStringLiteral("Toolbar1"), QStringLiteral("AUDIT"));
    });
    ASSERT_FALSE(user().prompts(ui::PromptKind::MessageBox).isEmpty());
    const ui::Prompt said = user().prompts(ui::PromptKind::MessageBox).last();
    EXPECT_EQ(said.title, QStringLiteral("Audit Trail"));
    EXPECT_EQ(said.text, QStringLiteral("Highlight an audit trail under Audit Trails to see it.  Each data load and each commit of "
                                        "data entry changes leaves one there."));
}

TEST_F(CubeFilesTest, FinishOnAnOpenedCubeThatWasRenamedTakesItsDataAlong) {
    ASSERT_NO_FATAL_FAILURE(makeSales({QStringLiteral("North|Jan|10"), QStringLiteral("South|Feb|5")}));
    auto& cubeForm = ui::forms(vtmain::deliverable()).get<vtmain::frmVelmoraModel>();
    openFirst({"Va&ntrel", "&Open", "&Cube"});
    ASSERT_TRUE(cubeForm.visible());
    // The cube's popup in the editor's tree: Rename Cube, the new name typed over the old.
    Simulator wizard(cubeForm);
    wizard.switchTab(QStringLiteral("SSTab1"), 1);
    const QString treeName = QStringLiteral("VmCubeEditCtrl1.trvCube");
    auto* tree = wizard.as<ui::TreeView>(treeName);
    QString cubeNode;
    for (int i = 1; i <= tree->nodes().count(); ++i)
        if (tree->nodes().item(i)->text() == QLatin1String("Sales")) cubeNode = tree->nodes().item(i)->key();
    ASSERT_FALSE(cubeNode.isEmpty());
    user().onModal(QStringLiteral("frmCubeName"), [](ui::Form& f) {
        Simulator dialog(f);
        dialog.key(QStringLiteral("edtCubeName"), 'A', ui::vbCtrlMask);
        dialog.type(QStringLiteral("edtCubeName"), QStringLiteral("Sales 2024"));
        dialog.click(QStringLiteral("butOK"));
    });
    user().choose(QStringLiteral("mnuCubeRenameCube"));
    wizard.clickNode(treeName, cubeNode, ui::vbRightButton);
    wizard.click(QStringLiteral("butFinish"));
    EXPECT_FALSE(cubeForm.isLoaded());

    // One cube, under the new name, with the data and a cube file built from it.
    applicationStore store;
    ASSERT_EQ(store.itemCount(storeFile(), vtmain::FTYPE_MODELS), 1);
    EXPECT_EQ(store.itemName(storeFile(), 1, vtmain::FTYPE_MODELS), QStringLiteral("Sales 2024"));
    for (const char* gone : {"Sales.CUB", "Sales.VTF"}) EXPECT_FALSE(QFileInfo::exists(applicationFile(QLatin1String(gone)))) << gone;
    EXPECT_EQ(RawDatabase(applicationFile(QStringLiteral("Sales 2024.VTF"))).rows("SELECT count(*) FROM \"Fact\""),
              QStringList{QStringLiteral("2")});
    EXPECT_EQ(RawDatabase(applicationFile(QStringLiteral("Sales 2024.CUB"))).rows("SELECT sum(row_count) FROM facts"),
              QStringList{QStringLiteral("2")});
}

TEST_F(CubeFilesTest, EveryToolStartsOnACubeThatALoadLeftOlderThanItsFacts) {
    ASSERT_NO_FATAL_FAILURE(makeSales({QStringLiteral("North|Jan|10")}));
    ui::FormSet& forms = ui::forms(vtmain::deliverable());
    struct Tool {
        QStringList menu;
        ui::Form* form;  // the tool's window, closed again; nullptr for a modal one
    };
    const std::vector<Tool> tools{
        {{"Va&ntrel", "&New", "&PivotTable"}, &forms.get<vtmain::frmPivotReport>()},
        {{"Va&ntrel", "&New", "Data &Entry Worksheet"}, &forms.get<vtmain::frmDataEntrySheet>()},
        {{"Va&ntrel", "&New", "&Briefing Book"}, &forms.get<vtmain::frmBriefingBook>()},
        {{"Va&ntrel", "Organi&ze"}, nullptr},  // where backups are made
    };
    int rows = 1;
    for (const Tool& tool : tools) {
        SCOPED_TRACE(tool.menu.join(u'>').toStdString());
        stoppedLoad(QStringLiteral("South|Jan|%1").arg(++rows));
        ASSERT_TRUE(rebuildPending());
        ASSERT_EQ(cubeRows(), QString::number(rows - 1));
        if (!tool.form) {
            user().onModal(QStringLiteral("frmOrganize"), [&](ui::Form& f) {
                EXPECT_EQ(cubeRows(), QString::number(rows));
                Simulator(f).click(QStringLiteral("butClose"));
            });
        }
        ASSERT_TRUE(clickMenu(tool.menu));
        EXPECT_FALSE(rebuildPending());
        EXPECT_EQ(cubeRows(), QString::number(rows));
        if (tool.form) {
            EXPECT_TRUE(tool.form->visible());
            Simulator(*tool.form).close();
            pumpEvents();
        }
    }
}

}  // namespace
}  // namespace vt::host
