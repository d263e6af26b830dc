#pragma once
// The member sets read from cubes, counted for the tests that check a caller asks only once
// (olap/k_metadata.h: memberSetRead). Counting starts with the first call of readCounters.
//
//   const int before = olap::testing::readCounters().memberChildren;

namespace vt::olap::testing {

struct ReadCounters {
    int levelMembers = 0;    // KLevel::members
    int memberChildren = 0;  // KMember::children
};
ReadCounters& readCounters();

}  // namespace vt::olap::testing
