/*
 * Walks from the cube to its measures through the model's 1-based collections, then keeps the ones
 * without a command expression, so the stored measures stay in model order.
 */
#include "cubebuild/fact_layout.h"

#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"

namespace vt::makecub {

std::vector<MemberRef> measureMembers(const CubeRef& cube) {
    std::vector<MemberRef> out;
    // A null cube counts as one without measures, so callers get an empty list.
    const DimensionRef measures = cube ? cube->measureDimension() : nullptr;
    if (!measures || measures->hierarchyCount() == 0) return out;
    const HierarchyRef first = measures->hierarchyAt(1);
    if (first->levelCount() == 0) return out;
    const LevelRef top = first->levelAt(1);
    for (int i = 1; i <= top->memberCount(); ++i) out.push_back(top->memberAt(i));
    return out;
}

std::vector<MemberRef> storedMeasures(const CubeRef& cube) {
    std::vector<MemberRef> out;
    for (const MemberRef& m : measureMembers(cube)) {
        if (m->commandExpression().isEmpty()) out.push_back(m);
    }
    return out;
}

}  // namespace vt::makecub
