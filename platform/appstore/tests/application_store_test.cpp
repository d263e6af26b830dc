// The application store: items in and out byte for byte, names, order, absent things, refusals,
// and a writer killed in the middle of adding a large item.

#include "appstore/application_store.h"
#include "appstore/testing/store_kit.h"
#include "runtime/error.h"
#include "runtime/testing/expect_error.h"
#include "runtime/testing/test_env.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace vt {
namespace {

using testkit::errorNumberOf;
// Repeated here because the store's own constant is private to its source file.
constexpr int kNotAStore = 321;

// Gives each test a fresh folder with an empty store in it. The helpers write source files into
// that folder and read results back, so a test can compare what went in with what came out.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = testkit::freshFolder(QStringLiteral("store"));
        storePath = dir().filePath(QStringLiteral("Vantrel.VTS"));
        store.createStore(storePath);
    }
    // Injected failures are kept outside the fixture; one that was not used up would otherwise
    // reach the next test.
    void TearDown() override { storehooks::clearStoreFailures(); }

    QDir dir() const { return QDir(folder); }
    // The file is closed when the function returns, so the content is on disk before the caller
    // uses the path.
    QString writeFile(const QString& name, const QByteArray& content) const {
        const QString path = dir().filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return path;
    }
    static QByteArray readFile(const QString& path) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    QByteArray extracted(const QString& name, int type) {
        const QString target = dir().filePath(QStringLiteral("out.bin"));
        QFile::remove(target);
        if (!store.extractItem(storePath, name, target, type)) return QByteArray("<none>");
        return readFile(target);
    }
    // Walks the items by index from 1, so the list shows the order the store itself reports.
    QStringList names(int type) {
        QStringList out;
        for (int i = 1; i <= store.itemCount(storePath, type); ++i) out << store.itemName(storePath, i, type);
        return out;
    }
    // The same seed gives the same bytes on each run, so a failure can be repeated.
    static QByteArray randomBytes(qsizetype size, quint32 seed) {
        QByteArray bytes(size, Qt::Uninitialized);
        QRandomGenerator gen(seed);
        for (qsizetype i = 0; i < size; ++i) bytes[i] = static_cast<char>(gen.generate() & 0xff);
        return bytes;
    }

    applicationStore store;
    QString folder;
    QString storePath;
};

TEST_F(StoreTest, ItemsComeBackByteForByteInTheOrderTheyWereAdded) {
    // The length is given because the content starts with a zero byte, where a plain string would
    // end. The 11 bytes are the five leading ones, the five of " tail" and the literal's closing
    // zero.
    const QByteArray binary("\0\r\n\x01\xff tail", 11);
    // 3 MiB and 17 bytes make 3145745, an odd size, so a transfer in chunks of an even size ends
    // with a partial one.
    const QByteArray large = randomBytes(3 * 1024 * 1024 + 17, 7);  // several transfer chunks
    EXPECT_EQ(store.addItem(storePath, QStringLiteral("Sales"), writeFile("a", binary), 1), QStringLiteral("Sales"));
    store.addItem(storePath, QStringLiteral(" Budget 2000 "), writeFile("b", large), 1);
    // The same name under another type is a separate item and must not replace the first.
    store.addItem(storePath, QStringLiteral("Sales"), writeFile("c", "a profile"), 2);
    store.addItem(storePath, QStringLiteral("Empty"), writeFile("d", QByteArray()), 1);

    EXPECT_EQ(names(1), QStringList({"Sales", " Budget 2000 ", "Empty"}));
    EXPECT_EQ(names(2), QStringList({"Sales"}));
    EXPECT_EQ(store.itemCount(storePath, 3), 0);
    EXPECT_EQ(extracted(QStringLiteral("Sales"), 1), binary);
    EXPECT_EQ(extracted(QStringLiteral(" budget 2000 "), 1), large);
    EXPECT_EQ(extracted(QStringLiteral("SALES"), 2), QByteArray("a profile"));
    // An item of no bytes still exists: the extraction succeeds and writes an empty file.
    EXPECT_EQ(extracted(QStringLiteral("Empty"), 1), QByteArray());
    EXPECT_EQ(store.findItem(storePath, QStringLiteral("sAlEs"), 1), QStringLiteral("Sales"));
    // Spaces at the ends belong to the name, so the trimmed spelling finds nothing.
    EXPECT_EQ(store.findItem(storePath, QStringLiteral("Budget 2000"), 1), QString());
    EXPECT_TRUE(QFile::exists(dir().filePath("b")));  // the source stays
}

