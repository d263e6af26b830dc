// Facts sorted on disk in runs and merged: whatever order and however many equal members they
// come with, they come out in member order, each once, whether the members number within 64 bits
// or not.

#include "olap/fact_spill.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <random>

using namespace vt::olap;

namespace {

CubeData flatCube(int hierarchies, int members) {
    CubeData cube;
    for (int h = 0; h < hierarchies; ++h) {
        HierarchyData& hd = cube.hierarchies.emplace_back();
        hd.members.resize(static_cast<size_t>(members));
    }
    return cube;
}

TEST(FactSpill, RunsMergeIntoMemberOrderEachRecordOnce) {
    struct Case {
        int hierarchies, members;
        bool fits;
    };
    for (const Case& c : {Case{3, 6, true}, Case{5, 10000, false}}) {
        SCOPED_TRACE(c.hierarchies);
        const CubeData cube = flatCube(c.hierarchies, c.members);
        std::vector<int> order(c.hierarchies);
        for (int h = 0; h < c.hierarchies; ++h) order[h] = c.hierarchies - 1 - h;  // the last hierarchy first
        const MemberKey key(cube, order);
        ASSERT_EQ(key.fits(), c.fits);
        const RecordLayout layout{c.hierarchies, 1};

        // 1,000 facts, most on a few members of the leading hierarchies, each with its number as
        // its value so that every one can be told apart.
        const int facts = 1000;
        FactChunk chunk;
        chunk.rows = facts;
        chunk.members.assign(c.hierarchies, std::vector<int32_t>(facts));
        chunk.values.assign(1, std::vector<double>(facts));
        chunk.present.assign(1, std::vector<uint8_t>(facts, 1));
        std::mt19937 rng(7);
        for (int r = 0; r < facts; ++r) {
            for (int h = 0; h < c.hierarchies; ++h)
                chunk.members[h][r] = static_cast<int32_t>(rng() % 4 == 0 ? rng() % c.members : rng() % 2);
            chunk.values[0][r] = r;
            chunk.present[0][r] = r % 5 != 0;
        }
        std::vector<char> records(facts * layout.size());
        for (int r = 0; r < facts; ++r) layout.write(chunk, r, records.data() + r * layout.size());

        SortedRuns runs(layout, key, 50, QStringLiteral("test"));
        for (int r = 0; r < facts; r += 37)
            runs.add(records.data() + r * layout.size(), static_cast<qsizetype>(std::min(37, facts - r) * layout.size()));
        runs.finish();
        QByteArray out;
        for (QByteArray piece; !(piece = runs.next(64)).isEmpty();) {
            EXPECT_LE(piece.size(), static_cast<qsizetype>(64 * layout.size()));
            out += piece;
        }
        ASSERT_EQ(out.size(), static_cast<qsizetype>(records.size()));

        std::vector<bool> seen(facts, false);
        for (int i = 0; i < facts; ++i) {
            const char* rec = out.constData() + i * layout.size();
            const int r = static_cast<int>(layout.value(rec, 0));
            ASSERT_TRUE(r >= 0 && r < facts && !seen[r]) << "record " << r << " came out twice or was never written";
            seen[r] = true;
            EXPECT_EQ(layout.present(rec, 0), r % 5 != 0);
            for (int h = 0; h < c.hierarchies; ++h) EXPECT_EQ(layout.member(rec, h), chunk.members[h][r]);
            if (i == 0) continue;
            const char* prev = rec - layout.size();
            std::vector<int32_t> a, b;
            for (int h : order) {
                a.push_back(layout.member(prev, h));
                b.push_back(layout.member(rec, h));
            }
            ASSERT_LE(a, b) << "out of member order at " << i;
        }
    }
}

}  // namespace
