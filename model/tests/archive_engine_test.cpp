// The archive engine: value and object records, back references, the archive's own errors and
// what it does with files it did not write.

#include "archive_bytes.h"
#include "model/testing/model_fixture.h"

#include "model/archive.h"
#include "runtime/binaryfile.h"
#include "runtime/testing/expect_error.h"
#include "runtime/testing/test_env.h"

#include <QFile>

#include <vector>

namespace vt::modeltest {
namespace {

using testkit::errorNumberOf;

std::string hex(const QByteArray& b) { return b.toHex(' ').toStdString(); }

// A small archived class: a label and a link to another node.
struct Node : Object, ISerialize {
    QString label;
    std::shared_ptr<Node> next;
    void Serialize(CArchive& ar) override {
        ar.Serialize(label);
        if (ar.IsRestoring() && !next) next = std::make_shared<Node>();  // a first storing is read into it
        ar.Serialize(next);
    }
};
using NodeRef = std::shared_ptr<Node>;

std::shared_ptr<Node> node(const QString& label) {
    auto n = std::make_shared<Node>();
    n->label = label;
    return n;
}

class ArchiveEngineTest : public ModelTest {
protected:
    QString folder = testkit::freshFolder(QStringLiteral("engine"));
    QString path = folder + QStringLiteral("/a.bin");

