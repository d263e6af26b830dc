// Arrays on large pages: arrays of tens to hundreds of kilobytes share runs of pages, larger ones have
// their own. However they come and go, none overlaps another, each keeps what was written to it,
// and the pages of a run go back when the last array in it goes.

#include "olap/large_array.h"

#include <gtest/gtest.h>
#include <QFile>
#include <algorithm>
#include <memory>
#include <random>

using namespace vt::olap;

namespace {

int mappings() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return -1;
    return static_cast<int>(maps.readAll().count('\n'));
}

TEST(LargeArray, ArraysComeAndGoWithoutTouchingEachOther) {
    const int before = mappings();
    std::mt19937 rng(11);
    // Sizes below, around and above the shared runs' limit, and a few too small for large pages.
    const std::vector<size_t> sizes = {1000, 10'000, 70'000, 80'000, 300'000, 600'000};
    std::vector<std::unique_ptr<LargeArray<int>>> live;
    auto check = [&](const LargeArray<int>& a) {
        const int mark = a.empty() ? 0 : a.front();
        for (size_t i = 0; i < a.size(); i += 997)
            if (a[i] != mark + static_cast<int>(i)) return false;
        return a.empty() || a.back() == mark + static_cast<int>(a.size() - 1);
    };
    for (int round = 0; round < 150; ++round) {
        if (!live.empty() && rng() % 3 == 0) {
            const size_t at = rng() % live.size();
            ASSERT_TRUE(check(*live[at])) << "round " << round;
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(at));
            continue;
        }
        auto& a = *live.emplace_back(std::make_unique<LargeArray<int>>());
        resizeLarge(a, sizes[rng() % sizes.size()]);
        const int mark = round * 1000;
        for (size_t i = 0; i < a.size(); ++i) a[i] = mark + static_cast<int>(i);
        if (round % 7 == 0) a.resize(a.size() + 300'000, 0);  // grown: moved to a new place
        if (round % 7 == 0)
            for (size_t i = 0; i < a.size(); ++i) a[i] = mark + static_cast<int>(i);
    }
    for (const auto& a : live) EXPECT_TRUE(check(*a));
    live.clear();
    EXPECT_LE(mappings(), before + 2) << "the runs go back when their arrays do";
}

}  // namespace
