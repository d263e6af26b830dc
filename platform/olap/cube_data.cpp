#include "olap/cube_data.h"

#include "olap/large_array.h"
#include "olap/tuple_numbers.h"
#include "runtime/passing_points.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>

namespace vt::olap {

namespace {

// The memory the aggregate tables of one open cube may take; the least recently used go first.
constexpr size_t kCacheBytes = size_t(512) << 20;
// Above this many cells a table is kept as a hash of the occupied cells only.
constexpr uint64_t kDenseCells = uint64_t(1) << 20;
// A server cube fetches the whole table of a combination of depths up to this many cells.
constexpr uint64_t kServerTableCells = uint64_t(1) << 16;
// A product of ranks read from a server of at most this many cells is known by a slot per cell.
constexpr uint64_t kSlotsForProduct = 16;

// The cells of the product of the ranks of each part.
uint64_t productOf(const std::vector<std::vector<int>>& ranks) {
    constexpr uint64_t most = uint64_t(1) << 40;
    uint64_t cells = 1;
    for (const std::vector<int>& r : ranks) cells = !r.empty() && cells > most / r.size() ? most : cells * r.size();
    return cells;
}

}  // namespace

// Keys numbered 0, 1, 2, ... in the order they are added: the slots of a sparse table, in one flat
// table without an allocation per key.
class KeySlots {
public:
    // The key's slot, -1 when none.
    int find(uint64_t key) const {
        int k[2];
        split(key, k);
        return numbers_.find(k);
    }
    // The key's slot, and whether it was added now (the next slot).
    std::pair<uint32_t, bool> add(uint64_t key) {
        int k[2];
        split(key, k);
        const int before = numbers_.size();
        const int n = numbers_.add(k);
        return {static_cast<uint32_t>(n), n == before};
    }
    size_t size() const { return static_cast<size_t>(numbers_.size()); }
    uint64_t key(size_t slot) const {
        const int* k = numbers_.tuple(static_cast<int>(slot));
        return uint64_t(uint32_t(k[0])) | (uint64_t(uint32_t(k[1])) << 32);
    }
    void reserve(size_t count) { numbers_.reserve(count); }
    size_t bytes() const { return numbers_.bytes(); }

private:
    static void split(uint64_t key, int* k) {
        k[0] = static_cast<int>(static_cast<uint32_t>(key));
        k[1] = static_cast<int>(static_cast<uint32_t>(key >> 32));
    }
    TupleNumbers numbers_{2};
};

// The ranks asked of one part of a prefetch numbered 0, 1, 2, ... as first asked: by a table as
// long as the part's level where the level is short or the cells asked are many, by a hash of the
// ranks asked where the level is long and the cells few (a table of a level of 100,000 members
// made and gone through for a cell read alone would cost more than the read).
class AskedRanks {
public:
    AskedRanks(int levelMembers, size_t cells)
        : levelMembers_(levelMembers), byTable_(levelMembers <= kRanksByTable || size_t(levelMembers) <= kMembersACell * cells) {
        if (byTable_) table_.assign(size_t(levelMembers), -1);
    }
    // The rank's number, -1 when it was not asked.
    int find(int rank) const { return byTable_ ? table_[size_t(rank)] : numbers_.find(&rank); }
    // The rank's number, numbered now when it was not asked before.
    int add(int rank) {
        if (!byTable_) return numbers_.add(&rank);
        int& n = table_[size_t(rank)];
        if (n < 0) n = count_++;
        return n;
    }
    int size() const { return byTable_ ? count_ : numbers_.size(); }
    // The ranks asked, in rank order.
    std::vector<int> ranks() const {
        std::vector<int> out;
        out.reserve(size_t(size()));
        if (byTable_) {
            for (size_t r = 0; r < table_.size(); ++r)
                if (table_[r] >= 0) out.push_back(static_cast<int>(r));
            return out;
        }
        for (int n = 0; n < numbers_.size(); ++n) out.push_back(*numbers_.tuple(n));
        std::sort(out.begin(), out.end());
        return out;
    }
    // [rank] -> its number, -1 when not asked, for every rank of the level.
    std::vector<int> table() const {
        if (byTable_) return table_;
        std::vector<int> out(size_t(levelMembers_), -1);
        for (int n = 0; n < numbers_.size(); ++n) out[size_t(*numbers_.tuple(n))] = n;
        return out;
    }

private:
    static constexpr int kRanksByTable = 4096;
    static constexpr size_t kMembersACell = 16;
    int levelMembers_;
    bool byTable_;
    std::vector<int> table_;
    int count_ = 0;
    TupleNumbers numbers_{1};
};

// The stored measures aggregated over every cell of one combination of hierarchy depths (or, for a
// partial table, over the cells some coordinates asked for).
struct CubeData::Aggregates {
    std::vector<uint64_t> radix;
    bool dense = true;
    bool wide = false;                                   // keys that do not fit 64 bits
    bool partial = false;                                // only the cells it knows (below)
    KeySlots slotOf;                                     // sparse tables
    std::unordered_map<std::string, uint32_t> wideSlotOf;  // sparse tables with wide keys
    std::vector<int64_t> rows;                           // [slot]
    std::vector<double> values;                          // [slot * measures + m]
    std::vector<int64_t> counts;                         // [slot * measures + m]
    // A partial table knows the cells of its slots, and every cell of each region: cells read
    // from a server as the product of the ranks asked of each part, those without facts having no
    // slot. [region][part]: the ranks asked, in rank order (a cell read alone is a region of one
    // rank a part, whatever the members of its levels).
    std::vector<std::vector<std::vector<int>>> regions;

    static void appendRank(std::string& wideKey, int rank) {
        wideKey.append(reinterpret_cast<const char*>(&rank), sizeof rank);
    }
    int slot(uint64_t key, const std::string& wideKey) const {
        if (dense) return key < rows.size() ? static_cast<int>(key) : -1;
        if (wide) {
            auto it = wideSlotOf.find(wideKey);
            return it == wideSlotOf.end() ? -1 : static_cast<int>(it->second);
        }
        return slotOf.find(key);
    }
    // The regions' ranks as bits, [region][part][rank / 64]: a grid of empty cells looks each of
    // its cells up in them (a binary search a part, each a few cache misses, cost more than the
    // grid's reading).
    std::vector<std::vector<std::vector<uint64_t>>> regionBits;

    void addRegion(const std::vector<std::vector<int>>& region) {
        regions.push_back(region);
        auto& bits = regionBits.emplace_back(region.size());
        for (size_t p = 0; p < region.size(); ++p) {
            bits[p].assign(region[p].empty() ? 0 : size_t(region[p].back()) / 64 + 1, 0);
            for (const int rank : region[p]) bits[p][size_t(rank) / 64] |= uint64_t(1) << (rank % 64);
        }
    }

