#include "olap/cell_value.h"

#include "olap/evaluator.h"
#include "olap/k_connection.h"
#include "olap/k_cube_core.h"
#include "runtime/passing_points.h"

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
    for (const std::vector<MemberId>& coordinate : coordinates) {
        CellMembers members;
        try {
            members = ev.storedMembersOf(coordinate);
        } catch (const VtError&) {
            continue;  // evaluating the cell itself reports what is wrong
        }
        std::vector<CellMember> cell;
        for (size_t h = 0; h < members.member.size(); ++h)
            if (members.member[h] >= 0) cell.push_back(CellMember{static_cast<int>(h), members.member[h], members.dataOnly[h] != 0});
        cells.push_back(std::move(cell));
    }
    core.data().prefetch(cells);
}

}  // namespace vt::olap
