// The array a cell's members are kept in: whatever is done to it, within its own room or beyond
// it, it holds what a std::vector given the same calls holds, and copies and moves leave both
// sides whole.

#include "olap/small_array.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

using namespace vt::olap;

namespace {

using Small = SmallArray<int, 4>;

bool same(const Small& s, const std::vector<int>& v) { return std::vector<int>(s.begin(), s.end()) == v; }

TEST(SmallArray, HoldsWhatAVectorHoldsAcrossItsOwnRoom) {
    std::mt19937 rng(5);
    std::vector<Small> smalls(6);
    std::vector<std::vector<int>> vectors(6);
    for (int step = 0; step < 4000; ++step) {
        const size_t a = rng() % smalls.size(), b = rng() % smalls.size();
        const int value = static_cast<int>(rng() % 1000);
        switch (rng() % 8) {
        case 0:
            smalls[a].push_back(value);
            vectors[a].push_back(value);
            break;
        case 1: {
            const size_t n = rng() % 10;  // within its room, and beyond it
            smalls[a].resize(n, value);
            vectors[a].resize(n, value);
            break;
        }
        case 2: {
            const size_t n = rng() % 10;
            smalls[a].assign(n, value);
            vectors[a].assign(n, value);
            break;
        }
        case 3:
            smalls[a].assign(vectors[b].begin(), vectors[b].end());
            vectors[a] = vectors[b];
            break;
        case 4:
            smalls[a] = smalls[b];  // a copy, over itself too
            vectors[a] = vectors[b];
            break;
        case 5:
            if (a != b) {
                smalls[a] = std::move(smalls[b]);
                vectors[a] = std::move(vectors[b]);
                vectors[b].clear();
                EXPECT_TRUE(smalls[b].empty());
                smalls[b].push_back(value);  // the moved-from array is still of use
                vectors[b].push_back(value);
            }
            break;
        case 6: {
            Small made(smalls[a]);
            Small moved(std::move(made));
            EXPECT_TRUE(same(moved, vectors[a]));
            EXPECT_TRUE(made.empty());
            break;
        }
        default:
            if (!smalls[a].empty()) {
                smalls[a][rng() % smalls[a].size()] = value;
                smalls[a].clear();
                vectors[a].clear();
            }
            break;
        }
        ASSERT_TRUE(same(smalls[a], vectors[a])) << "step " << step;
        ASSERT_TRUE(same(smalls[b], vectors[b])) << "step " << step;
        ASSERT_EQ(smalls[a] == smalls[b], vectors[a] == vectors[b]) << "step " << step;
    }
}

}  // namespace