    // Whether a cell of no slot lies in a region: read, and without facts. `ranks`: one per part.
    bool inRegion(const int* ranks) const {
        for (const auto& region : regionBits) {
            bool in = true;
            for (size_t p = 0; p < region.size() && in; ++p) {
                const size_t word = size_t(unsigned(ranks[p])) / 64;
                in = word < region[p].size() && (region[p][word] >> (unsigned(ranks[p]) % 64) & 1) != 0;
            }
            if (in) return true;
        }
        return false;
    }
    bool keyInRegion(uint64_t key) const {
        if (regions.empty()) return false;
        int buffer[16];
        std::vector<int> spill(radix.size() > 16 ? radix.size() : 0);
        int* ranks = spill.empty() ? buffer : spill.data();
        for (size_t p = radix.size(); p-- > 0;) {
            ranks[p] = static_cast<int>(key % radix[p]);
            key /= radix[p];
        }
        return inRegion(ranks);
    }
    // Roughly the memory the table takes.
    size_t bytes() const {
        const size_t node = 48;  // a hash node and its bucket
        size_t wideBytes = 0;
        for (const auto& [k, v] : wideSlotOf) wideBytes += node + k.capacity();
        size_t regionBytes = 0;
        for (const auto& region : regions)
            for (const auto& part : region) regionBytes += part.capacity() * sizeof(int) + sizeof part;
        for (const auto& region : regionBits)
            for (const auto& part : region) regionBytes += part.capacity() * sizeof(uint64_t) + sizeof part;
        return rows.capacity() * sizeof(int64_t) + values.capacity() * sizeof(double) + counts.capacity() * sizeof(int64_t) +
               slotOf.bytes() + wideBytes + regionBytes + radix.size() * sizeof(uint64_t) + sizeof(Aggregates);
    }
    // Adds fact row `row` to a slot.
    void add(const CubeData& cube, size_t slot, int row) {
        const int measures = static_cast<int>(cube.def.measures.size());
        ++rows[slot];
        for (int m = 0; m < measures; ++m) {
            if (!cube.factPresent[m][row]) continue;
            const double v = cube.factValues[m][row];
            double& acc = values[slot * measures + m];
            switch (cube.def.measures[m].function) {
            case AggregateFunction::Sum: acc += v; break;
            case AggregateFunction::Min: acc = std::min(acc, v); break;
            case AggregateFunction::Max: acc = std::max(acc, v); break;
            case AggregateFunction::Count: break;
            }
            ++counts[slot * measures + m];
        }
    }
    // A new slot, empty: no rows, each measure at the value its function starts from.
    void addSlot(const std::vector<double>& initial) {
        rows.push_back(0);
        values.insert(values.end(), initial.begin(), initial.end());
        counts.resize(counts.size() + initial.size(), 0);
    }
    // Room for `more` slots beyond those there are, growing by at least half again: a table
    // given a few cells at a time is not copied whole at each.
    template <typename V>
    static void roomFor(V& v, size_t more) {
        if (v.size() + more > v.capacity()) v.reserve(std::max(v.size() + more, v.capacity() + v.capacity() / 2));
    }
    void reserveSlots(size_t more, size_t measures) {
        roomFor(rows, more);
        roomFor(values, more * measures);
        roomFor(counts, more * measures);
        if (!dense && !wide) slotOf.reserve(slotOf.size() + more);
    }
    // The cells another sparse table of the same signature knows added to this one's; where both
    // know a cell, `from`'s replaces this one's when `overwrite` holds.
    void takeCells(const Aggregates& from, bool overwrite, int measures) {
        const auto at = [measures](size_t s) { return static_cast<long>(s) * measures; };
        if (overwrite && !from.regions.empty()) {
            // Cells `from` read without facts are empty, whatever this table held for them.
            for (size_t s = 0; s < slotOf.size(); ++s) {
                const uint64_t key = slotOf.key(s);
                if (from.slotOf.find(key) >= 0 || !from.keyInRegion(key)) continue;
                rows[s] = 0;
                std::fill_n(counts.begin() + at(s), measures, 0);
            }
        }
        reserveSlots(from.slotOf.size(), static_cast<size_t>(measures));
        for (size_t slot = 0; slot < from.slotOf.size(); ++slot) {
            const uint64_t key = from.slotOf.key(slot);
            const int there = slotOf.find(key);
            if (there >= 0) {
                if (!overwrite) continue;
                rows[there] = from.rows[slot];
                std::copy_n(from.values.begin() + at(slot), measures, values.begin() + at(there));
                std::copy_n(from.counts.begin() + at(slot), measures, counts.begin() + at(there));
                continue;
            }
            if (!overwrite && keyInRegion(key)) continue;  // read here since, without facts
            slotOf.add(key);
            rows.push_back(from.rows[slot]);
            values.insert(values.end(), from.values.begin() + at(slot), from.values.begin() + at(slot + 1));
            counts.insert(counts.end(), from.counts.begin() + at(slot), from.counts.begin() + at(slot + 1));
        }
        for (const auto& region : from.regions)
            if (std::find(regions.begin(), regions.end(), region) == regions.end()) addRegion(region);
    }
};

namespace {

// The value each measure's function starts from.
std::vector<double> initialValues(const CubeDef& def) {
    std::vector<double> initial(def.measures.size(), 0.0);
    for (size_t m = 0; m < def.measures.size(); ++m) {
        switch (def.measures[m].function) {
        case AggregateFunction::Min: initial[m] = std::numeric_limits<double>::infinity(); break;
        case AggregateFunction::Max: initial[m] = -std::numeric_limits<double>::infinity(); break;
        default: break;
        }
    }
    return initial;
}

}  // namespace

int CubeData::hierarchyIndex(int d, int h) const {
    for (size_t i = 0; i < hierarchies.size(); ++i)
        if (hierarchies[i].dimension == d && hierarchies[i].hierarchy == h) return static_cast<int>(i);
    return -1;
}

const HierarchyDef& CubeData::hierarchyDef(int flat) const {
    const HierarchyData& h = hierarchies[flat];
    return def.dimensions[h.dimension].hierarchies[h.hierarchy];
}

const DimensionDef& CubeData::dimensionOf(int flat) const { return def.dimensions[hierarchies[flat].dimension]; }

bool CubeData::hasDataMember(int flat, int member) const {
    if (flat < 0) return false;
    const DimensionDef& d = dimensionOf(flat);
    if (!d.parentChild || d.membersWithData == LeafMembersOnly) return false;
    return hierarchies[flat].members[member].childCount != 0;
}

int CubeData::findMember(int hierarchy, const QStringList& keyPath) const {
    int found = -1;
    for (const QString& key : keyPath) {
        found = childNamed(hierarchy, found, key);
        if (found < 0) return -1;
    }
    return found;
}

void CubeData::ChildTables::clear() {
    const std::lock_guard lock(mutex);
    tables.clear();
}

int CubeData::childNamed(int hierarchy, int parent, const QString& text, bool byName) const {
    if (hierarchy < 0 || hierarchy >= static_cast<int>(hierarchies.size())) return -1;
    const HierarchyData& h = hierarchies[hierarchy];
    if (parent < -1 || parent >= static_cast<int>(h.members.size())) return -1;
    const std::span<const int> children = h.children(parent);
    const auto textOf = [&](int m) -> const QString& { return byName ? h.members[m].name : h.members[m].key; };
    // A few siblings are compared one by one: a table would cost more than it saves.
    constexpr size_t kScanned = 16;
    if (children.size() <= kScanned) {
        for (int m : children)
            if (textOf(m).compare(text, Qt::CaseInsensitive) == 0) return m;
        return -1;
    }
    const uint64_t slot = (uint64_t(uint32_t(hierarchy)) << 33) | (uint64_t(uint32_t(parent + 1)) << 1) | (byName ? 1 : 0);
    const std::lock_guard lock(childTables_.mutex);
    auto it = childTables_.tables.find(slot);
    if (it == childTables_.tables.end()) {
        QHash<QString, int> table;
        table.reserve(qsizetype(children.size()));
        for (auto m = children.rbegin(); m != children.rend(); ++m) table.insert(textOf(*m).toCaseFolded(), *m);  // the first of equal ones last
        it = childTables_.tables.emplace(slot, std::move(table)).first;
    }
    return it->second.value(text.toCaseFolded(), -1);
}

void CubeData::prepare() {
    childTables_.clear();
    depthRank_.assign(hierarchies.size(), {});
    depthOf_.assign(hierarchies.size(), {});
    parentOf_.assign(hierarchies.size(), {});
    stepByOne_.assign(hierarchies.size(), 1);
    depthCounts_.assign(hierarchies.size(), {});
    leafCounts_.assign(hierarchies.size(), 0);
    for (size_t hi = 0; hi < hierarchies.size(); ++hi) {
        HierarchyData& h = hierarchies[hi];
        const int n = static_cast<int>(h.members.size());
        LargeArray<int>& rank = depthRank_[hi];
        LargeArray<int>& depth = depthOf_[hi];
        LargeArray<int>& parentOf = parentOf_[hi];
        std::vector<int>& counts = depthCounts_[hi];
        resizeLarge(rank, size_t(n));
        resizeLarge(depth, size_t(n));
        resizeLarge(parentOf, size_t(n));
        // Three sweeps of the records, each parent before its children: the children counted (a
        // member's own count started before any child of it comes), the depths, ranks and
        // parents; then each member's place in the children's list, and it put in its parent's;
        // then, backwards, each member's end carried to its parent.
        int listed = 0;
        for (int m = 0; m < n; ++m) {
            MemberData& md = h.members[size_t(m)];
            const int d = md.depth;
            const int parent = md.parent;
            md.childCount = 0;
            md.subtreeEnd = m + 1;
            if (parent >= 0) {
                ++h.members[size_t(parent)].childCount;
                ++listed;
            }
            depth[size_t(m)] = d;
            parentOf[size_t(m)] = parent;
            if (d != (parent < 0 ? 0 : depth[size_t(parent)] + 1)) stepByOne_[hi] = 0;
            if (static_cast<int>(counts.size()) <= d) counts.resize(d + 1, 0);
            rank[size_t(m)] = counts[size_t(d)]++;
        }
        h.childList.clear();
        resizeLarge(h.childList, size_t(listed));
        for (int m = 0, at = 0; m < n; ++m) {
            MemberData& md = h.members[size_t(m)];
            leafCounts_[hi] += md.childCount == 0;
            md.firstChild = at;
            at += md.childCount;
            md.childCount = 0;
            if (md.parent >= 0) {
                MemberData& p = h.members[size_t(md.parent)];
                h.childList[size_t(p.firstChild + p.childCount++)] = m;
            }
        }
        for (int m = n - 1; m > 0; --m) {
            const MemberData& md = h.members[size_t(m)];
            if (md.parent >= 0) {
                int& end = h.members[size_t(md.parent)].subtreeEnd;
                end = std::max(end, md.subtreeEnd);
            }
        }
    }
    rankCache_.clear();
    cache_.clear();
    cacheBytes_ = 0;
}

bool CubeData::keysFit(const Signature& sig) const {
    uint64_t cells = 1;
    for (size_t p = 0; p < sig.hierarchy.size(); ++p) {
        const uint64_t r = radixAt(sig.hierarchy[p], sig.depth[p]);
        if (cells > std::numeric_limits<uint64_t>::max() / r) return false;
        cells *= r;
    }
    return true;
}

uint64_t CubeData::radixAt(int hierarchy, int depth) const {
    const std::vector<int>& counts = depthCounts_[hierarchy];
    return depth < static_cast<int>(counts.size()) ? static_cast<uint64_t>(std::max(counts[depth], 1)) : 1;
}

const std::vector<int>& CubeData::rankAtDepth(int hierarchy, int depth, bool dataOnly) const {
    const QString key = QStringLiteral("%1/%2/%3").arg(hierarchy).arg(depth).arg(dataOnly ? 1 : 0);
    auto it = rankCache_.find(key);
    if (it != rankCache_.end()) return *it;
    const HierarchyData& h = hierarchies[hierarchy];
    std::vector<int> out(h.members.size(), -1);
    for (size_t m = 0; m < h.members.size(); ++m) {
        int a = static_cast<int>(m);
        if (dataOnly) {
            if (h.members[a].depth != depth) continue;
        } else {
            while (a >= 0 && h.members[a].depth > depth) a = h.members[a].parent;
            if (a < 0 || h.members[a].depth != depth) continue;
        }
        out[m] = depthRank_[hierarchy][a];
    }
    return *rankCache_.insert(key, std::move(out));
}

void CubeData::remember(const Signature& sig, std::shared_ptr<const Aggregates> agg) const {
    // A table replaces any other of its signature.
    for (auto it = cache_.begin(); it != cache_.end();)
        if (it->first == sig) {
            cacheBytes_ -= it->second->bytes();
            it = cache_.erase(it);
        } else {
            ++it;
        }
    cacheBytes_ += agg->bytes();
    cache_.emplace_front(sig, std::move(agg));
    while (cache_.size() > 1 && cacheBytes_ > kCacheBytes) {
        cacheBytes_ -= cache_.back().second->bytes();
        cache_.pop_back();
    }
}

std::shared_ptr<const CubeData::Aggregates> CubeData::aggregatesFor(const Signature& sig) const {
    for (auto it = cache_.begin(); it != cache_.end(); ++it)
        if (it->first == sig && !it->second->partial) {
            cache_.splice(cache_.begin(), cache_, it);
            return cache_.front().second;
        }

    auto agg = std::make_shared<Aggregates>();
    const size_t parts = sig.hierarchy.size();
    std::vector<const std::vector<int>*> ranks(parts);
    std::vector<const int32_t*> rowMembers(parts);
    uint64_t cells = 1;
    bool overflow = false;
    for (size_t p = 0; p < parts; ++p) {
        ranks[p] = &rankAtDepth(sig.hierarchy[p], sig.depth[p], sig.dataOnly[p]);
        rowMembers[p] = factMembers[sig.hierarchy[p]].data();
        const uint64_t r = radixAt(sig.hierarchy[p], sig.depth[p]);
        agg->radix.push_back(r);
        if (cells > std::numeric_limits<uint64_t>::max() / r) overflow = true;
        cells *= r;
    }
    agg->wide = overflow;
    agg->dense = !overflow && cells <= kDenseCells;
    const int measures = static_cast<int>(def.measures.size());
    const std::vector<double> initial = initialValues(def);
    if (agg->dense) {
        agg->rows.assign(cells, 0);
        agg->values.resize(cells * measures);
        agg->counts.assign(cells * measures, 0);
        for (uint64_t c = 0; c < cells; ++c)
            std::copy(initial.begin(), initial.end(), agg->values.begin() + c * measures);
    }

    if (factServer) {
        fillFromServer(sig, *agg, {});
        remember(sig, agg);
        return agg;
    }

    passPoint("olap", QStringLiteral("FactsRead"));
    std::string wideKey;
    for (int row = 0; row < factCount; ++row) {
        uint64_t key = 0;
        wideKey.clear();
        bool in = true;
        for (size_t p = 0; p < parts; ++p) {
            const int r = (*ranks[p])[rowMembers[p][row]];
            if (r < 0) {
                in = false;
                break;
            }
            if (agg->wide)
                Aggregates::appendRank(wideKey, r);
            else
                key = key * agg->radix[p] + static_cast<uint64_t>(r);
        }
        if (!in) continue;
        size_t slot;
        if (agg->dense) {
            slot = key;
        } else {
            const auto next = static_cast<uint32_t>(agg->rows.size());
            bool added;
            if (agg->wide) {
                auto [it, isNew] = agg->wideSlotOf.try_emplace(wideKey, next);
                slot = it->second;
                added = isNew;
            } else {
                std::tie(slot, added) = agg->slotOf.add(key);
            }
            if (added) agg->addSlot(initial);
        }
        agg->add(*this, slot, row);
    }

    remember(sig, agg);
    return agg;
}

std::optional<double> CubeData::serverCell(const std::vector<CellMember>& parts, const Signature& sig, int measure) const {
    // Cells of members whose counts multiply beyond 64 bits are kept by their ranks.
    const bool wide = !keysFit(sig);
    std::shared_ptr<Aggregates> agg;
    for (auto it = cache_.begin(); it != cache_.end(); ++it)
        if (it->first == sig && it->second->partial && it->second->wide == wide) {
            // Tables of this cube's own making, shared as read-only.
            agg = std::const_pointer_cast<Aggregates>(it->second);
            cacheBytes_ -= agg->bytes();
            cache_.erase(it);
            break;
        }
    if (!agg) {
        agg = std::make_shared<Aggregates>();
        agg->partial = true;
        agg->dense = false;
        agg->wide = wide;
        for (const CellMember& c : parts) agg->radix.push_back(radixAt(c.hierarchy, hierarchies[c.hierarchy].members[c.member].depth));
    }
    // The cell is known once read, with facts or without: a slot of its own, empty until its row
    // comes.
    uint64_t key = 0;
    std::string wideKey;
    if (wide)
        for (const CellMember& c : parts) Aggregates::appendRank(wideKey, depthRank_[c.hierarchy][c.member]);
    else
        cellKey(parts, key);
    int slot = agg->slot(key, wideKey);
    if (slot < 0) {
        slot = static_cast<int>(agg->rows.size());
        if (agg->wide)
            agg->wideSlotOf.emplace(wideKey, static_cast<uint32_t>(slot));
        else
            agg->slotOf.add(key);
        agg->addSlot(initialValues(def));
    }
    std::vector<std::vector<int>> filters;
    for (const CellMember& c : parts) filters.push_back({depthRank_[c.hierarchy][c.member]});
    fillFromServer(sig, *agg, filters);
    remember(sig, agg);
    return answer(*agg, static_cast<int>(slot), measure);
}

FactServer::Rows FactServer::aggregateCells(const std::vector<Part>& parts, const std::vector<std::vector<int>>& cells) const {
    std::vector<Part> filtered = parts;
    for (size_t p = 0; p < filtered.size(); ++p) {
        std::vector<int>& ranks = filtered[p].ranks;
        ranks.clear();
        for (const std::vector<int>& cell : cells) ranks.push_back(cell[p]);
        std::sort(ranks.begin(), ranks.end());
        ranks.erase(std::unique(ranks.begin(), ranks.end()), ranks.end());
    }
    return aggregate(filtered);
}

void CubeData::fillFromServer(const Signature& sig, Aggregates& agg, const std::vector<std::vector<int>>& filters,
                              const std::vector<std::vector<int>>* cells) const {
    // A hierarchy's only top member (its ALL member) holds every fact: the server is not asked to
    // group by it, and its rank is 0 in every row.
    std::vector<FactServer::Part> asked;
    std::vector<int> askedAt(sig.hierarchy.size(), -1);
    for (size_t p = 0; p < sig.hierarchy.size(); ++p) {
        const int h = sig.hierarchy[p];
        if (sig.depth[p] == 0 && !sig.dataOnly[p] && hierarchies[h].roots.size() == 1) continue;
        FactServer::Part part;
        part.hierarchy = h;
        part.depth = sig.depth[p];
        part.dataOnly = sig.dataOnly[p];
        if (p < filters.size()) part.ranks = filters[p];
        askedAt[p] = static_cast<int>(asked.size());
        asked.push_back(std::move(part));
    }
    const size_t partCount = sig.hierarchy.size();
    const int measures = static_cast<int>(def.measures.size());
    const std::vector<double> initial = initialValues(def);
    std::string wideKey;
    std::vector<int> ranks(partCount);
    std::vector<uint64_t> radix(partCount);
    for (size_t p = 0; p < partCount; ++p) radix[p] = radixAt(sig.hierarchy[p], sig.depth[p]);
    FactServer::Rows answers(0, 0);
    if (cells) {
        std::vector<std::vector<int>> askedCells;
        askedCells.reserve(cells->size());
        for (const std::vector<int>& cell : *cells) {
            std::vector<int>& a = askedCells.emplace_back();
            for (size_t p = 0; p < sig.hierarchy.size(); ++p)
                if (askedAt[p] >= 0) a.push_back(cell[p]);
        }
        answers = factServer->aggregateCells(asked, askedCells);
    } else {
        answers = factServer->aggregate(asked);
    }
    // The table takes the rows whole, reserved at once.
    if (!agg.dense && !(agg.partial && cells)) agg.reserveSlots(answers.size(), static_cast<size_t>(measures));
    for (size_t i = 0; i < answers.size(); ++i) {
        const int* answered = answers.ranks(i);
        for (size_t p = 0; p < partCount; ++p) ranks[p] = askedAt[p] >= 0 ? answered[askedAt[p]] : 0;
        uint64_t key = 0;
        wideKey.clear();
        bool fits = true;
        for (size_t p = 0; p < partCount; ++p) {
            if (ranks[p] < 0 || static_cast<uint64_t>(ranks[p]) >= radix[p]) fits = false;
            if (agg.wide)
                Aggregates::appendRank(wideKey, ranks[p]);
            else
                key = key * radix[p] + static_cast<uint64_t>(ranks[p]);
        }
        if (!fits) continue;
        int slot = agg.slot(key, wideKey);
        if (slot < 0) {
            // Cells asked as themselves have their slots already: another is a cell not asked
            // for. A product of ranks read whole gives a slot to each cell that holds facts.
            if (agg.dense || (agg.partial && cells)) continue;
            slot = static_cast<int>(agg.rows.size());
            if (agg.wide)
                agg.wideSlotOf.emplace(wideKey, static_cast<uint32_t>(slot));
            else
                agg.slotOf.add(key);
            agg.addSlot(initial);
        }
        const size_t at = static_cast<size_t>(slot) * measures;
        agg.rows[slot] += answers.rows(i);
        const double* values = answers.values(i);
        const int64_t* counts = answers.counts(i);
        for (int m = 0; m < measures; ++m) {
            if (counts[m] == 0) continue;
            agg.values[at + m] = values[m];
            agg.counts[at + m] = counts[m];
        }
    }
}

bool CubeData::sortParts(std::span<CellMember> parts) const {
    bool inOrder = true;  // one member of each hierarchy, in hierarchy order: as a cell is mostly given
    for (size_t p = 0; p < parts.size(); ++p) {
        const CellMember& c = parts[p];
        // The depths are kept per hierarchy and member (prepare): their sizes are the members'.
        if (c.hierarchy < 0 || c.hierarchy >= static_cast<int>(depthOf_.size()) || c.member < 0 ||
            c.member >= static_cast<int>(depthOf_[c.hierarchy].size()))
            return false;
        if (p > 0 && parts[p - 1].hierarchy >= c.hierarchy) inOrder = false;
    }
    if (inOrder) return true;
    std::sort(parts.begin(), parts.end(), [this](const CellMember& a, const CellMember& b) {
        const int da = depthOf(a);
        const int db = depthOf(b);
        return std::tie(a.hierarchy, da, a.dataOnly) < std::tie(b.hierarchy, db, b.dataOnly);
    });
    return true;
}

bool CubeData::partsOf(std::span<const CellMember> coordinate, CellMember* parts, int* ranks, int* depths) const {
    const size_t n = coordinate.size();
    const size_t hierarchyCount = depthOf_.size();
    const LargeArray<int>* const depthOfAll = depthOf_.data();
    const LargeArray<int>* const depthRank = depthRank_.data();
    bool inOrder = true;
    int previous = -1;
    for (size_t p = 0; p < n; ++p) {
        const CellMember c = coordinate[p];
        if (c.hierarchy < 0 || size_t(c.hierarchy) >= hierarchyCount) return false;
        const LargeArray<int>& depthOfMember = depthOfAll[c.hierarchy];
        if (c.member < 0 || size_t(c.member) >= depthOfMember.size()) return false;
        if (previous >= c.hierarchy) inOrder = false;
        previous = c.hierarchy;
        parts[p] = c;
        depths[p] = depthOfMember.data()[c.member];
        ranks[p] = depthRank[c.hierarchy].data()[c.member];
    }
    if (inOrder) return true;
    sortParts(std::span<CellMember>(parts, n));
    for (size_t p = 0; p < n; ++p) {
        depths[p] = depthOf(parts[p]);
        ranks[p] = depthRank_[size_t(parts[p].hierarchy)][size_t(parts[p].member)];
    }
    return true;
}

CubeData::Signature CubeData::signatureOf(std::span<const CellMember> parts) const {
    Signature sig;
    for (const CellMember& c : parts) {
        sig.hierarchy.push_back(c.hierarchy);
        sig.depth.push_back(depthOf(c));
        sig.dataOnly.push_back(c.dataOnly);
    }
    return sig;
}

bool CubeData::sameSignature(const Signature& sig, std::span<const CellMember> parts) const {
    const size_t n = parts.size();
    if (sig.hierarchy.size() != n) return false;
    const int* hierarchy = sig.hierarchy.data();
    const int* depth = sig.depth.data();
    const uint8_t* dataOnly = sig.dataOnly.data();
    for (size_t p = 0; p < n; ++p) {
        const CellMember& c = parts[p];
        if (hierarchy[p] != c.hierarchy || (dataOnly[p] != 0) != c.dataOnly || depth[p] != depthOf(c)) return false;
    }
    return true;
}

bool CubeData::sameSignature(const Signature& sig, std::span<const CellMember> parts, const int* depths) {
    const size_t n = parts.size();
    if (sig.hierarchy.size() != n) return false;
    const int* hierarchy = sig.hierarchy.data();
    const int* depth = sig.depth.data();
    const uint8_t* dataOnly = sig.dataOnly.data();
    for (size_t p = 0; p < n; ++p)
        if (hierarchy[p] != parts[p].hierarchy || (dataOnly[p] != 0) != parts[p].dataOnly || depth[p] != depths[p]) return false;
    return true;
}

bool CubeData::cellKey(std::span<const CellMember> parts, uint64_t& key) const {
    key = 0;
    for (const CellMember& c : parts) {
        const uint64_t radix = radixAt(c.hierarchy, depthOf(c));
        if (__builtin_mul_overflow(key, radix, &key) || __builtin_add_overflow(key, static_cast<uint64_t>(depthRank_[c.hierarchy][c.member]), &key))
            return false;
    }
    return true;
}

bool CubeData::cellKey(std::span<const CellMember> parts, const int* depths, const int* ranks, uint64_t& key) const {
    key = 0;
    for (size_t p = 0; p < parts.size(); ++p) {
        const std::vector<int>& counts = depthCounts_[parts[p].hierarchy];
        const uint64_t radix = depths[p] < static_cast<int>(counts.size()) ? static_cast<uint64_t>(std::max(counts[depths[p]], 1)) : 1;
        if (__builtin_mul_overflow(key, radix, &key) || __builtin_add_overflow(key, static_cast<uint64_t>(ranks[p]), &key)) return false;
    }
    return true;
}

bool CubeData::fullTableKept(const Signature& sig) const {
    for (const auto& [cached, table] : cache_)
        if (cached == sig && !table->partial) return true;
    return false;
}

std::optional<double> CubeData::answer(const Aggregates& agg, int slot, int measure) const {
    if (slot < 0 || agg.rows[slot] == 0) return std::nullopt;
    const int measures = static_cast<int>(def.measures.size());
    const int64_t count = agg.counts[static_cast<size_t>(slot) * measures + measure];
    if (def.measures[measure].function == AggregateFunction::Count) return static_cast<double>(count);
    if (count == 0) return std::nullopt;
    return agg.values[static_cast<size_t>(slot) * measures + measure];
}

// Room for a coordinate's parts, their ranks and depths: on the stack for the cells of most cubes
// (a grid reads every cell through here), else on the heap.
struct CubeData::PartRoom {
    static constexpr size_t kOnStack = 16;
    explicit PartRoom(size_t n) {
        if (n > kOnStack) spill(n);
    }
    void spill(size_t n) {
        partSpill = std::make_unique<CellMember[]>(n);
        numberSpill = std::make_unique<int[]>(2 * n);
        parts = partSpill.get();
        ranks = numberSpill.get();
        depths = numberSpill.get() + n;
    }
    CellMemberRoom<kOnStack> partBuffer;
    int rankBuffer[kOnStack], depthBuffer[kOnStack];
    std::unique_ptr<CellMember[]> partSpill;
    std::unique_ptr<int[]> numberSpill;
    CellMember* parts = partBuffer.at;
    int* ranks = rankBuffer;
    int* depths = depthBuffer;
};

std::optional<double> CubeData::value(std::span<const CellMember> coordinate, int measure) const {
    if (measure < 0 || measure >= static_cast<int>(def.measures.size())) return std::nullopt;
    PartRoom room(coordinate.size());
    if (!partsOf(coordinate, room.parts, room.ranks, room.depths)) return std::nullopt;
    return valueOfParts(std::span<CellMember>(room.parts, coordinate.size()), room.ranks, room.depths, measure);
}

std::optional<double> CubeData::value(const int* members, const uint8_t* dataOnly, size_t hierarchyCount, int measure) const {
    if (measure < 0 || measure >= static_cast<int>(def.measures.size())) return std::nullopt;
    PartRoom room(hierarchyCount);
    // A member of each hierarchy at most, in hierarchy order: the parts are in signature order.
    const size_t known = depthOf_.size();
    const LargeArray<int>* const depthOfAll = depthOf_.data();
    const LargeArray<int>* const depthRank = depthRank_.data();
    CellMember* const parts = room.parts;
    int* const ranks = room.ranks;
    int* const depths = room.depths;
    size_t n = 0;
    for (size_t h = 0; h < hierarchyCount; ++h) {
        const int m = members[h];
        if (m < 0) continue;
        if (h >= known || size_t(m) >= depthOfAll[h].size()) return std::nullopt;
        parts[n] = CellMember{static_cast<int>(h), m, dataOnly[h] != 0};
        depths[n] = depthOfAll[h].data()[m];
        ranks[n] = depthRank[h].data()[m];
        ++n;
    }
    return valueOfParts(std::span<CellMember>(room.parts, n), room.ranks, room.depths, measure);
}

std::optional<double> CubeData::valueOfParts(std::span<CellMember> parts, const int* ranks, const int* depths, int measure) const {
    // The one table kept at the coordinate's signature, if any: a table replaces any other of its
    // signature. A grid's cells share theirs, so the first table compared is mostly the one.
    auto kept = std::find_if(cache_.begin(), cache_.end(), [&](const auto& c) { return sameSignature(c.first, parts, depths); });
    if (kept != cache_.end()) {
        const Aggregates& agg = *kept->second;
        if (agg.partial) {
            // Cells computed ahead of time, with facts or without.
            uint64_t key = 0;
            std::string wideKey;
            bool fits = true;
            if (agg.wide) {
                for (size_t p = 0; p < parts.size(); ++p) Aggregates::appendRank(wideKey, ranks[p]);
            } else if (agg.radix.size() == parts.size()) {
                // A table read from a server has its signature's digits, and keys that fit.
                for (size_t p = 0; p < parts.size(); ++p) key = key * agg.radix[p] + static_cast<uint64_t>(ranks[p]);
            } else {
                fits = cellKey(parts, depths, ranks, key);
            }
            if (fits) {
                const int slot = agg.slot(key, wideKey);
                if (slot >= 0 || agg.inRegion(ranks)) {
                    cache_.splice(cache_.begin(), cache_, kept);
                    return answer(agg, slot, measure);
                }
            }
        } else {
            uint64_t key = 0;
            std::string wideKey;
            for (size_t p = 0; p < parts.size(); ++p) {
                if (agg.wide)
                    Aggregates::appendRank(wideKey, ranks[p]);
                else
                    key = key * agg.radix[p] + static_cast<uint64_t>(ranks[p]);
            }
            cache_.splice(cache_.begin(), cache_, kept);
            return answer(agg, agg.slot(key, wideKey), measure);
        }
    }
    const std::vector<CellMember> sorted(parts.begin(), parts.end());
    const Signature sig = signatureOf(sorted);
    if (factServer) {
        // On a server a table of every cell of a fine combination (leaves by leaves) is not worth
        // its transfer: a cell read alone is asked alone, and kept with the others read so.
        uint64_t cells = 1;
        for (size_t p = 0; p < sorted.size() && cells <= kServerTableCells; ++p) cells *= radixAt(sorted[p].hierarchy, sig.depth[p]);
        if (!fullTableKept(sig) && cells > kServerTableCells) return serverCell(sorted, sig, measure);
    }
    const auto agg = aggregatesFor(sig);
    uint64_t key = 0;
    std::string wideKey;
    for (size_t p = 0; p < sorted.size(); ++p) {
        if (agg->wide)
            Aggregates::appendRank(wideKey, ranks[p]);
        else
            key = key * agg->radix[p] + static_cast<uint64_t>(ranks[p]);
    }
    return answer(*agg, agg->slot(key, wideKey), measure);
}

// The cells a prefetch asks at one signature: each part's asked ranks numbered compactly, so that a
// cell is a small number and a fact row is placed by one table look-up per part.
struct CubeData::PrefetchBatch {
    Signature sig;
    bool kept = false;  // the full table of the signature is kept: nothing to read
    // On a server, the members' counts of the signature multiply beyond 64 bits: the cells are kept
    // by their ranks (keys are not made).
    bool wide = false;
    std::vector<AskedRanks> asked;                // [part]: the compact index of each rank asked
    std::vector<int> sizes;                       // [part]: compact indexes in use
    std::vector<int> cells;                       // the asked cells as compact indexes, a part after another
    std::vector<uint64_t> keys;                   // their keys in full tables
    std::vector<uint64_t> radix;                  // [part]: the digits of a key
    bool fits = true;                             // every cell of the signature has a key of 64 bits

