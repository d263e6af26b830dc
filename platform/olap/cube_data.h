#pragma once
// The in-memory cube: its definition, the members of every hierarchy and the fact rows, with the
// values of stored measures for any coordinate.
//
// Hierarchies are numbered flat over the dimensions (`hierarchyIndex`). The members of a hierarchy
// are kept in hierarchy order (depth first: each parent before its children, siblings in their
// sorted order), so the members at or below a member are the index range [m, subtreeEnd). A fact
// row carries one member per hierarchy (its leaf, or for parent-child data the member itself) and
// one value per stored measure.
//
//   auto cube = CubeData::load("/apps/Sales.cub");
//   const int product = cube->hierarchyIndex(0, 0);
//   std::optional<double> v = cube->value({{product, cube->findMember(product, {"Fruit"})}}, 0);

#include "olap/cube_schema.h"
#include "olap/large_array.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace vt::olap {

struct MemberData {
    QString key;
    QString name;
    int parent = -1;  // index in the hierarchy, -1 for a top member
    int depth = 0;    // 0 for the top level
    int subtreeEnd = 0;  // one past the last member at or below this one
    // The values of its level's properties, in their order (null: none), are its hierarchy's
    // propertyValues from firstProperty on, propertyCount of them: one array for every member
    // rather than a list each.
    int firstProperty = 0;
    int propertyCount = 0;
    // Its children are its hierarchy's childList from firstChild on, childCount of them, in order
    // (made by CubeData::prepare from the parents: one array for every member rather than a list
    // each).
    int firstChild = 0;
    int childCount = 0;
};

struct HierarchyData {
    int dimension = 0;  // index in CubeDef::dimensions
    int hierarchy = 0;  // index in DimensionDef::hierarchies
    LargeArray<MemberData> members;   // hierarchy order
    std::vector<int> roots;           // the top members, in order
    LargeArray<int> childList;        // every member's children, a member's one after another
    LargeArray<QString> propertyValues;  // the members' property values (MemberData::firstProperty)

    // The member's children, in order (-1: the top members).
    std::span<const int> children(int member) const {
        if (member < 0) return roots;
        const MemberData& m = members[size_t(member)];
        return {childList.data() + m.firstChild, size_t(m.childCount)};
    }

    // The values of the member's properties, in their level's order.
    std::span<const QString> properties(int member) const {
        const MemberData& m = members[size_t(member)];
        return {propertyValues.data() + m.firstProperty, size_t(m.propertyCount)};
    }
    std::span<QString> properties(int member) {
        const MemberData& m = members[size_t(member)];
        return {propertyValues.data() + m.firstProperty, size_t(m.propertyCount)};
    }
    // Gives the member `count` property values, all null, after those given before.
    std::span<QString> addProperties(int member, int count) {
        MemberData& m = members[size_t(member)];
        m.firstProperty = static_cast<int>(propertyValues.size());
        m.propertyCount = count;
        propertyValues.resize(propertyValues.size() + size_t(count));
        return properties(member);
    }
};

struct CubeInfo {
    QString createCube;   // the statements the cube was built from
    QString insertInto;
    QDateTime created;
    QDateTime updated;
    QString updatedBy;
    QString description;
    bool writeEnabled = false;
};

// One member of one hierarchy in a coordinate. `dataOnly` asks for a parent-child member's own
// fact rows alone (its data member), not those of its descendants.
struct CellMember {
    int hierarchy = 0;
    int member = 0;
    bool dataOnly = false;
};

// Room for N members of a cell on the stack, left unset: a cell's read writes what it reads of it
// first (every cell of a grid is read through such room, and clearing it cost more than the rest).
template <size_t N>
union CellMemberRoom {
    CellMemberRoom() {}
    CellMember at[N];
};

