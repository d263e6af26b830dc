#include "olap/cell_value.h"

#include "olap/evaluator.h"
#include "olap/k_connection.h"

namespace vt::olap {

CellValue evaluateCell(KCubeCore& core, std::span<const MemberId> coordinate,
                       std::span<const std::vector<MemberId>> memberSets) {
    KConnection::raiseIfInjected(QStringLiteral("Value"));
    return Evaluator(core).cell(coordinate, memberSets);
}

}  // namespace vt::olap
