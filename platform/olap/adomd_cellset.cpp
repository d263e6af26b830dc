#include "olap/adomd_cellset.h"

#include "olap/ado_connection.h"
#include "olap/cell_value.h"
#include "olap/k_cube_core.h"
#include "olap/k_session.h"
#include "olap/query_text.h"
#include "runtime/format.h"

namespace vt::olap {

void Cellset::Open(const QString& source, const std::shared_ptr<Connection>& activeConnection) {
    if (State()) raiseOlap(QStringLiteral("The cell set is already open"));
    if (!activeConnection || !activeConnection->State()) raiseOlap(QStringLiteral("The cell set has no open connection"));
    const QueryText q = parseQueryText(source);
    auto core = KCubeCore::over(activeConnection->cube(), activeConnection->cubePath());
    if (q.cube.compare(core->data().def.name, Qt::CaseInsensitive) != 0)
        raiseOlap(QStringLiteral("The cube %1 does not exist").arg(q.cube));
    KSession* session = core->session();
    auto resolve = [&](const QString& name) {
        KMemberRef m = session->memberByName(name);
        if (!m) raiseOlap(QStringLiteral("The query names %1, which the cube does not have").arg(name));
        return m;
    };
    auto axis = [&](const QueryAxisText& text) {
        std::vector<KMemberSetRef> sets;
        for (const QStringList& names : text.sets) {
            auto set = std::make_shared<KMemberSet>();
            for (const QString& n : names) set->add(resolve(n));
            sets.push_back(set);
        }
        return std::make_shared<KResultAxis>(crossJoinPositions(sets));
    };
    auto columns = axis(q.columns);
    auto rows = axis(q.rows);
    std::vector<KMemberRef> filter;
    std::vector<MemberId> where;
    for (const QString& n : q.where) {
        filter.push_back(resolve(n));
        where.push_back(filter.back()->id());
    }
    std::vector<KPositionRef> filterPositions;
    if (!filter.empty()) filterPositions.push_back(std::make_shared<KPosition>(0, std::make_shared<KMemberSet>(filter)));
    filter_ = std::make_shared<KResultAxis>(std::move(filterPositions));
    columns_ = std::move(columns);
    rows_ = std::move(rows);
    where_ = std::move(where);
    core_ = std::move(core);
    connection_ = activeConnection;
}

int Cellset::State() const {
    return core_ && connection_ && connection_->State() && connection_->cube() == core_->dataRef() ? 1 : 0;
}

void Cellset::Close() {
    columns_.reset();
    rows_.reset();
    filter_.reset();
    where_.clear();
    core_.reset();
    connection_.reset();
}

void Cellset::requireOpen() const {
    if (!State()) raiseOlap(QStringLiteral("The cell set is closed"));
}

std::shared_ptr<Cell> Cellset::Item(int columnPosition, int rowPosition) const {
    requireOpen();
    std::vector<MemberId> coordinate = where_;
    for (const KMemberRef& m : columns_->positions().item(columnPosition)->members()->members()) coordinate.push_back(m->id());
    for (const KMemberRef& m : rows_->positions().item(rowPosition)->members()->members()) coordinate.push_back(m->id());
    const CellValue v = evaluateCell(*core_, coordinate);
    switch (v.status) {
    case CellValue::Value: {
        QString pattern;
        for (auto it = coordinate.rbegin(); it != coordinate.rend(); ++it)
            if (it->kind == MemberId::Measure) {
                pattern = core_->data().def.measures[it->index].format;
                break;
            }
        return std::make_shared<Cell>(Variant(v.number), format(Variant(v.number), pattern));
    }
    case CellValue::Error: return std::make_shared<Cell>(Variant(v.text), v.text);
    default: return std::make_shared<Cell>(Variant::null(), QString());
    }
}

const KResultAxis& Cellset::Axes(int index) const {
    requireOpen();
    if (index == 0) return *columns_;
    if (index == 1) return *rows_;
    raiseIndexOutOfRange(index, 2);
}

const KResultAxis& Cellset::FilterAxis() const {
    requireOpen();
    return *filter_;
}

}  // namespace vt::olap