// Facts kept on a server (server_cube.h): the cube's fact rows are not in memory; the cells at a
// combination of hierarchy depths are aggregated where the facts are.
class FactServer {
public:
    virtual ~FactServer() = default;
    // One hierarchy of the combination: its member ancestor ranks at `depth` (only members at that
    // depth when `dataOnly`), restricted to `ranks` when not empty.
    struct Part {
        int hierarchy = 0;
        int depth = 0;
        bool dataOnly = false;
        std::vector<int> ranks;
    };
    // The occupied cells a read found, one after another in flat arrays (a read of thousands of
    // rows made three allocations a row): per cell the rank of each part, the number of fact rows,
    // and per stored measure its function over the present values and the number of present values.
    class Rows {
    public:
        Rows(size_t parts, size_t measures) : parts_(parts), measures_(measures) {}
        size_t size() const { return rows_.size(); }
        void reserve(size_t n) {
            ranks_.reserve(n * parts_);
            rows_.reserve(n);
            values_.reserve(n * measures_);
            counts_.reserve(n * measures_);
        }
        void add(const int* ranks, int64_t rows, const double* values, const int64_t* counts) {
            ranks_.insert(ranks_.end(), ranks, ranks + parts_);
            rows_.push_back(rows);
            values_.insert(values_.end(), values, values + measures_);
            counts_.insert(counts_.end(), counts, counts + measures_);
        }
        const int* ranks(size_t i) const { return ranks_.data() + i * parts_; }
        int64_t rows(size_t i) const { return rows_[i]; }
        const double* values(size_t i) const { return values_.data() + i * measures_; }
        const int64_t* counts(size_t i) const { return counts_.data() + i * measures_; }

    private:
        size_t parts_, measures_;
        std::vector<int> ranks_;
        std::vector<int64_t> rows_;
        std::vector<double> values_;
        std::vector<int64_t> counts_;
    };
    virtual Rows aggregate(const std::vector<Part>& parts) const = 0;
    // The same over the given cells only, each one rank per part (the parts' `ranks` unused): a
    // read of cells scattered over many members, which the members' product would overstate.
    // Rows of other cells may come too and are left out by the caller.
    virtual Rows aggregateCells(const std::vector<Part>& parts, const std::vector<std::vector<int>>& cells) const;
};

class CubeData {
public:
    CubeDef def;  // parent-child hierarchies list a level for every depth their members reach
    CubeInfo info;
    std::vector<HierarchyData> hierarchies;

    // Facts, column by column: the member of each hierarchy and the value of each stored measure.
    std::vector<std::vector<int32_t>> factMembers;  // [hierarchy][row]
    std::vector<std::vector<double>> factValues;    // [measure][row]
    std::vector<std::vector<uint8_t>> factPresent;  // [measure][row]: 1 when the value is not null

    int factCount = 0;
    // Set for a server cube: the facts above are empty and cells are aggregated by the server.
    std::shared_ptr<const FactServer> factServer;

    // Opens a cube file and loads it whole. Raises "The file <path> is not a cube file" for any
    // other file.
    static std::shared_ptr<const CubeData> load(const QString& path);

    // Flat index of hierarchy `h` of dimension `d`, -1 when none.
    int hierarchyIndex(int d, int h) const;
    const HierarchyDef& hierarchyDef(int flat) const;
    const DimensionDef& dimensionOf(int flat) const;
    // A parent-child parent whose own fact rows count (the dimension has non-leaf data); false for
    // flat -1 (the measures).
    bool hasDataMember(int flat, int member) const;

    // The member reached from the top by keys (without regard to case), -1 when none.
    int findMember(int hierarchy, const QStringList& keyPath) const;
    // The first child of `parent` (-1: the top members) whose key (or name, with `byName`) is `text`
    // without regard to case, -1 when none. The children of a member with many are looked up in a
    // table made at the first look-up among them, so that naming members one by one (the entries
    // of a write-back, the names of a query) does not go through every sibling each time.
    int childNamed(int hierarchy, int parent, const QString& text, bool byName = false) const;

