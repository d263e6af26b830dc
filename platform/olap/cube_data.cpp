#include "olap/cube_data.h"

#include <algorithm>
#include <limits>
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

}  // namespace

// The stored measures aggregated over every cell of one combination of hierarchy depths (or, for a
// partial table, over the cells some coordinates asked for).
struct CubeData::Aggregates {
    std::vector<uint64_t> radix;
    bool dense = true;
    bool wide = false;                                   // keys that do not fit 64 bits
    bool partial = false;                                // only the cells in slotOf
    std::unordered_map<uint64_t, uint32_t> slotOf;       // sparse tables
    std::unordered_map<std::string, uint32_t> wideSlotOf;  // sparse tables with wide keys
    std::vector<int64_t> rows;                           // [slot]
    std::vector<double> values;                          // [slot * measures + m]
    std::vector<int64_t> counts;                         // [slot * measures + m]

    static void appendRank(std::string& wideKey, int rank) {
        wideKey.append(reinterpret_cast<const char*>(&rank), sizeof rank);
    }
    int slot(uint64_t key, const std::string& wideKey) const {
        if (dense) return key < rows.size() ? static_cast<int>(key) : -1;
        if (wide) {
            auto it = wideSlotOf.find(wideKey);
            return it == wideSlotOf.end() ? -1 : static_cast<int>(it->second);
        }
        auto it = slotOf.find(key);
        return it == slotOf.end() ? -1 : static_cast<int>(it->second);
    }
    // Roughly the memory the table takes.
    size_t bytes() const {
        const size_t node = 48;  // a hash node and its bucket
        size_t wideBytes = 0;
        for (const auto& [k, v] : wideSlotOf) wideBytes += node + k.capacity();
        return rows.capacity() * sizeof(int64_t) + values.capacity() * sizeof(double) + counts.capacity() * sizeof(int64_t) +
               slotOf.size() * node + wideBytes + radix.size() * sizeof(uint64_t) + sizeof(Aggregates);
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
    // The cells of another sparse table of the same signature added to this one's; where both have
    // a cell, `from`'s replaces this one's when `overwrite` holds.
    void takeCells(const Aggregates& from, bool overwrite, int measures) {
        const auto at = [measures](size_t s) { return static_cast<long>(s) * measures; };
        for (const auto& [key, slot] : from.slotOf) {
            const auto there = slotOf.find(key);
            if (there != slotOf.end()) {
                if (!overwrite) continue;
                rows[there->second] = from.rows[slot];
                std::copy_n(from.values.begin() + at(slot), measures, values.begin() + at(there->second));
                std::copy_n(from.counts.begin() + at(slot), measures, counts.begin() + at(there->second));
                continue;
            }
            slotOf.emplace(key, static_cast<uint32_t>(rows.size()));
            rows.push_back(from.rows[slot]);
            values.insert(values.end(), from.values.begin() + at(slot), from.values.begin() + at(slot + 1));
            counts.insert(counts.end(), from.counts.begin() + at(slot), from.counts.begin() + at(slot + 1));
        }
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
    const std::vector<int>& children = parent < 0 ? h.roots : h.members[parent].children;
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
    depthCounts_.assign(hierarchies.size(), {});
    for (size_t hi = 0; hi < hierarchies.size(); ++hi) {
        HierarchyData& h = hierarchies[hi];
        const int n = static_cast<int>(h.members.size());
        for (int m = n - 1; m >= 0; --m) {
            MemberData& md = h.members[m];
            md.subtreeEnd = md.children.empty() ? m + 1 : h.members[md.children.back()].subtreeEnd;
        }
        std::vector<int>& rank = depthRank_[hi];
        std::vector<int>& counts = depthCounts_[hi];
        rank.resize(n);
        for (int m = 0; m < n; ++m) {
            const int d = h.members[m].depth;
            if (static_cast<int>(counts.size()) <= d) counts.resize(d + 1, 0);
            rank[m] = counts[d]++;
        }
    }
    rankCache_.clear();
    cache_.clear();
    cacheBytes_ = 0;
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
                auto [it, isNew] = agg->slotOf.try_emplace(key, next);
                slot = it->second;
                added = isNew;
            }
            if (added) agg->addSlot(initial);
        }
        agg->add(*this, slot, row);
    }

    remember(sig, agg);
    return agg;
}

