/*
 * Sums fact rows into the cells of several aggregations of a cube at once. A cell is known by a
 * 64-bit key, and CellSums keeps its fact count, values and value counts in parallel arrays behind
 * a hash table. AggregationBuilder first plans which aggregations can be derived from finer ones;
 * addFacts feeds only the others, into a plain array or the hash table, and finish turns the
 * arrays into cells and derives the rest. So the chunks have to be added before finish, and the
 * derived sums read after it. Threads share out whole aggregations, not rows, which is why the
 * tables have no locks.
 */
#include "olap/fact_aggregates.h"

#include <algorithm>
#include <bit>
#include <atomic>
#include <cmath>
#include <functional>
#include <future>
#include <thread>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace vt::olap {

// ----- MemberKey -----

MemberKey::MemberKey(const CubeData& cube, std::vector<int> order) : order_(std::move(order)) {
    uint64_t space = 1;
    for (int h : order_) {
        // At least 1, because decode divides by it; an empty hierarchy then leaves the key as it
        // is.
        const uint64_t r = std::max<uint64_t>(1, cube.hierarchies[h].members.size());
        radix_.push_back(r);
        // Tested by division before multiplying, as the product itself could wrap. Keys tell cells
        // apart only while fits_ holds.
        if (space > std::numeric_limits<uint64_t>::max() / r) fits_ = false;
        else space *= r;
    }
}

// The first hierarchy of order_ weighs most, and a member has to be below its radix. With radixes
// 10 and 20, members 3 and 7 give 3 * 20 + 7 = 67; decode takes 67 % 20 = 7 first, then 67 / 20 =
// 3.
uint64_t MemberKey::encode(const int* membersByHierarchy) const {
    uint64_t key = 0;
    for (size_t p = 0; p < order_.size(); ++p) key = key * radix_[p] + static_cast<uint64_t>(membersByHierarchy[order_[p]]);
    return key;
}

void MemberKey::decode(uint64_t key, int* membersByHierarchy) const {
    for (size_t p = order_.size(); p-- > 0;) {
        membersByHierarchy[order_[p]] = static_cast<int>(key % radix_[p]);
        key /= radix_[p];
    }
}

// ----- CellSums -----

CellSums::CellSums(std::vector<AggregateFunction> functions) : functions_(std::move(functions)) {
    // A slot holds a cell's number plus one, and 0 means free. The slot count has to stay a power
    // of two for mask_ to work.
    slots_.assign(1024, 0);
    mask_ = slots_.size() - 1;
}

size_t CellSums::cell(uint64_t key) {
    // takeArray leaves no slots, so the first lookup after it builds them anew: 1000 cells give
    // bit_ceil(2002) = 2048.
    if (slots_.empty()) rehash(std::max<size_t>(1024, std::bit_ceil(keys_.size() * 2 + 2)));
    // The multiplication spreads neighbouring keys, and the shift drops the low bits, which it
    // mixes least. The probing below ends because the table is kept at most half full.
    uint64_t at = (key * 0x9E3779B97F4A7C15ull) >> 20;
    for (;; ++at) {
        uint32_t& slot = slots_[at & mask_];
        if (slot == 0) {
            const size_t made = keys_.size();
            slot = static_cast<uint32_t>(made + 1);
            // ordered_ stays true while new keys arrive in ascending order, which spares
            // sortedByKey its sort.
            if (made > 0 && key < keys_.back()) ordered_ = false;
            keys_.push_back(key);
            facts_.push_back(0);
            for (AggregateFunction f : functions_) {
                values_.push_back(f == AggregateFunction::Min   ? std::numeric_limits<double>::infinity()
                                  : f == AggregateFunction::Max ? -std::numeric_limits<double>::infinity()
                                                                : 0.0);
                counts_.push_back(0);
            }
            // With 1024 slots this happens at the 513th cell. Growing rebuilds only the slots, so
            // the number in made stays valid, while the reference slot does not.
            if (keys_.size() * 2 > slots_.size()) grow();
            return made;
        }
        if (keys_[slot - 1] == key) return slot - 1;
    }
}