    size_t count() const { return keys.size(); }
    const int* cell(size_t c) const { return cells.data() + c * sizes.size(); }
    // Adds a cell, its parts in signature order, numbering the ranks not asked before.
    void add(const int* ranks, uint64_t key) {
        for (size_t p = 0; p < sizes.size(); ++p) {
            cells.push_back(asked[p].add(ranks[p]));
            sizes[p] = asked[p].size();
        }
        keys.push_back(key);
    }
    // The ranks asked of each part, in rank order.
    std::vector<std::vector<int>> askedRanks() const {
        std::vector<std::vector<int>> filters(asked.size());
        for (size_t p = 0; p < filters.size(); ++p) filters[p] = asked[p].ranks();
        return filters;
    }
    // Cells scattered over many members (a commit's, the entries' cells): the product of their
    // members could hold every fact, so they are asked as themselves.
    bool scattered(const std::vector<std::vector<int>>& filters) const {
        uint64_t product = 1;
        for (const std::vector<int>& f : filters) product = f.empty() ? product : std::min<uint64_t>(product * f.size(), uint64_t(1) << 40);
        return count() > 1 && product > 8 * count();
    }
    // The asked cells as ranks per part, back from their compact indexes.
    std::vector<std::vector<int>> cellRanks(const std::vector<std::vector<int>>& filters) const {
        std::vector<std::vector<int>> rankOf(filters.size());
        for (size_t p = 0; p < filters.size(); ++p) {
            rankOf[p].assign(sizes[p], -1);
            for (int r : filters[p]) rankOf[p][asked[p].find(r)] = r;
        }
        std::vector<std::vector<int>> out;
        out.reserve(count());
        for (size_t c = 0; c < count(); ++c) {
            std::vector<int>& ranks = out.emplace_back(sizes.size());
            for (size_t p = 0; p < sizes.size(); ++p) ranks[p] = rankOf[p][cell(c)[p]];
        }
        return out;
    }
};

// A batch's partial table, and how a fact row finds its slot in it.
struct CubeData::PrefetchWork {
    std::vector<std::vector<int>> compactOfMember;  // [part][member of the fact row]
    std::vector<const int32_t*> rowMembers;         // [part]
    std::vector<uint64_t> sizes;
    bool dense = true;
    std::vector<int32_t> denseSlot;                 // compact cell -> slot
    std::unordered_map<uint64_t, int32_t> slotOf;   // the same, for large spaces
    std::shared_ptr<Aggregates> agg;

