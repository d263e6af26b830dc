/*
 * Exercises the registry calls against real SQLite files in a registry folder of each test's own.
 * Most tests write through writeValue or seedKey and read back through readValue, each of which
 * opens its own Key and lets it close on return. Tests about handles, access rights or deletion
 * keep a Key open themselves. The last ones reach past the interface, with raw bytes, direct
 * SQLite connections and a second process, to check damaged, foreign, locked and shared files.
 */
#include "registry/registry.h"
#include "registry/seed.h"
#include "runtime/error.h"
#include "registry/testing/fresh_registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <sqlite3.h>

using namespace vt::reg;

namespace {

class Registry : public vt::testkit::FreshRegistry {};

const QString kDefaults = QStringLiteral("Software\\Vantrel\\Defaults");

// The value's type and data, or the failing status in `status`.
struct Read {
    // -1 is none of the registry's status codes, so a result that was not filled in cannot pass
    // for Success.
    int32_t status = -1;
    uint32_t type = 0;
    QByteArray data;
};

// The null size sets no limit on the data, so a long value comes back in one call. When the key
// cannot be opened, its status is answered and the type and data stay empty.
Read readValue(Root root, const QString& path, const QString& name) {
    Read r;
    Key key;
    r.status = openKey(root, path, KeyRead, key);
    if (r.status == Success) r.status = queryValue(key, name, &r.type, &r.data, nullptr);
    return r;
}

// createKey makes the missing keys of the path, so a test can write without seeding first. A
// refused createKey and a refused setValue look alike to the caller: both come back as the one
// status.
int32_t writeValue(Root root, const QString& path, const QString& name, uint32_t type, const QByteArray& data) {
    Key key;
    const int32_t status = createKey(root, path, KeyAllAccess, key);
    return status == Success ? setValue(key, name, type, data) : status;
}

QStringList subkeysOf(Root root, const QString& path) {
    Key key;
    QStringList names;
    // The marker entry keeps a key that cannot be opened apart from one without subkeys, which
    // gives an empty list.
    if (openKey(root, path, KeyRead, key) != Success) return {QStringLiteral("<cannot open>")};
    QString name;
    for (uint32_t i = 0; enumKey(key, i, name) == Success; ++i) names << name;
    return names;
}

// Names come in index order, which for values is creation order, so a test can compare the whole
// list at once.
QStringList valueNamesOf(Root root, const QString& path) {
    Key key;
    QStringList names;
    if (openKey(root, path, KeyRead, key) != Success) return {QStringLiteral("<cannot open>")};
    QString name;
    uint32_t type;
    for (uint32_t i = 0; enumValue(key, i, name, &type) == Success; ++i) names << name;
    return names;
}

}  // namespace

TEST_F(Registry, TypedValuesRoundTripWithNamesAndPathsWithoutRegardToCase) {
    const struct {
        const char* name;
        uint32_t type;
        QByteArray data;
    } values[] = {
        {"ApplicationDir", Sz, textData(QString::fromUtf8("/home/\xC3\xA9lise/VtApplications"))},
        {"ExcelHnd", Dword, dwordData(70000)},
        {"Flag", Binary, QByteArray("\xFF\xFF", 2)},
        {"Blob", Binary, QByteArray(3000, '\x7F')},
        {"List", MultiSz, multiTextData({"a", "b"})},
        {"Path", ExpandSz, textData("$HOME/x")},
        {"", Sz, textData("default value")},
    };
    // Written with outer backslashes and read below without them, in other case, so one pass
    // covers both path rules.
    for (const auto& v : values) ASSERT_EQ(writeValue(Root::CurrentUser, "\\" + kDefaults + "\\", v.name, v.type, v.data), Success);
    for (const auto& v : values) {
        // Upper-casing the name makes each lookup differ from the stored spelling; the empty name
        // stays empty and still finds the default value.
        const Read r = readValue(Root::CurrentUser, "SOFTWARE\\vantrel\\DEFAULTS", QString::fromUtf8(v.name).toUpper());
        EXPECT_EQ(r.status, Success) << v.name;
        EXPECT_EQ(r.type, v.type) << v.name;
        EXPECT_EQ(r.data, v.data) << v.name;
    }
    // 70000 is 0x11170, stored as the bytes 70 11 01 00, so a value cut to 16 bits would show up
    // here as 4464.
    EXPECT_EQ(dwordOf(readValue(Root::CurrentUser, kDefaults, "ExcelHnd").data), 70000);
    EXPECT_EQ(textOf(readValue(Root::CurrentUser, kDefaults, "").data), "default value");
}