void CellSums::grow() { rehash(slots_.size() * 2); }

void CellSums::rehash(size_t room) {
    slots_.assign(room, 0);
    mask_ = slots_.size() - 1;
    for (size_t i = 0; i < keys_.size(); ++i) {
        uint64_t at = (keys_[i] * 0x9E3779B97F4A7C15ull) >> 20;
        while (slots_[at & mask_] != 0) ++at;
        slots_[at & mask_] = static_cast<uint32_t>(i + 1);
    }
}

namespace {

void combine(AggregateFunction f, double& into, double v) {
    switch (f) {
    case AggregateFunction::Min: into = std::min(into, v); break;
    case AggregateFunction::Max: into = std::max(into, v); break;
    // The number is kept in the counts beside the value, which stays at 0.
    case AggregateFunction::Count: break;
    default: into += v; break;
    }
}

}  // namespace

void CellSums::addFact(uint64_t key, const FactChunk& chunk, int row) {
    const size_t c = cell(key);
    // Counts the row even if it has no measure present, so a fact count of 0 marks an unused place
    // in takeArray.
    ++facts_[c];
    const size_t measures = functions_.size();
    for (size_t m = 0; m < measures; ++m)
        if (chunk.present[m][row]) {
            combine(functions_[m], values_[c * measures + m], chunk.values[m][row]);
            ++counts_[c * measures + m];
        }
}

void CellSums::addSums(uint64_t key, int64_t facts, const double* values, const int64_t* counts) {
    const size_t c = cell(key);
    facts_[c] += facts;
    const size_t measures = functions_.size();
    // A value is read only where its count is not zero, so the starting infinity of an empty Min
    // or Max is not carried over.
    for (size_t m = 0; m < measures; ++m)
        if (counts[m]) {
            combine(functions_[m], values_[c * measures + m], values[m]);
            counts_[c * measures + m] += counts[m];
        }
}

void CellSums::addCell(uint64_t key, const CellSums& from, size_t cellFrom) {
    const size_t c = cell(key);
    facts_[c] += from.facts_[cellFrom];
    const size_t measures = functions_.size();
    for (size_t m = 0; m < measures; ++m)
        if (const int64_t n = from.counts_[cellFrom * measures + m]) {
            combine(functions_[m], values_[c * measures + m], from.values_[cellFrom * measures + m]);
            counts_[c * measures + m] += n;
        }
}

// Takes over the three arrays in place of the cells held so far; the index of a place is its key.
// Facts of 0, 3, 0, 0, 2 become the keys 1 and 4 with facts 3 and 2.
void CellSums::takeArray(std::vector<int64_t>& facts, std::vector<double>& values, std::vector<int64_t>& counts) {
    const size_t measures = functions_.size();
    size_t n = 0;
    for (int64_t f : facts) n += f != 0;
    keys_.clear();
    keys_.reserve(n);
    // Each cell with facts moved down to the next free place: a place is read before it is written.
    for (size_t place = 0; place < facts.size(); ++place) {
        if (facts[place] == 0) continue;
        const size_t c = keys_.size();
        keys_.push_back(place);
        facts[c] = facts[place];
        std::copy_n(values.begin() + static_cast<ptrdiff_t>(place * measures), measures, values.begin() + static_cast<ptrdiff_t>(c * measures));
        std::copy_n(counts.begin() + static_cast<ptrdiff_t>(place * measures), measures, counts.begin() + static_cast<ptrdiff_t>(c * measures));
    }
    facts.resize(n);
    values.resize(n * measures);
    counts.resize(n * measures);
    facts_ = std::move(facts);
    values_ = std::move(values);
    counts_ = std::move(counts);
    // Few cells of many places: the room of the places they left is given back, one array at a
    // time.
    if (n < facts_.capacity() / 2) {
        facts_.shrink_to_fit();
        values_.shrink_to_fit();
        counts_.shrink_to_fit();
    }
    // Looked up only should cells be added to them.
    slots_.clear();
    slots_.shrink_to_fit();
    mask_ = 0;
    ordered_ = true;
}

