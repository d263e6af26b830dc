// Adds and looks up the members of a cube (see member_cube.h) of 10,000, 200,000 and 1,000,000
// members, and in the same run does the same with a plain hash table keyed the same way: a
// std::unordered_map from each member's full path, case-folded (the model finds a member by its
// path without regard to case), to the member:
// - adds: the model's members added one by one (new member, name, caption, place), against the
//   same number of full paths folded and inserted into the hash table;
// - look-ups: every member looked up by its full path through its hierarchy, in a random order,
//   against the same paths folded and looked up in the hash table (goal: at most 0.95 times its
//   time), each path a string of its own, as a caller has it; a QHash keyed the same way (the paths
//   case-folded) is measured too, and the goal is taken against the faster of the two tables; a
//   QHash of the paths as they are (which finds them only in the case they were written in) is
//   shown beside them;
// - growth of both from 10,000 to 200,000 members, and to 1,000,000. Adding grows with the members
//   (goal: at most 1.1 times linear). A look-up's own time grows with the table, in any hash table,
//   as less of it stays in the processor's caches: the look-ups' growth is judged against the
//   growth of the reference's (the faster hash table at each size) in the same run (goal: at most
//   1.1 times that).
// Look-ups through the cube and through the member's level are shown beside them, and look-ups of
// paths no member has (their last name changed), which hash the path and walk the index's slots
// but compare no member's path: the part of a look-up that finds where to look.
//
// Times are the processor time of this thread, the best of five rounds (two at 1,000,000), the
// sizes taking turns so that each meets the machine in the same state. Before each timed pass the
// processor's caches are filled with other data, so that no pass finds what the one before it
// brought in. With --quick (bench/quick.h), 12,000, 14,000 and 20,000 members, one round, caches
// left as they are.

#include "bench/model/member_cube.h"
#include "bench/quick.h"

#include <QCoreApplication>
#include <QHash>

#include <algorithm>
#include <cstdio>
#include <random>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using namespace vt;

struct Figures {
    int members = 0;
    double add = 1e9, addTable = 1e9;
    double lookup = 1e9, lookupTable = 1e9, lookupFolded = 1e9, lookupQHash = 1e9, lookupCube = 1e9, lookupLevel = 1e9, lookupAbsent = 1e9;
    void keepBest(const Figures& o) {
        add = std::min(add, o.add);
        addTable = std::min(addTable, o.addTable);
        lookup = std::min(lookup, o.lookup);
        lookupTable = std::min(lookupTable, o.lookupTable);
        lookupFolded = std::min(lookupFolded, o.lookupFolded);
        lookupQHash = std::min(lookupQHash, o.lookupQHash);
        lookupCube = std::min(lookupCube, o.lookupCube);
        lookupLevel = std::min(lookupLevel, o.lookupLevel);
        lookupAbsent = std::min(lookupAbsent, o.lookupAbsent);
    }
};

bool quick = false;

// Walks through more memory than the processor's caches hold.
void coolCaches() {
    if (quick) return;
    static std::vector<char> other(128 << 20, 1);
    static char sum = 0;
    for (size_t i = 0; i < other.size(); i += 64) sum = static_cast<char>(sum + ++other[i]);
}

int failures = 0;
void expectFound(int found, int wanted, const char* what) {
    if (found == wanted) return;
    ++failures;
    std::printf("%s: %d of %d look-ups found their member\n", what, found, wanted);
}