TEST_F(StoreTest, NamesCompareWithoutRegardToCaseBeyondAscii) {
    store.addItem(storePath, QStringLiteral("Ärger Übersicht"), writeFile("a", "1"), 4);
    // Folding only the ASCII letters, as SQLite's NOCASE does, would miss the umlauts here.
    EXPECT_EQ(store.findItem(storePath, QStringLiteral("äRGER üBERSICHT"), 4), QStringLiteral("Ärger Übersicht"));
    store.addItem(storePath, QStringLiteral("ÄRGER ÜBERSICHT"), writeFile("b", "2"), 4);
    // The second add replaced the first item, and the stored name took the newer spelling.
    EXPECT_EQ(names(4), QStringList({"ÄRGER ÜBERSICHT"}));
}

TEST_F(StoreTest, AddingAnExistingNameReplacesTheItemInItsPlace) {
    // Each name also serves as the source file's name and its content.
    for (const char* n : {"North", "South", "East"}) store.addItem(storePath, QString::fromUtf8(n), writeFile(n, n), 0);
    store.addItem(storePath, QStringLiteral("SOUTH"), writeFile("new", "replaced"), 0);
    // The replaced item stays second although it was written last.
    EXPECT_EQ(names(0), QStringList({"North", "SOUTH", "East"}));
    EXPECT_EQ(extracted(QStringLiteral("south"), 0), QByteArray("replaced"));
    EXPECT_TRUE(store.deleteItem(storePath, QStringLiteral("north"), 0));
    // The first call removed the item, so the second finds nothing to delete.
    EXPECT_FALSE(store.deleteItem(storePath, QStringLiteral("north"), 0));
    EXPECT_EQ(names(0), QStringList({"SOUTH", "East"}));
    // After a deletion a new item still goes to the end, not into the gap.
    store.addItem(storePath, QStringLiteral("West"), writeFile("w", "w"), 0);
    EXPECT_EQ(names(0), QStringList({"SOUTH", "East", "West"}));
    // Three items are left, so 4 is just past the last index and 0 just before the first.
    EXPECT_EQ(store.itemName(storePath, 4, 0), QString());
    EXPECT_EQ(store.itemName(storePath, 0, 0), QString());
}

TEST_F(StoreTest, AbsentPathsFilesAndItemsGiveNeutralResults) {
    const QString missing = dir().filePath(QStringLiteral("none/Vantrel.VTS"));
    // The target already has content, so an extraction that cleared it before finding the item
    // would show.
    const QString target = writeFile(QStringLiteral("target"), "keep me");
    for (const QString& s : {QString(), missing}) {
        EXPECT_EQ(store.itemCount(s, 1), 0);
        EXPECT_EQ(store.findItem(s, QStringLiteral("Sales"), 1), QString());
        EXPECT_EQ(store.itemName(s, 1, 1), QString());
        EXPECT_FALSE(store.deleteItem(s, QStringLiteral("Sales"), 1));
        EXPECT_FALSE(store.extractItem(s, QStringLiteral("Sales"), target, 1));
        // There is no result to compare; returning without an error is the check.
        store.optimizeStore(s);
    }
    EXPECT_FALSE(store.extractItem(storePath, QString(), target, 1));
    EXPECT_FALSE(store.extractItem(storePath, QStringLiteral("Sales"), target, 1));
    EXPECT_EQ(readFile(target), QByteArray("keep me"));
    // Adding does not create a store, and the source exists, so the error can only concern the
    // store file.
    EXPECT_EQ(errorNumberOf([&] { store.addItem(missing, QStringLiteral("Sales"), target, 1); }), err::FileNotFound);
    EXPECT_FALSE(QFileInfo::exists(missing));
}