// Returns cell numbers in key order; the cells themselves stay where they are.
std::vector<uint32_t> CellSums::sortedByKey() const {
    std::vector<uint32_t> order(keys_.size());
    std::iota(order.begin(), order.end(), 0u);
    if (ordered_) return order;
    std::sort(order.begin(), order.end(), [this](uint32_t a, uint32_t b) { return keys_[a] < keys_[b]; });
    return order;
}

size_t CellSums::bytes() const {
    return keys_.capacity() * 8 + facts_.capacity() * 8 + values_.capacity() * 8 + counts_.capacity() * 8 + slots_.capacity() * 4;
}

// ----- AggregationBuilder -----

namespace {

// Has to match what cell() gives a new cell, since takeArray adopts these values unchanged.
double initialValue(AggregateFunction f) {
    return f == AggregateFunction::Min   ? std::numeric_limits<double>::infinity()
           : f == AggregateFunction::Max ? -std::numeric_limits<double>::infinity()
                                         : 0.0;
}

}  // namespace

// Each entry of levels gives one aggregation's depth per hierarchy, a negative one leaving the
// hierarchy out of the key. The number in facts only steers the choice between array and hash
// table.
AggregationBuilder::AggregationBuilder(const CubeData& cube, std::vector<int> order, std::vector<std::vector<int>> levels, int64_t facts)
    : cube_(cube), levels_(std::move(levels)) {
    for (const MeasureDef& m : cube.def.measures) functions_.push_back(m.function);
    const int hierarchies = static_cast<int>(cube.hierarchies.size());
    // Per hierarchy and depth, the members kept there: those of that depth and those above it.
    keptAt_.resize(hierarchies);
    for (int h = 0; h < hierarchies; ++h) {
        const auto& members = cube.hierarchies[h].members;
        int depths = 1;
        for (const MemberData& m : members) depths = std::max(depths, m.depth + 1);
        keptAt_[h].resize(depths);
        for (int d = 0; d < depths; ++d) {
            Kept& k = keptAt_[h][d];
            k.rank.assign(members.size(), 0);
            for (size_t m = 0; m < members.size(); ++m)
                if (members[m].depth <= d) {
                    k.rank[m] = static_cast<uint32_t>(k.member.size());
                    k.member.push_back(static_cast<int>(m));
                }
            // Deeper members take the rank of their ancestor at depth d. With members 0 to 3 at
            // depths 0, 1, 2, 1 and d = 1, members 0, 1 and 3 get ranks 0, 1 and 2, and member 2,
            // a child of 1, gets rank 1.
            for (size_t m = 0; m < members.size(); ++m) {
                int a = static_cast<int>(m);
                while (members[a].depth > d) a = members[a].parent;
                k.rank[m] = k.rank[a];
            }
            // Keeps the radix of an empty hierarchy at 1, as the overflow test below divides by
            // it.
            if (k.member.empty()) k.member = {0};
        }
    }
    for (const std::vector<int>& l : levels_) {
        CellKey& key = keys_.emplace_back();
        for (int h = 0; h < hierarchies; ++h)
            if (l[h] == kDefaultMember && !cube.hierarchies[h].roots.empty()) {
                const int top = cube.hierarchies[h].roots.front();
                // Limits the aggregation to the subtree of the first root; facts and source cells
                // outside it are left out.
                key.within.push_back(h);
                key.span.emplace_back(top, cube.hierarchies[h].members[top].subtreeEnd);
            }
        for (int h : order) {
            if (l[h] < 0 || keptAt_[h].empty()) continue;
            const Kept& k = keptAt_[h][std::min<size_t>(l[h], keptAt_[h].size() - 1)];
            const uint64_t radix = k.member.size();
            if (key.space > std::numeric_limits<uint64_t>::max() / radix)
                throw std::invalid_argument("an aggregation's cells do not number within 64 bits");
            key.space *= radix;
            key.hierarchy.push_back(h);
            // Points into keptAt_, which therefore must not be resized once the keys are made.
            key.kept.push_back(&k);
            key.radix.push_back(radix);
        }
    }
    // Each aggregation is summed from the smallest finer one of the set (fewest possible cells),
    // else from the facts.
    source_.assign(levels_.size(), -1);
    for (size_t a = 0; a < levels_.size(); ++a) {
        uint64_t best = std::numeric_limits<uint64_t>::max();
        for (size_t b = 0; b < levels_.size(); ++b) {
            // Two equal aggregations could otherwise pick each other as source, and finish would
            // find neither of them ready.
            if (a == b || levels_[a] == levels_[b]) continue;
            if (keepsAll(levels_[b], levels_[a]) && keys_[b].space < best) {
                best = keys_[b].space;
                source_[a] = static_cast<int>(b);
            }
        }
    }
    for (size_t a = 0; a < levels_.size(); ++a) sums_.emplace_back(functions_);
    // Those summed from the facts go into an array when it would hold no more than a few times the
    // cells the facts are expected to fill (C (1 - e^(-facts / C)) of C).
    dense_.resize(levels_.size());
    for (size_t a = 0; a < levels_.size(); ++a) {
        if (source_[a] >= 0) continue;
        const double space = static_cast<double>(keys_[a].space);
        // For 4,000,000 possible cells, 2,000,000 facts are expected to fill about 1,574,000; four
        // times that exceeds the space, so an array is used. With 1,000 facts the limit is 65,536
        // and the hash table stays. expm1 keeps precision when facts are few against the space.
        const double expected = space * -std::expm1(-static_cast<double>(std::max<int64_t>(facts, 1)) / space);
        if (space > (1 << 22) || space > std::max(65536.0, 4 * expected)) continue;
        dense_[a] = std::make_unique<Dense>();
        denseBytes_ += keys_[a].space * (8 + 16 * functions_.size());
    }
}