    // The slot of fact row `row`, -1 when it lies in no asked cell.
    int slotOfRow(int row) const {
        uint64_t compact = 0;
        for (size_t p = 0; p < sizes.size(); ++p) {
            const int c = compactOfMember[p][rowMembers[p][row]];
            if (c < 0) return -1;
            compact = compact * sizes[p] + static_cast<uint64_t>(c);
        }
        if (dense) return denseSlot[compact];
        const auto it = slotOf.find(compact);
        return it == slotOf.end() ? -1 : it->second;
    }
};

void CubeData::prefetch(std::span<const std::vector<CellMember>> coordinates) const {
    std::vector<CellMember> members;
    std::vector<uint32_t> ends;
    ends.reserve(coordinates.size());
    for (const std::vector<CellMember>& coordinate : coordinates) {
        members.insert(members.end(), coordinate.begin(), coordinate.end());
        ends.push_back(static_cast<uint32_t>(members.size()));
    }
    prefetch(members, ends);
}

void CubeData::prefetch(std::span<const CellMember> members, std::span<const uint32_t> ends) const {
    std::vector<PrefetchBatch> batches = prefetchBatches(members, ends);
    fetchBatches(batches);
}

namespace {

// The positions of one side of a product, each resolved into parts in signature order with their
// ranks and depths, and grouped by signature.
struct ProductSide {
    std::vector<CellMember> parts;
    std::vector<int> ranks, depths;
    std::vector<uint32_t> first;  // [position]: its first part; first[count] the end
    // The positions of each group; a position with a member not of the cube is in none.
    std::vector<std::vector<uint32_t>> groups;

