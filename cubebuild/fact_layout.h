#pragma once
// What the fact database's layout takes from the model.

#include "model/cube.h"

#include <vector>

namespace vt::makecub {

// The measures: the members of the first level of the measures dimension's first hierarchy, in
// order (none without a measures dimension of that shape).
std::vector<MemberRef> measureMembers(const CubeRef& cube);
// The stored measures (those without a command expression), which have a column in "Fact".
std::vector<MemberRef> storedMeasures(const CubeRef& cube);

}  // namespace vt::makecub
