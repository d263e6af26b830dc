#pragma once
// Write-back: values written into cells of a cube, kept as entries over its stored values. A cell's
// atomic cells are the leaves and data members below each of its members (the whole hierarchy for
// a hierarchy the cell leaves out). An entry on a cell of n atomic cells:
//   Allocation  the atomic cells together take `value`: each becomes value / n;
//   Increment   the atomic cells share the change `value`: each changes by value / n.
// Entries apply in order (the committed ones of a server cube's file, then the pending ones of an
// ADO connection's transaction), each over the stored values the entries before it left. Only SUM
// measures are written. In a hierarchy two members' atomic cells are nested or apart, so an entry's
// share of any cell is computed from overlap counts, without listing atomic cells.
//
//   std::optional<double> v = storedWithWriteback(data, model, writeback, cell.members, measure);

#include "olap/calc_model.h"
#include "olap/cube_data.h"
#include "olap/large_array.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vt::olap {

class WritebackIndex;

struct WritebackEntry {
    enum Method { Allocation, Increment };
    Method method = Allocation;
    CellMembers cell;  // the written cell (-1: the hierarchy is left out, all of it)
    int measure = 0;   // a stored SUM measure
    double value = 0;
    QString user;
    // When it was committed, in UTC (turned into local time where it is shown: glibc reads the
    // system's time zone file again at every turning, 3 us, which 10,000 commits' entries paid at
    // every opening); a pending entry's when it was made.
    QDateTime written;
    // The cell's stored value before this entry, once computed (entries before it never change).
    mutable std::optional<std::optional<double>> before;
    // Its mark in the index of the entries it belongs to (0: not indexed yet).
    mutable uint64_t indexed = 0;
};

class Writeback {
public:
    LargeArray<WritebackEntry> committed;   // the server cube's, in commit order
    std::vector<WritebackEntry> pending;    // an ADO connection's open transaction
    // Not empty when the cube's write-back cannot be read: every value read raises it.
    QString error;
    // A server cube's: the number of the last committed entry read, and when the server was last
    // asked for newer ones (milliseconds of a monotonic clock; 0: not yet).
    int64_t serverMark = 0;
    int64_t syncedAt = 0;
    // A server cube's committed entries that name no cell of the cube (a member or measure it does
    // not have, an unknown method): left out of every value, the others apply.
    struct Skipped {
        int64_t id = 0;
        QString tuple, method, user;
        QDateTime written;
    };
    std::vector<Skipped> skipped;
    // A commit whose answer was lost: the id it was sent under, when, and how many of the pending
    // entries (the first ones) it held. It is looked up before anything is sent again.
    QString doubtfulCommit;
    QDateTime doubtfulAt;
    size_t doubtfulEntries = 0;
    // When such a commit, found to have landed at a read, was sent (not valid when none was).
    QDateTime landedAt;

    int count() const { return static_cast<int>(committed.size() + pending.size()); }
    const WritebackEntry& at(int i) const {
        const int c = static_cast<int>(committed.size());
        return i < c ? committed[i] : pending[i - c];
    }

    // The entries by the cells they write, so that reading a cell looks only at the entries that
    // can touch it. Brought up to date when read: entries are only ever appended, or dropped from
    // the end (a rollback), or replaced all together (a reload), which it tells apart by the marks
    // it leaves on them. A copy starts without one.
    struct IndexSlot {
        std::shared_ptr<WritebackIndex> index;
        IndexSlot() = default;
        IndexSlot(const IndexSlot&) {}
        IndexSlot& operator=(const IndexSlot&) {
            index.reset();
            return *this;
        }
    };
    mutable IndexSlot indexSlot;
};

// The stored value of a measure at a cell: its function over the facts, plus the entries of
// `writeback` (may be null) for that measure. Empty when no fact row contributes and no entry
// touches the cell.
std::optional<double> storedWithWriteback(const CubeData& data, const CalcModel& model, const Writeback* writeback,
                                          const CellMembers& cell, int measure);

// A grid's cells as the product of its columns and its rows: a cell's members are its column's,
// with its row's in the hierarchies the rows set; every cell of one stored measure.
struct GridCells {
    std::vector<const CellMembers*> columns;
    size_t rows = 0;
    std::vector<int> rowHierarchies;
    std::vector<int> rowMembers;  // row after row, one for each of rowHierarchies
    std::vector<uint8_t> rowDataOnly;
    int measure = -1;
};

// What the entries add to each cell of such a grid, worked out for all its cells at once; `over`
// is null where it was not (the cells are then read one by one).
struct GridWriteback {
    const Writeback* over = nullptr;
    int measure = -1;
    // The entries it was worked out over: their number and the last one's mark in the index.
    int count = 0;
    uint64_t lastMark = 0;
    std::vector<double> sum;  // cells row by row
    std::vector<uint8_t> touched;

    // Whether it holds for a cell of `measure` read with `writeback` as it stands now.
    bool holds(const Writeback* writeback, int measure) const;
    // The stored value of cell `at` from its facts' value.
    std::optional<double> valueAt(size_t at, std::optional<double> facts) const {
        return touched[at] ? std::optional<double>(facts.value_or(0) + sum[at]) : facts;
    }
};

// Works out what the entries of `writeback` add to each cell of `grid` where every cell has the
// same depth in each hierarchy and every entry that touches a cell lies wholly inside it (an upper
// grid over entries written below it): each cell is then one look-up in the sums the index keeps
// for that shape, its place in them made from its column's part and its row's. Anything else is
// left to the reads of single cells (`over` null). Raises what reading one cell of the grid raises.
GridWriteback writebackOverGrid(const CubeData& data, const CalcModel& model, const Writeback& writeback, const GridCells& grid);
// Makes ready in the index what writebackOverGrid works out for `grid` (the entries routed for the
// grid's shape and summed for it) without reading a cell of the cube: done only where no entry
// needs its cell's earlier value read. False, having done nothing, where it is not done (or the
// grid is not of one shape).
bool prepareWritebackOverGrid(const CubeData& data, const CalcModel& model, const Writeback& writeback, const GridCells& grid);

// Brings the index of `writeback`'s entries by the cells they write up to date, as a first read
// would: done as entries arrive, it is not left to the read of a grid.
void indexWriteback(const CubeData& data, const Writeback& writeback);

// Works out what the cell of each pending allocation of `writeback` held before it (its
// `before`), reading the cells it needs at once: a commit records them beside the entries.
void workOutPendingBefores(const CubeData& data, const CalcModel& model, const Writeback& writeback);
// The same for the committed allocations that came without it (their commits raced others' past
// the tries); the number worked out.
int workOutCommittedBefores(const CubeData& data, const CalcModel& model, const Writeback& writeback);

// The cells both `a` and `b` cover; false when they have no atomic cell in common. A dimension
// restricted through one hierarchy in `a` and through another in `b` cannot be compared: raises
// EvalFailure.
bool intersectCells(const CubeData& data, const CalcModel& model, const CellMembers& a, const CellMembers& b,
                    CellMembers& out);

// The number of atomic cells of `part`, a cell inside `whole`, as a fraction of those of `whole`.
double atomShare(const CubeData& data, const CalcModel& model, const CellMembers& part, const CellMembers& whole);

}  // namespace vt::olap