Figures run(const bench::MemberPlan& plan) {
    Figures f;
    f.members = plan.size();

    bench::MemberCube c = bench::emptyCube();
    coolCaches();
    double start = bench::threadSeconds();
    bench::addMembers(c, plan, false);
    f.add = bench::threadSeconds() - start;
    if (c.hierarchy->memberCount() != f.members) {
        ++failures;
        std::printf("the hierarchy holds %d members, not %d\n", c.hierarchy->memberCount(), f.members);
    }

    // The same keys, each member's full path, in the order of adding.
    std::vector<std::pair<QString, MemberRef>> keyed;
    keyed.reserve(f.members);
    for (const MemberRef& m : c.members) keyed.emplace_back(m->fullPathI(), m);
    struct Hash {
        size_t operator()(const QString& s) const { return qHash(s); }
    };
    std::unordered_map<QString, MemberRef, Hash> table;
    coolCaches();
    start = bench::threadSeconds();
    for (const auto& [path, m] : keyed) table.emplace(path.toCaseFolded(), m);
    f.addTable = bench::threadSeconds() - start;
    QHash<QString, MemberRef> folded, plain;
    folded.reserve(f.members);
    for (const auto& [path, m] : keyed) folded.insert(path.toCaseFolded(), m);
    for (const auto& [path, m] : keyed) plain.insert(path, m);

    // Every member once, in a random order, each path a text of its own, as a caller has it: not
    // the table's own key (whose text a shared copy would let the table compare by its address).
    std::vector<std::pair<QString, LevelRef>> order;
    order.reserve(f.members);
    for (const auto& [path, m] : keyed) order.emplace_back(QString(path.constData(), path.size()), m->level());
    std::shuffle(order.begin(), order.end(), std::mt19937(42));

    int found = 0;
    coolCaches();
    start = bench::threadSeconds();
    for (const auto& entry : order) found += c.hierarchy->memberByName(entry.first) ? 1 : 0;
    f.lookup = bench::threadSeconds() - start;
    expectFound(found, f.members, "hierarchy");

    found = 0;
    coolCaches();
    start = bench::threadSeconds();
    for (const auto& entry : order) {
        const auto it = table.find(entry.first.toCaseFolded());
        const MemberRef m = it == table.end() ? nullptr : it->second;
        found += m ? 1 : 0;
    }
    f.lookupTable = bench::threadSeconds() - start;
    expectFound(found, f.members, "hash table");

    found = 0;
    coolCaches();
    start = bench::threadSeconds();
    for (const auto& entry : order) found += folded.value(entry.first.toCaseFolded()) ? 1 : 0;
    f.lookupFolded = bench::threadSeconds() - start;
    expectFound(found, f.members, "case-folded QHash");

    found = 0;
    coolCaches();
    start = bench::threadSeconds();
    for (const auto& entry : order) found += plain.value(entry.first) ? 1 : 0;
    f.lookupQHash = bench::threadSeconds() - start;
    expectFound(found, f.members, "QHash");

    found = 0;
    coolCaches();
    start = bench::threadSeconds();
    for (const auto& entry : order) found += c.cube->memberByName(entry.first) ? 1 : 0;
    f.lookupCube = bench::threadSeconds() - start;
    expectFound(found, f.members, "cube");

    found = 0;
    coolCaches();
    start = bench::threadSeconds();
    for (const auto& [path, lvl] : order) found += lvl->memberByName(path) ? 1 : 0;
    f.lookupLevel = bench::threadSeconds() - start;
    expectFound(found, f.members, "level");

    std::vector<QString> absent;
    absent.reserve(order.size());
    for (const auto& entry : order) absent.push_back(QString(entry.first).insert(entry.first.size() - 1, QLatin1Char('~')));
    found = 0;
    coolCaches();
    start = bench::threadSeconds();
    for (const QString& path : absent) found += c.hierarchy->memberByName(path) ? 1 : 0;
    f.lookupAbsent = bench::threadSeconds() - start;
    expectFound(found, 0, "absent paths");
    return f;
}

double ns(double seconds, int count) { return seconds / count * 1e9; }

}  // namespace

int main(int argc, char** argv) {
    quick = bench::takeQuick(argc, argv);
    QCoreApplication app(argc, argv);
    const bench::MemberPlan smallPlan = bench::planMembers(quick ? 12000 : 10000);
    const bench::MemberPlan largePlan = bench::planMembers(quick ? 14000 : 200000);
    const bench::MemberPlan hugePlan = bench::planMembers(quick ? 20000 : 1000000);

    if (!quick) run(smallPlan);  // warms up the heap
    Figures small = run(smallPlan), large = run(largePlan), huge = run(hugePlan);
    for (int round = 1; round < (quick ? 1 : 5); ++round) {
        small.keepBest(run(smallPlan));
        large.keepBest(run(largePlan));
        if (round == 1) huge.keepBest(run(hugePlan));
    }

    for (const Figures& f : {small, large, huge}) {
        const double table = std::min(f.lookupTable, f.lookupFolded);
        std::printf("%7d members: add %6.0f ns (hash table %4.0f ns, %5.2f times); look-up %5.0f ns (hash tables: "
                    "unordered_map %4.0f ns, QHash %4.0f ns, both case-folded; %.2f times the faster, goal at most 0.95)\n",
                    f.members, ns(f.add, f.members), ns(f.addTable, f.members), f.add / f.addTable, ns(f.lookup, f.members),
                    ns(f.lookupTable, f.members), ns(f.lookupFolded, f.members), f.lookup / table);
        std::printf("                 look-up through the cube %5.0f ns, through the member's level %5.0f ns, of a path no "
                    "member has %5.0f ns; a QHash of the paths as written, not folded %4.0f ns\n",
                    ns(f.lookupCube, f.members), ns(f.lookupLevel, f.members), ns(f.lookupAbsent, f.members), ns(f.lookupQHash, f.members));
    }
    // The reference at each size is the faster of the two case-folded tables, as for the goal.
    auto reference = [](const Figures& f) { return std::min(f.lookupTable, f.lookupFolded); };
    auto growth = [&](const Figures& from, const Figures& to) {
        const double linear = double(to.members) / from.members;
        const double lookups = to.lookup / from.lookup, tableLookups = reference(to) / reference(from);
        std::printf("growth from %d to %d members: adds %.2f times (linear %.2f, goal at most %.2f); hash table: adds %.2f\n",
                    from.members, to.members, to.add / from.add, linear, 1.1 * linear, to.addTable / from.addTable);
        std::printf("                 look-ups %.2f times, the faster hash table's %.2f times: %.2f times its growth "
                    "(goal at most 1.10)\n",
                    lookups, tableLookups, lookups / tableLookups);
    };
    growth(small, large);
    growth(large, huge);
    bench::Check check;
    for (const Figures& f : {small, large, huge})
        for (double figure : {f.add, f.addTable, f.lookup, f.lookupTable, f.lookupFolded, f.lookupQHash, f.lookupCube, f.lookupLevel, f.lookupAbsent})
            check.figure("seconds", figure);
    return failures == 0 ? check.exitCode() : 1;
}