TEST_F(Registry, QueryAsksForTheSizeThenReads) {
    ASSERT_EQ(writeValue(Root::CurrentUser, kDefaults, "Installed", Sz, textData("/opt/vt")), Success);
    Key key;
    ASSERT_EQ(openKey(Root::CurrentUser, kDefaults, KeyRead, key), Success);
    uint32_t type = 0, size = 0;
    QByteArray data;
    // With null data the call only reports the type and size, so the 0 passed in as size is not
    // taken as too little room.
    EXPECT_EQ(queryValue(key, "Installed", &type, nullptr, &size), Success);
    EXPECT_EQ(size, 8u);  // seven characters and the zero byte
    // A room of 0 is less than the 8 bytes needed: the call answers 234, leaves data alone and
    // puts 8 into size.
    size = 0;
    EXPECT_EQ(queryValue(key, "Installed", &type, &data, &size), MoreData);
    EXPECT_EQ(size, 8u);
    EXPECT_TRUE(data.isEmpty());
    // Passes on the size that the refused call filled in, the usual ask-then-read sequence.
    EXPECT_EQ(queryValue(key, "Installed", &type, &data, &size), Success);
    EXPECT_EQ(textOf(data), "/opt/vt");
}

TEST_F(Registry, MissingKeysAndValuesAreNotFoundAndReadingCreatesNothing) {
    EXPECT_EQ(readValue(Root::CurrentUser, kDefaults, "ApplicationDir").status, NotFound);
    EXPECT_EQ(readValue(Root::LocalMachine, "", "x").status, NotFound);
    // An empty list and not "<cannot open>": the root itself opens even while its file does not
    // exist.
    EXPECT_EQ(subkeysOf(Root::LocalMachine, ""), QStringList());
    // Checked before the first write of this test, since a write creates the file.
    EXPECT_FALSE(QFileInfo::exists(hiveFile(Root::CurrentUser)));
    EXPECT_FALSE(QFileInfo::exists(hiveFile(Root::LocalMachine)));

    ASSERT_EQ(writeValue(Root::CurrentUser, kDefaults, "a", Sz, textData("1")), Success);
    Key key;
    // Opened with full access, so that the deletions below answer 2 for a missing name and not 5
    // for a missing right.
    ASSERT_EQ(openKey(Root::CurrentUser, kDefaults, KeyAllAccess, key), Success);
    EXPECT_EQ(readValue(Root::CurrentUser, kDefaults, "b").status, NotFound);
    EXPECT_EQ(deleteValue(key, "b"), NotFound);
    EXPECT_EQ(deleteKey(key, "NoSuchKey"), NotFound);
    EXPECT_EQ(deleteValue(key, "A"), Success);
    EXPECT_EQ(readValue(Root::CurrentUser, kDefaults, "a").status, NotFound);
    // A Key that was never opened has its own status, 6, distinct from a missing key.
    Key closed;
    EXPECT_EQ(setValue(closed, "x", Sz, textData("x")), InvalidHandle);
}

