// The compact form in which a server cube's definition is kept on the person's disk: read back it
// is the cube the cube file reader reads, and a copy that is not whole reads as nothing.

#include "olap/testing/fact_fixture.h"
#include "olap/ado_connection.h"
#include "olap/compact_definition.h"
#include "olap/compact_entries.h"
#include "olap/cube_file.h"
#include "olap/large_array.h"
#include "olap/text_block.h"
#include "runtime/testing/qt_printers.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace vt;
using namespace vt::olap;
using namespace vt::olap::testing;

namespace {

// Everything of a definition a reader uses, as text (a null text shown apart from an empty one).
QString describe(const CubeData& c) {
    QStringList out;
    auto t = [](const QString& s) { return s.isNull() ? QStringLiteral("<null>") : QLatin1Char('"') + s + QLatin1Char('"'); };
    const CubeInfo& i = c.info;
    out << t(i.createCube) << t(i.insertInto) << i.created.toString(Qt::ISODateWithMs) + QString::number(int(i.created.timeSpec()))
        << i.updated.toString(Qt::ISODateWithMs) << t(i.updatedBy) << t(i.description) << QString::number(i.writeEnabled) << t(c.def.name);
    for (const DimensionDef& d : c.def.dimensions) {
        out << QStringLiteral("dim %1 %2 %3 %4 %5 %6 %7").arg(t(d.name)).arg(d.dimensionType).arg(d.parentChild).arg(d.membersWithData)
                   .arg(t(d.dataMemberCaptionTemplate)).arg(d.options).arg(d.hasNamedHierarchies);
        for (const HierarchyDef& h : d.hierarchies) {
            out << QStringLiteral(" hier ") + t(h.name);
            for (const LevelDef& l : h.levels) {
                out << QStringLiteral("  level %1 %2 %3 %4 %5 %6").arg(t(l.name)).arg(l.levelType).arg(l.options).arg(t(l.sortProperty))
                           .arg(l.hideRule).arg(l.rootRule);
                for (const PropertyDef& p : l.properties) out << QStringLiteral("   prop ") + t(p.name) + t(p.caption);
            }
        }
    }
    for (const MeasureDef& m : c.def.measures)
        out << QStringLiteral("measure %1 %2 %3 %4 %5").arg(t(m.name)).arg(int(m.function)).arg(t(m.format), t(m.dataType)).arg(m.hidden);
    for (const CalculatedMemberDef& m : c.def.calculatedMembers) out << QStringLiteral("calc ") + t(m.name) + t(m.dimension) + t(m.expression);
    for (const CellCalculationDef& m : c.def.cellCalculations) out << QStringLiteral("cellcalc ") + t(m.name) + t(m.forSet) + t(m.formula) + t(m.condition);
    for (const HierarchyData& h : c.hierarchies) {
        QStringList roots;
        for (int r : h.roots) roots << QString::number(r);
        out << QStringLiteral("members of %1/%2, roots %3").arg(h.dimension).arg(h.hierarchy).arg(roots.join(','));
        for (size_t i = 0; i < h.members.size(); ++i) {
            const MemberData& m = h.members[i];
            QStringList children, properties;
            for (int k : h.children(static_cast<int>(i))) children << QString::number(k);
            for (const QString& p : h.properties(static_cast<int>(i))) properties << t(p);
            out << QStringLiteral(" %1 %2 %3 %4 %5 [%6] {%7}").arg(t(m.key), t(m.name)).arg(m.parent).arg(m.depth).arg(m.subtreeEnd)
                       .arg(children.join(','), properties.join(','));
        }
    }
    out << QStringLiteral("facts %1 %2 %3 %4").arg(c.factCount).arg(c.factMembers.size()).arg(c.factValues.size()).arg(c.factPresent.size());
    return out.join('\n');
}

std::shared_ptr<CubeData> builtDefinition(const QString& name, QString* cubePath = nullptr) {
    const FactFixture f = FactFixture::create(name);
    Connection cn;
    cn.Open(f.connectionString(), "", "", -1);
    cn.Close();
    if (cubePath) *cubePath = f.cubePath;
    return loadCubeDefinition(f.cubePath);
}

}  // namespace

// Every part of the definition comes back as the cube file's reader reads it: members with their
// order, parents, properties (a null value apart from an empty one), levels, measures and
// calculations, and the ranks and descendants worked out from them; and the cells read the same.
TEST(CompactDefinitionTest, ReadsBackAsTheCubeFileReads) {
    const auto cube = builtDefinition(QStringLiteral("compact"));
    ASSERT_TRUE(cube);
    ASSERT_GE(cube->hierarchies.size(), 3u);
    ASSERT_EQ(cube->hierarchies[0].properties(1).size(), 2u);
    cube->hierarchies[0].properties(1)[0] = QString();  // null
    cube->hierarchies[0].properties(1)[1] = QStringLiteral("");  // empty
    cube->hierarchies[0].members[3].name = QStringLiteral("Ünïcødé \U0001F34E");
    // A name of its key's length that differs from it in one letter's case only, and one equal to its key.
    cube->hierarchies[0].members[2].name = cube->hierarchies[0].members[2].key.toUpper();
    cube->hierarchies[0].members[2].key = cube->hierarchies[0].members[2].key.toLower();
    cube->hierarchies[0].members[4].name = cube->hierarchies[0].members[4].key;
    const auto again = readCompactDefinition(compactDefinition(*cube));
    ASSERT_TRUE(again);
    EXPECT_EQ(describe(*again), describe(*cube));
    EXPECT_TRUE(again->hierarchies[0].properties(1)[0].isNull());
    EXPECT_FALSE(again->hierarchies[0].properties(1)[1].isNull());
    // Prepared as a loaded cube: members found by their keys.
    EXPECT_EQ(again->findMember(1, {"italy", "MILAN"}), cube->findMember(1, {"italy", "MILAN"}));
    EXPECT_GE(again->findMember(1, {"italy", "MILAN"}), 0);
}

