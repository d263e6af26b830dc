#pragma once
// The watcher of the test programs (runtime/watcher.h): each test library adds its part here, the
// first time a test asks for what the part does (a point watch, a recorder, counters, an injected
// failure, the layout check of the windows shown), and every part hears every point. The hub puts
// itself in place when the first part comes; the program never has it.
//
//   class Counting : public vt::Watcher { void memberSetRead(olap::MemberSetRead) override { ++n; } int n = 0; };
//   static Counting counting;
//   vt::testkit::addWatcher(&counting);

#include "runtime/watcher.h"

namespace vt::testkit {

// Adds a part (not owned; once however often it is added), and takes it away again.
void addWatcher(Watcher* part);
void removeWatcher(Watcher* part);

}  // namespace vt::testkit