TEST_F(Registry, SubkeysSortedWithoutRegardToCaseValuesInCreationOrder) {
    for (const char* name : {"gamma", "Beta", "alpha", "_x", "Delta"})
        ASSERT_EQ(seedKey(Root::LocalMachine, QStringLiteral("Software\\Vantrel\\") + name), Success);
    // "_x" comes first only when names are compared in lower case: "_" is 0x5F, below "a" (0x61)
    // but above "Z" (0x5A). A change to upper-case comparison would move it to the end.
    EXPECT_EQ(subkeysOf(Root::LocalMachine, "Software\\Vantrel"), QStringList({"_x", "alpha", "Beta", "Delta", "gamma"}));

    for (const char* name : {"zeta", "Alpha", "mid"}) ASSERT_EQ(writeValue(Root::CurrentUser, kDefaults, name, Dword, dwordData(1)), Success);
    // Replacing a value keeps its place and its first spelling.
    ASSERT_EQ(writeValue(Root::CurrentUser, kDefaults, "ZETA", Sz, textData("new")), Success);
    EXPECT_EQ(valueNamesOf(Root::CurrentUser, kDefaults), QStringList({"zeta", "Alpha", "mid"}));
    EXPECT_EQ(readValue(Root::CurrentUser, kDefaults, "zeta").type, Sz);

    Key key;
    ASSERT_EQ(openKey(Root::CurrentUser, kDefaults, KeyRead, key), Success);
    QString name;
    uint32_t type;
    // Three values fill the indexes 0 to 2, so 3 is the first one past the end. The key has no
    // subkeys, so for them index 0 is already past it.
    EXPECT_EQ(enumValue(key, 3, name, &type), NoMoreItems);
    EXPECT_EQ(enumKey(key, 0, name), NoMoreItems);
}

TEST_F(Registry, MachineKeysReadOnlyByTheirFile) {
    // Made while the file is still writable, so that the refusals below concern a key and a value
    // that exist.
    ASSERT_EQ(seedKey(Root::LocalMachine, "Software\\Vantrel\\Created", {SeedValue::text("someone", "")}), Success);
    EXPECT_FALSE(machineReadOnly());
    vt::testkit::setMachineKeysReadOnly(true);
    EXPECT_TRUE(machineReadOnly());
    Key key;
    // The key exists, so nothing would have to be created; asking for write access is enough to be
    // refused.
    EXPECT_EQ(createKey(Root::LocalMachine, "Software\\Vantrel\\Created", KeyAllAccess, key), AccessDenied);
    EXPECT_EQ(openKey(Root::LocalMachine, "Software\\Vantrel\\Created", SetValue, key), AccessDenied);
    // Reading stays allowed, and this open key serves the two refused changes that follow.
    ASSERT_EQ(openKey(Root::LocalMachine, "Software\\Vantrel\\Created", KeyRead, key), Success);
    EXPECT_EQ(setValue(key, "me", Sz, textData("")), AccessDenied);
    EXPECT_EQ(deleteValue(key, "someone"), AccessDenied);
    EXPECT_EQ(valueNamesOf(Root::LocalMachine, "Software\\Vantrel\\Created"), QStringList({"someone"}));
    // The installation still writes its machine defaults.
    EXPECT_EQ(seedKey(Root::LocalMachine, "Software\\Vantrel\\Defaults", {SeedValue::text("Installed", "/opt")}), Success);
    // The user's own keys are not affected.
    EXPECT_EQ(writeValue(Root::CurrentUser, kDefaults, "x", Sz, textData("x")), Success);
    // A key opened for reading does not write, whatever the root.
    Key readOnly;
    ASSERT_EQ(openKey(Root::CurrentUser, kDefaults, KeyRead, readOnly), Success);
    // The current-user file is writable, as the write above shows, so this 5 comes from the key's
    // own access, which lacks SetValue.
    EXPECT_EQ(setValue(readOnly, "y", Sz, textData("y")), AccessDenied);
}

TEST_F(Registry, EachLogonNameHasItsOwnUserKeys) {
    setLogonName("alice");
    ASSERT_EQ(writeValue(Root::CurrentUser, kDefaults, "ApplicationDir", Sz, textData("/a")), Success);
    setLogonName("Bob/..");  // a name that is no plain file name still gets a file of its own
    EXPECT_EQ(readValue(Root::CurrentUser, kDefaults, "ApplicationDir").status, NotFound);
    ASSERT_EQ(writeValue(Root::CurrentUser, kDefaults, "ApplicationDir", Sz, textData("/b")), Success);
    // The slash and the dots must not lead out of the folder: the file's parent has to be the
    // registry folder itself.
    EXPECT_EQ(QFileInfo(hiveFile(Root::CurrentUser)).absolutePath(), registryFolder());
    setLogonName("ALICE");  // logon names compare without regard to case
    // Getting "/a" and not "/b" also shows that the second user's write did not touch the first
    // user's file.
    EXPECT_EQ(textOf(readValue(Root::CurrentUser, kDefaults, "ApplicationDir").data), "/a");
}

