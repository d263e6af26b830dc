#include "olap/aggregate_plan.h"

#include <algorithm>
#include <cmath>

namespace vt::olap {

namespace {

constexpr size_t kMaxCombinations = 4096;  // beyond this, only combinations of two hierarchies
constexpr size_t kMaxAggregations = 64;
// Of those, kept for the slices on leaves no index of the facts finds (the upper grids' small
// tables could take them all).
constexpr size_t kSliceAggregations = 8;
// A table this small (or a sixteenth of the facts, if less) is read in about the time of the
// statement itself: a read counts it as this many rows, so that tables of a few rows are not
// chosen one for each combination. Larger tables cost their rows: a table of 66,000 rows grouped
// by the ranks of two hierarchies takes as long as a summary table of a third of its rows.
constexpr double kSmallTable = 1024;
// What a grid of upper levels shows (readWeight): hierarchies besides time, and the members of a
// level it shows at most; the weight of every other read.
constexpr int kShownHierarchies = 2;
constexpr int64_t kShownMembers = 1000;
constexpr double kOtherReadWeight = 0.01;
// The weight of such a read that shows a level of thousands of members of a hierarchy the facts'
// indexes do not find (a slice on one of its leaves): below the upper grids', so that a table
// serving both is not taken for them where one of their own is smaller.
constexpr double kUnindexedReadWeight = 0.1;
// The facts summed by their cells (every hierarchy at its leaves) are kept as a table of their own
// only where they are at least this many times the cells they fill: a leaf cell then sums many facts
// from the facts' index (some 600 each on a cube of two hierarchies of 1,181 and 82 leaves, where
// a commit's 1,600 cells took 0.57 s), and is one row of that table.
constexpr double kFactsPerLeafCell = 8;

// A hierarchy's first level: its default member alone when it has several top members, else its top.
int firstLevel(const AggregationShape& s) { return !s.values.empty() && s.values[0] > 1 ? kDefaultMember : 0; }

// Every combination of depths, or (for cubes of many hierarchies) those that group at most two
// hierarchies below their top.
std::vector<std::vector<int>> combinations(const std::vector<AggregationShape>& shapes) {
    // Per hierarchy, the levels from the first: at its default member alone (when it has several top
    // members), then each depth. Such a hierarchy is never summed over whole: every cell a read asks
    // names one of its members (its default member when a grid does not show it), so no read would
    // be served by a table that sums it.
    auto levelsOf = [&](const AggregationShape& s) { return std::max<size_t>(1, s.values.size() + (firstLevel(s) == kDefaultMember ? 1 : 0)); };
    size_t all = 1;
    for (const AggregationShape& s : shapes) {
        all *= levelsOf(s);
        if (all > kMaxCombinations) break;
    }
    const int maxBelowTop = all > kMaxCombinations ? 2 : static_cast<int>(shapes.size());
    std::vector<std::vector<int>> out;
    std::vector<int> levels(shapes.size(), 0);
    auto add = [&](auto&& self, size_t h, int below) -> void {
        if (h == shapes.size()) {
            out.push_back(levels);
            return;
        }
        const int depths = std::max<int>(1, static_cast<int>(shapes[h].values.size()));
        for (int d = firstLevel(shapes[h]); d < depths; ++d) {
            if (d == kSummedOver) continue;
            if (d > 0 && below >= maxBelowTop) break;
            levels[h] = d;
            self(self, h + 1, below + (d > 0 ? 1 : 0));
        }
        levels[h] = 0;
    };
    add(add, 0, 0);
    return out;
}

}  // namespace

double readWeight(const std::vector<AggregationShape>& shapes, const std::vector<int>& levels) {
    int shown = 0;
    bool unindexed = false;
    for (size_t h = 0; h < shapes.size() && h < levels.size(); ++h) {
        if (levels[h] == firstLevel(shapes[h]) || levels[h] < 0) continue;
        if (static_cast<size_t>(levels[h]) < shapes[h].values.size() && shapes[h].values[levels[h]] > kShownMembers) {
            if (shapes[h].indexed) return kOtherReadWeight;
            unindexed = true;
        }
        shown += !shapes[h].time;
    }
    if (shown > kShownHierarchies) return kOtherReadWeight;
    return unindexed ? kUnindexedReadWeight : 1.0;
}

bool keepsAll(const std::vector<int>& finer, const std::vector<int>& coarser) {
    if (finer.size() != coarser.size()) return false;
    for (size_t h = 0; h < finer.size(); ++h) {
        // Summed over whole, a hierarchy's facts can no longer be told apart by member.
        if (coarser[h] == kDefaultMember ? finer[h] == kSummedOver : finer[h] < coarser[h]) return false;
    }
    return true;
}

namespace {

constexpr size_t kSpreadClasses = 48;

// Classes of members (share, members) merged into at most kSpreadClasses of about the same share,
// on a logarithmic scale; a class's share is its members' mean, so that the facts' total stays.
std::vector<std::pair<double, double>> merged(std::vector<std::pair<double, double>> classes) {
    std::erase_if(classes, [](const auto& c) { return !(c.first > 0) || !(c.second > 0); });
    if (classes.size() <= kSpreadClasses) return classes;
    double lo = classes[0].first, hi = lo;
    for (const auto& c : classes) {
        lo = std::min(lo, c.first);
        hi = std::max(hi, c.first);
    }
    const double span = std::log(hi / lo);
    std::vector<std::pair<double, double>> out(kSpreadClasses, {0.0, 0.0});  // (share times members, members)
    for (const auto& [share, members] : classes) {
        const size_t at = span > 0 ? std::min(kSpreadClasses - 1, static_cast<size_t>(std::log(share / lo) / span * kSpreadClasses)) : 0;
        out[at].first += share * members;
        out[at].second += members;
    }
    std::erase_if(out, [](const auto& c) { return c.second == 0; });
    for (auto& c : out) c.first /= c.second;
    return out;
}

}  // namespace

std::vector<std::pair<double, double>> shareSpread(const std::vector<double>& shares) {
    std::vector<std::pair<double, double>> classes;
    classes.reserve(shares.size());
    for (double s : shares) classes.emplace_back(s, 1.0);
    return merged(std::move(classes));
}

double estimatedCells(const std::vector<AggregationShape>& shapes, const std::vector<int>& levels, int64_t facts) {
    // Facts thrown at random over C cells fill C (1 - e^(-facts / C)) of them; thrown with a share
    // p_c of them to each cell c, the sum over the cells of 1 - e^(-facts p_c).
    // A hierarchy kept at its default member alone keeps that member's share of the facts.
    double cells = 1;
    double n = static_cast<double>(facts);
    bool spread = true;
    for (size_t h = 0; h < shapes.size(); ++h) {
        if (shapes[h].values.empty()) continue;
        if (levels[h] == kDefaultMember)
            n *= shapes[h].defaultShare >= 0 ? std::min(1.0, shapes[h].defaultShare) : 1.0 / static_cast<double>(std::max<int64_t>(1, shapes[h].values[0]));
        else if (levels[h] >= 0) {
            cells *= static_cast<double>(std::max<int64_t>(1, shapes[h].values[levels[h]]));
            spread = spread && static_cast<size_t>(levels[h]) < shapes[h].spread.size() && !shapes[h].spread[levels[h]].empty();
        }
    }
    if (spread) {
        // The cells' shares, as classes of cells of about the same share: each hierarchy's classes
        // by the ones before.
        std::vector<std::pair<double, double>> classes{{1.0, 1.0}};
        for (size_t h = 0; h < shapes.size(); ++h) {
            if (shapes[h].values.empty() || levels[h] < 0 || shapes[h].values[levels[h]] <= 1) continue;
            std::vector<std::pair<double, double>> product;
            product.reserve(classes.size() * shapes[h].spread[levels[h]].size());
            for (const auto& [share, count] : classes)
                for (const auto& [memberShare, members] : shapes[h].spread[levels[h]]) product.emplace_back(share * memberShare, count * members);
            classes = merged(std::move(product));
        }
        double filled = 0;
        for (const auto& [share, count] : classes) filled += count * -std::expm1(-n * share);
        return std::min(n, filled);
    }
    if (cells > 1e15) return n;
    return std::min(n, cells * -std::expm1(-n / cells));
}

std::vector<std::vector<int>> chooseAggregations(const std::vector<AggregationShape>& shapes, int64_t facts, int64_t budgetRows, int64_t sliceRows) {
    if (shapes.empty() || facts <= 0) return {};
    std::vector<std::vector<int>> lattice = combinations(shapes);
    std::vector<int> finest(shapes.size());
    double space = 1;  // the cells the leaves of every hierarchy can make
    for (size_t h = 0; h < shapes.size(); ++h) {
        finest[h] = std::max<int>(0, static_cast<int>(shapes[h].values.size()) - 1);
        space *= shapes[h].values.empty() ? 1.0 : static_cast<double>(std::max<int64_t>(1, shapes[h].values.back()));
    }
    if (std::find(lattice.begin(), lattice.end(), finest) == lattice.end()) lattice.push_back(finest);
    std::vector<double> size(lattice.size());
    for (size_t v = 0; v < lattice.size(); ++v) size[v] = estimatedCells(shapes, lattice[v], facts);
    // The facts by their cells, only where each cell sums many facts (and the cells number within
    // 64 bits, as every aggregation's must).
    const bool leafTable = space < 0x1p63 && kFactsPerLeafCell * estimatedCells(shapes, finest, facts) <= static_cast<double>(facts);
    // What each combination costs to read: the rows of the smallest kept table that serves it.
    std::vector<double> cost(lattice.size(), static_cast<double>(facts));
    std::vector<bool> taken(lattice.size(), false);
    std::vector<double> weight(lattice.size());
    for (size_t q = 0; q < lattice.size(); ++q) weight[q] = readWeight(shapes, lattice[q]);
    const double small = std::min(kSmallTable, std::max(1.0, static_cast<double>(facts) / 16));
    std::vector<std::pair<double, std::vector<int>>> chosen;
    double spent = 0;
    // Takes the combination of most benefit a row (among `only`, when given) until `budget` rows are
    // spent.
    auto choose = [&](double budget, const std::vector<bool>* only, size_t most) {
        while (chosen.size() < most) {
            size_t best = lattice.size();
            double bestScore = 0;
            for (size_t v = 0; v < lattice.size(); ++v) {
                if (taken[v] || (only && !(*only)[v]) || (lattice[v] == finest && !leafTable) || size[v] > static_cast<double>(facts) / 2 ||
                    spent + size[v] > budget)
                    continue;
                const double read = std::max(size[v], small);
                double benefit = 0;
                for (size_t q = 0; q < lattice.size(); ++q)
                    if (cost[q] > read && keepsAll(lattice[v], lattice[q])) benefit += weight[q] * (cost[q] - read);
                const double score = benefit / read;
                if (score > bestScore) {
                    bestScore = score;
                    best = v;
                }
            }
            if (best == lattice.size()) break;
            taken[best] = true;
            spent += size[best];
            chosen.emplace_back(size[best], lattice[best]);
            for (size_t q = 0; q < lattice.size(); ++q)
                if (keepsAll(lattice[best], lattice[q])) cost[q] = std::min(cost[q], std::max(size[best], small));
        }
    };
    choose(static_cast<double>(budgetRows), nullptr, sliceRows > 0 ? kMaxAggregations - kSliceAggregations : kMaxAggregations);
    // Slices on leaves the facts' indexes do not find are read from the facts whole where no table
    // serves them (a month by month grid of a rare leaf of such a hierarchy of 2,305 leaves, 10
    // million facts: 0.4 s, where a plain table with an index on its column takes 4 ms), and weigh
    // less than the upper grids, which take the budget first: they are given rows of their own.
    if (sliceRows > 0) {
        std::vector<bool> slices(lattice.size());
        for (size_t v = 0; v < lattice.size(); ++v) slices[v] = weight[v] == kUnindexedReadWeight;
        choose(spent + static_cast<double>(sliceRows), &slices, kMaxAggregations);
    }
    std::stable_sort(chosen.begin(), chosen.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::vector<int>> out;
    for (auto& [rows, levels] : chosen) out.push_back(std::move(levels));
    return out;
}

bool servesPart(const std::vector<int>& levels, int hierarchy, int depth, bool dataOnly, bool atDefault) {
    if (hierarchy < 0 || hierarchy >= static_cast<int>(levels.size())) return false;
    const int kept = levels[hierarchy];
    if (kept == kDefaultMember) return atDefault && depth == 0 && !dataOnly;
    return depth < kept || (depth == kept && !dataOnly);
}

}  // namespace vt::olap