// Item names become file names in the callers; a name that is not a plain file name is refused.
TEST_F(StoreTest, NamesThatCannotBeFileNamesAreRefusedAndNothingIsStored) {
    const QString source = writeFile(QStringLiteral("src"), "content");
    // An empty name, one character past the limit of 255, both kinds of path separator, a drive
    // colon, the parent folder and control characters.
    const QStringList refused = {QString(), QString(256, QLatin1Char('n')), QStringLiteral("../Vantrel"),
                                 QStringLiteral("..\\..\\etc"), QStringLiteral("a/b"), QStringLiteral("C:Sales"),
                                 QStringLiteral(".."), QStringLiteral("Tab\there"), QStringLiteral("Line\r\n")};
    for (const QString& name : refused) {
        EXPECT_EQ(errorNumberOf([&] { store.addItem(storePath, name, source, 1); }), err::InvalidProcedureCall)
            << name.toStdString();
    }
    EXPECT_EQ(store.itemCount(storePath, 1), 0);
    // Exactly 255 characters is still allowed, as are dots, spaces and parentheses inside a name.
    store.addItem(storePath, QString(255, QLatin1Char('n')), source, 1);
    store.addItem(storePath, QStringLiteral("Sales.2000 (copy)"), source, 1);
    EXPECT_EQ(store.itemCount(storePath, 1), 2);
}

TEST_F(StoreTest, FailuresRaiseTheRuntimeError) {
    // Plain text without an SQLite header, under a name that looks like a store's, so only the
    // content can give it away.
    const QString text = writeFile(QStringLiteral("Other.VTS"), QByteArray(4096, 'x'));
    const QString source = writeFile(QStringLiteral("src"), "content");
    struct Case {
        const char* what;
        std::function<void()> call;
        int number;
    };
    const std::vector<Case> cases = {
        {"create over a file that is not a store", [&] { store.createStore(text); }, kNotAStore},
        {"count in a file that is not a store", [&] { store.itemCount(text, 1); }, kNotAStore},
        {"add to a file that is not a store", [&] { store.addItem(text, QStringLiteral("A"), source, 1); }, kNotAStore},
        {"find in a folder", [&] { store.findItem(folder, QStringLiteral("A"), 1); }, kNotAStore},
        {"missing source", [&] { store.addItem(storePath, QStringLiteral("A"), dir().filePath("nope"), 1); },
         err::FileNotFound},
        {"create in a missing folder", [&] { store.createStore(dir().filePath("none/Vantrel.VTS")); }, err::PathNotFound},
    };
    for (const auto& c : cases) EXPECT_EQ(errorNumberOf(c.call), c.number) << c.what;
    // The refused create and add must not have changed a byte of the foreign file.
    EXPECT_EQ(readFile(text), QByteArray(4096, 'x'));

    store.addItem(storePath, QStringLiteral("A"), source, 1);
    // The item exists this time, so the error comes from the target's missing folder.
    EXPECT_EQ(errorNumberOf([&] { store.extractItem(storePath, QStringLiteral("A"), dir().filePath("none/x"), 1); }),
              err::PathNotFound);
    // The failure is injected for one call and raised before the store is touched, so "B" is not
    // stored and the count stays at 1.
    storehooks::injectStoreFailure(QStringLiteral("addItem"), err::PermissionDenied);
    EXPECT_EQ(errorNumberOf([&] { store.addItem(storePath, QStringLiteral("B"), source, 1); }), err::PermissionDenied);
    EXPECT_EQ(store.itemCount(storePath, 1), 1);
}