std::optional<double> CubeData::serverCell(const std::vector<CellMember>& parts, const Signature& sig, uint64_t key,
                                            int measure) const {
    std::shared_ptr<Aggregates> agg;
    for (auto it = cache_.begin(); it != cache_.end(); ++it)
        if (it->first == sig && it->second->partial) {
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
    }
    const std::vector<double> initial = initialValues(def);
    const auto slot = static_cast<uint32_t>(agg->rows.size());
    agg->slotOf.emplace(key, slot);
    agg->addSlot(initial);
    std::vector<std::vector<int>> filters;
    for (const CellMember& c : parts) filters.push_back({depthRank_[c.hierarchy][c.member]});
    fillFromServer(sig, *agg, filters);
    remember(sig, agg);
    return answer(*agg, static_cast<int>(slot), measure);
}

std::vector<FactServer::Row> FactServer::aggregateCells(const std::vector<Part>& parts, const std::vector<std::vector<int>>& cells) const {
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
    std::vector<FactServer::Row> answers;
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
    for (FactServer::Row& answered : answers) {
        FactServer::Row& row = answered;
        std::vector<int> ranks(partCount, 0);
        for (size_t p = 0; p < partCount; ++p)
            if (askedAt[p] >= 0) ranks[p] = row.ranks[askedAt[p]];
        row.ranks = std::move(ranks);
        uint64_t key = 0;
        wideKey.clear();
        bool fits = true;
        for (size_t p = 0; p < partCount; ++p) {
            const uint64_t radix = radixAt(sig.hierarchy[p], sig.depth[p]);
            if (row.ranks[p] < 0 || static_cast<uint64_t>(row.ranks[p]) >= radix) fits = false;
            if (agg.wide)
                Aggregates::appendRank(wideKey, row.ranks[p]);
            else
                key = key * radix + static_cast<uint64_t>(row.ranks[p]);
        }
        if (!fits) continue;
        int slot = agg.slot(key, wideKey);
        if (slot < 0) {
            if (agg.partial || agg.dense) continue;  // a cell not asked for
            slot = static_cast<int>(agg.rows.size());
            if (agg.wide)
                agg.wideSlotOf.emplace(wideKey, static_cast<uint32_t>(slot));
            else
                agg.slotOf.emplace(key, static_cast<uint32_t>(slot));
            agg.addSlot(initial);
        }
        const size_t at = static_cast<size_t>(slot) * measures;
        agg.rows[slot] += row.rows;
        for (int m = 0; m < measures; ++m) {
            if (row.counts[m] == 0) continue;
            agg.values[at + m] = row.values[m];
            agg.counts[at + m] = row.counts[m];
        }
    }
}

bool CubeData::signatureOf(std::vector<CellMember>& parts, Signature& sig) const {
    for (const CellMember& c : parts)
        if (c.hierarchy < 0 || c.hierarchy >= static_cast<int>(hierarchies.size()) || c.member < 0 ||
            c.member >= static_cast<int>(hierarchies[c.hierarchy].members.size()))
            return false;
    std::sort(parts.begin(), parts.end(), [this](const CellMember& a, const CellMember& b) {
        const int da = hierarchies[a.hierarchy].members[a.member].depth;
        const int db = hierarchies[b.hierarchy].members[b.member].depth;
        return std::tie(a.hierarchy, da, a.dataOnly) < std::tie(b.hierarchy, db, b.dataOnly);
    });
    for (const CellMember& c : parts) {
        sig.hierarchy.push_back(c.hierarchy);
        sig.depth.push_back(hierarchies[c.hierarchy].members[c.member].depth);
        sig.dataOnly.push_back(c.dataOnly);
    }
    return true;
}