TEST_F(Registry, DeletingKeys) {
    ASSERT_EQ(seedKey(Root::CurrentUser, "Software\\Vantrel\\Menu\\Sub", {SeedValue::dword("x", 1)}), Success);
    Key parent;
    // Both handles are opened before anything is deleted; the parent does the deleting, while
    // "sub" is kept to see what becomes of a handle whose key goes away.
    ASSERT_EQ(openKey(Root::CurrentUser, "Software\\Vantrel", KeyAllAccess, parent), Success);
    EXPECT_EQ(deleteKey(parent, "Menu"), AccessDenied);  // it still has a subkey
    Key sub;
    ASSERT_EQ(openKey(Root::CurrentUser, "Software\\Vantrel\\Menu\\Sub", KeyAllAccess, sub), Success);
    // The subkey may be a path of several levels, and only its last key is deleted. "Menu" then
    // has no subkeys left, so the same call that was refused above succeeds.
    EXPECT_EQ(deleteKey(parent, "menu\\SUB"), Success);
    EXPECT_EQ(deleteKey(parent, "Menu"), Success);
    EXPECT_EQ(subkeysOf(Root::CurrentUser, "Software\\Vantrel"), QStringList());
    // A handle to a deleted key says so.
    uint32_t type;
    // The path would give 2 if opened afresh; the handle opened earlier gives 1018 instead, for
    // reads and writes alike.
    EXPECT_EQ(queryValue(sub, "x", &type, nullptr, nullptr), KeyDeleted);
    EXPECT_EQ(setValue(sub, "y", Sz, textData("y")), KeyDeleted);
    // Creating it again starts empty.
    EXPECT_EQ(readValue(Root::CurrentUser, "Software\\Vantrel\\Menu\\Sub", "x").status, NotFound);
    // An empty subkey deletes the open key itself; a root is never deleted.
    ASSERT_EQ(seedKey(Root::CurrentUser, "Software\\Gone"), Success);
    Key gone, root;
    ASSERT_EQ(openKey(Root::CurrentUser, "Software\\Gone", KeyAllAccess, gone), Success);
    EXPECT_EQ(deleteKey(gone, ""), Success);
    // Only the key itself went; its sibling "Vantrel" is still there.
    EXPECT_EQ(subkeysOf(Root::CurrentUser, "Software"), QStringList({"Vantrel"}));
    ASSERT_EQ(openKey(Root::CurrentUser, "", KeyAllAccess, root), Success);
    // Full access was granted, so the refusal is about the root and not about the handle's rights.
    EXPECT_EQ(deleteKey(root, ""), AccessDenied);
}

TEST_F(Registry, FailingCallLeavesItsStatusAsTheLastSystemError) {
    // Cleared first, so that a code left by an earlier call cannot satisfy the check.
    vt::setLastSystemError(0);
    EXPECT_EQ(readValue(Root::CurrentUser, kDefaults, "x").status, NotFound);
    EXPECT_EQ(vt::lastSystemError(), NotFound);
}

TEST_F(Registry, SeededDocumentOpenerIsFoundThroughALeadingBackslash) {
    ASSERT_EQ(seedPdfOpener(), Success);
    // Follows the two steps of a file type lookup: the extension's default value names a class,
    // and the command is the default value of a key below that class.
    const QString docClass = textOf(readValue(Root::ClassesRoot, "\\.pdf", "").data);
    // Stops here when the class is missing, since the next path is built from it.
    ASSERT_FALSE(docClass.isEmpty());
    EXPECT_EQ(textOf(readValue(Root::ClassesRoot, "\\" + docClass + "\\shell\\Open\\command", "").data),
              "xdg-open \"%1\"");
}

