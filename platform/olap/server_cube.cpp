#include "olap/server_cube.h"

#include "olap/olap_error.h"
#include "olap/server_catalog.h"
#include "olap/server_cube_objects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <future>
#include <mutex>
#include <numeric>
#include <optional>

namespace vt::olap {

namespace {

QByteArray n(qint64 v) { return QByteArray::number(v); }

}  // namespace

// ----- ServerCube -----

ServerCube::ServerCube(std::shared_ptr<PgConnection> pg, ServerCubeEntry entry, std::vector<Members> members, std::vector<QByteArray> functions,
                       const std::vector<int>& factOrder, DefinitionKey keptAs)
    : pg_(std::move(pg)),
      entry_(std::move(entry)),
      keptAs_(std::move(keptAs)),
      hierarchies_(static_cast<int>(members.size())),
      members_(std::move(members)),
      lead_(factOrder.empty() ? -1 : factOrder[0]),
      second_(factOrder.size() < 2 ? -1 : factOrder[1]),
      functions_(std::move(functions)) {
    for (const QByteArray& f : functions_) counting_.push_back(f == "count" ? 1 : 0);
}

std::vector<ServerCube::Members> ServerCube::membersOf(const CubeData& data) {
    // Ranks are counted as publishing counts them: members in order, per depth, as the cube's own
    // are. Worked out from the cube's arrays of depths, ranks and parents, not from the members'
    // records (twenty times their size, gone through twice: a millisecond or more of a large cube's
    // opening in a fresh program).
    std::vector<Members> members;
    for (size_t hi = 0; hi < data.hierarchies.size(); ++hi) {
        const int h = static_cast<int>(hi);
        const bool parentChild = data.dimensionOf(h).parentChild;
        Members& info = members.emplace_back();
        const size_t count = data.hierarchies[hi].members.size();
        const int* depth = data.depths(h).data();
        const int* rank = data.depthRanks(h).data();
        const int* parent = data.parents(h).data();
        resizeLarge(info.depth, count);
        resizeLarge(info.rank, count);
        resizeLarge(info.end, count);
        resizeLarge(info.holdsFacts, count);
        if (count > 0) {
            std::memcpy(info.depth.data(), depth, count * sizeof(int));
            std::memcpy(info.rank.data(), rank, count * sizeof(int));
        }
        info.atDepth.resize(size_t(std::max(1, data.depthCount(h))));
        for (int d = 0; d < data.depthCount(h); ++d) resizeLarge(info.atDepth[size_t(d)], size_t(data.membersAtDepth(h, d)));
        // A parent comes before its children: a member's end is carried up from the last member,
        // and a member any later one names as its parent is no leaf.
        for (size_t m = 0; m < count; ++m) {
            info.atDepth[size_t(depth[m])][size_t(rank[m])] = static_cast<int>(m);
            info.end[m] = static_cast<int>(m) + 1;
            info.holdsFacts[m] = 1;
        }
        for (size_t m = count; m-- > 1;) {
            const int p = parent[m];
            if (p < 0) continue;
            info.end[size_t(p)] = std::max(info.end[size_t(p)], info.end[m]);
            if (!parentChild) info.holdsFacts[size_t(p)] = 0;
        }
        if (!data.hierarchies[hi].roots.empty()) info.defaultMember = data.hierarchies[hi].roots.front();
    }
    return members;
}

void ServerCube::setEntriesReadAhead(std::future<KeptEntriesRead> read, std::future<KeptEntriesCount> counted) {
    const std::lock_guard lock(handOverMutex_);
    entriesAhead_ = std::move(read);
    countedAhead_ = std::move(counted);
}

namespace {

// What the read ahead handed over, taken once; none when nothing was handed over or its reading
// failed (the caller reads again, and reports what fails).
template <typename T>
std::optional<T> takeHandedOver(std::mutex& mutex, std::future<T>& slot) {
    std::future<T> taken;
    {
        const std::lock_guard lock(mutex);
        taken = std::move(slot);
    }
    if (!taken.valid()) return std::nullopt;
    try {
        return taken.get();
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<KeptEntriesCount> ServerCube::takeEntriesCountAhead() const { return takeHandedOver(handOverMutex_, countedAhead_); }

std::optional<KeptEntriesRead> ServerCube::takeEntriesReadAhead() const { return takeHandedOver(handOverMutex_, entriesAhead_); }

QByteArray ServerCube::table(const QString& suffix) const { return cubeTableName(entry_.catalogId, entry_.id, suffix); }

namespace {

// Ordinal ranges [from, to] that cover what a read asks of a column, at most kMaxRanges of them:
// they let the server skip the partitions and block ranges of the facts that hold none of it.
constexpr size_t kMaxRanges = 8;

struct Ranges {
    std::vector<std::pair<int, int>> runs;
    bool exact = true;  // the runs hold nothing else the column can hold
};

// Merges runs that touch, then the closest ones until few enough are left.
void limitRuns(Ranges& r) {
    std::sort(r.runs.begin(), r.runs.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto& run : r.runs) {
        if (!merged.empty() && run.first <= merged.back().second + 1) merged.back().second = std::max(merged.back().second, run.second);
        else merged.push_back(run);
    }
    while (merged.size() > kMaxRanges) {
        size_t closest = 0;
        for (size_t i = 1; i + 1 < merged.size(); ++i)
            if (merged[i + 1].first - merged[i].second < merged[closest + 1].first - merged[closest].second) closest = i;
        merged[closest].second = merged[closest + 1].second;
        merged.erase(merged.begin() + static_cast<std::ptrdiff_t>(closest) + 1);
        r.exact = false;
    }
    r.runs = std::move(merged);
}

// Whether a table that keeps a hierarchy at depth `kept` can name the member `x`: a member of that
// depth, or one above it that holds facts of its own.
bool canHold(const ServerCube::Members& members, int x, int kept) {
    return members.depth[x] == kept || (members.depth[x] < kept && members.holdsFacts[x]);
}

// Joins runs separated only by members the column cannot hold: the rows they cover are the same,
// and each range fewer is a test fewer on every row a scan meets.
void bridgeRuns(Ranges& r, const ServerCube::Members& members, int kept) {
    std::sort(r.runs.begin(), r.runs.end());
    std::vector<std::pair<int, int>> joined;
    for (const auto& run : r.runs) {
        bool joins = !joined.empty();
        for (int x = joins ? joined.back().second + 1 : 0; joins && x < run.first; ++x) joins = !canHold(members, x, kept);
        if (joins) joined.back().second = std::max(joined.back().second, run.second);
        else joined.push_back(run);
    }
    r.runs = std::move(joined);
}

// Ranges that hold other members too are a coarse filter (the members are looked up as well):
// when they cover most of their span, one range over the span leaves out nearly as many rows and
// is one test on each row a scan meets where eight took eight (300 leaves scattered over a
// hierarchy, within a quarter: 0.16-0.17 s on the server where the eight ranges took 0.30-0.37 s).
void spanIfCovered(Ranges& r) {
    if (r.exact || r.runs.size() < 2) return;
    int64_t covered = 0;
    for (const auto& run : r.runs) covered += static_cast<int64_t>(run.second) - run.first + 1;
    const int64_t span = static_cast<int64_t>(r.runs.back().second) - r.runs.front().first + 1;
    if (2 * covered >= span) r.runs = {{r.runs.front().first, r.runs.back().second}};
}

QByteArray rangeCondition(const QByteArray& column, const Ranges& r) {
    QByteArray out = "(";
    for (size_t i = 0; i < r.runs.size(); ++i) {
        if (i) out += " OR ";
        out += r.runs[i].first == r.runs[i].second ? column + " = " + n(r.runs[i].first)
                                                   : column + " BETWEEN " + n(r.runs[i].first) + " AND " + n(r.runs[i].second);
    }
    return out + ')';
}

// Whether part p asks its hierarchy at the default member alone: the part's ranks, or the cells'
// p-th ranks when `cells` are given.
bool asksDefaultAlone(const FactServer::Part& part, const ServerCube::Members& members, size_t p, const std::vector<std::vector<int>>* cells) {
    if (part.depth != 0 || part.dataOnly || members.rank.empty()) return false;
    const int rank = members.rank[members.defaultMember];
    if (cells) {
        if (cells->empty()) return false;
        for (const std::vector<int>& cell : *cells)
            if (cell[p] != rank) return false;
        return true;
    }
    return !part.ranks.empty() && std::all_of(part.ranks.begin(), part.ranks.end(), [&](int r) { return r == rank; });
}

// The smallest aggregation that keeps every hierarchy asked at the depth asked or below (one kept
// at its default member alone only where the read asks it there); else the facts (-1), which keep
// every member as it is.
int servingTable(const ServerCubeEntry& entry, const std::vector<ServerCube::Members>& members, const std::vector<FactServer::Part>& parts,
                 const std::vector<std::vector<int>>* cells = nullptr) {
    std::vector<uint8_t> atDefault(members.size(), 0);
    for (size_t p = 0; p < parts.size(); ++p)
        if (asksDefaultAlone(parts[p], members[parts[p].hierarchy], p, cells)) atDefault[parts[p].hierarchy] = 1;
    for (size_t a = 0; a < entry.aggregations.size(); ++a) {
        const std::vector<int>& levels = entry.aggregations[a].levels;
        bool serves = true;
        for (const FactServer::Part& part : parts)
            serves = serves && servesPart(levels, part.hierarchy, part.depth, part.dataOnly, atDefault[part.hierarchy] != 0);
        // A hierarchy the read does not ask is summed over whole: not held by a table that keeps
        // the facts of its default member alone.
        for (size_t h = 0; serves && h < levels.size(); ++h) serves = levels[h] != kDefaultMember || atDefault[h];
        if (serves) return static_cast<int>(a);
    }
    return -1;
}

// The depth whose members a table's column holds for a hierarchy kept at `level` (one kept at its
// default member alone holds that top member).
int heldDepth(int level) { return level == kDefaultMember ? 0 : level; }

namespace {

// Hierarchies of up to this many members have their ranks at a depth sent as a list indexed by the
// member rather than read from their member table.
constexpr size_t kMappedMembers = 32768;
// Runs of ranks sent for a hierarchy of more members, at most: 8,192 numbers, which the server takes
// in within about 0.7 ms, less than opening and planning the join of the member table.
constexpr size_t kMostRuns = 4096;

// For each member of the hierarchy (by its ordinal), the rank at the part's depth of its ancestor
// there, when that ancestor is asked (any, when the part asks none); -1 else. Of a part of data
// members, only the members of that depth themselves.
std::vector<int> rankAtDepth(const ServerCube::Members& members, const FactServer::Part& part) {
    std::vector<int> out(members.depth.size(), -1);
    if (part.depth < 0 || part.depth >= static_cast<int>(members.atDepth.size())) return out;
    const std::vector<int>& atDepth = members.atDepth[static_cast<size_t>(part.depth)];
    auto mark = [&](int rank) {
        if (rank < 0 || rank >= static_cast<int>(atDepth.size())) return;
        const int m = atDepth[static_cast<size_t>(rank)];
        const int last = part.dataOnly ? m + 1 : members.end[static_cast<size_t>(m)];
        for (int d = m; d < last; ++d) out[static_cast<size_t>(d)] = rank;
    };
    if (part.ranks.empty())
        for (int r = 0; r < static_cast<int>(atDepth.size()); ++r) mark(r);
    else
        for (int r : part.ranks) mark(r);
    return out;
}

// The same ranks as runs over the members' ordinals (a member's descendants follow it, so the
// members of an ancestor make one run): where each run after the first starts, and the rank of
// every run, the first's first. The server finds a member's run by a binary search among the
// starts (`width_bucket`). Made from the members asked, each with its descendants, without going
// through every member of the hierarchy.
struct RankRuns {
    std::vector<int32_t> starts, ranks;
};
RankRuns rankRuns(const ServerCube::Members& members, const FactServer::Part& part) {
    const int count = static_cast<int>(members.depth.size());
    // The spans of the members asked, by where they start: members of one depth head spans apart.
    std::vector<std::pair<int, int>> asked;  // first member, rank
    if (part.depth >= 0 && part.depth < static_cast<int>(members.atDepth.size())) {
        const std::vector<int>& atDepth = members.atDepth[static_cast<size_t>(part.depth)];
        auto add = [&](int rank) {
            if (rank >= 0 && rank < static_cast<int>(atDepth.size())) asked.emplace_back(atDepth[static_cast<size_t>(rank)], rank);
        };
        if (part.ranks.empty())
            for (int r = 0; r < static_cast<int>(atDepth.size()); ++r) add(r);
        else
            for (int r : part.ranks) add(r);
    }
    // A depth's members are in the order of their ranks: asked in that order, nothing is sorted.
    if (!std::is_sorted(asked.begin(), asked.end())) std::sort(asked.begin(), asked.end());
    asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
    RankRuns r;
    int at = 0;  // the first member not yet in a run
    auto run = [&](int start, int rank) {
        if (start == 0) r.ranks.push_back(rank);
        else {
            r.starts.push_back(start);
            r.ranks.push_back(rank);
        }
    };
    for (const auto& [m, rank] : asked) {
        if (m > at) run(at, -1);
        run(m, rank);
        at = part.dataOnly ? m + 1 : members.end[static_cast<size_t>(m)];
    }
    if (at < count || count == 0) run(at, -1);
    if (r.starts.empty()) {
        r.starts.push_back(count);
        r.ranks.push_back(-1);
    }
    return r;
}

}  // namespace

// Whether each row of an aggregation kept at `levels` is a group of its own when a read groups
// by the columns of the hierarchies `grouped` as they stand: an aggregation holds one row a cell
// of the levels it keeps, so when every column it has is grouped by, nothing is left to sum. A
// column of one member (a hierarchy kept at its default member, or at a depth of one member, as
// All) is the same in every row: grouped by or not, it splits no group. Summing anyway cost an
// upper grid of 5,112 cells read from a table of those 5,112 rows 8 of its 11 ms (a hash table of
// every group, eleven sums each).
bool rowsAreGroups(const std::vector<int>& levels, const std::vector<uint8_t>& grouped, const std::vector<ServerCube::Members>& members) {
    for (size_t h = 0; h < levels.size(); ++h) {
        if (levels[h] == kSummedOver || levels[h] == kDefaultMember || (h < grouped.size() && grouped[h])) continue;
        const auto& atDepth = members[h].atDepth;
        if (levels[h] < 0 || levels[h] >= static_cast<int>(atDepth.size()) || atDepth[static_cast<size_t>(levels[h])].size() != 1) return false;
    }
    return true;
}

// The figures a read selects after its member columns: the number of fact rows, and per measure
// its function over the values and their count; summed over the rows of a group, or, where each
// row is a group of its own (`rowsAreGroups`), the aggregation's own columns.
// Each measure's column: its value, NULL where no fact has one (a table's value is NULL where its
// count of values is 0, and so is its sum, least or greatest over rows that all have none), or for
// a measure that counts, the count. Only whether a value is there is asked of the count of any
// other measure: summing the counts too took a third of an upper grid's statement on a cube of four
// measures.
QByteArray measureColumns(const std::vector<QByteArray>& functions, bool facts, bool summed = true) {
    QByteArray select;
    if (!facts && !summed) {
        select += "f.n";
        for (size_t m = 0; m < functions.size(); ++m)
            select += ", " + (functions[m] == "count" ? "f.c" + n(static_cast<qint64>(m)) + "::float8" : "f.m" + n(static_cast<qint64>(m)));
    } else if (!facts) {
        // The aggregation's rows carry their count of facts and of values. They are summed as
        // doubles (exact up to 2^53): the server sums bigints through numbers of any precision,
        // which took half of an upper grid's statement on a table of 2,788 rows.
        select += "sum(f.n::float8)::int8";
        for (size_t m = 0; m < functions.size(); ++m) {
            const QByteArray c = "f.c" + n(static_cast<qint64>(m)) + "::float8";
            const QByteArray v = "f.m" + n(static_cast<qint64>(m));
            select += ", " + (functions[m] == "count" ? "sum(" + c + ')' : functions[m] + '(' + v + ')');
        }
    } else {
        select += "count(*)";
        for (size_t m = 0; m < functions.size(); ++m) {
            const QByteArray v = "f.m" + n(static_cast<qint64>(m));
            select += ", " + (functions[m] == "count" ? "count(" + v + ")::float8" : functions[m] + '(' + v + ')');
        }
    }
    return select;
}

// Row i's figures, after its `np` member columns: its fact rows (returned), then each measure's
// value and count (for a measure that does not count, 1 where it has a value).
// `counting`: per measure, whether it counts (ServerCube::counting_; comparing the functions'
// names at every row cost a read of 2,000 rows 45 microseconds).
int64_t readFigures(const PgResult& r, int i, int np, const std::vector<uint8_t>& counting, double* values, int64_t* counts) {
    for (size_t m = 0; m < counting.size(); ++m) {
        const int c = np + 1 + static_cast<int>(m);
        if (r.isNull(i, c)) {
            values[m] = 0;
            counts[m] = 0;
            continue;
        }
        values[m] = r.number(i, c);
        counts[m] = counting[m] ? static_cast<int64_t>(values[m]) : 1;
    }
    return r.integer(i, np);
}

}  // namespace

PgResult ServerCube::readCells(const QByteArray& sql, const std::vector<std::vector<int32_t>>& params, const QString& context) const {
    try {
        // Every column and every parameter is a number or a list of them: sent as the server
        // holds them, none written out as text and parsed again.
        return pg_->execBinaryArrays(sql, params, context);
    } catch (const VtError& e) {
        // Tables that went away: the cube was published again or removed, said in plain words.
        if (!stopsTheRead(e)) raiseIfGone();
        throw;
    }
}

PgResult ServerCube::readCells(const QByteArray& sql, const std::vector<int32_t>& members, const QString& context) const {
    try {
        return pg_->execKept(sql, members, context);
    } catch (const VtError& e) {
        if (!stopsTheRead(e)) raiseIfGone();
        throw;
    }
}

FactServer::Rows ServerCube::aggregateCells(const std::vector<Part>& parts, const std::vector<std::vector<int>>& cells) const {
    const QString context = QStringLiteral("The cells of cube %1 cannot be read from the OLAP server '%2'").arg(entry_.cube, pg_->server());
    for (const Part& part : parts)
        if (part.hierarchy < 0 || part.hierarchy >= hierarchies_) raiseOlap(context);
    const int table = servingTable(entry_, members_, parts, &cells);
    const bool facts = table < 0;
    // Only where the table holds each part's members themselves is a cell a row of it; else the
    // members' product is read.
    for (const Part& part : parts) {
        const int kept = facts ? members_[part.hierarchy].deepest() : heldDepth(entry_.aggregations[table].levels[part.hierarchy]);
        if (part.depth != kept || (part.dataOnly && !facts)) return FactServer::aggregateCells(parts, cells);
    }
    if (parts.empty() || cells.empty()) return FactServer::aggregateCells(parts, cells);
    const PgActivity doing(QStringLiteral("Reading the cells of cube %1").arg(entry_.cube));
    auto memberOf = [&](size_t p, int rank) {
        const std::vector<int>& atDepth = members_[parts[p].hierarchy].atDepth[parts[p].depth];
        return rank >= 0 && rank < static_cast<int>(atDepth.size()) ? atDepth[rank] : -1;
    };
    // The cells in groups, each searched in one table: on the facts, when the cells name the
    // members of the hierarchies that order them, each in the partition that holds it (a search of
    // every partition's index for every cell took six times as long on a cube of six).
    std::vector<std::vector<size_t>> groups(1);
    std::vector<QByteArray> sources{this->table(facts ? QStringLiteral("facts") : QStringLiteral("a%1").arg(table))};
    const auto partOf = [&](int hierarchy) {
        for (size_t p = 0; p < parts.size(); ++p)
            if (parts[p].hierarchy == hierarchy) return static_cast<int>(p);
        return -1;
    };
    const int leadPart = facts ? partOf(lead_) : -1, secondPart = second_ >= 0 ? partOf(second_) : -1;
    const auto& starts = entry_.partitionStarts;
    if (facts && lead_ >= 0 && !starts.empty() && leadPart >= 0 && (second_ < 0 || secondPart >= 0)) {
        const int64_t seconds = second_ >= 0 ? static_cast<int64_t>(members_[second_].depth.size()) : 1;
        groups.assign(starts.size() + 1, {});
        sources.clear();
        for (size_t k = 0; k < groups.size(); ++k) sources.push_back(this->table(QStringLiteral("facts_p%1").arg(k)));
        for (size_t i = 0; i < cells.size(); ++i) {
            const int lead = memberOf(static_cast<size_t>(leadPart), cells[i][leadPart]);
            const int second = secondPart >= 0 ? memberOf(static_cast<size_t>(secondPart), cells[i][secondPart]) : 0;
            if (lead < 0 || second < 0) continue;  // no member: no facts
            const int64_t pair = static_cast<int64_t>(lead) * seconds + second;
            groups[std::upper_bound(starts.begin(), starts.end(), pair) - starts.begin()].push_back(i);
        }
    } else {
        groups[0].resize(cells.size());
        std::iota(groups[0].begin(), groups[0].end(), size_t(0));
    }
    // Each group's cells as columns of members with their places, joined to its table: one index
    // search each.
    std::vector<uint8_t> grouped(static_cast<size_t>(hierarchies_), 0);
    for (const Part& part : parts) grouped[static_cast<size_t>(part.hierarchy)] = 1;
    const bool summed = facts || !rowsAreGroups(entry_.aggregations[table].levels, grouped, members_);
    std::vector<std::vector<int32_t>> params;
    QByteArray sql;
    for (size_t g = 0; g < groups.size(); ++g) {
        if (groups[g].empty()) continue;
        std::vector<std::vector<int32_t>> columns(parts.size() + 1);
        for (auto& column : columns) column.reserve(groups[g].size());
        for (size_t i : groups[g]) {
            columns[0].push_back(static_cast<int32_t>(i + 1));
            for (size_t p = 0; p < parts.size(); ++p) columns[p + 1].push_back(memberOf(p, cells[i][p]));
        }
        QByteArray unnest = "unnest(", names = "c(i", on;
        for (size_t c = 0; c < columns.size(); ++c) {
            params.push_back(std::move(columns[c]));
            unnest += (c ? ", $" : "$") + n(static_cast<qint64>(params.size())) + "::int4[]";
        }
        for (size_t p = 0; p < parts.size(); ++p) {
            names += ", a" + n(static_cast<qint64>(p));
            on += (p ? " AND f.h" : "f.h") + n(parts[p].hierarchy) + " = c.a" + n(static_cast<qint64>(p));
        }
        if (!sql.isEmpty()) sql += " UNION ALL ";
        sql += "SELECT c.i, " + measureColumns(functions_, facts, summed) + " FROM " + unnest + ") AS " + names + ") JOIN " + sources[g] + " f ON " +
               on + (summed ? " GROUP BY c.i" : "");
    }
    Rows rows(parts.size(), functions_.size());
    if (sql.isEmpty()) return rows;
    const PgResult r = readCells(sql, params, context);
    rows.reserve(static_cast<size_t>(r.rows()));
    std::vector<double> values(functions_.size());
    std::vector<int64_t> counts(functions_.size());
    for (int i = 0; i < r.rows(); ++i) {
        const int64_t at = r.integer(i, 0) - 1;
        if (at < 0 || at >= static_cast<int64_t>(cells.size())) continue;
        const int64_t facts = readFigures(r, i, 1, counting_, values.data(), counts.data());
        if (facts == 0) continue;
        rows.add(cells[at].data(), facts, values.data(), counts.data());
    }
    return rows;
}

FactServer::Rows ServerCube::aggregate(const std::vector<Part>& parts) const {
    const QString context = QStringLiteral("The cells of cube %1 cannot be read from the OLAP server '%2'").arg(entry_.cube, pg_->server());
    const PgActivity doing(QStringLiteral("Reading the cells of cube %1").arg(entry_.cube));
    for (const Part& part : parts)
        if (part.hierarchy < 0 || part.hierarchy >= hierarchies_) raiseOlap(context);
    const int table = servingTable(entry_, members_, parts);
    const bool facts = table < 0;
    QByteArray select = "SELECT ";
    QByteArray source = this->table(facts ? QStringLiteral("facts") : QStringLiteral("a%1").arg(table));
    QByteArray from;  // the joins
    QByteArray where;
    std::vector<std::vector<int32_t>> params;
    auto condition = [&](const QByteArray& c) { where += (where.isEmpty() ? " WHERE " : " AND ") + c; };
    std::vector<bool> byMember(parts.size(), false);  // parts read as the table's own members
    // The member each part is narrowed to where it asks one alone of its column (-1 otherwise): a
    // read of one cell so narrowed is one group, read without grouping.
    std::vector<int> onlyMember(parts.size(), -1);
    // The ordinals the first two hierarchies of the fact order are narrowed to, for the partition.
    std::pair<int64_t, int64_t> leadSpan{0, -1}, secondSpan{0, -1};
    auto narrowed = [&](int hierarchy, const Ranges& r) {
        if (r.runs.empty()) return;
        if (hierarchy == lead_) leadSpan = {r.runs.front().first, r.runs.back().second};
        if (hierarchy == second_) secondSpan = {r.runs.front().first, r.runs.back().second};
    };
    for (size_t p = 0; p < parts.size(); ++p) {
        const Part& part = parts[p];
        const Members& members = members_[part.hierarchy];
        const int level = facts ? members.deepest() : entry_.aggregations[table].levels[part.hierarchy];
        const int kept = heldDepth(level);
        const QByteArray column = "f.h" + n(part.hierarchy);
        if (part.depth == kept && (!part.dataOnly || facts)) {
            // The column holds the members of the depth asked (and members above it that hold
            // facts, whose rows the client leaves out): no join is needed.
            byMember[p] = true;
            select += column + ", ";
            // A table of the default member's facts alone holds nothing else.
            if (part.ranks.empty() || level == kDefaultMember) continue;
            std::vector<int> asked;
            for (int rank : part.ranks)
                if (part.depth < static_cast<int>(members.atDepth.size()) && rank >= 0 && rank < static_cast<int>(members.atDepth[part.depth].size()))
                    asked.push_back(members.atDepth[part.depth][rank]);
            std::sort(asked.begin(), asked.end());
            // A run goes on over members the column cannot hold.
            Ranges r;
            for (int m : asked) r.runs.emplace_back(m, m);
            bridgeRuns(r, members, kept);
            limitRuns(r);
            spanIfCovered(r);
            narrowed(part.hierarchy, r);
            if (r.runs.empty()) {
                condition("false");
                continue;
            }
            if (r.exact && r.runs.size() == 1 && r.runs[0].first == r.runs[0].second) onlyMember[p] = r.runs[0].first;
            condition(rangeCondition(column, r));
            if (!r.exact) {
                // The members themselves are looked up among the rows the ranges leave ("+ 0": no
                // index takes the list). An index given the lists of two or more hierarchies is
                // searched once per combination of their members: 300 by 250 members made 75,000
                // searches of a block range index per partition, where a scan of the ranges with
                // the lists hashed reads each row once.
                // The members of the hierarchy that leads the facts' order are the exception: the
                // B-tree of the cells leads with its column, and a semi-join of the list searches it
                // once per member (and partition), reading those members' facts from the index
                // alone. 300 scattered leaves of it by 250 of the second hierarchy (drawn seed
                // 914826790, 10 million facts): 1.5 to 2.0 s scanning every fact with the lists
                // hashed, 0.14 to 0.17 s so, where the plain table took 0.52 s.
                params.push_back(asked);
                if (facts && part.hierarchy == lead_) condition(column + " IN (SELECT unnest($" + n(static_cast<qint64>(params.size())) + "::int4[]))");
                else condition("(" + column + " + 0) = ANY($" + n(static_cast<qint64>(params.size())) + "::int4[])");
            }
            continue;
        }
        const bool mapped = members.depth.size() <= kMappedMembers;
        const bool oneAsked = !part.dataOnly && part.ranks.size() == 1 && part.depth < static_cast<int>(members.atDepth.size()) &&
                              part.ranks[0] >= 0 && part.ranks[0] < static_cast<int>(members.atDepth[part.depth].size());
        bool joined = false;
        QByteArray rankFilter;  // leaves out the rows of members not asked, where the ranges below do not
        if (oneAsked) {
            // One member asked (a slice): the range of it and its descendants below is the whole
            // condition, and every row read is of that member. A list of every member's rank was
            // the read's largest parameter: 5,300 members' took the server 1 ms to take in and
            // plan, a leaf grid's whole statement 0.5 ms.
            select += n(part.ranks[0]) + ", ";
        } else {
            // Each member's rank at the depth asked, looked up in a list indexed by the member (-1
            // for one not asked): joined, the member table was one more table for a new server
            // process to open and plan, and a hash join for every row read.
            // The list costs the server its reading, element by element: 29,000 members took
            // 2.5 ms, where their table of 2,798 rows took 1 ms to read. Where the ranks make far
            // fewer runs than members and the table is small, the runs are sent instead, each row
            // searching them (twice: the column and the condition). A hierarchy too large for the
            // list has its runs sent too where they are few enough (the members asked make them,
            // whatever the hierarchy's size), else its member table joined: the join cost a new
            // server process 1.3 ms more than the 14 runs of an upper level of 45,000 members.
            // Each member asked heads a run: more than the runs allowed are not made.
            const size_t askedCount = part.ranks.empty() && part.depth >= 0 && part.depth < static_cast<int>(members.atDepth.size())
                                          ? members.atDepth[static_cast<size_t>(part.depth)].size()
                                          : part.ranks.size();
            RankRuns runs;
            if (mapped || askedCount <= kMostRuns) runs = rankRuns(members, part);
            const double scanned = static_cast<double>(facts ? entry_.facts : entry_.aggregations[static_cast<size_t>(table)].rows);
            const double runsCost = 2.0 * static_cast<double>(runs.starts.size()) + scanned * std::log2(static_cast<double>(runs.starts.size()) + 2) / 4;
            QByteArray rank;
            if (!runs.ranks.empty() && runsCost < static_cast<double>(members.depth.size()) && (mapped || runs.starts.size() <= kMostRuns)) {
                params.push_back(std::move(runs.ranks));
                params.push_back(std::move(runs.starts));
                rank = "($" + n(static_cast<qint64>(params.size()) - 1) + "::int4[])[width_bucket(" + column + ", $" + n(static_cast<qint64>(params.size())) +
                       "::int4[]) + 1]";
                select += rank + ", ";
                rankFilter = rank + " >= 0";
            } else if (mapped) {
                params.push_back(rankAtDepth(members, part));
                rank = "($" + n(static_cast<qint64>(params.size())) + "::int4[])[" + column + " + 1]";
                select += rank + ", ";
                rankFilter = rank + " >= 0";
            } else {
                joined = true;
                const QByteArray alias = "j" + n(static_cast<qint64>(p));
                rank = alias + ".r" + n(part.depth);
                select += rank + ", ";
                from += " JOIN " + this->table(QStringLiteral("h%1").arg(part.hierarchy)) + ' ' + alias + " ON " + alias + ".member = " + column;
                condition(rank + " IS NOT NULL");
                if (part.dataOnly) condition(alias + ".depth = " + n(part.depth));
            }
        }
        if (!part.ranks.empty()) {
            if (joined) {
                params.push_back(part.ranks);
                condition("j" + n(static_cast<qint64>(p)) + ".r" + n(part.depth) + " = ANY($" + n(static_cast<qint64>(params.size())) + "::int4[])");
            }
            // The ordinals of the members asked and their descendants.
            Ranges r;
            for (int asked : part.ranks)
                if (part.depth < static_cast<int>(members.atDepth.size()) && asked >= 0 && asked < static_cast<int>(members.atDepth[part.depth].size())) {
                    const int m = members.atDepth[part.depth][asked];
                    r.runs.emplace_back(m, part.dataOnly ? m : members.end[m] - 1);
                }
            // The ranges of the hierarchy that leads the facts' order stay apart: the planner
            // weighs them as the index searches they are (a rare slice's months read through the
            // B-tree in 0.04 s, where one range over the same days had it scan every fact, 0.22 s).
            const bool leading = facts && part.hierarchy == lead_;
            if (!leading) bridgeRuns(r, members, kept);
            limitRuns(r);
            if (!leading) spanIfCovered(r);
            narrowed(part.hierarchy, r);
            if (!r.runs.empty()) condition(rangeCondition(column, r));
            // Ranges that hold the members asked and their descendants alone leave no row of
            // another member: each row's rank is then one asked. Testing it on every row anyway (a
            // binary search among the runs) cost an upper grid read from an aggregation of 5,764
            // rows 0.3 of the server's 4.7 ms.
            if (r.exact && !r.runs.empty()) rankFilter.clear();
        }
        if (!rankFilter.isEmpty()) condition(rankFilter);
    }
    std::vector<uint8_t> grouped(static_cast<size_t>(hierarchies_), 0);
    for (size_t p = 0; p < parts.size(); ++p)
        if (byMember[p]) grouped[static_cast<size_t>(parts[p].hierarchy)] = 1;
    const bool summed = facts || parts.empty() || !rowsAreGroups(entry_.aggregations[table].levels, grouped, members_);
    // One cell (as a data entry sheet reads its cells): its rows summed without a GROUP BY, by a
    // statement kept prepared with the members as its parameters. Grouped by the seven columns it
    // was narrowed to, a cell cost the server 0.32 ms planning and 0.16 ms running, against 0.09
    // and 0.03 ms ungrouped; prepared, its parsing and (once the server keeps a plan) its planning
    // are not done again.
    const bool oneCell = summed && !parts.empty() && std::all_of(onlyMember.begin(), onlyMember.end(), [](int m) { return m >= 0; });
    select += measureColumns(functions_, facts, summed);
    if (facts && lead_ >= 0 && !entry_.partitionStarts.empty()) {
        // A read within one partition reads it alone: the planner need not weigh the others.
        const int64_t seconds = second_ >= 0 ? static_cast<int64_t>(members_[second_].depth.size()) : 1;
        if (leadSpan.second < 0) leadSpan = {0, static_cast<int64_t>(members_[lead_].depth.size()) - 1};
        if (secondSpan.second < 0) secondSpan = {0, seconds - 1};
        const auto& starts = entry_.partitionStarts;
        auto partitionOf = [&](int64_t pair) { return std::upper_bound(starts.begin(), starts.end(), pair) - starts.begin(); };
        const auto first = partitionOf(leadSpan.first * seconds + secondSpan.first);
        if (first == partitionOf(leadSpan.second * seconds + secondSpan.second))
            source = this->table(QStringLiteral("facts_p%1").arg(first));
    }
    if (oneCell) {
        QByteArray sql = "SELECT " + measureColumns(functions_, facts, summed) + " FROM " + source + " f WHERE ";
        for (size_t p = 0; p < parts.size(); ++p) sql += (p ? " AND f.h" : "f.h") + n(parts[p].hierarchy) + " = $" + n(static_cast<qint64>(p + 1));
        std::vector<int32_t> cell(onlyMember.begin(), onlyMember.end());
        const PgResult r = readCells(sql, cell, context);
        Rows rows(parts.size(), functions_.size());
        std::vector<int> ranks;
        for (size_t p = 0; p < parts.size(); ++p) ranks.push_back(members_[parts[p].hierarchy].rank[onlyMember[p]]);
        std::vector<double> values(functions_.size());
        std::vector<int64_t> counts(functions_.size());
        const int64_t facts = r.rows() == 1 ? readFigures(r, 0, 0, counting_, values.data(), counts.data()) : 0;
        if (facts > 0) rows.add(ranks.data(), facts, values.data(), counts.data());
        return rows;
    }
    QByteArray sql = select + " FROM " + source + " f" + from + where;
    if (summed && !parts.empty()) {
        sql += " GROUP BY ";
        for (size_t p = 0; p < parts.size(); ++p) sql += (p ? ", " : "") + n(static_cast<qint64>(p + 1));
    }
    const PgResult r = readCells(sql, params, context);
    Rows rows(parts.size(), functions_.size());
    rows.reserve(static_cast<size_t>(r.rows()));
    const int np = static_cast<int>(parts.size());
    std::vector<int> ranks(parts.size());
    std::vector<double> values(functions_.size());
    std::vector<int64_t> counts(functions_.size());
    for (int i = 0; i < r.rows(); ++i) {
        for (int p = 0; p < np; ++p) {
            const int value = static_cast<int>(r.integer(i, p));
            if (!byMember[p]) {
                ranks[p] = value;
                continue;
            }
            // A member of the column: its rank when it is of the depth asked.
            const Members& members = members_[parts[p].hierarchy];
            const bool of = value >= 0 && value < static_cast<int>(members.depth.size()) && members.depth[value] == parts[p].depth;
            ranks[p] = of ? members.rank[value] : -1;
        }
        const int64_t facts = readFigures(r, i, np, counting_, values.data(), counts.data());
        if (facts == 0) continue;
        rows.add(ranks.data(), facts, values.data(), counts.data());
    }
    return rows;
}

int64_t ServerCube::currentId() const {
    const PgResult r = pg_->exec("SELECT k.id FROM vantrel.cubes k JOIN vantrel.catalogs c ON c.id = k.catalog_id "
                                 "WHERE lower(c.name) = lower($1) AND lower(k.cube) = lower($2)",
                                 {entry_.catalog, entry_.cube},
                                 QStringLiteral("The cube %1 cannot be read from the OLAP server '%2'").arg(entry_.cube, pg_->server()));
    return r.rows() == 1 ? r.integer(0, 0) : 0;
}

void ServerCube::raiseIfGone() const {
    // A read the server refused for want of the right, taken away since the cube was opened: the
    // person is told which right and whom to ask.
    if (pg_->lastSqlState() == QLatin1String("42501")) raiseNoRight(*pg_, entry_.catalog, CatalogRight::Read);
    const int64_t now = currentId();
    if (now == entry_.id) return;
    gone_ = true;
    raiseOlap(kErrCubeGone, now ? QStringLiteral("The cube %1 was published again on the OLAP server '%2' after you opened it.").arg(entry_.cube, pg_->server())
                                : QStringLiteral("The cube %1 was removed from the OLAP server '%2' after you opened it.").arg(entry_.cube, pg_->server()));
}

const ServerCube* serverCubeOf(const CubeData& data) { return dynamic_cast<const ServerCube*>(data.factServer.get()); }

}  // namespace vt::olap