// Turns a key back into members, taking off the last hierarchy first. Hierarchies outside the key
// get kSummedOver, or the first root where the aggregation is limited to it.
void AggregationBuilder::members(size_t a, uint64_t key, int* membersByHierarchy) const {
    const CellKey& k = keys_[a];
    for (size_t h = 0; h < cube_.hierarchies.size(); ++h) membersByHierarchy[h] = kSummedOver;
    for (size_t w = 0; w < k.within.size(); ++w) membersByHierarchy[k.within[w]] = k.span[w].first;
    for (size_t p = k.hierarchy.size(); p-- > 0;) {
        membersByHierarchy[k.hierarchy[p]] = k.kept[p]->member[key % k.radix[p]];
        key /= k.radix[p];
    }
}

void AggregationBuilder::sumFacts(size_t a, const FactChunk& chunk) {
    const CellKey& key = keys_[a];
    if (Dense* d = dense_[a].get()) {
        const size_t measures = functions_.size();
        if (d->facts.empty()) {
            // The array is made on the summing thread when the first facts come.
            d->facts.assign(key.space, 0);
            d->counts.assign(key.space * measures, 0);
            d->values.resize(key.space * measures);
            for (uint64_t c = 0; c < key.space; ++c)
                for (size_t m = 0; m < measures; ++m) d->values[c * measures + m] = initialValue(functions_[m]);
        }
        for (int row = 0; row < chunk.rows; ++row) {
            if (!key.within.empty() && !key.holdsFact(chunk, row)) continue;
            const uint64_t cell = key.ofFact(chunk, row);
            ++d->facts[cell];
            for (size_t m = 0; m < measures; ++m)
                if (chunk.present[m][row]) {
                    combine(functions_[m], d->values[cell * measures + m], chunk.values[m][row]);
                    ++d->counts[cell * measures + m];
                }
        }
        return;
    }
    for (int row = 0; row < chunk.rows; ++row)
        if (key.within.empty() || key.holdsFact(chunk, row)) sums_[a].addFact(key.ofFact(chunk, row), chunk, row);
}

