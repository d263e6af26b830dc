// Members named one by one among their siblings: by key or name without regard to case, the first
// of equal ones, among a few siblings and among many (looked up in a table of their own).

#include "olap/cube_data.h"

#include <gtest/gtest.h>

using namespace vt::olap;

namespace {

// One hierarchy: 40 top members "K0".."K39" (names "Name 0"...), the 31st keyed "k5" again and
// named "name 7"; under K1 three children "A", "B", "a".
CubeData siblings() {
    CubeData cube;
    HierarchyData& h = cube.hierarchies.emplace_back();
    for (int i = 0; i < 40; ++i) {
        MemberData m;
        m.key = i == 30 ? QStringLiteral("k5") : QStringLiteral("K%1").arg(i);
        m.name = i == 30 ? QStringLiteral("name 7") : QStringLiteral("Name %1").arg(i);
        h.roots.push_back(static_cast<int>(h.members.size()));
        h.members.push_back(m);
    }
    for (const char* key : {"A", "B", "a"}) {
        MemberData m;
        m.key = m.name = QString::fromLatin1(key);
        m.parent = 1;
        m.depth = 1;
        h.members.push_back(m);
    }
    cube.prepare();
    return cube;
}

}  // namespace

TEST(MemberLookupTest, FindsTheFirstSiblingOfThatKeyOrName) {
    const CubeData cube = siblings();
    const struct {
        int parent;
        const char* text;
        bool byName;
        int expected;
    } cases[] = {
        {-1, "K7", false, 7},      {-1, "k7", false, 7},         {-1, "K5", false, 5},  // the first of equal keys
        {-1, "k39", false, 39},    {-1, "K40", false, -1},       {-1, "Name 7", false, -1},  // a name is not a key
        {-1, "NAME 7", true, 7},   {-1, "name 30", true, -1},    {-1, "", false, -1},
        {1, "a", false, 40},       {1, "B", false, 41},          {1, "C", false, -1},  // a few siblings
        {0, "A", false, -1},       {-1, "a", false, -1},  // children of another member, or none
    };
    for (const auto& c : cases)
        EXPECT_EQ(cube.childNamed(0, c.parent, QString::fromUtf8(c.text), c.byName), c.expected) << c.parent << " " << c.text << " " << c.byName;
    EXPECT_EQ(cube.childNamed(1, -1, QStringLiteral("K1")), -1) << "no such hierarchy";
    EXPECT_EQ(cube.childNamed(0, 99, QStringLiteral("K1")), -1) << "no such parent";
    EXPECT_EQ(cube.findMember(0, {"k1", "A"}), 40);
}

// The members changed and the cube prepared again: a look-up sees them as they are now, in the
// cube and in a copy of it.
TEST(MemberLookupTest, SeesTheMembersAsPreparedLast) {
    CubeData cube = siblings();
    ASSERT_EQ(cube.childNamed(0, -1, QStringLiteral("K9")), 9);
    const CubeData copy = cube;
    cube.hierarchies[0].members[9].key = QStringLiteral("Nine");
    cube.prepare();
    EXPECT_EQ(cube.childNamed(0, -1, QStringLiteral("K9")), -1);
    EXPECT_EQ(cube.childNamed(0, -1, QStringLiteral("NINE")), 9);
    EXPECT_EQ(copy.childNamed(0, -1, QStringLiteral("k9")), 9);
}