bool CubeData::cellKey(const std::vector<CellMember>& parts, uint64_t& key) const {
    key = 0;
    for (const CellMember& c : parts) {
        const uint64_t radix = radixAt(c.hierarchy, hierarchies[c.hierarchy].members[c.member].depth);
        if (key > (std::numeric_limits<uint64_t>::max() - radix) / radix) return false;
        key = key * radix + static_cast<uint64_t>(depthRank_[c.hierarchy][c.member]);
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

std::optional<double> CubeData::value(std::span<const CellMember> coordinate, int measure) const {
    if (measure < 0 || measure >= static_cast<int>(def.measures.size())) return std::nullopt;
    std::vector<CellMember> parts(coordinate.begin(), coordinate.end());
    Signature sig;
    if (!signatureOf(parts, sig)) return std::nullopt;
    // Cells computed ahead of time.
    for (auto it = cache_.begin(); it != cache_.end(); ++it) {
        if (!(it->first == sig) || !it->second->partial) continue;
        uint64_t key = 0;
        if (!cellKey(parts, key)) break;
        const int slot = it->second->slot(key, std::string());
        if (slot < 0) break;
        cache_.splice(cache_.begin(), cache_, it);
        return answer(*cache_.front().second, slot, measure);
    }
    if (factServer) {
        // On a server a table of every cell of a fine combination (leaves by leaves) is not worth
        // its transfer: a cell read alone is asked alone, and kept with the others read so.
        uint64_t cells = 1;
        for (size_t p = 0; p < parts.size() && cells <= kServerTableCells; ++p) cells *= radixAt(parts[p].hierarchy, sig.depth[p]);
        uint64_t key = 0;
        if (!fullTableKept(sig) && cells > kServerTableCells && cellKey(parts, key)) return serverCell(parts, sig, key, measure);
    }
    const auto agg = aggregatesFor(sig);
    uint64_t key = 0;
    std::string wideKey;
    for (size_t p = 0; p < parts.size(); ++p) {
        const int r = depthRank_[parts[p].hierarchy][parts[p].member];
        if (agg->wide)
            Aggregates::appendRank(wideKey, r);
        else
            key = key * agg->radix[p] + static_cast<uint64_t>(r);
    }
    return answer(*agg, agg->slot(key, wideKey), measure);
}

// The cells a prefetch asks at one signature: each part's asked ranks numbered compactly, so that a
// cell is a small number and a fact row is placed by one table look-up per part.
struct CubeData::PrefetchBatch {
    Signature sig;
    std::vector<std::vector<int>> compactOfRank;  // [part][rank] -> compact index, -1 when not asked
    std::vector<int> sizes;                       // [part]: compact indexes in use
    std::vector<std::vector<int>> cells;          // the asked cells as compact indexes per part
    std::vector<uint64_t> keys;                   // their keys in full tables

    // Adds a cell, its parts in signature order, numbering the ranks not asked before.
    void add(const std::vector<int>& ranks, uint64_t key) {
        std::vector<int> cell(ranks.size());
        for (size_t p = 0; p < ranks.size(); ++p) {
            int& c = compactOfRank[p][ranks[p]];
            if (c < 0) c = sizes[p]++;
            cell[p] = c;
        }
        cells.push_back(std::move(cell));
        keys.push_back(key);
    }
    // The ranks asked of each part, in rank order.
    std::vector<std::vector<int>> askedRanks() const {
        std::vector<std::vector<int>> filters(compactOfRank.size());
        for (size_t p = 0; p < filters.size(); ++p)
            for (size_t r = 0; r < compactOfRank[p].size(); ++r)
                if (compactOfRank[p][r] >= 0) filters[p].push_back(static_cast<int>(r));
        return filters;
    }
    // Cells scattered over many members (a commit's, the entries' cells): the product of their
    // members could hold every fact, so they are asked as themselves.
    bool scattered(const std::vector<std::vector<int>>& filters) const {
        uint64_t product = 1;
        for (const std::vector<int>& f : filters) product = f.empty() ? product : std::min<uint64_t>(product * f.size(), uint64_t(1) << 40);
        return cells.size() > 1 && product > 8 * cells.size();
    }
    // The asked cells as ranks per part, back from their compact indexes.
    std::vector<std::vector<int>> cellRanks(const std::vector<std::vector<int>>& filters) const {
        std::vector<std::vector<int>> rankOf(filters.size());
        for (size_t p = 0; p < filters.size(); ++p) {
            rankOf[p].assign(sizes[p], -1);
            for (int r : filters[p]) rankOf[p][compactOfRank[p][r]] = r;
        }
        std::vector<std::vector<int>> out;
        for (const std::vector<int>& compact : cells) {
            std::vector<int>& cell = out.emplace_back();
            for (size_t p = 0; p < compact.size(); ++p) cell.push_back(rankOf[p][compact[p]]);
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
    std::vector<PrefetchBatch> batches = prefetchBatches(coordinates);
    if (batches.empty()) return;
    std::vector<PrefetchWork> work;
    work.reserve(batches.size());
    for (const PrefetchBatch& batch : batches) work.push_back(prefetchWork(batch));
    if (factServer) {
        // The server aggregates each batch over the ranks asked.
        for (size_t b = 0; b < batches.size(); ++b) prefetchFromServer(batches[b], std::move(work[b].agg));
        return;
    }
    prefetchFromFacts(work);
    for (size_t b = 0; b < batches.size(); ++b) remember(batches[b].sig, std::move(work[b].agg));
}

std::vector<CubeData::PrefetchBatch> CubeData::prefetchBatches(std::span<const std::vector<CellMember>> coordinates) const {
    std::vector<PrefetchBatch> batches;
    for (const std::vector<CellMember>& coordinate : coordinates) {
        std::vector<CellMember> parts = coordinate;
        Signature sig;
        uint64_t key = 0;
        if (!signatureOf(parts, sig) || !cellKey(parts, key)) continue;
        if (fullTableKept(sig)) continue;
        auto batch = std::find_if(batches.begin(), batches.end(), [&](const PrefetchBatch& b) { return b.sig == sig; });
        if (batch == batches.end()) batch = batches.insert(batches.end(), newBatch(sig));
        std::vector<int> ranks(parts.size());
        for (size_t p = 0; p < parts.size(); ++p) ranks[p] = depthRank_[parts[p].hierarchy][parts[p].member];
        batch->add(ranks, key);
    }
    return batches;
}

CubeData::PrefetchBatch CubeData::newBatch(const Signature& sig) const {
    PrefetchBatch batch;
    batch.sig = sig;
    const size_t parts = sig.hierarchy.size();
    batch.compactOfRank.resize(parts);
    batch.sizes.assign(parts, 0);
    for (size_t p = 0; p < parts; ++p) {
        const auto& counts = depthCounts_[sig.hierarchy[p]];
        batch.compactOfRank[p].assign(sig.depth[p] < static_cast<int>(counts.size()) ? counts[sig.depth[p]] : 0, -1);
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
        std::vector<int> table(rank.size(), -1);
        for (size_t m = 0; m < rank.size(); ++m)
            if (rank[m] >= 0) table[m] = batch.compactOfRank[p][rank[m]];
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
    for (size_t c = 0; c < batch.cells.size(); ++c) {
        uint64_t compact = 0;
        for (size_t p = 0; p < parts; ++p) compact = compact * w.sizes[p] + static_cast<uint64_t>(batch.cells[c][p]);
        const auto next = static_cast<int32_t>(agg.rows.size());
        if (!agg.slotOf.try_emplace(batch.keys[c], static_cast<uint32_t>(next)).second) continue;
        if (w.dense)
            w.denseSlot[compact] = next;
        else
            w.slotOf.emplace(compact, next);
        agg.addSlot(initial);
    }
    return w;
}

void CubeData::prefetchFromServer(const PrefetchBatch& batch, std::shared_ptr<Aggregates> agg) const {
    const std::vector<std::vector<int>> filters = batch.askedRanks();
    const bool scattered = batch.scattered(filters);
    const std::vector<std::vector<int>> cells = scattered ? batch.cellRanks(filters) : std::vector<std::vector<int>>();
    fillFromServer(batch.sig, *agg, filters, scattered ? &cells : nullptr);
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
    for (int row = 0; row < factCount; ++row)
        for (PrefetchWork& w : work)
            if (const int slot = w.slotOfRow(row); slot >= 0) w.agg->add(*this, static_cast<size_t>(slot), row);
}

}  // namespace vt::olap