// No more threads than aggregations fed from facts, and at most half the hardware threads. The
// lower bound of 1 also covers hardware_concurrency returning 0.
size_t AggregationBuilder::summers() const {
    size_t roots = 0;
    for (size_t a = 0; a < levels_.size(); ++a) roots += source_[a] < 0;
    return std::min<size_t>(roots, std::max(1u, std::thread::hardware_concurrency() / 2));
}

void AggregationBuilder::addFacts(const FactChunk& chunk, size_t part, size_t parts) {
    // The aggregations summed from the facts, dealt out in turn.
    for (size_t a = 0, root = 0; a < levels_.size(); ++a)
        if (source_[a] < 0 && root++ % parts == part) sumFacts(a, chunk);
}

void AggregationBuilder::addFacts(const FactChunk& chunk) {
    const size_t threads = summers();
    std::vector<std::future<void>> running;
    // The calling thread does part 0 itself. The chunk is held by reference, so the get calls
    // below must finish before it goes away; they also pass on exceptions.
    for (size_t t = 1; t < threads; ++t) running.push_back(std::async(std::launch::async, [&, t] { addFacts(chunk, t, threads); }));
    if (threads > 0) addFacts(chunk, 0, threads);
    for (auto& r : running) r.get();
}

void AggregationBuilder::finish() {
    size_t summed = 0;
    for (const CellSums& s : sums_) summed += s.bytes();
    // Taken before the arrays are given up, so that bytes() can report the higher use at this
    // point.
    peakBytes_ = denseBytes_ + summed;
    const int hierarchies = static_cast<int>(cube_.hierarchies.size());
    const size_t threads = std::max(1u, std::thread::hardware_concurrency() / 2);
    // Runs work(a) for the given aggregations on a few threads.
    auto each = [&](const std::vector<size_t>& list, const std::function<void(size_t)>& work) {
        std::atomic<size_t> next{0};
        auto run = [&] {
            for (size_t i; (i = next++) < list.size();) work(list[i]);
        };
        std::vector<std::future<void>> running;
        for (size_t t = 1; t < std::min(threads, list.size()); ++t) running.push_back(std::async(std::launch::async, run));
        run();
        for (auto& r : running) r.get();
    };
    // The arrays into cells: an array's place is the cell's key.
    std::vector<size_t> arrays;
    for (size_t a = 0; a < levels_.size(); ++a)
        if (dense_[a]) arrays.push_back(a);
    each(arrays, [&](size_t a) {
        std::unique_ptr<Dense> d = std::move(dense_[a]);
        sums_[a].takeArray(d->facts, d->values, d->counts);
    });
    // Then each from its source, a source before those it serves.
    std::vector<bool> done(levels_.size());
    // Works in rounds: with sources -1, 0 and 1, the first round derives aggregation 1 and the
    // second aggregation 2.
    for (size_t a = 0; a < levels_.size(); ++a) done[a] = source_[a] < 0;
    for (;;) {
        std::vector<size_t> ready;
        for (size_t a = 0; a < levels_.size(); ++a)
            if (!done[a] && done[source_[a]]) ready.push_back(a);
        if (ready.empty()) break;
        each(ready, [&](size_t a) {
            std::vector<int> members(hierarchies);
            const CellSums& from = sums_[source_[a]];
            for (size_t c = 0; c < from.cells(); ++c) {
                this->members(source_[a], from.key(c), members.data());
                // A source may cover more than the first root's subtree, so its cells are tested
                // again for the aggregation being filled.
                if (keys_[a].holds(members.data())) sums_[a].addCell(keys_[a].ofMembers(members.data()), from, c);
            }
        });
        // Marked after the whole round, on one thread: vector<bool> packs its flags into shared
        // words, so the workers could not set them side by side.
        for (size_t a : ready) done[a] = true;
    }
}

size_t AggregationBuilder::bytes() const {
    size_t total = 0;
    for (const CellSums& s : sums_) total += s.bytes();
    return std::max(total, peakBytes_);
}

}  // namespace vt::olap
