#pragma once
// The tests' watch on the named points operations pass (runtime/passing_points.h), e.g. to kill the
// process in the middle of a commit or to make an operation fail there: the first watcher put in
// place adds the points' part to the test programs' watcher (watch_hub.h). The test main clears
// the watch after every test.

#include "runtime/passing_points.h"

#include <QString>
#include <functional>

namespace vt {

class PointWatcher {
public:
    virtual ~PointWatcher() = default;
    virtual void passed(const QString& operation, const QString& point) = 0;
};

// Puts a watcher in place (not owned) and takes it away again.
void addPointWatcher(PointWatcher* watcher);
void removePointWatcher(PointWatcher* watcher);

}  // namespace vt

namespace vt::testkit {

// Runs `f` with the operation and point each time one is passed; nullptr: no watch.
void watchPoints(std::function<void(const QString& operation, const QString& point)> f);

}  // namespace vt::testkit