// A store that another holder keeps locked past the wait is reported as in use, not as damaged.
TEST_F(StoreTest, AStoreLockedElsewhereIsReportedInUse) {
    store.addItem(storePath, QStringLiteral("A"), writeFile(QStringLiteral("src"), "content"), 1);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(storePath.toUtf8().constData(), &other), SQLITE_OK);
    // An exclusive lock keeps readers out as well, so even counting has to wait and then fail.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Caught by hand because the description and the source are checked along with the number.
    try {
        store.itemCount(storePath, 1);
        ADD_FAILURE() << "no error";
    } catch (const VtError& e) {
        EXPECT_EQ(e.number(), 3218);
        EXPECT_EQ(e.description(), QStringLiteral("The application store %1 is in use by another process.").arg(storePath));
        EXPECT_EQ(e.source(), QStringLiteral("applicationStore"));
    }
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // Once the lock is gone the same call works, and the item is still there.
    EXPECT_EQ(store.itemCount(storePath, 1), 1);
}

TEST_F(StoreTest, CreateLeavesAStoreAloneAndTheStoreIsFoundWhateverTheCaseOfItsName) {
    store.addItem(storePath, QStringLiteral("Sales"), writeFile("a", "x"), 1);
    // Where file names are case-sensitive, opening this spelling directly would make a second
    // file; the listing below must show one file, in its first spelling.
    store.createStore(dir().filePath(QStringLiteral("vantrel.vts")));
    EXPECT_EQ(store.itemCount(dir().filePath(QStringLiteral("Vantrel.vts")), 1), 1);
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.vts"), QStringLiteral("*.VTS")}, QDir::Files),
              QStringList({"Vantrel.VTS"}));
}

TEST_F(StoreTest, OptimizeGivesBackTheSpaceOfDeletedItems) {
    store.addItem(storePath, QStringLiteral("Big"), writeFile("big", randomBytes(2 * 1024 * 1024, 3)), 9);
    store.addItem(storePath, QStringLiteral("Small"), writeFile("small", "small"), 9);
    store.deleteItem(storePath, QStringLiteral("Big"), 9);
    // SQLite keeps the pages of deleted rows in the file for reuse, so the size still includes the
    // 2 MiB of "Big" here.
    const qint64 before = QFileInfo(storePath).size();
    store.optimizeStore(storePath);
    EXPECT_LT(QFileInfo(storePath).size(), before / 4);
    EXPECT_EQ(extracted(QStringLiteral("Small"), 9), QByteArray("small"));
}

TEST_F(StoreTest, TheStoreIsAPlainSQLiteFileWithItsTables) {
    store.addItem(storePath, QStringLiteral("Sales"), writeFile("a", "x"), 1);
    sqlite3* raw = nullptr;
    // Read through SQLite directly, so the check does not depend on the store's own code.
    ASSERT_EQ(sqlite3_open_v2(storePath.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    // One row with three values: the table names in alphabetical order, the single item as
    // name/type/size, and the journal mode.
    sqlite3_prepare_v2(raw,
                       "SELECT (SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_schema WHERE type = 'table' "
                       "ORDER BY name)), (SELECT name || '/' || type || '/' || size FROM items), "
                       "(SELECT journal_mode FROM pragma_journal_mode)",
                       -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "items,store_meta");
    // The size is 1 because the source held the single byte "x".
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), "Sales/1/1");
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)), "delete");
    sqlite3_finalize(st);
    sqlite3_close(raw);
}

