#pragma once
// The cube that the model and archive benchmarks measure, and their clocks.
//
// One dimension, Product, whose hierarchy has five levels: 10 top members, ten children each
// down to the fourth level (11,110 members on the first four), the rest spread evenly over the
// fifth; a cube of fewer members stops the full levels where the next would not fit and spreads
// the rest over the level below them. Members are named after their parent: T3, T3-1, T3-1-4,
// T3-1-4-7, T3-1-4-7_12345.
//
//   vt::bench::MemberPlan plan = vt::bench::planMembers(200000);
//   vt::bench::MemberCube built = vt::bench::buildCube(plan, /*captions*/ true);

#include "model/cube.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"

#include <QString>

#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace vt::bench {

inline double cpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
// Processor time of this thread, and of the whole process (the kernel's work on files included).
inline double threadSeconds() { return cpuSeconds(CLOCK_THREAD_CPUTIME_ID); }
inline double processSeconds() { return cpuSeconds(CLOCK_PROCESS_CPUTIME_ID); }

// The members in the order they are added: each one's name and the index of its parent (-1 for a
// top member).
struct MemberPlan {
    std::vector<QString> names;
    std::vector<int> parents;
    int size() const { return static_cast<int>(names.size()); }
};

inline MemberPlan planMembers(int total) {
    MemberPlan plan;
    plan.names.reserve(total);
    plan.parents.reserve(total);
    auto add = [&](const QString& name, int parent) {
        plan.names.push_back(name);
        plan.parents.push_back(parent);
        return plan.size() - 1;
    };
    std::vector<int> previous;
    for (int i = 0; i < 10; ++i) previous.push_back(add(QStringLiteral("T%1").arg(i), -1));
    for (int depth = 2; depth <= 4 && plan.size() + 10 * static_cast<int>(previous.size()) <= total; ++depth) {
        std::vector<int> next;
        for (int p : previous)
            for (int i = 0; i < 10; ++i) next.push_back(add(plan.names[p] + QStringLiteral("-%1").arg(i), p));
        previous = std::move(next);
    }
    for (int i = 0; plan.size() < total; ++i) {
        const int p = previous[i % previous.size()];
        add(plan.names[p] + QStringLiteral("_%1").arg(i), p);
    }
    return plan;
}

struct MemberCube {
    CubeRef cube;
    HierarchyRef hierarchy;
    std::vector<LevelRef> levels;
    std::vector<MemberRef> members;  // in the plan's order
};

// The cube without members.
inline MemberCube emptyCube() {
    MemberCube c;
    c.cube = std::make_shared<Cube>();
    c.cube->setName(QStringLiteral("Bench"));
    auto dim = std::make_shared<Dimension>();
    dim->setName(QStringLiteral("Product"));
    c.cube->addDimension(dim);
    c.hierarchy = std::make_shared<Hierarchy>();
    c.hierarchy->setName(QStringLiteral("Product"));
    dim->addHierarchy(c.hierarchy);
    for (int i = 1; i <= 5; ++i) {
        auto l = std::make_shared<level>();
        l->setName(QStringLiteral("Level %1").arg(i));
        c.hierarchy->addLevel(l);
        c.levels.push_back(l);
    }
    return c;
}

// Adds the plan's members as an editor does: a new member, its name and caption, then its place
// (the top level, or below its parent). With `captions` each member's caption is its name and
// " caption"; otherwise the caption is the name itself.
inline void addMembers(MemberCube& c, const MemberPlan& plan, bool captions) {
    c.members.reserve(plan.size());
    for (int i = 0; i < plan.size(); ++i) {
        auto m = std::make_shared<Member>();
        m->setName(plan.names[i]);
        m->setCaption(captions ? plan.names[i] + QStringLiteral(" caption") : plan.names[i]);
        if (plan.parents[i] >= 0)
            m->setParent(c.members[plan.parents[i]]);
        else
            c.levels[0]->addMember(m);
        c.members.push_back(std::move(m));
    }
}

inline MemberCube buildCube(const MemberPlan& plan, bool captions) {
    MemberCube c = emptyCube();
    addMembers(c, plan, captions);
    if (c.hierarchy->memberCount() != plan.size())
        std::printf("the cube holds %d members, not %d\n", c.hierarchy->memberCount(), plan.size());
    return c;
}

}  // namespace vt::bench
