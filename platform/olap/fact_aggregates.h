#pragma once
// The facts of a cube summed into the cells of several aggregations (aggregate_plan.h) while they
// stream by a chunk at a time, as a server keeps them beside the facts. Only the aggregations that
// no finer one of the set serves are summed from the facts (side by side on a few threads, into an
// array of every possible cell when those are few, else into a hash table); the others are summed
// afterwards from the smallest finer one. Memory is what the cells take, however many facts pass.
//
//   AggregationBuilder b(cube, order, {{1, 2, 0}, {2, 1, 1}});   // order: hierarchies, first = most significant
//   for (FactChunk chunk; facts.next(chunk);) b.addFacts(chunk);   // or each chunk by every part t of
//                                                                   // b.summers(): b.addFacts(chunk, t, parts)
//   b.finish();
//   for (size_t i : b.cells(0).sortedByKey()) b.members(0, b.cells(0).key(i), members);
//
// A cell's key numbers only what its aggregation keeps: each hierarchy's members at the depth kept
// (a summed-over hierarchy not at all), so the keys fit in 64 bits even where the leaves of all
// hierarchies together would not.

#include "olap/aggregate_plan.h"
#include "olap/cube_data.h"
#include "olap/cube_file.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace vt::olap {

// A fact's members as one number: each hierarchy's member ordinal in mixed radix, the hierarchies
// in the given order (so that keys sort as the members do, the first hierarchy first).
class MemberKey {
public:
    MemberKey() = default;
    MemberKey(const CubeData& cube, std::vector<int> order);
    bool fits() const { return fits_; }  // false when the members do not number within 64 bits
    const std::vector<int>& order() const { return order_; }
    uint64_t encode(const int* membersByHierarchy) const;
    void decode(uint64_t key, int* membersByHierarchy) const;

private:
    std::vector<int> order_;
    std::vector<uint64_t> radix_;  // by position in the order
    bool fits_ = true;
};

// Cells by key: the facts each sums, and per measure its function over the values and their count.
class CellSums {
public:
    explicit CellSums(std::vector<AggregateFunction> functions);
    void addFact(uint64_t key, const FactChunk& chunk, int row);
    void addCell(uint64_t key, const CellSums& from, size_t cell);
    // A cell summed elsewhere: its facts, and per measure its value and count.
    void addSums(uint64_t key, int64_t facts, const double* values, const int64_t* counts);
    // Takes the cells of an array summed by key (a place for every key there can be, in key
    // order; a place no fact came to is left out) into cells that hold none yet. The array's own
    // memory becomes the cells': they are never held twice over.
    void takeArray(std::vector<int64_t>& facts, std::vector<double>& values, std::vector<int64_t>& counts);

    size_t cells() const { return keys_.size(); }
    uint64_t key(size_t i) const { return keys_[i]; }
    int64_t facts(size_t i) const { return facts_[i]; }
    double value(size_t i, int m) const { return values_[i * functions_.size() + m]; }
    int64_t count(size_t i, int m) const { return counts_[i * functions_.size() + m]; }
    // The cells in the order of their keys.
    std::vector<uint32_t> sortedByKey() const;
    size_t bytes() const;

private:
    size_t cell(uint64_t key);
    void grow();
    void rehash(size_t room);
    std::vector<AggregateFunction> functions_;
    std::vector<uint64_t> keys_;
    std::vector<int64_t> facts_;
    std::vector<double> values_;    // cell * measures + m
    std::vector<int64_t> counts_;   // the same
    std::vector<uint32_t> slots_;   // open addressing: cell + 1, 0 free (empty: made at the next add)
    uint64_t mask_ = 0;
    bool ordered_ = true;           // the cells stand in the order of their keys
};

