#include "olap/cell_value.h"

#include "olap/k_cube_core.h"

namespace vt::olap {

CellValue evaluateCell(KCubeCore& core, std::span<const MemberId> coordinate) {
    const CubeData& data = core.data();
    std::optional<MemberId> measure;
    std::vector<CellMember> cell;
    for (const MemberId& id : coordinate) {
        switch (id.kind) {
        case MemberId::Measure:
        case MemberId::Calculated: measure = id; break;
        case MemberId::Regular: cell.push_back(CellMember{id.hierarchy, id.index, false}); break;
        case MemberId::Data: cell.push_back(CellMember{id.hierarchy, id.index, true}); break;
        }
    }
    if (!measure) {
        const auto visible = core.visibleMeasures();
        if (!visible.empty())
            measure = MemberId{MemberId::Measure, -1, visible.front()};
        else if (!data.def.measures.empty())
            measure = MemberId{MemberId::Measure, -1, 0};
        else
            return CellValue{};
    }
    if (measure->kind == MemberId::Calculated) return CellValue{CellValue::Error, 0, QStringLiteral("#ERR")};
    const std::optional<double> v = data.value(cell, measure->index);
    if (!v) return CellValue{};
    return CellValue{CellValue::Value, *v, QString()};
}

}  // namespace vt::olap
