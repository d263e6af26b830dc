/*
 * Runs the settings helpers against a registry and against ini files, comparing returned statuses,
 * values and lists with what was stored. The root argument picks the store: a root name in either
 * case selects the registry, the path of an existing file selects that ini file, and anything else
 * is refused with 99. Tests prepare data through the helpers, through direct seeding or by writing
 * an ini file, then read it back. The other statuses that recur are 0 for success, 2 for not found
 * and 5 for access denied.
 */
#include "common/registry.h"

#include "registry/registry.h"
#include "registry/seed.h"
#include "registry/testing/fresh_registry.h"

#include <QFile>
#include <QFileInfo>

using namespace vt;
using namespace vt::common;

namespace {

class Settings : public vt::testkit::FreshRegistry {};

const QString kKey = QStringLiteral("Software\\Vantrel\\Defaults");

// Built from a QChar because a literal "\0" would convert to an empty string. The expected lists
// below need real NUL characters.
QString nul() { return QString(QChar(0)); }

// The type and size the registry holds for a value.
std::pair<uint32_t, uint32_t> stored(reg::Root root, const QString& path, const QString& name) {
    reg::Key key;
    uint32_t type = 0, size = 0;
    // Passing null for the data asks for type and size only. A missing key or value gives {0, 0},
    // which matches no row of the round-trip table since the stored sizes there are at least 1.
    if (reg::openKey(root, path, reg::KeyRead, key) != reg::Success ||
        reg::queryValue(key, name, &type, nullptr, &size) != reg::Success)
        return {0, 0};
    return {type, size};
}

QString writeIni(const QByteArray& bytes) {
    const QString path = vt::testkit::freshFolder(QStringLiteral("ini")) + QStringLiteral("/app.ini");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    // The file is closed when f goes out of scope, so the bytes are flushed before the caller
    // opens the path.
    return path;
}

}  // namespace

TEST_F(Settings, EachTypeLetterRoundTripsWithLetterAndRootInAnyCase) {
    const struct {
        const char* root;
        const char* letter;
        Variant value;
        uint32_t type;
        // Bytes in the store. Text counts its closing NUL, so the ten characters of "/data/apps"
        // take 11 and an empty text takes 1; a Boolean takes 2.
        uint32_t size;
    } cases[] = {
        {"HKCU", "S", Variant("/data/apps"), reg::Sz, 11},
        {"hkcu", "s", Variant(""), reg::Sz, 1},
        {"HKLM", "D", Variant(int32_t(70000)), reg::Dword, 4},
        {"Hkcu", "d", Variant(int32_t(-1)), reg::Dword, 4},
        {"HKCR", "B", Variant(true), reg::Binary, 2},
        {"hku", "b", Variant(false), reg::Binary, 2},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Names run from v1 to v6 in table order, so the check after the loop finds the HKCR
        // Boolean under v5.
        const QString name = QStringLiteral("v%1").arg(++n);
        ASSERT_EQ(fWriteValue(c.root, kKey, name, c.letter, c.value), 0) << name.toStdString();
        reg::Root root = QString(c.root).toUpper() == "HKLM"   ? reg::Root::LocalMachine
                         : QString(c.root).toUpper() == "HKCR" ? reg::Root::ClassesRoot
                         : QString(c.root).toUpper() == "HKU"  ? reg::Root::Users
                                                               : reg::Root::CurrentUser;
        // Looks past the helpers at the stored form, as a write and a read that shared the same
        // mistake would still agree with each other.
        EXPECT_EQ(stored(root, kKey, name), std::make_pair(c.type, c.size)) << name.toStdString();
        Variant read;
        // The default differs from all the values in the table, so a read that fell back to it
        // would fail the comparison.
        EXPECT_EQ(fReadValue(c.root, kKey, name, c.letter, Variant("dflt"), read), 0) << name.toStdString();
        EXPECT_EQ(read, c.value) << name.toStdString();
    }
    // A Boolean True is stored with all bits set.
    reg::Key key;
    QByteArray data;
    uint32_t type;
    ASSERT_EQ(reg::openKey(reg::Root::ClassesRoot, kKey, reg::KeyRead, key), 0);
    ASSERT_EQ(reg::queryValue(key, "v5", &type, &data, nullptr), 0);
    EXPECT_EQ(data, QByteArray("\xFF\xFF", 2));
}

