#include "olap/testing/read_counters.h"

#include "olap/k_metadata.h"

namespace vt::olap {

namespace testing {

ReadCounters& readCounters() {
    static ReadCounters counters;
    return counters;
}

}  // namespace testing

// In place of the program's, which counts nothing (k_metadata.h).
void memberSetRead(MemberSetRead which) {
    if (which == MemberSetRead::LevelMembers)
        ++testing::readCounters().levelMembers;
    else
        ++testing::readCounters().memberChildren;
}

}  // namespace vt::olap