    size_t size(size_t position) const { return first[position + 1] - first[position]; }
    bool sameParts(size_t a, size_t b) const {
        if (size(a) != size(b)) return false;
        for (size_t k = 0; k < size(a); ++k) {
            const size_t i = first[a] + k, j = first[b] + k;
            if (parts[i].hierarchy != parts[j].hierarchy || parts[i].dataOnly != parts[j].dataOnly || depths[i] != depths[j]) return false;
        }
        return true;
    }
};

}  // namespace

bool CubeData::prefetchProduct(std::span<const CellMember> columnMembers, std::span<const uint32_t> columnEnds,
                               std::span<const CellMember> rowMembers, std::span<const uint32_t> rowEnds) const {
    const auto resolve = [this](std::span<const CellMember> members, std::span<const uint32_t> ends, ProductSide& side) {
        side.parts.resize(members.size());
        side.ranks.resize(members.size());
        side.depths.resize(members.size());
        side.first.assign(1, 0);
        uint32_t begin = 0, at = 0;
        for (const uint32_t end : ends) {
            const std::span<const CellMember> position = members.subspan(begin, end - begin);
            begin = end;
            const bool ok = partsOf(position, side.parts.data() + at, side.ranks.data() + at, side.depths.data() + at);
            if (ok) at += static_cast<uint32_t>(position.size());
            side.first.push_back(at);
            if (!ok) continue;
            // Positions come in runs of one signature: the last group first.
            const size_t p = side.first.size() - 2;
            int group = -1;
            for (size_t g = side.groups.size(); g-- > 0 && group < 0;)
                if (side.sameParts(side.groups[g].front(), p)) group = static_cast<int>(g);
            if (group < 0) {
                group = static_cast<int>(side.groups.size());
                side.groups.emplace_back();
            }
            side.groups[size_t(group)].push_back(static_cast<uint32_t>(p));
        }
    };
    ProductSide columns, rows;
    resolve(columnMembers, columnEnds, columns);
    resolve(rowMembers, rowEnds, rows);

    // Each pair of a column group and a row group is one signature: its parts the two sides'
    // merged by hierarchy, each part taken from the column or from the row.
    struct Pair {
        size_t columnGroup, rowGroup;
        std::vector<int8_t> fromRow;  // [part]
    };
    std::vector<Pair> pairs;
    std::vector<PrefetchBatch> batches;
    for (size_t cg = 0; cg < columns.groups.size(); ++cg)
        for (size_t rg = 0; rg < rows.groups.size(); ++rg) {
            const size_t c = columns.groups[cg].front(), r = rows.groups[rg].front();
            Pair pair{cg, rg, {}};
            std::vector<CellMember> merged;
            size_t i = columns.first[c], j = rows.first[r];
            const size_t iEnd = columns.first[c + 1], jEnd = rows.first[r + 1];
            while (i < iEnd || j < jEnd) {
                const bool row = i == iEnd || (j < jEnd && rows.parts[j].hierarchy < columns.parts[i].hierarchy);
                if (i < iEnd && j < jEnd && rows.parts[j].hierarchy == columns.parts[i].hierarchy) return false;
                merged.push_back(row ? rows.parts[j++] : columns.parts[i++]);
                pair.fromRow.push_back(row ? 1 : 0);
            }
            PrefetchBatch batch = newBatch(signatureOf(merged), columnEnds.size() * rowEnds.size());
            batch.kept = fullTableKept(batch.sig);
            batch.wide = factServer && !batch.fits;
            // (Of a local cube, a cell whose key does not fit is worked out alone.)
            if (!batch.kept && !batch.fits && !batch.wide) return false;
            pairs.push_back(std::move(pair));
            batches.push_back(std::move(batch));
        }

    for (size_t b = 0; b < batches.size(); ++b) {
        PrefetchBatch& batch = batches[b];
        if (batch.kept) continue;
        const Pair& pair = pairs[b];
        const std::vector<uint32_t>& columnGroup = columns.groups[pair.columnGroup];
        const std::vector<uint32_t>& rowGroup = rows.groups[pair.rowGroup];
        const size_t parts = pair.fromRow.size();
        // A part's weight in a cell's key: the digits after it multiplied.
        std::vector<uint64_t> weight(parts, 1);
        if (batch.fits)
            for (size_t p = parts; p-- > 1;) weight[p - 1] = weight[p] * batch.radix[p];
        // Each position's numbers of its ranks in the batch, a part after another, and its share
        // of a cell's key.
        const auto number = [&](const ProductSide& side, const std::vector<uint32_t>& group, bool row, std::vector<int>& compact,
                                std::vector<uint64_t>& keyShare) {
            compact.clear();
            keyShare.assign(group.size(), 0);
            for (size_t g = 0; g < group.size(); ++g) {
                size_t k = side.first[group[g]];
                for (size_t p = 0; p < parts; ++p) {
                    if ((pair.fromRow[p] != 0) != row) continue;
                    const int rank = side.ranks[k++];
                    compact.push_back(batch.asked[p].add(rank));
                    if (batch.fits) keyShare[g] += weight[p] * static_cast<uint64_t>(rank);
                }
            }
        };
        std::vector<int> columnCompact, rowCompact;
        std::vector<uint64_t> columnKey, rowKey;
        number(columns, columnGroup, false, columnCompact, columnKey);
        number(rows, rowGroup, true, rowCompact, rowKey);
        for (size_t p = 0; p < parts; ++p) batch.sizes[p] = batch.asked[p].size();
        const size_t columnParts = columnGroup.empty() ? 0 : columnCompact.size() / columnGroup.size();
        const size_t rowParts = rowGroup.empty() ? 0 : rowCompact.size() / rowGroup.size();
        batch.cells.resize(columnGroup.size() * rowGroup.size() * parts);
        batch.keys.resize(columnGroup.size() * rowGroup.size());
        int* cell = batch.cells.data();
        uint64_t* key = batch.keys.data();
        for (size_t r = 0; r < rowGroup.size(); ++r) {
            const int* rowNumbers = rowCompact.data() + r * rowParts;
            for (size_t c = 0; c < columnGroup.size(); ++c) {
                const int* columnNumbers = columnCompact.data() + c * columnParts;
                size_t i = 0, j = 0;
                for (size_t p = 0; p < parts; ++p) *cell++ = pair.fromRow[p] ? rowNumbers[j++] : columnNumbers[i++];
                *key++ = columnKey[c] + rowKey[r];
            }
        }
    }
    std::erase_if(batches, [](const PrefetchBatch& b) { return b.kept; });
    fetchBatches(batches);
    return true;
}

void CubeData::fetchBatches(std::vector<PrefetchBatch>& batches) const {
    if (batches.empty()) return;
    if (factServer) {
        // The server aggregates each batch over the ranks asked.
        for (const PrefetchBatch& batch : batches) prefetchFromServer(batch);
        return;
    }
    std::vector<PrefetchWork> work;
    work.reserve(batches.size());
    for (const PrefetchBatch& batch : batches) work.push_back(prefetchWork(batch));
    prefetchFromFacts(work);
    for (size_t b = 0; b < batches.size(); ++b) remember(batches[b].sig, std::move(work[b].agg));
}

std::vector<CubeData::PrefetchBatch> CubeData::prefetchBatches(std::span<const CellMember> members, std::span<const uint32_t> ends) const {
    std::vector<PrefetchBatch> batches;
    std::vector<CellMember> parts;
    std::vector<int> ranks, depths;
    size_t last = 0;  // cells come in runs of one signature
    uint32_t begin = 0;
    for (const uint32_t end : ends) {
        const std::span<const CellMember> coordinate = members.subspan(begin, end - begin);
        begin = end;
        parts.resize(coordinate.size());
        ranks.resize(coordinate.size());
        depths.resize(coordinate.size());
        if (!partsOf(coordinate, parts.data(), ranks.data(), depths.data())) continue;
        if (last >= batches.size() || !sameSignature(batches[last].sig, parts, depths.data())) {
            last = 0;
            while (last < batches.size() && !sameSignature(batches[last].sig, parts, depths.data())) ++last;
            if (last == batches.size()) {
                batches.push_back(newBatch(signatureOf(parts), ends.size()));
                batches.back().kept = fullTableKept(batches.back().sig);
                batches.back().wide = factServer && !batches.back().fits;
            }
        }
        PrefetchBatch& batch = batches[last];
        uint64_t key = 0;
        bool fits = true;
        if (batch.fits) {
            for (size_t p = 0; p < parts.size(); ++p) key = key * batch.radix[p] + static_cast<uint64_t>(ranks[p]);
        } else {
            fits = cellKey(parts, depths.data(), ranks.data(), key);
        }
        // (Of a local cube, a cell whose key does not fit is worked out alone.)
        if (batch.kept || (!fits && !batch.wide)) continue;
        batch.add(ranks.data(), key);
    }
    std::erase_if(batches, [](const PrefetchBatch& b) { return b.kept; });
    return batches;
}

CubeData::PrefetchBatch CubeData::newBatch(const Signature& sig, size_t cells) const {
    PrefetchBatch batch;
    batch.sig = sig;
    const size_t parts = sig.hierarchy.size();
    batch.fits = keysFit(sig);
    for (size_t p = 0; p < parts; ++p) batch.radix.push_back(radixAt(sig.hierarchy[p], sig.depth[p]));
    batch.sizes.assign(parts, 0);
    batch.asked.reserve(parts);
    for (size_t p = 0; p < parts; ++p) {
        const auto& counts = depthCounts_[sig.hierarchy[p]];
        batch.asked.emplace_back(sig.depth[p] < static_cast<int>(counts.size()) ? counts[sig.depth[p]] : 0, cells);
    }
    return batch;
}

CubeData::PrefetchWork CubeData::prefetchWork(const PrefetchBatch& batch) const {
    PrefetchWork w;
    const size_t parts = batch.sig.hierarchy.size();
    uint64_t space = 1;
    bool overflow = false;
    for (size_t p = 0; p < parts; ++p) {
        const int h = batch.sig.hierarchy[p];
        const std::vector<int>& rank = rankAtDepth(h, batch.sig.depth[p], batch.sig.dataOnly[p]);
        const std::vector<int> compactOfRank = batch.asked[p].table();
        std::vector<int> table(rank.size(), -1);
        for (size_t m = 0; m < rank.size(); ++m)
            if (rank[m] >= 0) table[m] = compactOfRank[size_t(rank[m])];
        w.compactOfMember.push_back(std::move(table));
        w.rowMembers.push_back(factMembers[h].data());
        w.sizes.push_back(static_cast<uint64_t>(std::max(batch.sizes[p], 1)));
        if (space > std::numeric_limits<uint64_t>::max() / w.sizes.back()) overflow = true;
        space *= w.sizes.back();
    }
    w.dense = !overflow && space <= (uint64_t(1) << 22);
    if (w.dense) w.denseSlot.assign(space, -1);
    w.agg = std::make_shared<Aggregates>();
    Aggregates& agg = *w.agg;
    agg.partial = true;
    agg.dense = false;
    const std::vector<double> initial = initialValues(def);
    agg.reserveSlots(batch.count(), initial.size());
    for (size_t c = 0; c < batch.count(); ++c) {
        uint64_t compact = 0;
        for (size_t p = 0; p < parts; ++p) compact = compact * w.sizes[p] + static_cast<uint64_t>(batch.cell(c)[p]);
        const auto [next, added] = agg.slotOf.add(batch.keys[c]);
        if (!added) continue;
        if (w.dense)
            w.denseSlot[compact] = static_cast<int32_t>(next);
        else
            w.slotOf.emplace(compact, static_cast<int32_t>(next));
        agg.addSlot(initial);
    }
    return w;
}

void CubeData::prefetchFromServer(const PrefetchBatch& batch) const {
    const std::vector<std::vector<int>> filters = batch.askedRanks();
    auto agg = std::make_shared<Aggregates>();
    agg->partial = true;
    agg->dense = false;
    agg->wide = batch.wide;
    for (size_t p = 0; p < batch.sig.hierarchy.size(); ++p) agg->radix.push_back(radixAt(batch.sig.hierarchy[p], batch.sig.depth[p]));
    if (batch.scattered(filters)) {
        // Asked as themselves, each cell is known by a slot of its own, empty until its row comes.
        const std::vector<std::vector<int>> cells = batch.cellRanks(filters);
        const std::vector<double> initial = initialValues(def);
        agg->reserveSlots(batch.count(), initial.size());
        if (agg->wide) {
            std::string wideKey;
            for (const std::vector<int>& cell : cells) {
                wideKey.clear();
                for (int rank : cell) Aggregates::appendRank(wideKey, rank);
                if (agg->wideSlotOf.try_emplace(wideKey, static_cast<uint32_t>(agg->rows.size())).second) agg->addSlot(initial);
            }
        } else {
            for (uint64_t key : batch.keys)
                if (agg->slotOf.add(key).second) agg->addSlot(initial);
        }
        fillFromServer(batch.sig, *agg, filters, &cells);
    } else if (uint64_t cells = productOf(filters); cells <= kSlotsForProduct) {
        // A few cells (a cell read alone, as a data entry sheet reads them): a slot each, empty
        // until its row comes, rather than a region the table keeps for as long as it is kept.
        agg->reserveSlots(size_t(cells), def.measures.size());
        const std::vector<double> initial = initialValues(def);
        std::vector<size_t> at(filters.size(), 0);
        std::string wideKey;
        for (; cells > 0; --cells) {
            uint64_t key = 0;
            wideKey.clear();
            for (size_t p = 0; p < filters.size(); ++p) {
                if (agg->wide)
                    Aggregates::appendRank(wideKey, filters[p][at[p]]);
                else
                    key = key * agg->radix[p] + static_cast<uint64_t>(filters[p][at[p]]);
            }
            if (agg->wide ? agg->wideSlotOf.try_emplace(wideKey, static_cast<uint32_t>(agg->rows.size())).second : agg->slotOf.add(key).second)
                agg->addSlot(initial);
            for (size_t p = filters.size(); p-- > 0;) {
                if (++at[p] < filters[p].size()) break;
                at[p] = 0;
            }
        }
        fillFromServer(batch.sig, *agg, filters);
    } else {
        // The product of the ranks asked is read whole: its cells without facts need no slot.
        agg->addRegion(filters);
        fillFromServer(batch.sig, *agg, filters);
    }
    remember(batch.sig, withCellsReadBefore(batch.sig, std::move(agg)));
}

std::shared_ptr<CubeData::Aggregates> CubeData::withCellsReadBefore(const Signature& sig, std::shared_ptr<Aggregates> fresh) const {
    // The cells read ahead before at this combination stay (another grid's, or the cells the
    // write-back entries need): the smaller table goes into the larger, so that cells read one at
    // a time are not copied again at each.
    for (auto it = cache_.begin(); it != cache_.end(); ++it) {
        if (!(it->first == sig) || !it->second->partial || it->second->wide) continue;
        std::shared_ptr<Aggregates> before = std::const_pointer_cast<Aggregates>(it->second);
        const int measures = static_cast<int>(def.measures.size());
        if (before->rows.size() <= fresh->rows.size()) {
            fresh->takeCells(*before, false, measures);
            return fresh;
        }
        // Tables of this cube's own making, shared as read-only: taken out first.
        cacheBytes_ -= before->bytes();
        cache_.erase(it);
        // Where both have a cell, the one just read stands.
        before->takeCells(*fresh, true, measures);
        return before;
    }
    return fresh;
}

void CubeData::prefetchFromFacts(std::vector<PrefetchWork>& work) const {
    // One pass over the facts for every batch.
    passPoint("olap", QStringLiteral("FactsRead"));
    for (int row = 0; row < factCount; ++row)
        for (PrefetchWork& w : work)
            if (const int slot = w.slotOfRow(row); slot >= 0) w.agg->add(*this, static_cast<size_t>(slot), row);
}

}  // namespace vt::olap