TEST_F(Settings, MissingValueGivesNotFoundAndTheDefault) {
    Variant v;
    // Here the key itself is missing. After the next write the key exists and only the value is
    // missing, and the status is 2 both times.
    EXPECT_EQ(fReadValue("HKCU", kKey, "ApplicationDir", "S", Variant("dflt"), v), 2);
    EXPECT_EQ(v, Variant("dflt"));
    ASSERT_EQ(fWriteValue("HKCU", kKey, "Other", "S", ""), 0);
    EXPECT_EQ(fReadValue("HKCU", kKey, "ApplicationDir", "D", Variant(int32_t(7)), v), 2);
    EXPECT_EQ(v, Variant(int32_t(7)));
    // A value too long for the letter's room is not read.
    ASSERT_EQ(fWriteValue("HKCU", kKey, "Text", "S", "longer than two bytes"), 0);
    // The text takes 22 bytes with its closing NUL, while the letter B has room for 2. The default
    // is handed back along with the error status.
    EXPECT_EQ(fReadValue("HKCU", kKey, "Text", "B", Variant(false), v), reg::MoreData);
    EXPECT_EQ(v, Variant(false));
}

TEST_F(Settings, RefusedInputAnswers99AndWritesNothing) {
    const QString missingFile = vt::testkit::freshFolder("none") + "/missing.ini";
    const struct {
        const char* what;
        QString root;
        const char* letter;
        Variant value;
    } cases[] = {
        {"unknown root", "HKXX", "S", Variant("x")},
        {"missing file as root", missingFile, "S", Variant("x")},
        {"unknown type letter", "HKCU", "X", Variant("x")},
        {"empty type letter", "HKCU", "", Variant("x")},
        {"text that is no number", "HKCU", "D", Variant("abc")},
        {"number beyond 32 bits", "HKCU", "D", Variant(3e10)},
        {"text that is no Boolean", "HKCU", "B", Variant("maybe")},
        {"Null as text", "HKCU", "S", Variant::null()},
    };
    // Both the address and the value are checked before anything is created: "abc" and 3e10 do not
    // fit a 32-bit number, and Null does not pass as text.
    for (const auto& c : cases) EXPECT_EQ(fWriteValue(c.root, kKey, "v", c.letter, c.value), 99) << c.what;
    // Not even the key was made, and no file was created.
    QString keys;
    // Status 2 for the parent shows that no refused write created part of the key path.
    EXPECT_EQ(fEnumKey("HKCU", "Software\\Vantrel", keys), 2);
    EXPECT_FALSE(QFileInfo::exists(missingFile));

    // With a value really stored, the 99 below can only come from the root or the letter, not from
    // a missing value.
    ASSERT_EQ(fWriteValue("HKCU", kKey, "v", "S", "stored"), 0);
    for (const QString& root : {QString("HKXX"), missingFile}) {
        Variant read;
        EXPECT_EQ(fReadValue(root, kKey, "v", "S", Variant("dflt"), read), 99);
        EXPECT_EQ(read, Variant("dflt"));
    }
    Variant read;
    EXPECT_EQ(fReadValue("HKCU", kKey, "v", "Q", Variant("dflt"), read), 99);  // nothing read is no success
    EXPECT_EQ(read, Variant("dflt"));
    // The list is passed in filled, to show that a refused call leaves it untouched.
    QString list = "unchanged";
    EXPECT_EQ(fEnumValue("nowhere", kKey, list), 99);
    EXPECT_EQ(fEnumKey("HKXX", kKey, list), 99);
    EXPECT_EQ(fDeleteKey("HKXX", kKey, "x"), 99);
    EXPECT_EQ(fDeleteValue("HKXX", kKey, "x"), 99);
    EXPECT_EQ(list, "unchanged");
}

TEST_F(Settings, KeyListsEndWithNulsAndAppend) {
    QString list;
    ASSERT_EQ(fWriteValue("HKCU", kKey, "x", "S", "x"), 0);
    EXPECT_EQ(fEnumKey("HKCU", kKey, list), 0);
    EXPECT_EQ(list, nul() + nul());  // no subkeys: two NULs

    // Written out of order on purpose. The list comes back sorted without regard to case:
    // "preferences" stands before "Quillfold", where a plain comparison of character codes would
    // put it last.
    for (const char* sub : {"Quillfold", "Menu", "preferences"})
        ASSERT_EQ(fWriteValue("HKCU", QStringLiteral("Software\\Vantrel\\") + sub, "x", "D", 1), 0);
    list = "prefix";
    EXPECT_EQ(fEnumKey("HKCU", "Software\\Vantrel", list), 0);
    // One NUL closes each name and one more closes the list, hence two at the end. The names are
    // added after the text already in the list, so a caller wanting only the names must clear it
    // first.
    EXPECT_EQ(list, "prefix" "Defaults" + nul() + "Menu" + nul() + "preferences" + nul() + "Quillfold" + nul() + nul());

    list = "kept";
    EXPECT_EQ(fEnumKey("HKCU", "Software\\Nothing", list), 2);
    EXPECT_EQ(list, "kept");
    // Subkeys cannot be listed from an ini file, although the values of a section can.
    EXPECT_EQ(fEnumKey(writeIni("[s]\r\n"), "s", list), reg::InvalidHandle);
}

