#pragma once
// The one evaluator of cell values. Every reader of a cube (the store library's results, the ADO MD
// cell sets, the pivot tables, write-back) asks it, so a cell reads the same everywhere.
//
// A cell is a coordinate: one member per dimension (of one of its hierarchies) and one measure.
// Its value, in this order:
//   1. the first cell calculation, in statement order, whose FOR set holds the cell and whose
//      condition (if any) is true: the value of its formula;
//   2. a calculated measure: the value of its expression;
//   3. a stored measure: its function over the fact rows at or below the cell's members, plus the
//      write-back the cube shows (writeback.h).
// References inside formulas are cells of their own, evaluated the same way. A formula that reads
// its own cell reads the value the cell has without that formula (the next calculation that
// applies, else the stored value); a cell that needs itself through other cells, or a calculated
// measure that needs its own value, raises 0x80040E21 naming the calculation.
//
// Empty and error rules: + and - count an empty operand as 0 and give empty only when both are
// empty; * gives empty when either is empty; / gives empty for an empty numerator and "#DIV/0" for
// an empty or zero denominator; comparisons take empty as 0 and as "", compare texts without regard
// to case, and a member of a dimension compared with a text stands for its name; an empty condition is false;
// a function that meets no member gives a null member, and a tuple with a null member is empty;
// Sum, Avg, Min and Max skip empty cells; any other failure is the error "#ERR". Errors propagate.
//
//   Evaluator ev(core);
//   CellValue v = ev.cell(coordinate);   // Value, Empty, or Error with its "#..." text

#include "olap/calc_model.h"
#include "olap/cell_value.h"

#include <QString>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace vt::olap {

class KCubeCore;
class Writeback;
struct GridCells;
struct GridWriteback;

class Evaluator {
public:
    struct Scalar {
        enum Kind { Empty, Number, Text, Error };
        Kind kind = Empty;
        double number = 0;
        QString text;
        static Scalar empty() { return Scalar{}; }
        static Scalar of(double v) { return Scalar{Number, v, QString()}; }
        static Scalar ofText(const QString& t) { return Scalar{Text, 0, t}; }
        static Scalar error(const QString& t) { return Scalar{Error, 0, t}; }
    };
    // A hierarchy given as a set of members: its facts are the union of theirs, each fact once.
    // Kept sorted, without repeats and without members that lie below another one of the set.
    struct MemberSet {
        int hierarchy = 0;
        std::vector<MemberId> members;
        bool operator==(const MemberSet&) const = default;
    };
    struct Coord {
        CellMembers members;
        MemberId measure{MemberId::Measure, -1, -1};  // index -1: the cube has no measure
        std::vector<MemberSet> sets;  // their hierarchies' entries in `members` are -1
        bool operator==(const Coord&) const = default;
    };

    explicit Evaluator(KCubeCore& core);
    Evaluator(KCubeCore& core, std::shared_ptr<const CalcModel> model);
    ~Evaluator();

    // The value of a cell given as members, at most one per dimension (no measure: the first
    // visible stored measure). A dimension left out takes its default member: the ALL member where
    // its first hierarchy has an ALL level, else that hierarchy's first top member.
    //
    // `memberSets` gives dimensions as sets of members of one hierarchy each (a total over a
    // subset, such as the shown items of a pivot field): stored measures take the union of the
    // members' facts, each fact once; calculated measures and cell calculations are evaluated with
    // the set as the dimension's context (a cell calculation applies when it covers every member;
    // the current member of such a dimension cannot be taken, "#ERR"). A set of one member is that
    // member; an empty set gives an empty cell.
    //
    // Raises 0x80040E21 for recursion, the write-back table's error when the cube's write-back
    // cannot be read, and the layer's error for a set that mixes hierarchies or holds a measure.
    CellValue cell(std::span<const MemberId> coordinate, std::span<const std::vector<MemberId>> memberSets = {});