class AggregationBuilder {
public:
    // `levels`: per aggregation, the depth each hierarchy is kept at (kSummedOver: none;
    // kDefaultMember: its default member alone, only the facts at or below it summed).
    // `facts`: about how many facts will pass (it sizes the arrays). Raises std::invalid_argument
    // for an aggregation whose cells do not number within 64 bits (more than half as many cells as
    // facts, which chooseAggregations never keeps).
    AggregationBuilder(const CubeData& cube, std::vector<int> order, std::vector<std::vector<int>> levels, int64_t facts = 0);
    const std::vector<std::vector<int>>& levels() const { return levels_; }
    // The members of a cell of aggregation a by hierarchy: each as the aggregation keeps it,
    // kSummedOver for a hierarchy summed over, the default member for one kept at it alone.
    void members(size_t aggregation, uint64_t key, int* membersByHierarchy) const;
    void addFacts(const FactChunk& chunk);
    // The same dealt out to `parts` threads that each see every chunk: part `part` sums the
    // aggregations dealt to it, so that the threads never wait for one another. `summers()`: the
    // parts worth having (one aggregation each at least).
    size_t summers() const;
    void addFacts(const FactChunk& chunk, size_t part, size_t parts);
    // Sums the aggregations served by finer ones; call once, after the last chunk.
    void finish();
    const CellSums& cells(size_t aggregation) const { return sums_[aggregation]; }
    // The memory the aggregations' cells take at their largest: the arrays some are summed into
    // while the facts pass, beside the others' cells, or all their cells once finished.
    size_t bytes() const;

private:
    // A hierarchy kept at a depth: for each member, the number of the member kept for it among
    // those the depth keeps (in member order), and those members.
    struct Kept {
        std::vector<uint32_t> rank;  // [member]
        std::vector<int> member;     // [rank]
    };
    // An aggregation's cell key: the kept members' numbers in mixed radix, the hierarchies it keeps
    // in the fact order.
    struct CellKey {
        std::vector<int> hierarchy;      // by position
        std::vector<const Kept*> kept;   // the same
        std::vector<uint64_t> radix;     // the same
        uint64_t space = 1;              // the keys there can be
        // The hierarchies kept at their default member alone, and the members [from, to) at or
        // below it: only facts (and finer cells) within them are summed.
        std::vector<int> within;
        std::vector<std::pair<int, int>> span;
        bool holds(const int* membersByHierarchy) const {
            for (size_t w = 0; w < within.size(); ++w)
                if (membersByHierarchy[within[w]] < span[w].first || membersByHierarchy[within[w]] >= span[w].second) return false;
            return true;
        }
        bool holdsFact(const FactChunk& chunk, int row) const {
            for (size_t w = 0; w < within.size(); ++w) {
                const int m = chunk.members[within[w]][row];
                if (m < span[w].first || m >= span[w].second) return false;
            }
            return true;
        }
        uint64_t ofMembers(const int* membersByHierarchy) const {
            uint64_t key = 0;
            for (size_t p = 0; p < hierarchy.size(); ++p) key = key * radix[p] + kept[p]->rank[membersByHierarchy[hierarchy[p]]];
            return key;
        }
        uint64_t ofFact(const FactChunk& chunk, int row) const {
            uint64_t key = 0;
            for (size_t p = 0; p < hierarchy.size(); ++p) key = key * radix[p] + kept[p]->rank[chunk.members[hierarchy[p]][row]];
            return key;
        }
    };
    // An aggregation summed from the facts into an array of every possible cell, by key.
    struct Dense {
        std::vector<int64_t> facts;
        std::vector<double> values;  // cell * measures + m
        std::vector<int64_t> counts;
    };
    void sumFacts(size_t aggregation, const FactChunk& chunk);
    const CubeData& cube_;
    std::vector<std::vector<int>> levels_;
    std::vector<int> source_;                // per aggregation: the finer one it is summed from, -1 the facts
    std::vector<std::vector<Kept>> keptAt_;  // [hierarchy][depth]
    std::vector<CellKey> keys_;              // per aggregation
    std::vector<CellSums> sums_;
    std::vector<std::unique_ptr<Dense>> dense_;  // per aggregation summed from the facts into an array
    std::vector<AggregateFunction> functions_;
    size_t denseBytes_ = 0;  // the arrays', made before the facts come
    size_t peakBytes_ = 0;   // what bytes() answers once finished
};

}  // namespace vt::olap
