#pragma once
// The calculations of a cube in memory, read once and shared by every reader of that cube: the
// expressions of its calculated members and cell calculations compiled against the cube (member,
// level and dimension references resolved), the cell calculations' FOR sets evaluated, and the
// tables the evaluator walks hierarchies with (members by depth, positions, atomic cell counts).
//
//   const CalcModel& model = calcModelFor(core);   // made on first use, kept while the cube is
//                                                   // in memory
//   for (const CalcModel::CellCalculation& c : model.cellCalculations) ...
//
// A text that cannot be read (a cube file not made by our builder) does not stop the cube from
// opening: the calculation then reads as the error "#ERR" wherever it applies.

#include "olap/cube_data.h"
#include "olap/k_metadata.h"
#include "olap/small_array.h"

#include <QString>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vt::olap {

class KCubeCore;

// A value that cannot be computed: the evaluator turns it into the error text "#ERR".
struct EvalFailure {
    QString reason;
};

// The members of a cell, one per flat hierarchy (-1: the hierarchy is not restricted), with the
// data-only flag of a parent-child member's data member. Kept in themselves up to eight
// hierarchies: made and copied for every cell read and held by every write-back entry.
struct CellMembers {
    SmallArray<int, 8> member;
    SmallArray<uint8_t, 8> dataOnly;
    bool operator==(const CellMembers&) const = default;
};

enum class ExprOp : uint8_t {
    Number, String, Reference, Tuple, Set, WholeCube,
    Negate, Not,
    Add, Subtract, Multiply, Divide, Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual, And, Or, Range,
    // functions
    IIf, Sum, Avg, Min, Max, Count, CoalesceEmpty, IsEmpty, ParallelPeriod, Ancestor, Descendants,
    Ytd, Qtd, Mtd, Wtd, PeriodsToDate, LastPeriods, CrossJoin,
    // member functions and properties (args[0] the object)
    CurrentMember, Parent, FirstChild, LastChild, PrevMember, NextMember, FirstSibling, LastSibling, Lag, Lead,
    Name, Level, UniqueName, Members, Children,
};

// What a reference such as "[Time].[2000]" names in the cube; several readings can hold, the
// context chooses among them.
struct ExprReference {
    QString text;                      // the bracketed text, for messages
    int dimension = -2;                // a dimension (CubeDef index, -1 the measures) or -2
    int hierarchy = -2;                // with `dimension`: a flat hierarchy, or -2 for the dimension itself
    int levelHierarchy = -2;           // a level: flat hierarchy (-1 measures) and depth, or -2
    int levelDepth = -1;
    std::optional<MemberId> member;    // a member or measure
    bool bareWord = false;             // one segment written without brackets
};

struct Expr {
    ExprOp op = ExprOp::Number;
    double number = 0;
    QString text;  // a string's text
    ExprReference ref;
    std::vector<const Expr*> args;
};

struct HierarchyTables {
    std::vector<std::vector<int>> byDepth;  // the members of each depth, in hierarchy order
    std::vector<int> position;              // a member's position among the members of its depth
    std::vector<double> atoms;              // atomic cells at or below a member: leaves and data members
    double totalAtoms = 0;
};

// The tables of every flat hierarchy, each made when first asked for: a grid of stored cells walks
// no hierarchy, and a cube may have hundreds of thousands of members. Safe to ask from several
// threads.
class HierarchyTablesByFlat {
public:
    void reset(const CubeData& data);
    const HierarchyTables& operator[](size_t flat) const;
    size_t size() const { return tables_.size(); }

private:
    const CubeData* data_ = nullptr;
    mutable std::vector<HierarchyTables> tables_;
    std::unique_ptr<std::once_flag[]> made_;
};

struct CalcModel {
    // One part of a FOR set (the set is the cross join of its parts): a cell is in the part when
    // one of its tuples names, for every member, the cell's member of that member's dimension.
    struct ForPart {
        std::unordered_map<int, std::unordered_set<uint64_t>> single;  // dimension -> members (one-member tuples)
        std::vector<std::vector<MemberId>> tuples;                      // tuples of several members
    };
    struct CellCalculation {
        QString name;
        QString what;  // "calculated cell 'Plan'"
        const Expr* formula = nullptr;
        const Expr* condition = nullptr;  // nothing: always
        std::vector<ForPart> parts;       // none: the whole cube
        bool broken = false;              // a text that cannot be read: the cells it covers read "#ERR"
    };
    struct CalculatedMember {
        QString name;
        QString what;  // "calculated member 'Margin'"
        const Expr* expression = nullptr;  // nothing: the text cannot be read
    };

    std::vector<CellCalculation> cellCalculations;  // statement order
    std::vector<CalculatedMember> calculatedMembers;
    HierarchyTablesByFlat hierarchies;              // per flat hierarchy
    std::vector<std::vector<int>> dimensionHierarchies;  // CubeDef dimension -> its flat hierarchies
    int firstTimeDimension = -1;                    // CubeDef index, -1 when the cube has none

    std::vector<std::unique_ptr<Expr>> nodes;  // owns every expression

    static uint64_t keyOf(const MemberId& m) {
        return (uint64_t(m.kind) << 56) | (uint64_t(uint32_t(m.hierarchy + 1) & 0xFFFFFF) << 32) | uint32_t(m.index);
    }
};

// An expression read against a cube outside its calculations (a write-back weight).
struct CompiledExpression {
    std::vector<std::unique_ptr<Expr>> nodes;
    const Expr* root = nullptr;
};
// Raises the layer's error for a text outside the provider's subset (`what` names it).
std::unique_ptr<CompiledExpression> compileExpression(KCubeCore& core, const QString& text, const QString& what);

// The model of the cube `core` has open (made on first use and shared with every other reader of
// the same cube in memory).
std::shared_ptr<const CalcModel> calcModelFor(KCubeCore& core);

}  // namespace vt::olap
