#include "olap/cube_data.h"

#include <algorithm>
#include <limits>
#include <string>
#include <unordered_map>

namespace vt::olap {

namespace {

// Aggregate tables kept per open cube; the least recently used goes first.
constexpr size_t kCachedTables = 8;
// Above this many cells a table is kept as a hash of the occupied cells only.
constexpr uint64_t kDenseCells = uint64_t(1) << 20;

}  // namespace

// The stored measures aggregated over every cell of one combination of hierarchy depths.
struct CubeData::Aggregates {
    std::vector<uint64_t> radix;
    bool dense = true;
    bool wide = false;                                   // keys that do not fit 64 bits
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
};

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
    const HierarchyData& h = hierarchies[hierarchy];
    const std::vector<int>* level = &h.roots;
    int found = -1;
    for (const QString& key : keyPath) {
        found = -1;
        for (int m : *level)
            if (h.members[m].key.compare(key, Qt::CaseInsensitive) == 0) {
                found = m;
                break;
            }
        if (found < 0) return -1;
        level = &h.members[found].children;
    }
    return found;
}

void CubeData::prepare() {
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

std::shared_ptr<const CubeData::Aggregates> CubeData::aggregatesFor(const Signature& sig) const {
    for (auto it = cache_.begin(); it != cache_.end(); ++it)
        if (it->first == sig) {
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
        const auto& counts = depthCounts_[sig.hierarchy[p]];
        const uint64_t r = sig.depth[p] < static_cast<int>(counts.size()) ? std::max(counts[sig.depth[p]], 1) : 1;
        agg->radix.push_back(r);
        if (cells > std::numeric_limits<uint64_t>::max() / r) overflow = true;
        cells *= r;
    }
    agg->wide = overflow;
    agg->dense = !overflow && cells <= kDenseCells;
    const int measures = static_cast<int>(def.measures.size());
    if (agg->dense) {
        agg->rows.assign(cells, 0);
        agg->values.resize(cells * measures);
        agg->counts.assign(cells * measures, 0);
    }
    std::vector<double> initial(measures, 0.0);
    for (int m = 0; m < measures; ++m) {
        switch (def.measures[m].function) {
        case AggregateFunction::Min: initial[m] = std::numeric_limits<double>::infinity(); break;
        case AggregateFunction::Max: initial[m] = -std::numeric_limits<double>::infinity(); break;
        default: break;
        }
    }
    if (agg->dense)
        for (uint64_t c = 0; c < cells; ++c)
            std::copy(initial.begin(), initial.end(), agg->values.begin() + c * measures);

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
            if (added) {
                agg->rows.push_back(0);
                agg->values.insert(agg->values.end(), initial.begin(), initial.end());
                agg->counts.resize(agg->counts.size() + measures, 0);
            }
        }
        ++agg->rows[slot];
        for (int m = 0; m < measures; ++m) {
            if (!factPresent[m][row]) continue;
            const double v = factValues[m][row];
            double& acc = agg->values[slot * measures + m];
            switch (def.measures[m].function) {
            case AggregateFunction::Sum: acc += v; break;
            case AggregateFunction::Min: acc = std::min(acc, v); break;
            case AggregateFunction::Max: acc = std::max(acc, v); break;
            case AggregateFunction::Count: break;
            }
            ++agg->counts[slot * measures + m];
        }
    }

    cache_.emplace_front(sig, agg);
    if (cache_.size() > kCachedTables) cache_.pop_back();
    return agg;
}

std::optional<double> CubeData::value(std::span<const CellMember> coordinate, int measure) const {
    if (measure < 0 || measure >= static_cast<int>(def.measures.size())) return std::nullopt;
    std::vector<CellMember> parts(coordinate.begin(), coordinate.end());
    for (const CellMember& c : parts)
        if (c.hierarchy < 0 || c.hierarchy >= static_cast<int>(hierarchies.size()) || c.member < 0 ||
            c.member >= static_cast<int>(hierarchies[c.hierarchy].members.size()))
            return std::nullopt;
    std::sort(parts.begin(), parts.end(), [this](const CellMember& a, const CellMember& b) {
        const int da = hierarchies[a.hierarchy].members[a.member].depth;
        const int db = hierarchies[b.hierarchy].members[b.member].depth;
        return std::tie(a.hierarchy, da, a.dataOnly) < std::tie(b.hierarchy, db, b.dataOnly);
    });
    Signature sig;
    for (const CellMember& c : parts) {
        sig.hierarchy.push_back(c.hierarchy);
        sig.depth.push_back(hierarchies[c.hierarchy].members[c.member].depth);
        sig.dataOnly.push_back(c.dataOnly);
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
    const int slot = agg->slot(key, wideKey);
    if (slot < 0 || agg->rows[slot] == 0) return std::nullopt;
    const int measures = static_cast<int>(def.measures.size());
    const int64_t count = agg->counts[static_cast<size_t>(slot) * measures + measure];
    if (def.measures[measure].function == AggregateFunction::Count) return static_cast<double>(count);
    if (count == 0) return std::nullopt;
    return agg->values[static_cast<size_t>(slot) * measures + measure];
}

}  // namespace vt::olap