TEST_F(StoreTest, TheRecorderKeepsEveryCallAndTheContentAdded) {
    // Created after SetUp has made the store, so that createStore call is not among the two
    // expected below.
    storehooks::StoreRecorder recorder;
    const QString source = writeFile(QStringLiteral("src"), "profile text");
    store.addItem(storePath, QStringLiteral("Load"), source, 2);
    // With the source gone, the content checked below can only be the recorder's copy.
    QFile::remove(source);
    store.findItem(storePath, QStringLiteral("Load"), 2);
    ASSERT_EQ(recorder.calls().size(), 2u);
    EXPECT_EQ(recorder.calls()[0].operation, QStringLiteral("addItem"));
    EXPECT_EQ(recorder.calls()[0].name, QStringLiteral("Load"));
    EXPECT_EQ(recorder.calls()[0].type, 2);
    EXPECT_EQ(recorder.calls()[0].content, QByteArray("profile text"));
    EXPECT_EQ(recorder.calls()[1].operation, QStringLiteral("findItem"));
}

// A child process adds three small items and then a large one, and is killed while the large one
// is being written. The store then opens with the three items intact and without the fourth.
TEST_F(StoreTest, AWriterKilledInTheMiddleOfAddingALargeItemLeavesEveryEarlierItem) {
    // The child gets the store path first, then the three small files, then the large one.
    QStringList args{storePath};
    std::vector<QByteArray> contents;
    for (int i = 0; i < 3; ++i) {
        // Sizes of 102400, 102401 and 102402 bytes with seeds 10 to 12, so a mix-up between items
        // would show.
        contents.push_back(randomBytes(100 * 1024 + i, 10 + i));
        args << writeFile(QStringLiteral("item%1").arg(i), contents.back());
    }
    const QString big = dir().filePath(QStringLiteral("big"));
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray block = randomBytes(1024 * 1024, 99);
        // 400 MiB from one repeated block: large enough that the child is still writing when it is
        // killed.
        for (int i = 0; i < 400; ++i) f.write(block);
    }
    args << big;
    const qint64 sizeBefore = QFileInfo(storePath).size();

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(VT_STORE_CRASH_CHILD), args);
    ASSERT_TRUE(child.waitForStarted(10000));
    QByteArray out;
    while (!out.contains("adding 4") && child.waitForReadyRead(30000)) out += child.readAllStandardOutput();
    // The loop above also ends when the child exits or stays silent for 30 seconds; the output
    // then tells how far it came.
    ASSERT_TRUE(out.contains("adding 4")) << out.constData();
    // Wait until the large item is well on its way into the file, then kill.
    const QString journal = storePath + QStringLiteral("-journal");
    QElapsedTimer timer;
    timer.start();
    // SQLite moves changed pages into the main file before the commit when its cache is full.
    // Growth of 64 MiB therefore means uncommitted data is already in the store, which recovery
    // has to take out again. The loop gives up after 60 seconds.
    while (QFileInfo(storePath).size() < sizeBefore + 64 * 1024 * 1024 && timer.elapsed() < 60000)
        QThread::usleep(200);
    ASSERT_TRUE(QFileInfo::exists(journal));
    child.kill();
    ASSERT_TRUE(child.waitForFinished(10000));
    ASSERT_FALSE(child.readAllStandardOutput().contains("added 4"));
    // In DELETE mode a commit removes the journal, so finding it after the kill shows that the
    // transaction never finished.
    ASSERT_TRUE(QFileInfo::exists(journal));  // killed inside the transaction

    // The first access finds the leftover journal, and SQLite undoes the unfinished write before
    // anything is read.
    EXPECT_EQ(names(8), QStringList({"Item1", "Item2", "Item3"}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(extracted(QStringLiteral("Item%1").arg(i + 1), 8), contents[i]) << i;
    // Recovery removes the journal once the old content is back.
    EXPECT_FALSE(QFileInfo::exists(journal));
    // The recovered store must also accept writes; args.at(1) is the first small file, since the
    // store path stands at 0.
    store.addItem(storePath, QStringLiteral("Item4"), args.at(1), 8);
    EXPECT_EQ(store.itemCount(storePath, 8), 4);
}

}  // namespace
}  // namespace vt