    // The value of a cell whose coordinate is made (`storedMembersOf`, then `setMembers`): what
    // `cell` gives for the members it was made of.
    CellValue cellAt(const Coord& cell);
    // The same for cell `at` of a grid whose write-back was worked out for all its cells
    // (writebackOverGrid): a stored cell takes its share from there while it holds.
    CellValue cellAt(const Coord& cell, const GridWriteback& grid, size_t at);
    // What the cube's write-back adds to each cell of a grid (writebackOverGrid), where its cells
    // are read as stored cells.
    GridWriteback gridWriteback(const GridCells& cells);
    // Makes ready what gridWriteback works out, from the write-back the cube has loaded (not
    // brought up to date from the server) and without reading a cell (prepareWritebackOverGrid):
    // done while the server reads the grid's cells.
    void prepareGridWriteback(const GridCells& cells);
    // Puts members into a coordinate one after another, as `cell` does with those it is given: a
    // member replaces its dimension's, a measure the measure.
    void setMembers(Coord& cell, std::span<const MemberId> members) const;

    // The coordinate of members as `cell` reads it.
    Coord coordinateOf(std::span<const MemberId> coordinate) const;
    // The members whose facts a cell of stored measures covers (default members applied).
    CellMembers storedMembersOf(std::span<const MemberId> coordinate) const;
    // The same into `into`, whose memory is used again (a grid's cells one after another).
    void storedMembersOf(std::span<const MemberId> coordinate, Coord& into) const;
    // What cellAt gives, its write-back asked already; with `grid`, cell `at` of that grid.
    CellValue cellValueAt(const Coord& cell, const GridWriteback* grid, size_t at);
    // A cell's value with every calculation applied ("#ERR" for what cannot be computed).
    Scalar value(const Coord& cell);
    // The stored value of a stored measure's cell: facts and write-back.
    std::optional<double> stored(const Coord& cell);
    // The cell calculation that computes a cell (covers it and its condition holds), or nothing.
    const CalcModel::CellCalculation* coveringCalculation(const Coord& cell);
    // An expression (a write-back weight) at a cell.
    Scalar expression(const Expr& expression, const Coord& cell);
    // The tuples of one part of a FOR set; members the cube does not have are left out.
    std::vector<std::vector<MemberId>> forSetTuples(const Expr& part);

    const CalcModel& model() const { return *model_; }
    // Every atomic cell of a hierarchy's member: the member itself when it is a leaf or a data
    // member, else the leaves and data members below it.
    std::vector<std::pair<int, bool>> atomsOf(int hierarchy, int member, bool dataOnly) const;

    // What an expression gives before the context turns it into a number: a value, a member, a
    // null member, a tuple, a set, a level or a dimension (hierarchy).
    struct Val {
        enum Kind { Value, Member, NullMember, Tuple, Set, Level, Hierarchy };
        Kind kind = Value;
        Scalar scalar;
        MemberId member;
        std::vector<MemberId> tuple;
        bool tupleHasNull = false;
        std::vector<std::vector<MemberId>> set;
        int flat = -2, depth = -1;           // Level
        int dimension = -2, hierarchy = -2;  // Hierarchy: -2 for the dimension itself
        static Val of(Scalar s) { Val v; v.scalar = std::move(s); return v; }
        static Val ofMember(const std::optional<MemberId>& m) {
            Val v;
            v.kind = m ? Member : NullMember;
            if (m) v.member = *m;
            return v;
        }
        static Val ofSet(std::vector<std::vector<MemberId>> s) {
            Val v;
            v.kind = Set;
            v.set = std::move(s);
            return v;
        }
    };

private:
    class CellWriteback;
    void fillCoordinate(std::span<const MemberId> coordinate, Coord& c) const;
    CellValue valueOf(const Coord& c);
    struct Frame {
        Coord cell;
        int level;  // the cell calculation being applied, or the calculated member's level
        const QString* what;
        const std::string* key;  // the evaluation's memo key
    };
    // A long chain of cells is not followed on the stack: past kMaxDepth formulas the cell needed
    // next is put off; it is evaluated on its own (its value kept), then the reading starts again.
    // The cells that wait for a put-off cell must not be needed by it: that is a cycle.
    static constexpr size_t kMaxDepth = 200;
    struct Deferral {
        Coord cell;
        int start;
        std::vector<std::pair<std::string, const QString*>> waiting;  // the frames that wait for it
    };
    template <class F>
    Scalar settle(F&& read);