// Texts copied into shared blocks read as they were written, outlive the blocks' keeper, and each
// changes alone: a change never reaches the text beside it in the block, even when it is the last
// text left holding the block.
TEST(CompactDefinitionTest, TextsSharingABlockChangeAlone) {
    std::vector<QString> written, read;
    {
        TextBlock block(16);  // more texts than one block holds: several blocks
        for (int i = 0; i < 3000; ++i) {
            written.push_back(QStringLiteral("member %1 \u00e9").arg(i));
            read.push_back(block.copy(written.back().utf16(), written.back().size()));
        }
    }
    EXPECT_EQ(read, written);
    EXPECT_EQ(read[5].utf16()[read[5].size()], u'\0');
    read[7] += QStringLiteral(" and a long tail that would run over the text after it");
    read[9][0] = QLatin1Char('M');
    read[11].replace(0, 6, QStringLiteral("x"));
    EXPECT_EQ(read[8], written[8]);
    EXPECT_EQ(read[10], written[10]);
    EXPECT_EQ(read[12], written[12]);
    EXPECT_EQ(read[9], QStringLiteral("Member 9 \u00e9"));
    // The last text of its block: changed where it lies, as nothing else shares it.
    QString last = read[2999];
    read.clear();
    last.append(QStringLiteral(" grown"));
    EXPECT_EQ(last, written[2999] + QStringLiteral(" grown"));
}