    void writeFile(const QByteArray& bytes) const {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QByteArray fileBytes() const { return readBinaryFile(path); }
    // The bytes after the four of VersionID.
    QByteArray records() const { return fileBytes().mid(4); }

    struct TextCase {
        QString text;
        QByteArray stored;  // the bytes after the length
    };
    // Writes the texts, checks each record's bytes (type code, length, the stored bytes) and reads
    // them back; returns how many bytes were left unread.
    qint64 writeAndReadBack(const std::vector<TextCase>& cases) const {
        {
            CArchive ar;
            ar.setVersionID(1);
            ar.OpenArchive(path, true);
            for (TextCase c : cases) ar.Serialize(c.text);
            ar.CloseArchive();
        }
        QByteArray expected;
        for (const TextCase& c : cases) {
            const auto n = static_cast<uint16_t>(c.stored.size());
            expected += QByteArray::fromHex("0800") + char(n & 0xFF) + char(n >> 8) + c.stored;
        }
        EXPECT_EQ(hex(records()), hex(expected));
        CArchive ar;
        ar.OpenArchive(path, false);
        for (const TextCase& c : cases) {
            QString read;
            ar.Serialize(read);
            EXPECT_EQ(read, c.text);
        }
        const qint64 left = ar.bytesLeft();
        ar.CloseArchive();
        return left;
    }
};

TEST_F(ArchiveEngineTest, ValuesAreWrittenAsTypeCodeAndValue) {
    CArchive ar;
    ar.setVersionID(1);
    ar.OpenArchive(path, true);
    EXPECT_TRUE(ar.IsSaving());
    QString text = QStringLiteral("abc");
    bool yes = true, no = false;
    int32_t five = 5, minusTwo = -2;
    int16_t small = 5;
    NodeRef nothing;
    QString ansi = QString::fromUtf8("\u20ac\u00e9");  // euro and e acute are in code page 1252
    ar.Serialize(text);
    ar.Serialize(yes);
    ar.Serialize(no);
    ar.Serialize(five);
    ar.Serialize(minusTwo);
    ar.Serialize(small);
    ar.Serialize(nothing);
    ar.Serialize(ansi);
    ar.CloseArchive();
    EXPECT_FALSE(ar.IsSaving());
    EXPECT_EQ(ar.VersionID(), 1);

    const QByteArray expected = QByteArray::fromHex("01000000"
                                                    "08000300616263"
                                                    "0B00FFFF"
                                                    "0B000000"
                                                    "030005000000"
                                                    "0300FEFFFFFF"
                                                    "02000500"
                                                    "030000000000"
                                                    "08000200" "80E9");
    EXPECT_EQ(hex(fileBytes()), hex(expected));
}

// Every text reads back equal: code page 1252 where it holds every character, byte for byte as
// before; UTF-8 behind a byte order mark where it does not, within the 65,535 bytes of the length.
TEST_F(ArchiveEngineTest, EveryTextReadsBackEqual) {
    const QString cjkLimit(21844, QChar(0x4E2D));  // 65,532 bytes of UTF-8, 65,535 with the mark
    const std::vector<TextCase> cases = {
        {QStringLiteral("Sales ?"), "Sales ?"},
        {QString::fromUtf8("Caf\u00e9 \u20ac\u2122 \u0081"), QByteArray::fromHex("436166E920809920" "81")},
        {QString::fromUtf8("\u041f\u0440\u043e\u0434\u0430\u0436\u0438"), "\xEF\xBB\xBF" + QString::fromUtf8("\u041f\u0440\u043e\u0434\u0430\u0436\u0438").toUtf8()},
        {QString::fromUtf8("\u0394\u03b5\u03bb\u03c4\u03b1"), "\xEF\xBB\xBF" + QString::fromUtf8("\u0394\u03b5\u03bb\u03c4\u03b1").toUtf8()},
        {QString::fromUtf8("\u5317\u4eac \u00e9"), "\xEF\xBB\xBF" + QString::fromUtf8("\u5317\u4eac \u00e9").toUtf8()},
        {QString::fromUtf8("Top \U0001F600"), "\xEF\xBB\xBF" + QString::fromUtf8("Top \U0001F600").toUtf8()},
        // A code page text that begins like the mark cannot be taken for one.
        {QString::fromUtf8("\u00ef\u00bb\u00bfabc"), "\xEF\xBB\xBF" + QString::fromUtf8("\u00ef\u00bb\u00bfabc").toUtf8()},
        {cjkLimit, "\xEF\xBB\xBF" + cjkLimit.toUtf8()},
    };
    EXPECT_EQ(writeAndReadBack(cases), 0);

    // One character more than the length can describe: refused, and nothing of it is written.
    const QString overPath = folder + QStringLiteral("/over.bin");
    CArchive over;
    over.setVersionID(1);
    over.OpenArchive(overPath, true);
    QString tooLong = cjkLimit + QChar(0x4E2D);
    EXPECT_EQ(errorNumberOf([&] { over.Serialize(tooLong); }), err::Overflow);
    over.CloseArchive();
    EXPECT_EQ(readBinaryFile(overPath).size(), 4);
}

// Texts of every length up to a few blocks of the encoder, plain or with one character above ASCII
// at the start, the middle or the end: in the code page (é, €) byte for byte, outside it (ł) as
// UTF-8; each reads back equal.
TEST_F(ArchiveEngineTest, TextsOfAnyLengthKeepEveryCharacterInItsPlace) {
    std::vector<TextCase> cases;
    const struct {
        QChar c;
        char byte;  // its code page byte; 0 when the code page has none
    } specials[] = {{QChar(0xE9), '\xE9'}, {QChar(0x20AC), '\x80'}, {QChar(0x142), 0}};
    for (int n = 1; n <= 40; ++n) {
        QString plain;
        QByteArray bytes;
        for (int i = 0; i < n; ++i) {
            const char c = static_cast<char>((i % 3 == 0 ? 'A' : 'a') + i % 26);
            plain += QLatin1Char(c);
            bytes += c;
        }
        cases.push_back({plain, bytes});
        for (const auto& special : specials)
            for (int at : {0, n / 2, n - 1}) {
                QString text = plain;
                text[at] = special.c;
                QByteArray stored = bytes;
                if (special.byte)
                    stored[at] = special.byte;
                else
                    stored = "\xEF\xBB\xBF" + text.toUtf8();
                cases.push_back({text, stored});
            }
    }
    EXPECT_EQ(writeAndReadBack(cases), 0);
}

// Member and level names that code page 1252 cannot hold stay apart after a round trip.
TEST_F(ArchiveEngineTest, NamesOutsideTheCodePageStayApartInACube) {
    auto d = std::make_shared<Dimension>();
    d->setName(QString::fromUtf8("\u0420\u0435\u0433\u0438\u043e\u043d"));
    cube->setName(QString::fromUtf8("\u9500\u552e"));
    cube->addDimension(d);
    auto h = std::make_shared<Hierarchy>();
    h->setName(d->name());
    d->addHierarchy(h);
    auto l = std::make_shared<level>();
    l->setName(QString::fromUtf8("\u0393\u03ad\u03bd\u03bf\u03c2"));
    h->addLevel(l);
    const QStringList names = {QString::fromUtf8("\u041c\u043e\u0441\u043a\u0432\u0430"),
                               QString::fromUtf8("\u041a\u0438\u0435\u0432"), QString::fromUtf8("\U0001F30D")};
    for (const QString& n : names) {
        auto m = std::make_shared<Member>();
        m->setName(n);
        l->addMember(m);
    }
    cube->Save(path, false);

    auto read = std::make_shared<Cube>();
    read->load(path, false);
    EXPECT_EQ(traps(), 0);
    EXPECT_EQ(read->name(), cube->name());
    ASSERT_EQ(read->dimensionCount(), 1);
    const DimensionRef rd = read->dimensionAt(1);
    EXPECT_EQ(rd->name(), d->name());
    const HierarchyRef rh = rd->hierarchyAt(1);
    ASSERT_TRUE(rh);
    EXPECT_EQ(rh->levelAt(1)->name(), l->name());
    QStringList readNames;
    for (const auto& m : rh->levelAt(1)->members()) readNames << m->name();
    EXPECT_EQ(readNames, names);
}

TEST_F(ArchiveEngineTest, AnObjectIsStoredOnceAndReferredToByItsPosition) {
    NodeRef shared = node("shared");
    NodeRef first = node("first");
    first->next = shared;
    NodeRef again = shared;
    {
        CArchive ar;
        ar.setVersionID(1);
        ar.OpenArchive(path, true);
        ar.Serialize(first);
        ar.Serialize(again);
        ar.CloseArchive();
    }
    // first: record at offset 4, fields from byte 11; its next: record at offset 19, fields from byte 26.
    ArchiveBytes b;
    b.raw32(1).firstStoring().text("first").firstStoring().text("shared").noObject().reference(26);
    EXPECT_EQ(hex(fileBytes()), hex(b.bytes()));

    CArchive ar;
    ar.OpenArchive(path, false);
    EXPECT_TRUE(ar.IsRestoring());
    NodeRef a = std::make_shared<Node>();
    NodeRef c = std::make_shared<Node>();
    ar.Serialize(a);
    ar.Serialize(c);  // the object put into the slot is replaced by the one read at byte 26
    ASSERT_NE(a->next, nullptr);
    EXPECT_EQ(a->label, "first");
    EXPECT_EQ(a->next->label, "shared");
    EXPECT_EQ(c, a->next);
    EXPECT_EQ(traps(), 0);
}

TEST_F(ArchiveEngineTest, AnObjectThatRefersToItselfIsWrittenOnce) {
    NodeRef loop = node("loop");
    loop->next = loop;
    {
        CArchive ar;
        ar.setVersionID(1);
        ar.OpenArchive(path, true);
        ar.Serialize(loop);
        ar.CloseArchive();
    }
    ArchiveBytes b;
    b.raw32(1).firstStoring().text("loop").reference(11);
    EXPECT_EQ(hex(fileBytes()), hex(b.bytes()));
    loop->next.reset();  // no leak from the test's own cycle

    CArchive ar;
    ar.OpenArchive(path, false);
    NodeRef read = std::make_shared<Node>();
    ar.Serialize(read);
    EXPECT_EQ(read->next, read);
    read->next.reset();
}

TEST_F(ArchiveEngineTest, NoObjectReadsAsAnEmptySlotAndNothingMore) {
    writeFile(ArchiveBytes().raw32(1).noObject().text("after").bytes());
    CArchive ar;
    ar.OpenArchive(path, false);
    NodeRef slot = node("put there by the caller");
    ar.Serialize(slot);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(ar.position(), 11);
    QString after;
    ar.Serialize(after);
    EXPECT_EQ(after, "after");
}

TEST_F(ArchiveEngineTest, ReadingConvertsARecordToTheSlotsKind) {
    writeFile(ArchiveBytes().raw32(1).int32(7).int16(-3).text("True").boolean(true).int32(70000).bytes());
    CArchive ar;
    ar.OpenArchive(path, false);
    int16_t count = 0;
    int32_t wide = 0;
    bool flag = false;
    QString text;
    ar.Serialize(count);  // a 32-bit record into a 16-bit slot
    ar.Serialize(wide);   // a 16-bit record into a 32-bit slot
    ar.Serialize(flag);   // a text into a Boolean
    ar.Serialize(text);   // a Boolean into a text
    EXPECT_EQ(count, 7);
    EXPECT_EQ(wide, -3);
    EXPECT_TRUE(flag);
    EXPECT_EQ(text, "True");
    // A number too large for its slot passes to the caller, and the slot keeps its value.
    try {
        ar.Serialize(count);
        ADD_FAILURE() << "no error";
    } catch (const VtError& e) {
        EXPECT_EQ(e.number(), err::Overflow);
        EXPECT_EQ(e.source(), "CArchive");
    }
    EXPECT_EQ(count, 7);
}

TEST_F(ArchiveEngineTest, AnyStoredVersionIdIsAccepted) {
    for (int32_t stored : {0, -1, 1, 20}) {
        writeFile(ArchiveBytes().raw32(stored).bytes());
        CArchive ar;
        ar.OpenArchive(path, false);
        EXPECT_EQ(ar.VersionID(), stored);
        // While restoring VersionID cannot be set: 21704 goes to the error report.
        ar.setVersionID(5);
        EXPECT_EQ(ar.VersionID(), stored);
        EXPECT_EQ(lastTrapNumber(), ERROR_INVALID_VERSIONID);
    }
}

TEST_F(ArchiveEngineTest, TheArchivesOwnErrors) {
    CArchive ar;
    // Writing without a VersionID: 21701, and no file is made.
    EXPECT_EQ(errorNumberOf([&] { ar.OpenArchive(path, true); }), ERROR_NO_VERSIONID);
    EXPECT_FALSE(QFile::exists(path));

    // A VersionID below 1 is refused through the error report and changes nothing.
    ar.setVersionID(0);
    EXPECT_EQ(lastTrapNumber(), ERROR_INVALID_VERSIONID);
    EXPECT_EQ(ar.VersionID(), 0);

    // Serialize on a closed archive: 21703 through the error report, nothing written.
    QString text = QStringLiteral("lost");
    const int before = traps();
    ar.Serialize(text);
    EXPECT_EQ(traps(), before + 1);
    EXPECT_EQ(lastTrapNumber(), ERROR_UNDEFINED_STATUS);
    EXPECT_EQ(library().lastTrap()->source, "CArchive");

    // Opening an open archive: 21702, and the first file stays open and in use.
    ar.setVersionID(2);
    ar.OpenArchive(path, true);
    EXPECT_EQ(errorNumberOf([&] { ar.OpenArchive(folder + "/other.bin", false); }), ERROR_ARCHIVE_OPEN);
    ar.Serialize(text);
    ar.CloseArchive();
    EXPECT_EQ(hex(records()), hex(ArchiveBytes().text("lost").bytes()));
    EXPECT_EQ(hex(fileBytes().left(4)), "02 00 00 00");

    // A missing file: the platform's error with the source CArchive.
    try {
        ar.OpenArchive(folder + "/missing.bin", false);
        ADD_FAILURE() << "no error";
    } catch (const VtError& e) {
        EXPECT_EQ(e.number(), err::FileNotFound);
        EXPECT_EQ(e.source(), "CArchive");
    }
    EXPECT_FALSE(ar.IsRestoring());
}

TEST_F(ArchiveEngineTest, WritingOverALongerFileKeepsItsTailWhereNoReaderLooks) {
    writeFile(QByteArray(40, 'x'));
    {
        CArchive ar;
        ar.setVersionID(1);
        ar.OpenArchive(path, true);
        QString text = QStringLiteral("new");
        ar.Serialize(text);
        ar.CloseArchive();
    }
    const QByteArray bytes = fileBytes();
    ASSERT_EQ(bytes.size(), 40);
    EXPECT_EQ(bytes.mid(11), QByteArray(29, 'x'));

    CArchive ar;
    ar.OpenArchive(path, false);
    QString text;
    ar.Serialize(text);
    EXPECT_EQ(text, "new");
}

TEST_F(ArchiveEngineTest, ADamagedFileStopsTheReaderWithAnErrorForItsCaller) {
    struct Case {
        const char* what;
        QByteArray bytes;
        int32_t number;
    };
    const Case cases[] = {
        {"a record cut short", ArchiveBytes().raw32(1).text("abc").bytes().chopped(1), err::InputPastEndOfFile},
        {"no record left", ArchiveBytes().raw32(1).bytes(), err::InputPastEndOfFile},
        {"a type code of no record", ArchiveBytes().raw32(1).bytes() + QByteArray::fromHex("0500000000000000F03F"),
         err::TypeMismatch},
        {"a reference to where no object was stored", ArchiveBytes().raw32(1).reference(99).bytes(), err::InvalidProcedureCall},
        {"a text where an object belongs", ArchiveBytes().raw32(1).text("x").bytes(), err::TypeMismatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(c.bytes);
        CArchive ar;
        ar.OpenArchive(path, false);
        NodeRef slot = std::make_shared<Node>();
        try {
            ar.Serialize(slot);
            ADD_FAILURE() << "no error";
        } catch (const VtError& e) {
            EXPECT_EQ(e.number(), c.number);
            EXPECT_EQ(e.source(), "CArchive");
        }
        EXPECT_EQ(ar.position(), 5) << "the failing record is where the reader stands";
    }
    // A file too short for its VersionID cannot be opened.
    writeFile(QByteArray::fromHex("0100"));
    CArchive ar;
    EXPECT_EQ(errorNumberOf([&] { ar.OpenArchive(path, false); }), err::InputPastEndOfFile);
    EXPECT_FALSE(ar.IsRestoring());
    EXPECT_EQ(traps(), 0);
}

TEST_F(ArchiveEngineTest, AReferenceToAnObjectOfAnotherClassIsRefused) {
    struct Other : Object, ISerialize {
        void Serialize(CArchive&) override {}
    };
    writeFile(ArchiveBytes().raw32(1).firstStoring().text("n").noObject().reference(11).bytes());
    CArchive ar;
    ar.OpenArchive(path, false);
    NodeRef n = std::make_shared<Node>();
    ar.Serialize(n);
    auto other = std::make_shared<Other>();
    EXPECT_EQ(errorNumberOf([&] { ar.Serialize(other); }), err::TypeMismatch);
}

TEST_F(ArchiveEngineTest, PositionsRegisteredInOneFileNeverServeAnother) {
    writeFile(ArchiveBytes().raw32(1).firstStoring().text("n").noObject().bytes());
    CArchive ar;
    ar.OpenArchive(path, false);
    NodeRef n = std::make_shared<Node>();
    ar.Serialize(n);
    ar.CloseArchive();

    writeFile(ArchiveBytes().raw32(1).text("pad").reference(11).bytes());
    ar.OpenArchive(path, false);
    QString pad;
    ar.Serialize(pad);
    NodeRef again = std::make_shared<Node>();
    EXPECT_EQ(errorNumberOf([&] { ar.Serialize(again); }), err::InvalidProcedureCall);
}

TEST_F(ArchiveEngineTest, AnArrayIsStoredElementByElementWithoutItsBounds) {
    Variant values(VariantArray(1, 3));
    values.array().at(1) = Variant(QStringLiteral("a"));
    values.array().at(2) = Variant(int32_t(2));
    values.array().at(3) = Variant(true);
    {
        CArchive ar;
        ar.setVersionID(1);
        ar.OpenArchive(path, true);
        ar.Serialize(values);
        ar.CloseArchive();
    }
    EXPECT_EQ(hex(records()), hex(ArchiveBytes().text("a").int32(2).boolean(true).bytes()));

    // The reader sizes the array; each element takes the kind of its record.
    Variant read(VariantArray(0, 2));
    CArchive ar;
    ar.OpenArchive(path, false);
    ar.Serialize(read);
    EXPECT_EQ(read.array().at(0), Variant(QStringLiteral("a")));
    EXPECT_EQ(read.array().at(1), Variant(int32_t(2)));
    EXPECT_EQ(read.array().at(2), Variant(true));
}

}  // namespace
}  // namespace vt::modeltest