    // The value of a stored measure at a coordinate: the measure's function over the fact rows that
    // lie at or below every given member; hierarchies not given are not restricted. Empty when no
    // row has a value (COUNT: when no row contributes).
    std::optional<double> value(std::span<const CellMember> coordinate, int measure) const;
    // The same of a coordinate given as a member per hierarchy (-1: not given) and whether each
    // is its parent's data member.
    std::optional<double> value(const int* members, const uint8_t* dataOnly, size_t hierarchyCount, int measure) const;

    // Computes the cells of many coordinates (a grid's) together, one pass over the facts for all
    // of them, and keeps them for `value`. Coordinates `value` would not answer are left out.
    void prefetch(std::span<const std::vector<CellMember>> coordinates) const;
    // The same for coordinates kept one after another: coordinate i is the members from ends[i - 1]
    // (0 for the first) to ends[i].
    void prefetch(std::span<const CellMember> members, std::span<const uint32_t> ends) const;
    // The same for the cells of a product (a grid's): cell (c, r) is column c's members with row
    // r's, each kept as above. False, having read nothing, where a column and a row share a
    // hierarchy, or where the product is not read so (a local cube's keys beyond 64 bits): the
    // cells are then asked one by one.
    bool prefetchProduct(std::span<const CellMember> columnMembers, std::span<const uint32_t> columnEnds,
                         std::span<const CellMember> rowMembers, std::span<const uint32_t> rowEnds) const;

    // Called after the members and facts are in place (load and build).
    void prepare();

    // Each member's parent and depth as prepare() found them, apart from the members' records (read
    // by the thousand, these stay in the caches where the records would not), and whether every
    // member lies one level below its parent, the top ones at depth 0.
    const LargeArray<int>& parents(int hierarchy) const { return parentOf_[size_t(hierarchy)]; }
    const LargeArray<int>& depths(int hierarchy) const { return depthOf_[size_t(hierarchy)]; }
    // Each member's place among the members of its depth, from 0.
    const LargeArray<int>& depthRanks(int hierarchy) const { return depthRank_[size_t(hierarchy)]; }
    bool depthsStepByOne(int hierarchy) const { return stepByOne_[size_t(hierarchy)] != 0; }
    // How many depths a hierarchy's members lie at (its deepest and one).
    int depthCount(int hierarchy) const { return static_cast<int>(depthCounts_[size_t(hierarchy)].size()); }
    // How many members lie at a depth of a hierarchy (0 below its deepest).
    int membersAtDepth(int hierarchy, int depth) const {
        const std::vector<int>& counts = depthCounts_[size_t(hierarchy)];
        return depth >= 0 && depth < static_cast<int>(counts.size()) ? counts[size_t(depth)] : 0;
    }
    // How many members of a hierarchy have no children.
    int leafCount(int hierarchy) const { return leafCounts_[size_t(hierarchy)]; }

private:
    struct Aggregates;
    struct Signature {
        std::vector<int> hierarchy, depth;
        std::vector<uint8_t> dataOnly;
        bool operator==(const Signature&) const = default;
    };
    std::shared_ptr<const Aggregates> aggregatesFor(const Signature& sig) const;
    // Puts a coordinate's parts in signature order; false for a member out of range.
    bool sortParts(std::span<CellMember> parts) const;
    // The same into `parts`, with each part's rank and depth, in one pass over the coordinate as
    // mostly given (a member of each hierarchy, in hierarchy order); the room given holds as many
    // as the coordinate has members.
    bool partsOf(std::span<const CellMember> coordinate, CellMember* parts, int* ranks, int* depths) const;
    struct PartRoom;
    // The value at parts in signature order, with their ranks and depths.
    std::optional<double> valueOfParts(std::span<CellMember> parts, const int* ranks, const int* depths, int measure) const;
    // The signature of parts in signature order, and whether it is `sig`.
    Signature signatureOf(std::span<const CellMember> parts) const;
    bool sameSignature(const Signature& sig, std::span<const CellMember> parts) const;
    // The same with the parts' depths worked out.
    static bool sameSignature(const Signature& sig, std::span<const CellMember> parts, const int* depths);
    // The key of a coordinate's cell in its signature's tables; false when it does not fit 64 bits.
    bool cellKey(std::span<const CellMember> parts, uint64_t& key) const;
    // The same from the parts' depths and ranks.
    bool cellKey(std::span<const CellMember> parts, const int* depths, const int* ranks, uint64_t& key) const;
    void remember(const Signature& sig, std::shared_ptr<const Aggregates> agg) const;
    std::optional<double> answer(const Aggregates& agg, int slot, int measure) const;
    // Whether the table of every cell of the signature is kept.
    bool fullTableKept(const Signature& sig) const;
    // Whether every cell of the signature has a key of 64 bits.
    bool keysFit(const Signature& sig) const;
    // The number of members at a depth of a hierarchy (at least 1): one digit of a cell's key.
    uint64_t radixAt(int hierarchy, int depth) const;
    const std::vector<int>& rankAtDepth(int hierarchy, int depth, bool dataOnly) const;
    // Fills a table from the server's rows; `asked` (partial tables) keys the cells asked first.
    std::optional<double> serverCell(const std::vector<CellMember>& parts, const Signature& sig, int measure) const;
    // `cells`, when given: the cells asked, as ranks per part of the signature; else every
    // combination of `filters`.
    void fillFromServer(const Signature& sig, Aggregates& agg, const std::vector<std::vector<int>>& filters,
                        const std::vector<std::vector<int>>* cells = nullptr) const;

