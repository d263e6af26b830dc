#include "olap/cell_grid.h"

#include "olap/k_cube_core.h"
#include "olap/large_array.h"
#include "runtime/passing_points.h"

namespace vt::olap {

CellGrid::CellGrid(KCubeCore& core, std::vector<MemberId> background, std::vector<std::vector<MemberId>> columns,
                   std::vector<std::vector<MemberId>> rows)
    : core_(core.shared_from_this()), evaluator_(core), background_(std::move(background)), columns_(std::move(columns)), rows_(std::move(rows)) {
    // A default member stands only while no member of its dimension is put in: a position's
    // member replaces its dimension's whole, so applying the defaults first changes nothing.
    evaluator_.storedMembersOf(background_, base_);
}

CellGrid::~CellGrid() = default;

void CellGrid::place(size_t column, size_t row, Evaluator::Coord& into) const {
    into.members.member.assign(base_.members.member.begin(), base_.members.member.end());
    into.members.dataOnly.assign(base_.members.dataOnly.begin(), base_.members.dataOnly.end());
    into.measure = base_.measure;
    into.sets.clear();
    evaluator_.setMembers(into, columns_[column]);
    evaluator_.setMembers(into, rows_[row]);
}

void CellGrid::readAhead() {
    if (readAhead_) return;
    const size_t cells = columns_.size() * rows_.size();
    if (cells <= kReadAheadCells) {
        // Every cell's stored members, one after another.
        std::vector<CellMember> members;
        std::vector<uint32_t> ends;
        reservePrepared(ends, cells);
        size_t given = 0;
        for (const int m : base_.members.member) given += m >= 0 ? 1 : 0;
        reservePrepared(members, cells * (given + 2));
        for (size_t r = 0; r < rows_.size(); ++r)
            for (size_t c = 0; c < columns_.size(); ++c) {
                place(c, r, scratch_);
                const CellMembers& cell = scratch_.members;
                for (size_t h = 0; h < cell.member.size(); ++h)
                    if (cell.member[h] >= 0) members.push_back(CellMember{static_cast<int>(h), cell.member[h], cell.dataOnly[h] != 0});
                ends.push_back(static_cast<uint32_t>(members.size()));
            }
        core_->data().prefetch(members, ends);
    }
    readAhead_ = true;
}

CellValue CellGrid::value(size_t column, size_t row) {
    passPoint("olap", QStringLiteral("Value"));
    place(column, row, scratch_);
    return evaluator_.cellAt(scratch_);
}

std::vector<MemberId> CellGrid::coordinate(size_t column, size_t row) const {
    std::vector<MemberId> out = background_;
    out.insert(out.end(), columns_[column].begin(), columns_[column].end());
    out.insert(out.end(), rows_[row].begin(), rows_[row].end());
    return out;
}

}  // namespace vt::olap
