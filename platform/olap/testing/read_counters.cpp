#include "olap/testing/read_counters.h"

#include "olap/k_metadata.h"
#include "runtime/testing/watch_hub.h"

namespace vt::olap::testing {
namespace {

// The counters' part of the test programs' watcher.
class Counting : public Watcher {
public:
    void memberSetRead(MemberSetRead which) override {
        if (which == MemberSetRead::LevelMembers)
            ++counters.levelMembers;
        else
            ++counters.memberChildren;
    }
    ReadCounters counters;
};

}  // namespace

ReadCounters& readCounters() {
    static Counting* counting = new Counting;  // never destroyed, as the hub
    testkit::addWatcher(counting);
    return counting->counters;
}

}  // namespace vt::olap::testing