TEST_F(Registry, DamagedFileGivesAClearErrorAndIsLeftAsItWas) {
    ASSERT_EQ(writeValue(Root::CurrentUser, kDefaults, "x", Sz, textData("x")), Success);
    // Closes the open database, so that the next call has to open the replaced file.
    closeAllHives();
    const QString file = hiveFile(Root::CurrentUser);
    // 27 characters repeated 200 times make 5400 bytes of plain text.
    const QByteArray garbage = QByteArray("this is no database at all ") .repeated(200);
    {
        // The inner block closes the file, so all of the text is written out before the registry
        // opens it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(garbage);
    }
    EXPECT_EQ(readValue(Root::CurrentUser, kDefaults, "x").status, BadDatabase);
    EXPECT_TRUE(lastErrorText().contains(file)) << lastErrorText().toStdString();
    EXPECT_TRUE(lastErrorText().contains("damaged")) << lastErrorText().toStdString();
    // A write must fail as well and not start a new database over the damaged one; the byte
    // comparison below confirms that.
    EXPECT_EQ(writeValue(Root::CurrentUser, kDefaults, "y", Sz, textData("y")), BadDatabase);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), garbage);
}

TEST_F(Registry, ForeignDatabaseIsNotTakenForAnEmptyHive) {
    const QString file = hiveFile(Root::LocalMachine);
    // SQLite creates a missing file but not its folder, and no registry call has made the folder
    // yet.
    QDir().mkpath(registryFolder());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    // The result is a sound SQLite file with a table that is not the registry's, so the refusal
    // has to rest on the content and not on the file format.
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE other(x); INSERT INTO other VALUES (1);", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    EXPECT_EQ(readValue(Root::LocalMachine, "Software", "x").status, BadDatabase);
    // Seeding gets past a read-only HKLM, but not past a foreign file.
    EXPECT_EQ(seedKey(Root::LocalMachine, "Software"), BadDatabase);
}

TEST_F(Registry, LockedFileAnswersAfterTheBusyTimeout) {
    ASSERT_EQ(writeValue(Root::CurrentUser, kDefaults, "x", Sz, textData("before")), Success);
    // Each blocked call below waits out the timeout, so 200 ms in place of 5000 keeps the test
    // short.
    setBusyTimeout(200);
    sqlite3* other = nullptr;
    // A second connection in this process stands in for another process: SQLite locks between
    // connections.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(hiveFile(Root::CurrentUser)).constData(), &other), SQLITE_OK);
    // An exclusive lock is taken at once and keeps readers out too, which is why the read below is
    // refused along with the write.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(writeValue(Root::CurrentUser, kDefaults, "x", Sz, textData("after")), LockViolation);
    EXPECT_TRUE(lastErrorText().contains("locked")) << lastErrorText().toStdString();
    EXPECT_EQ(readValue(Root::CurrentUser, kDefaults, "x").status, LockViolation);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // Still the old text: the write that timed out left nothing behind, and the calls work again
    // without reopening anything by hand.
    EXPECT_EQ(textOf(readValue(Root::CurrentUser, kDefaults, "x").data), "before");
    EXPECT_EQ(writeValue(Root::CurrentUser, kDefaults, "x", Sz, textData("after")), Success);
}

TEST_F(Registry, AnotherProcessSeesEachWriteAtOnce) {
    ASSERT_EQ(writeValue(Root::CurrentUser, kDefaults, "ExcelPath", Sz, textData("/usr/bin/host")), Success);
    // This process keeps its key open while the other one writes.
    Key key;
    ASSERT_EQ(openKey(Root::CurrentUser, kDefaults, KeyRead, key), Success);

    // Runs the helper program and gives its exit code and trimmed output. The child inherits
    // VANTREL_HOME from this process, so it uses the same registry files. For "read" the output is
    // what counts, as the exit code is 0 even when the value is missing; for "write" the exit code
    // is the status.
    auto probe = [](const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral(REGISTRY_PROBE), args);
        EXPECT_TRUE(p.waitForFinished(30000));
        return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).trimmed());
    };
    EXPECT_EQ(probe({"read", kDefaults, "ExcelPath"}).second, "/usr/bin/host");
    EXPECT_EQ(probe({"write", kDefaults, "ExcelPath", "/opt/other"}).first, 0);

    QByteArray data;
    uint32_t type;
    // Uses the key opened before the other process wrote, so a value remembered from that time
    // would fail the test.
    ASSERT_EQ(queryValue(key, "ExcelPath", &type, &data, nullptr), Success);
    EXPECT_EQ(textOf(data), "/opt/other");
}