// A block of megabytes is used from its first large page on (a block of more than a large page's
// bytes, though of fewer characters, too), and its texts read back as written however many
// blocks they fill; an array of a large page's worth starts on one, and keeps its elements as it
// grows from the allocator's memory into pages of its own and is copied back.
TEST(CompactDefinitionTest, LargeBlocksAndArraysStartOnLargePages) {
    for (const qsizetype characters : {qsizetype(1'500'000), qsizetype(3'000'000)}) {
        std::vector<QString> written, read;
        {
            TextBlock block(characters);
            for (int i = 0; i < 250'000; ++i) {
                written.push_back(QStringLiteral("member number %1").arg(i));
                read.push_back(block.copy(written.back().utf16(), written.back().size()));
            }
        }
        EXPECT_EQ(read, written) << characters;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(read[0].utf16()) % kLargePageBytes, 0u) << characters;
    }

    LargeArray<int> numbers;
    for (int i = 0; i < 400'000; ++i) numbers.push_back(i * 3);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(numbers.data()) % kLargePageBytes, 0u);
    LargeArray<int> copied(numbers.begin(), numbers.begin() + 1000);  // small: the allocator's
    copied.insert(copied.end(), numbers.begin() + 1000, numbers.end());
    numbers.resize(10);
    numbers.shrink_to_fit();
    ASSERT_EQ(copied.size(), 400'000u);
    for (int i = 0; i < 400'000; i += 997) EXPECT_EQ(copied[size_t(i)], i * 3);
    EXPECT_EQ(numbers.back(), 27);
}

// A copy damaged on the disk, cut short, of another version or of another kind reads as nothing,
// so that the opening reads the server's again.
TEST(CompactDefinitionTest, ACopyThatIsNotWholeReadsAsNothing) {
    QString cubePath;
    const auto cube = builtDefinition(QStringLiteral("compact-damaged"), &cubePath);
    ASSERT_TRUE(cube);
    const QByteArray whole = compactDefinition(*cube);
    ASSERT_TRUE(readCompactDefinition(whole));
    QFile file(cubePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray cubeFile = file.readAll();
    const auto changed = [&](qsizetype at, char by) {
        QByteArray b = whole;
        b[at] = char(b[at] ^ by);
        return b;
    };
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"cut short by a byte", whole.left(whole.size() - 1)},
        {"cut after its header", whole.left(32)},
        {"a byte longer", whole + 'x'},
        {"a byte of a member changed", changed(whole.size() - 40, 0x10)},
        {"a byte of the structure changed", changed(60, 0x01)},
        {"another version", changed(8, 0x02)},
        {"its length changed", changed(16, 0x01)},
        {"the cube file itself", cubeFile},
        {"the same bytes written over", QByteArray(whole.size(), 'x')},
    };
    for (const auto& c : cases) EXPECT_FALSE(readCompactDefinition(c.bytes)) << c.what;
}

// A cube's committed entries, kept beside its definition, come back as they were worked out: the
// cells, measures, methods and values, what is known of each cell's value before it (a figure,
// known empty, not known), who wrote them and when, the rows skipped and the last row's number.
// A copy that is not whole, or was kept for another cube, reads as nothing and leaves the entries
// as they were.
TEST(CompactEntriesTest, EntriesReadBackWholeOrNotAtAll) {
    const auto cube = builtDefinition(QStringLiteral("compact-entries"));
    ASSERT_TRUE(cube);
    const size_t hierarchies = cube->hierarchies.size();
    ASSERT_GE(hierarchies, 2u);
    int measure = -1;
    for (size_t m = 0; m < cube->def.measures.size() && measure < 0; ++m)
        if (cube->def.measures[m].function == AggregateFunction::Sum) measure = static_cast<int>(m);
    ASSERT_GE(measure, 0);
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(1765000000123, Qt::UTC).toLocalTime();
    Writeback wb;
    const auto add = [&](WritebackEntry::Method method, std::vector<int> members, double value, const QString& user, const QDateTime& written) {
        WritebackEntry& e = wb.committed.emplace_back();
        e.method = method;
        members.resize(hierarchies, -1);
        e.cell.member.assign(members.begin(), members.end());
        e.cell.dataOnly.assign(hierarchies, 0);
        e.measure = measure;
        e.value = value;
        e.user = user;
        e.written = written;
        return std::ref(e);
    };
    add(WritebackEntry::Allocation, {1, 2}, 500.25, QStringLiteral("ann"), at).get().before = std::optional<double>(12.5);
    add(WritebackEntry::Allocation, {-1, 0}, -7, QStringLiteral("ann"), at).get().before = std::optional<double>();
    add(WritebackEntry::Increment, {0}, 1e-300, QStringLiteral("bøb \U0001F34E"), at.addSecs(61)).get().cell.dataOnly[0] = 1;
    add(WritebackEntry::Allocation, {}, 3, QString(), QDateTime());
    wb.skipped.push_back(Writeback::Skipped{9, QStringLiteral("([Product].[Nothing], [Measures].[Sales])"), QStringLiteral("ALLOCATION"),
                                            QStringLiteral("cy"), QDateTime::fromMSecsSinceEpoch(1765000000999, Qt::UTC)});
    wb.skipped.push_back(Writeback::Skipped{11, QStringLiteral("(x)"), QStringLiteral("SIDEWAYS"), QStringLiteral("cy"), QDateTime()});
    wb.serverMark = 41;
    const QByteArray identity = QByteArrayLiteral("db|vantrel|cat|plan|41");
    const QByteArray whole = compactEntries(wb, identity);

    Writeback back;
    ASSERT_TRUE(readCompactEntries(whole, identity, *cube, back));
    EXPECT_EQ(back.serverMark, 41);
    ASSERT_EQ(back.committed.size(), wb.committed.size());
    for (size_t i = 0; i < wb.committed.size(); ++i) {
        const WritebackEntry &a = wb.committed[i], &b = back.committed[i];
        EXPECT_EQ(b.method, a.method) << i;
        EXPECT_EQ(b.cell, a.cell) << i;
        EXPECT_EQ(b.measure, a.measure) << i;
        EXPECT_EQ(b.value, a.value) << i;
        EXPECT_EQ(b.user, a.user) << i;
        EXPECT_EQ(b.written, a.written) << i;
        EXPECT_EQ(b.written.isValid(), a.written.isValid()) << i;
        EXPECT_EQ(b.before, a.before) << i;
    }
    ASSERT_EQ(back.skipped.size(), wb.skipped.size());
    for (size_t i = 0; i < wb.skipped.size(); ++i) {
        const Writeback::Skipped &a = wb.skipped[i], &b = back.skipped[i];
        EXPECT_EQ(std::tie(b.id, b.tuple, b.method, b.user, b.written), std::tie(a.id, a.tuple, a.method, a.user, a.written)) << i;
    }

    // Every shorter copy, every byte changed, a longer one, and the whole copy of another cube.
    Writeback untouched;
    untouched.serverMark = 3;
    for (qsizetype n = 0; n < whole.size(); ++n) EXPECT_FALSE(readCompactEntries(whole.left(n), identity, *cube, untouched)) << "cut at " << n;
    for (qsizetype at = 0; at < whole.size(); ++at) {
        QByteArray b = whole;
        b[at] = char(b[at] ^ 0x04);
        EXPECT_FALSE(readCompactEntries(b, identity, *cube, untouched)) << "changed at " << at;
    }
    EXPECT_FALSE(readCompactEntries(whole + 'x', identity, *cube, untouched));
    EXPECT_FALSE(readCompactEntries(whole, QByteArrayLiteral("db|vantrel|cat|plan|42"), *cube, untouched)) << "another cube's";
    EXPECT_EQ(untouched.serverMark, 3);
    EXPECT_TRUE(untouched.committed.empty() && untouched.skipped.empty());
}
