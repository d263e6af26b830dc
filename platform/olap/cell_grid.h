#pragma once
// The cells of a grid read together (an ADO MD cell set's): each cell is the background members,
// then the members of its column position, then those of its row position, read as evaluateCell
// reads that coordinate (cell_value.h), with the same value.
//
// A grid costs the cube's reads once and little a cell: the background and the default members,
// each column's coordinate (the background's with the column's members put in) and what each
// row's members write into it are worked out once for the grid; where every row writes the same
// hierarchies (an axis's positions do), the cells are read ahead as the product of the columns'
// members and the rows', else from each cell's members in turn; a cell's coordinate is made from
// its column's and its row's for its value, without a list of members made for it; and one
// evaluator reads every cell. Of such a product, what the write-back entries add to each cell is
// worked out for every cell at once where it can be (an upper grid over entries written below it).
//
//   CellGrid grid(core, where, columnPositions, rowPositions);
//   grid.readAhead();                      // the stored values of every cell, at once
//   CellValue v = grid.value(column, row);

#include "olap/cell_value.h"
#include "olap/evaluator.h"
#include "olap/writeback.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vt::olap {

class KCubeCore;

class CellGrid {
public:
    // `core` is held while the grid is.
    CellGrid(KCubeCore& core, std::vector<MemberId> background, std::vector<std::vector<MemberId>> columns,
             std::vector<std::vector<MemberId>> rows);
    ~CellGrid();

    size_t columnCount() const { return columns_.size(); }
    size_t rowCount() const { return rows_.size(); }

    // Reads ahead the stored values of every cell when the grid has at most kReadAheadCells cells;
    // does nothing once it has. A read that raises (stopped, the server gone) is tried again at the
    // next call.
    void readAhead();
    // The value of a cell, as evaluateCell gives it for `coordinate(column, row)`.
    CellValue value(size_t column, size_t row);
    // The members of a cell: the background's, the column position's, the row position's.
    std::vector<MemberId> coordinate(size_t column, size_t row) const;

private:
    // What a row position's members write into a coordinate: each hierarchy its members clear or
    // set (in the order put in, the last one standing), and the measure it names, if any.
    struct RowWrites {
        struct Write {
            int flat;
            int member;
            uint8_t dataOnly;
        };
        std::vector<Write> writes;
        std::optional<MemberId> measure;
    };
    // The cell's coordinate into `into`, whose memory is used again.
    void place(size_t column, size_t row, Evaluator::Coord& into) const;
    // Each column's coordinate and each row's writes, worked out once for the grid: a cell's
    // coordinate is its column's with its row's writes made.
    void preparePlacements();
    // Whether every row writes the same hierarchies (as the positions of an axis do): a cell's
    // members are then its row's there and its column's elsewhere, the cells the product of the two.
    bool rowsWriteAlike() const;
    // Reads ahead the cells as the product of the columns' and the rows' members, where the rows
    // write alike; false, having read nothing, where they do not.
    bool readAheadAsProduct();
    // What the cube's write-back adds to every cell, worked out once where the rows write alike and
    // the cells are of one measure (writebackOverGrid).
    void workOutWriteback();
    // The grid's cells as writebackOverGrid takes them; none where the rows do not write alike or
    // the cells are not of one stored measure.
    std::optional<GridCells> gridCells() const;

    std::shared_ptr<KCubeCore> core_;  // held while the grid is
    Evaluator evaluator_;
    std::vector<MemberId> background_;
    std::vector<std::vector<MemberId>> columns_, rows_;
    Evaluator::Coord base_;  // the background with every default member applied
    Evaluator::Coord scratch_;
    std::vector<Evaluator::Coord> columnPlaces_;  // the background with each column's members put in
    std::vector<RowWrites> rowWrites_;
    bool readAhead_ = false;
    GridWriteback writeback_;
    bool writebackTried_ = false;
};

}  // namespace vt::olap