    // Cells
    Scalar evalCell(const Coord& cell, int start);
    Scalar storedScalar(const Coord& cell);
    bool covers(const CalcModel::CellCalculation& calc, const Coord& cell) const;
    bool condition(const CalcModel::CellCalculation& calc, const Coord& cell, Scalar& failure);
    std::string memoKey(const Coord& cell, int start) const;
    [[noreturn]] void raiseRecursion(const QString& what) const;

    // Coordinates and current members
    void setMember(Coord& cell, const MemberId& member) const;
    void setMemberSet(Coord& cell, const std::vector<MemberId>& members) const;
    void applyDefaultMembers(Coord& cell) const;
    bool inSet(const Coord& cell, int dimension) const;  // the dimension is given as a set
    std::optional<double> storedOverSets(const Coord& cell);
    bool coversSets(const CalcModel::CellCalculation& calc, const Coord& cell) const;
    std::optional<MemberId> currentMember(const Coord& cell, int dimension) const;
    MemberId currentOf(const Coord& cell, int dimension, int hierarchy) const;
    MemberId timeMember(const Coord& cell) const;
    int dimensionOf(const MemberId& member) const;

    // Expressions
    Val eval(const Expr& e, const Coord& ctx);
    Scalar scalarOf(const Val& v, const Coord& ctx);
    Scalar scalar(const Expr& e, const Coord& ctx);
    std::optional<MemberId> memberOf(const Expr& e, const Coord& ctx);
    std::optional<MemberId> toMember(const Val& v, const Coord& ctx) const;
    std::vector<std::vector<MemberId>> setOf(const Expr& e, const Coord& ctx);
    std::vector<std::vector<MemberId>> toSet(const Val& v, const Coord& ctx) const;
    std::pair<int, int> levelOf(const Expr& e, const Coord& ctx);
    std::pair<int, int> hierarchyOf(const Expr& e, const Coord& ctx);
    int truth(const Scalar& s) const;  // 0 false, 1 true, -1 an error
    double numberArg(const Expr& e, const Coord& ctx);
    Val arithmetic(ExprOp op, const Expr& e, const Coord& ctx);
    Val comparison(ExprOp op, const Expr& e, const Coord& ctx);
    Val aggregate(ExprOp op, const Expr& e, const Coord& ctx);
    Val function(const Expr& e, const Coord& ctx);
    Val method(const Expr& e, const Coord& ctx);
    Val reference(const Expr& e, const Coord& ctx) const;

    // Members and sets
    QString nameOf(const MemberId& m) const;
    std::pair<int, int> levelOfMember(const MemberId& m) const;
    std::optional<MemberId> parentOf(const MemberId& m) const;
    std::vector<MemberId> childrenOf(const MemberId& m) const;
    std::vector<MemberId> siblingsOf(const MemberId& m) const;
    std::optional<MemberId> moveOnLevel(const MemberId& m, int steps) const;
    std::optional<MemberId> ancestorAt(const MemberId& m, int depth) const;
    std::vector<MemberId> levelMembers(int hierarchy, int depth) const;
    std::vector<MemberId> descendants(const MemberId& m, int depth) const;  // depth -1: all, the member included
    std::vector<MemberId> toDate(const MemberId& m, int depth) const;
    std::vector<MemberId> lastPeriods(const MemberId& m, int count) const;
    std::optional<MemberId> parallelPeriod(const MemberId& m, int depth, int back) const;
    std::vector<MemberId> measureMembers() const;

    KCubeCore& core_;
    const CubeData& data_;
    std::shared_ptr<const CalcModel> model_;
    std::vector<Frame> frames_;
    std::unordered_map<std::string, Scalar> memo_;
    std::unordered_map<std::string, const QString*> waiting_;
    bool lenient_ = false;  // FOR sets: members the cube does not have are left out
    // The write-back a cell asked by `cell` or `cellAt` is read with, asked of the cube once for
    // the cell; nothing between cells (the cube's is asked at each stored read).
    const Writeback* cellWriteback_ = nullptr;
    const Writeback* writeback() const;
};

}  // namespace vt::olap