    // The steps of prefetch: the cells asked grouped by signature, a partial table for each group,
    // then the tables filled by the server or by one pass over the facts.
    struct PrefetchBatch;
    struct PrefetchWork;
    std::vector<PrefetchBatch> prefetchBatches(std::span<const CellMember> members, std::span<const uint32_t> ends) const;
    // A batch of `sig` for a prefetch of `cells` coordinates in all.
    PrefetchBatch newBatch(const Signature& sig, size_t cells) const;
    PrefetchWork prefetchWork(const PrefetchBatch& batch) const;
    // Reads the batches' cells, from the server or the facts, and keeps them.
    void fetchBatches(std::vector<PrefetchBatch>& batches) const;
    void prefetchFromServer(const PrefetchBatch& batch) const;
    // The table to keep for a signature once `fresh` is read: it, or the cells read ahead before at
    // the signature with its cells put in.
    std::shared_ptr<Aggregates> withCellsReadBefore(const Signature& sig, std::shared_ptr<Aggregates> fresh) const;
    void prefetchFromFacts(std::vector<PrefetchWork>& work) const;

    std::vector<LargeArray<int>> depthRank_;     // [hierarchy][member]: position among the members of its depth
    std::vector<LargeArray<int>> depthOf_;       // [hierarchy][member]: its depth, apart from the members' records
    std::vector<LargeArray<int>> parentOf_;      // [hierarchy][member]: its parent, the same
    std::vector<uint8_t> stepByOne_;             // [hierarchy]: depthsStepByOne
    int depthOf(const CellMember& c) const { return depthOf_[c.hierarchy][c.member]; }
    std::vector<std::vector<int>> depthCounts_;  // [hierarchy][depth]: members at that depth
    std::vector<int> leafCounts_;                // [hierarchy]: members without children
    mutable QHash<QString, std::vector<int>> rankCache_;
    // The tables of childNamed, by hierarchy, parent and kind; a copy of the cube starts without.
    struct ChildTables {
        ChildTables() = default;
        ChildTables(const ChildTables&) {}
        ChildTables& operator=(const ChildTables&) {
            clear();
            return *this;
        }
        void clear();
        std::mutex mutex;
        std::unordered_map<uint64_t, QHash<QString, int>> tables;
    };
    mutable ChildTables childTables_;
    // Aggregate tables, the most recently used first, within a budget of memory.
    mutable std::list<std::pair<Signature, std::shared_ptr<const Aggregates>>> cache_;
    mutable size_t cacheBytes_ = 0;
};

}  // namespace vt::olap