TEST_F(Settings, ValueListsTextsAndNumbersAndSkipsOtherKinds) {
    ASSERT_EQ(reg::seedKey(reg::Root::CurrentUser, kKey,
                           {reg::SeedValue::text("Installed", "/opt/vt"), reg::SeedValue::dword("Count", 5),
                            reg::SeedValue::multiText("Several", {"a", "b"}), reg::SeedValue::boolean("Flag", true),
                            reg::SeedValue::binary("Three", QByteArray("abc")),
                            reg::SeedValue::binary("Byte", QByteArray("\xC8", 1)),
                            reg::SeedValue::expandText("Expand", "$HOME")}),
              0);
    QString list;
    EXPECT_EQ(fEnumValue("HKCU", kKey, list), 0);
    // The order is that of seeding, not of the alphabet. "Several", "Three" and "Expand" are left
    // out: multiple text, binary data of three bytes and expandable text have no form in this
    // list. The single byte C8 is read without a sign and gives 200, while the Boolean gives -1.
    EXPECT_EQ(list, "Installed=/opt/vt" + nul() + "Count=5" + nul() + "Flag=-1" + nul() + "Byte=200" + nul() + nul());

    ASSERT_EQ(reg::seedKey(reg::Root::CurrentUser, "Software\\Empty"), 0);
    list.clear();
    // A key without values succeeds with just the two closing NULs, which sets it apart from a
    // missing key with status 2.
    EXPECT_EQ(fEnumValue("hkcu", "Software\\Empty", list), 0);
    EXPECT_EQ(list, nul() + nul());
    EXPECT_EQ(fEnumValue("HKCU", "Software\\Missing", list), 2);
}

TEST_F(Settings, DeletingWhatIsMissingSucceeds) {
    EXPECT_EQ(fDeleteKey("HKCU", "Software\\Nothing", "Sub"), 0);
    EXPECT_EQ(fDeleteValue("HKCU", "Software\\Nothing", "v"), 0);
    ASSERT_EQ(fWriteValue("HKCU", "Software\\Vantrel\\Menu", "display0", "D", -1), 0);
    EXPECT_EQ(fDeleteKey("HKCU", "Software\\Vantrel", "Menu\\Gone"), 0);
    // The name is matched without regard to case. The read that follows comes before the key is
    // deleted, so its status 2 proves the removal of the value alone.
    EXPECT_EQ(fDeleteValue("HKCU", "Software\\Vantrel\\Menu", "DISPLAY0"), 0);
    Variant v;
    EXPECT_EQ(fReadValue("HKCU", "Software\\Vantrel\\Menu", "display0", "D", 0, v), 2);
    EXPECT_EQ(fDeleteKey("HKCU", "Software\\Vantrel", "menu"), 0);
    QString list;
    EXPECT_EQ(fEnumKey("HKCU", "Software\\Vantrel", list), 0);
    EXPECT_EQ(list, nul() + nul());
}

TEST_F(Settings, ReadOnlyMachineKeysAnswerAccessDenied) {
    ASSERT_EQ(reg::seedKey(reg::Root::LocalMachine, "Software\\Vantrel\\Created", {reg::SeedValue::text("other", "")}), 0);
    // Has to follow the seeding, which writes to the same machine root.
    vt::testkit::setMachineKeysReadOnly(true);
    EXPECT_EQ(fWriteValue("HKLM", "Software\\Vantrel\\Created", "me", "S", ""), 5);
    EXPECT_EQ(fDeleteValue("HKLM", "Software\\Vantrel\\Created", "other"), 5);
    EXPECT_EQ(fDeleteKey("HKLM", "Software\\Vantrel", "Created"), 5);
    Variant v;
    EXPECT_EQ(fReadValue("HKLM", "Software\\Vantrel\\Created", "other", "S", "dflt", v), 0);
    // The stored text is empty, so getting "" instead of "dflt" shows that reading still works on
    // a read-only key.
    EXPECT_EQ(v, Variant(""));
}

