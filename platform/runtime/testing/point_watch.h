#pragma once
// A test's watch on the named points operations pass (runtime/passing_points.h), e.g. to kill the
// process in the middle of a commit. Cleared after every test.

#include <QString>
#include <functional>

namespace vt::testkit {

// Runs `f` with the operation and point each time one is passed; nullptr: no watch.
void watchPoints(std::function<void(const QString& operation, const QString& point)> f);

}  // namespace vt::testkit
