// Builds a cube with one dimension whose hierarchy holds N members over five levels (10 top
// members, ten children each down to the fourth level, the rest spread over the fifth), for
// N = 100,000 and 200,000, and reports member adds per second, look-ups per second and how the
// times grow from the first size to the second. Times are the processor time of this thread (the
// machine may be busy with other work), the best of five runs
// after one run to warm up.

#include "model/cube.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <random>
#include <vector>

namespace {

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Figures {
    int members = 0;
    double addSeconds = 0;
    double lookupSeconds = 0;
    int lookups = 0;
};

Figures run(int total) {
    using namespace vt;
    Figures f;
    auto cube = std::make_shared<Cube>();
    auto dim = std::make_shared<Dimension>();
    dim->setName(QStringLiteral("Product"));
    cube->addDimension(dim);
    auto h = std::make_shared<Hierarchy>();
    h->setName(QStringLiteral("Product"));
    dim->addHierarchy(h);
    std::vector<LevelRef> levels;
    for (int i = 1; i <= 5; ++i) {
        auto l = std::make_shared<level>();
        l->setName(QStringLiteral("Level %1").arg(i));
        h->addLevel(l);
        levels.push_back(l);
    }

    const double start = cpuSeconds();
    std::vector<MemberRef> previous;
    int made = 0;
    auto make = [&](const QString& name, const MemberRef& parent) {
        auto m = std::make_shared<Member>();
        m->setName(name);
        m->setCaption(name);
        if (parent)
            m->setParent(parent);
        else
            levels[0]->addMember(m);
        ++made;
        return m;
    };
    for (int i = 0; i < 10; ++i) previous.push_back(make(QStringLiteral("T%1").arg(i), nullptr));
    for (int depth = 2; depth <= 4; ++depth) {
        std::vector<MemberRef> next;
        for (const auto& p : previous)
            for (int i = 0; i < 10; ++i) next.push_back(make(p->name() + QStringLiteral("-%1").arg(i), p));
        previous = std::move(next);
    }
    for (int i = 0; made < total; ++i) {
        const MemberRef& p = previous[i % previous.size()];
        make(p->name() + QStringLiteral("_%1").arg(i), p);
    }
    f.addSeconds = cpuSeconds() - start;
    f.members = h->memberCount();

    // Look every member up by its full path through the cube, the hierarchy and its level, in a
    // random order.
    std::vector<std::pair<QString, LevelRef>> paths;
    paths.reserve(f.members);
    for (const auto& m : h->members()) paths.emplace_back(m->fullPathI(), m->level());
    std::shuffle(paths.begin(), paths.end(), std::mt19937(42));
    int found = 0;
    const double lookupStart = cpuSeconds();
    for (const auto& [path, lvl] : paths) {
        found += cube->memberByName(path) ? 1 : 0;
        found += h->memberByName(path) ? 1 : 0;
        found += lvl->memberByName(path) ? 1 : 0;
        found += cube->dimensionByName(QStringLiteral("product")) ? 1 : 0;
    }
    f.lookupSeconds = cpuSeconds() - lookupStart;
    f.lookups = static_cast<int>(paths.size()) * 4;
    if (found != f.lookups) std::printf("only %d of %d look-ups found their object\n", found, f.lookups);
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The two sizes take turns, so that both meet the machine in the same state; each keeps its
    // best time.
    run(100000);  // warms up the heap
    Figures small = run(100000);
    Figures large = run(200000);
    for (int round = 0; round < 4; ++round) {
        for (Figures* f : {&small, &large}) {
            const Figures again = run(f->members);
            f->addSeconds = std::min(f->addSeconds, again.addSeconds);
            f->lookupSeconds = std::min(f->lookupSeconds, again.lookupSeconds);
        }
    }
    for (const Figures& f : {small, large}) {
        std::printf("%7d members: %8.0f adds/s (%.2f s), %9.0f look-ups/s (%.2f s)\n", f.members,
                    f.members / f.addSeconds, f.addSeconds, f.lookups / f.lookupSeconds, f.lookupSeconds);
    }
    std::printf("growth from %d to %d members: adds %.2f times, look-ups %.2f times (linear: 2.00, goal: at most 2.20)\n",
                small.members, large.members, large.addSeconds / small.addSeconds,
                large.lookupSeconds / small.lookupSeconds);
    return 0;
}