TEST_F(Settings, IniFileChosenByAnExistingPath) {
    const QString ini = writeIni("[Paths]\r\nData=/srv\r\nCount=12\r\n");
    Variant v;
    EXPECT_EQ(fReadValue(ini, "paths", "DATA", "S", "dflt", v), 0);
    EXPECT_EQ(v, Variant("/srv"));
    // Unlike the registry, an ini file reports success for a missing entry; only the default tells
    // the caller that nothing was found.
    EXPECT_EQ(fReadValue(ini, "Paths", "Missing", "S", "dflt", v), 0);
    EXPECT_EQ(v, Variant("dflt"));
    EXPECT_EQ(fReadValue(ini, "Paths", "Count", "D", 0, v), 0);
    EXPECT_EQ(v, Variant(int32_t(12)));
    EXPECT_EQ(fReadValue(ini, "Paths", "Data", "B", 0, v), 0);  // not a number: 0
    EXPECT_EQ(v, Variant(int32_t(0)));

    // Numbers can be read from an ini file with D but not written with it. The list below still
    // shows Count=12.
    EXPECT_EQ(fWriteValue(ini, "Paths", "Count", "D", 13), 99);
    // The letter S turns the number into the text "2.5" and creates the missing section.
    EXPECT_EQ(fWriteValue(ini, "New", "Name", "S", 2.5), 0);
    // Deleting from an ini file empties the entry and keeps its name, so the list below starts
    // with "Data=" and no text.
    EXPECT_EQ(fDeleteValue(ini, "Paths", "Data"), 0);
    QString list = "x";
    EXPECT_EQ(fEnumValue(ini, "PATHS", list), 0);
    EXPECT_EQ(list, "x" "Data=" + nul() + "Count=12" + nul() + nul());
    EXPECT_EQ(fReadValue(ini, "new", "name", "S", "", v), 0);
    EXPECT_EQ(v, Variant("2.5"));
}

TEST_F(Settings, FuzzyIniLookup) {
    // "DATASET" comes first to show that a section merely beginning with the wanted text does not
    // match "data", whereas "My Data", which ends with it, does. The last line has no line end and
    // must still be read.
    const QString ini = writeIni(
        "[DATASET]\r\n"
        "PATH=wrong section\r\n"
        "[My Data]\r\n"
        "  other = 1\r\n"
        "  PathName=c:\\x  \r\n"
        "[data ]\r\n"
        "path=second\r\n"
        "[Last data]\r\n"
        "final=on the last line");
    struct {
        const char* section;
        const char* entry;
        int status;
        const char* value;
        // The section argument is also an output: it receives the upper-case name of the matched
        // section, or the asked name in upper case if none matched.
        const char* sectionAfter;
    } cases[] = {
        {"data", "path", 0, "C:\\X", "MY DATA"},
        {"Data", "PATHNAME=", 0, "C:\\X", "MY DATA"},
        {"DATA", "Final", 0, "ON THE LAST LINE", "LAST DATA"},
        {"data", "none", 99, "dflt", "LAST DATA"},
        {"dataset", "path", 0, "WRONG SECTION", "DATASET"},
        {"my data", "OTHER", 0, " 1", "MY DATA"},  // everything after the "="
        {"nosuch", "path", 99, "dflt", "NOSUCH"},
    };
    for (const auto& c : cases) {
        // Set anew for each case because the call overwrites it. For "data" and "Final" the search
        // passes "My Data", which lacks the entry, and goes on to "Last data". With "none" it
        // fails, yet the section still ends as "LAST DATA". Found values come back in upper case
        // without trailing blanks; the default keeps its case.
        QString section = c.section, value;
        EXPECT_EQ(fReadIniFuzzy(ini, section, c.entry, "dflt", value), c.status) << c.section << c.entry;
        EXPECT_EQ(value, c.value) << c.section << c.entry;
        EXPECT_EQ(section, c.sectionAfter) << c.section << c.entry;
    }
    QString section = "data", value;
    EXPECT_EQ(fReadIniFuzzy(ini + ".missing", section, "path", "dflt", value), 99);
    EXPECT_EQ(value, "dflt");
    // The name is put in upper case even when the file cannot be read.
    EXPECT_EQ(section, "DATA");
}
