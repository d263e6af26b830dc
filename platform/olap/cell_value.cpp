/*
 * Evaluates one cell through a new Evaluator, and gathers the stored members of many cells so that
 * the cube's data fetches them in one call.
 */
#include "olap/cell_value.h"

#include "olap/evaluator.h"
#include "olap/k_connection.h"
#include "olap/k_cube_core.h"
#include "runtime/passing_points.h"

#include <algorithm>

namespace vt::olap {

CellValue evaluateCell(KCubeCore& core, std::span<const MemberId> coordinate,
                       std::span<const std::vector<MemberId>> memberSets) {
    passPoint("olap", QStringLiteral("Value"));
    return Evaluator(core).cell(coordinate, memberSets);
}

void prefetchCells(KCubeCore& core, const std::vector<std::vector<MemberId>>& coordinates) {
    const Evaluator ev(core);
    std::vector<std::vector<CellMember>> cells;
    cells.reserve(coordinates.size());
    Evaluator::Coord scratch;
    for (const std::vector<MemberId>& coordinate : coordinates) {
        try {
            // One scratch coordinate serves every cell, so its members are copied out below before
            // the next turn overwrites them.
            ev.storedMembersOf(coordinate, scratch);
        } catch (const VtError&) {
            continue;  // evaluating the cell itself reports what is wrong
        }
        const CellMembers& members = scratch.members;
        // A negative number marks a hierarchy with no member to fetch by: members {4, -1, 7} give
        // 2, and the cell lists hierarchies 0 and 2.
        const auto given = static_cast<size_t>(std::count_if(members.member.begin(), members.member.end(), [](int m) { return m >= 0; }));
        std::vector<CellMember>& cell = cells.emplace_back();
        cell.reserve(given);
        for (size_t h = 0; h < members.member.size(); ++h)
            if (members.member[h] >= 0) cell.push_back(CellMember{static_cast<int>(h), members.member[h], members.dataOnly[h] != 0});
    }
    core.data().prefetch(cells);
}

}  // namespace vt::olap
