/*
 * Works out the cells of a grid given as member lists for its columns and rows over a common
 * background. The constructor turns each column into a complete coordinate and each row into the
 * writes it makes, and place combines the two for one cell. readAhead can fetch the stored cells
 * in one go beforehand, as a product of columns and rows where the rows allow it. value evaluates
 * one cell at a time in a shared scratch coordinate, using write-back results worked out at its
 * first call.
 */
#include "olap/cell_grid.h"

#include "olap/k_cube_core.h"
#include "olap/large_array.h"
#include "olap/pg_connection.h"
#include "runtime/passing_points.h"

namespace vt::olap {

CellGrid::CellGrid(KCubeCore& core, std::vector<MemberId> background, std::vector<std::vector<MemberId>> columns,
                   std::vector<std::vector<MemberId>> rows)
    : core_(core.shared_from_this()), evaluator_(core), background_(std::move(background)), columns_(std::move(columns)), rows_(std::move(rows)) {
    // A default member stands only while no member of its dimension is put in: a position's
    // member replaces its dimension's whole, so applying the defaults first changes nothing.
    evaluator_.storedMembersOf(background_, base_);
    preparePlacements();
}

// Storing columns whole and rows as differences means that 10 columns and 1,000 rows take 1,010
// setMembers calls here, not 10,000. Replaying a row's writes over any column relies on setMembers
// writing the same for that row whatever the coordinate held before.
void CellGrid::preparePlacements() {
    // A grid's coordinates hold no member set (its cells are members alone): a cell's coordinate is
    // its column's with its row's members put in.
    columnPlaces_.reserve(columns_.size());
    for (const std::vector<MemberId>& column : columns_) {
        Evaluator::Coord c = base_;
        evaluator_.setMembers(c, column);
        columnPlaces_.push_back(std::move(c));
    }
    // A row's writes, found by putting its members into a coordinate of marks: whatever they
    // clear or set no longer holds its mark.
    constexpr int kMark = -2;
    // Both marks lie outside the real values: -1 means not restricted, members count from 0, and
    // the flag is 0 or 1. A row that clears a hierarchy to -1 is thus still seen as writing it.
    constexpr uint8_t kDataMark = 2;
    const MemberId measureMark{MemberId::Measure, kMark, kMark};
    rowWrites_.reserve(rows_.size());
    for (const std::vector<MemberId>& row : rows_) {
        Evaluator::Coord marks;
        marks.members.member.assign(base_.members.member.size(), kMark);
        marks.members.dataOnly.assign(base_.members.dataOnly.size(), kDataMark);
        marks.measure = measureMark;
        evaluator_.setMembers(marks, row);
        RowWrites& w = rowWrites_.emplace_back();
        for (size_t h = 0; h < marks.members.member.size(); ++h)
            if (marks.members.member[h] != kMark || marks.members.dataOnly[h] != kDataMark)
                w.writes.push_back({static_cast<int>(h), marks.members.member[h], marks.members.dataOnly[h]});
        if (!(marks.measure == measureMark)) w.measure = marks.measure;
    }
}

CellGrid::~CellGrid() = default;

void CellGrid::place(size_t column, size_t row, Evaluator::Coord& into) const {
    const Evaluator::Coord& at = columnPlaces_[column];
    // A few numbers a hierarchy: copied in a loop rather than through a call.
    const size_t n = at.members.member.size();
    into.members.member.resize(n);
    into.members.dataOnly.resize(n);
    int* const member = into.members.member.data();
    uint8_t* const dataOnly = into.members.dataOnly.data();
    const int* const fromMember = at.members.member.data();
    const uint8_t* const fromDataOnly = at.members.dataOnly.data();
    for (size_t h = 0; h < n; ++h) {
        member[h] = fromMember[h];
        dataOnly[h] = fromDataOnly[h];
    }
    into.measure = at.measure;
    if (!into.sets.empty()) into.sets.clear();
    const RowWrites& w = rowWrites_[row];
    // Applied after the column's copy so that the row wins where both name a hierarchy; a write of
    // -1 lifts the column's restriction.
    for (const RowWrites::Write& write : w.writes) {
        member[write.flat] = write.member;
        dataOnly[write.flat] = write.dataOnly;
    }
    if (w.measure) into.measure = *w.measure;
}

// Compares which hierarchies are written, not the members. Comparing by position is enough because
// preparePlacements lists writes in ascending hierarchy order. Without rows the answer is false,
// so callers may use rowWrites_.front() once it has answered true.
bool CellGrid::rowsWriteAlike() const {
    if (rowWrites_.empty()) return false;
    const std::vector<RowWrites::Write>& firstWrites = rowWrites_.front().writes;
    for (const RowWrites& row : rowWrites_) {
        if (row.writes.size() != firstWrites.size()) return false;
        for (size_t w = 0; w < firstWrites.size(); ++w)
            if (row.writes[w].flat != firstWrites[w].flat) return false;
    }
    return true;
}

bool CellGrid::readAheadAsProduct() {
    if (!rowsWriteAlike()) return false;
    const std::vector<RowWrites::Write>& firstWrites = rowWrites_.front().writes;
    const size_t hierarchies = base_.members.member.size();
    std::vector<uint8_t> written(hierarchies, 0);
    // Hierarchies the rows write are left out of the columns' lists, since the row's member
    // replaces the column's there.
    for (const RowWrites::Write& w : firstWrites) written[size_t(w.flat)] = 1;
    std::vector<CellMember> columnMembers, rowMembers;
    std::vector<uint32_t> columnEnds, rowEnds;
    for (const Evaluator::Coord& column : columnPlaces_) {
        for (size_t h = 0; h < hierarchies; ++h)
            if (!written[h] && column.members.member[h] >= 0)
                columnMembers.push_back(CellMember{static_cast<int>(h), column.members.member[h], column.members.dataOnly[h] != 0});
        // End offsets into the flat list: two columns giving 2 and 3 members yield 2 and 5.
        columnEnds.push_back(static_cast<uint32_t>(columnMembers.size()));
    }
    for (const RowWrites& row : rowWrites_) {
        for (const RowWrites::Write& w : row.writes)
            if (w.member >= 0) rowMembers.push_back(CellMember{w.flat, w.member, w.dataOnly != 0});
        rowEnds.push_back(static_cast<uint32_t>(rowMembers.size()));
    }
    return core_->data().prefetchProduct(columnMembers, columnEnds, rowMembers, rowEnds);
}

void CellGrid::readAhead() {
    if (readAhead_) return;
    const size_t cells = columns_.size() * rows_.size();
    // While the server reads the cells, the write-back's sums over them are made ready.
    const PgMeanwhile meanwhile([this] {
        if (const std::optional<GridCells> grid = gridCells()) evaluator_.prepareGridWriteback(*grid);
    });
    if (cells > 0 && cells <= kReadAheadCells && readAheadAsProduct()) {
        readAhead_ = true;
        return;
    }
    // Reached when the product form was not possible or the grid is empty. A grid above
    // kReadAheadCells is not fetched ahead but is still marked as done.
    if (cells <= kReadAheadCells) {
        // Every cell's stored members, one after another.
        std::vector<CellMember> members;
        std::vector<uint32_t> ends;
        reservePrepared(ends, cells);
        size_t given = 0;
        for (const int m : base_.members.member) given += m >= 0 ? 1 : 0;
        reservePrepared(members, cells * (given + 2));
        // A cell's members are its row's where the row writes, else its column's: each row's
        // writes laid out by hierarchy once, then every cell one pass over the hierarchies.
        const size_t hierarchies = base_.members.member.size();
        // Not -1, which is a real write that lifts a restriction. Flags of an earlier row may
        // remain in `rowDataOnly`, but they are read just where `rowMember` shows a write.
        constexpr int kUnwritten = -2;
        std::vector<int> rowMember(hierarchies);
        std::vector<uint8_t> rowDataOnly(hierarchies);
        for (size_t r = 0; r < rows_.size(); ++r) {
            std::fill(rowMember.begin(), rowMember.end(), kUnwritten);
            for (const RowWrites::Write& write : rowWrites_[r].writes) {
                rowMember[size_t(write.flat)] = write.member;
                rowDataOnly[size_t(write.flat)] = write.dataOnly;
            }
            for (size_t c = 0; c < columns_.size(); ++c) {
                const CellMembers& column = columnPlaces_[c].members;
                for (size_t h = 0; h < hierarchies; ++h) {
                    const bool written = rowMember[h] != kUnwritten;
                    const int m = written ? rowMember[h] : column.member[h];
                    if (m >= 0) members.push_back(CellMember{static_cast<int>(h), m, (written ? rowDataOnly[h] : column.dataOnly[h]) != 0});
                }
                ends.push_back(static_cast<uint32_t>(members.size()));
            }
        }
        core_->data().prefetch(members, ends);
    }
    readAhead_ = true;
}

// Describes the grid to the write-back as a whole, which takes rows that write the same
// hierarchies, one stored measure for all cells and a size within kReadAheadCells. Otherwise it
// answers nullopt.
std::optional<GridCells> CellGrid::gridCells() const {
    if (columnPlaces_.empty() || columns_.size() * rows_.size() > kReadAheadCells || !rowsWriteAlike()) return std::nullopt;
    // One measure: the rows' where they name one (all the same), else the columns' (all the same).
    const std::optional<MemberId> rowMeasure = rowWrites_.front().measure;
    for (const RowWrites& row : rowWrites_)
        if (row.measure.has_value() != rowMeasure.has_value() || (rowMeasure && !(*row.measure == *rowMeasure))) return std::nullopt;
    if (!rowMeasure)
        for (const Evaluator::Coord& column : columnPlaces_)
            if (!(column.measure == columnPlaces_.front().measure)) return std::nullopt;
    const MemberId measure = rowMeasure ? *rowMeasure : columnPlaces_.front().measure;
    if (measure.kind != MemberId::Measure || measure.index < 0) return std::nullopt;
    GridCells cells;
    cells.measure = measure.index;
    cells.rows = rowWrites_.size();
    // Pointers into columnPlaces_, so the result must not outlive the grid.
    for (const Evaluator::Coord& column : columnPlaces_) cells.columns.push_back(&column.members);
    for (const RowWrites::Write& w : rowWrites_.front().writes) cells.rowHierarchies.push_back(w.flat);
    for (const RowWrites& row : rowWrites_)
        for (const RowWrites::Write& w : row.writes) {
            // Laid out row by row: with 3 row hierarchies, the second member of row 2 is at 2 * 3
            // + 1 = 7.
            cells.rowMembers.push_back(w.member);
            cells.rowDataOnly.push_back(w.dataOnly);
        }
    return cells;
}

void CellGrid::workOutWriteback() {
    // Set before the attempt, so a grid that does not qualify is not examined again for each cell.
    writebackTried_ = true;
    const std::optional<GridCells> cells = gridCells();
    if (!cells) return;
    writeback_ = evaluator_.gridWriteback(*cells);
}

CellValue CellGrid::value(size_t column, size_t row) {
    passPoint("olap", QStringLiteral("Value"));
    place(column, row, scratch_);
    if (!writebackTried_) workOutWriteback();
    // The index runs along the rows, in the order readAhead lists cells: with 4 columns, column 1
    // of row 2 is 2 * 4 + 1 = 9.
    if (writeback_.over) return evaluator_.cellAt(scratch_, writeback_, row * columns_.size() + column);
    return evaluator_.cellAt(scratch_);
}

// Joins the lists in the order they are applied to a cell, without merging them, so a dimension
// may occur more than once and the later entry is the one that stands.
std::vector<MemberId> CellGrid::coordinate(size_t column, size_t row) const {
    std::vector<MemberId> out = background_;
    out.insert(out.end(), columns_[column].begin(), columns_[column].end());
    out.insert(out.end(), rows_[row].begin(), rows_[row].end());
    return out;
}

}  // namespace vt::olap
