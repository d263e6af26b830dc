// The evaluator's member functions, sets and time functions.

#include "olap/evaluator.h"

#include "olap/k_cube_core.h"

#include <algorithm>
#include <cmath>

namespace vt::olap {

namespace {

// Both kinds carry hierarchy -1, so callers test this before they use m.hierarchy as an index into
// data_ or model_.
bool isMeasure(const MemberId& m) { return m.kind == MemberId::Measure || m.kind == MemberId::Calculated; }

// Being noreturn, it can end functions that return a value, for the cases no branch has answered.
[[noreturn]] void fail(const char* why) { throw EvalFailure{QString::fromLatin1(why)}; }

// Sets are lists of tuples, so a plain list of members becomes tuples of one here, with order and
// duplicates kept.
std::vector<std::vector<MemberId>> singles(const std::vector<MemberId>& members) {
    std::vector<std::vector<MemberId>> out;
    out.reserve(members.size());
    for (const MemberId& m : members) out.push_back({m});
    return out;
}

// Cuts towards zero instead of rounding: 2.9 gives 2 and -2.9 gives -2.
int wholeNumber(double v) { return static_cast<int>(std::trunc(v)); }

}  // namespace

// ----- references and conversions -----

Evaluator::Val Evaluator::reference(const Expr& e, const Coord&) const {
    // A resolved member is tried first, then a dimension or hierarchy, then a level. The mark for
    // "not set" is -2, because -1 already means the measures. A name that resolved to none of
    // these fails only when it is evaluated.
    const ExprReference& r = e.ref;
    if (r.member) return Val::ofMember(r.member);
    if (r.dimension != -2) {
        Val v;
        v.kind = Val::Hierarchy;
        v.dimension = r.dimension;
        v.hierarchy = r.hierarchy;
        return v;
    }
    if (r.levelHierarchy != -2) {
        Val v;
        v.kind = Val::Level;
        v.flat = r.levelHierarchy;
        v.depth = r.levelDepth;
        return v;
    }
    throw EvalFailure{QStringLiteral("%1 is not in the cube").arg(r.text)};
}

// A hierarchy stands for its current member in ctx. An empty result means a null member, which the
// callers handle themselves; a value of the wrong kind throws instead.
std::optional<MemberId> Evaluator::toMember(const Val& v, const Coord& ctx) const {
    switch (v.kind) {
    case Val::Member: return v.member;
    case Val::NullMember: return std::nullopt;
    case Val::Hierarchy: return currentOf(ctx, v.dimension, v.hierarchy);
    case Val::Tuple:
        if (v.tuple.size() == 1 && !v.tupleHasNull) return v.tuple.front();
        // A tuple holding nothing but a null counts as the null member. One with several members,
        // or with a null beside a member, goes on to the failure below.
        if (v.tuple.empty() && v.tupleHasNull) return std::nullopt;
        break;
    default: break;
    }
    fail("a member is needed");
}

std::optional<MemberId> Evaluator::memberOf(const Expr& e, const Coord& ctx) { return toMember(eval(e, ctx), ctx); }

// A null member, or a tuple with a null in it, gives the empty set. A level is spread out into one
// tuple for each of its members, and a plain value fails.
std::vector<std::vector<MemberId>> Evaluator::toSet(const Val& v, const Coord& ctx) const {
    switch (v.kind) {
    case Val::Set: return v.set;
    case Val::Member: return {{v.member}};
    case Val::NullMember: return {};
    case Val::Hierarchy: return {{currentOf(ctx, v.dimension, v.hierarchy)}};
    case Val::Tuple:
        if (v.tupleHasNull) return {};
        return {v.tuple};
    case Val::Level: return singles(levelMembers(v.flat, v.depth));
    case Val::Value: break;
    }
    fail("a set is needed");
}

std::vector<std::vector<MemberId>> Evaluator::setOf(const Expr& e, const Coord& ctx) { return toSet(eval(e, ctx), ctx); }

// Returns the flat hierarchy index and the depth, with -1 as the hierarchy for the measures. A
// level named directly is read off the reference without an evaluation.
std::pair<int, int> Evaluator::levelOf(const Expr& e, const Coord& ctx) {
    if (e.op == ExprOp::Reference && e.ref.levelHierarchy != -2) return {e.ref.levelHierarchy, e.ref.levelDepth};
    const Val v = eval(e, ctx);
    if (v.kind != Val::Level) fail("a level is needed");
    return {v.flat, v.depth};
}

// The second number may be -2, when only the dimension is named; the Name case of method tells a
// dimension from a hierarchy by it.
std::pair<int, int> Evaluator::hierarchyOf(const Expr& e, const Coord& ctx) {
    if (e.op == ExprOp::Reference && e.ref.dimension != -2) return {e.ref.dimension, e.ref.hierarchy};
    const Val v = eval(e, ctx);
    if (v.kind != Val::Hierarchy) fail("a dimension or hierarchy is needed");
    return {v.dimension, v.hierarchy};
}

// ----- member functions -----

Evaluator::Val Evaluator::method(const Expr& e, const Coord& ctx) {
    // The first switch holds the functions that read the object in their own way. What falls
    // through it needs a member, which is evaluated once, after the switch.
    const Expr& object = *e.args[0];
    switch (e.op) {
    case ExprOp::CurrentMember: {
        const auto [dimension, hierarchy] = hierarchyOf(object, ctx);
        return Val::ofMember(currentOf(ctx, dimension, hierarchy));
    }
    case ExprOp::Members: {
        // On a dimension or hierarchy this lists members of all depths in index order, on a level
        // only that level's. A dimension named without a hierarchy stands for its first one.
        if (object.op == ExprOp::Reference && object.ref.dimension != -2 && !object.ref.member) {
            const int dimension = object.ref.dimension;
            if (dimension < 0) return Val::ofSet(singles(measureMembers()));
            const int flat = object.ref.hierarchy >= 0 ? object.ref.hierarchy : model_->dimensionHierarchies[dimension].front();
            std::vector<MemberId> all;
            for (size_t m = 0; m < data_.hierarchies[flat].members.size(); ++m)
                all.push_back(MemberId{MemberId::Regular, flat, static_cast<int>(m)});
            return Val::ofSet(singles(all));
        }
        const auto [flat, depth] = levelOf(object, ctx);
        return Val::ofSet(singles(levelMembers(flat, depth)));
    }
    case ExprOp::Name:
    case ExprOp::UniqueName: {
        const Val v = eval(object, ctx);
        const bool unique = e.op == ExprOp::UniqueName;
        if (v.kind == Val::Level) {
            if (unique) return Val::of(Scalar::ofText(core_.level(v.flat, v.depth)->uniqueName()));
            return Val::of(Scalar::ofText(core_.level(v.flat, v.depth)->name()));
        }
        if (v.kind == Val::Hierarchy && v.hierarchy == -2) {
            // The shift by one turns the measures' -1 into index 0 and dimension 0 into index 1.
            KDimension* d = core_.dimension(v.dimension + 1);
            return Val::of(Scalar::ofText(unique ? d->uniqueName() : d->name()));
        }
        if (v.kind == Val::Hierarchy) {
            KHierarchy* h = core_.hierarchy(v.hierarchy);
            return Val::of(Scalar::ofText(unique ? h->uniqueName() : h->name()));
        }
        const std::optional<MemberId> m = toMember(v, ctx);
        if (!m) return Val::of(Scalar::empty());
        return Val::of(Scalar::ofText(unique ? core_.member(*m)->uniqueName() : nameOf(*m)));
    }
    default: break;
    }

    const std::optional<MemberId> m = memberOf(object, ctx);
    // Null is handled in three ways from here on: Children gives an empty set, Level fails, and
    // the functions below return null again. So Parent applied twice to a root ends in null, not
    // in an exception.
    if (e.op == ExprOp::Children) return Val::ofSet(m ? singles(childrenOf(*m)) : std::vector<std::vector<MemberId>>{});
    if (e.op == ExprOp::Level) {
        if (!m) fail("a null member has no level");
        const auto [flat, depth] = levelOfMember(*m);
        Val v;
        v.kind = Val::Level;
        v.flat = flat;
        v.depth = depth;
        return v;
    }
    if (!m) return Val::ofMember(std::nullopt);
    switch (e.op) {
    case ExprOp::Parent: return Val::ofMember(parentOf(*m));
    case ExprOp::FirstChild:
    case ExprOp::LastChild: {
        const std::vector<MemberId> children = childrenOf(*m);
        if (children.empty()) return Val::ofMember(std::nullopt);
        return Val::ofMember(e.op == ExprOp::FirstChild ? children.front() : children.back());
    }
    case ExprOp::FirstSibling:
    case ExprOp::LastSibling: {
        const std::vector<MemberId> siblings = siblingsOf(*m);
        if (siblings.empty()) return Val::ofMember(std::nullopt);
        return Val::ofMember(e.op == ExprOp::FirstSibling ? siblings.front() : siblings.back());
    }
    case ExprOp::PrevMember: return Val::ofMember(moveOnLevel(*m, -1));
    case ExprOp::NextMember: return Val::ofMember(moveOnLevel(*m, 1));
    // Lag is Lead with the sign turned: Lag 2 moves -2 places and Lag -1 moves one place forward.
    case ExprOp::Lag: return Val::ofMember(moveOnLevel(*m, -wholeNumber(numberArg(*e.args[1], ctx))));
    case ExprOp::Lead: return Val::ofMember(moveOnLevel(*m, wholeNumber(numberArg(*e.args[1], ctx))));
    default: break;
    }
    fail("not a member function");
}

// ----- functions -----

Evaluator::Val Evaluator::function(const Expr& e, const Coord& ctx) {
    const auto& a = e.args;
    switch (e.op) {
    case ExprOp::Range: {
        const std::optional<MemberId> from = memberOf(*a[0], ctx), to = memberOf(*a[1], ctx);
        if (!from || !to) return Val::ofSet({});
        // The position and byDepth tables used below hold regular members, so measures, calculated
        // members and data members are turned away first.
        if (isMeasure(*from) || isMeasure(*to) || from->kind == MemberId::Data || to->kind == MemberId::Data ||
            from->hierarchy != to->hierarchy)
            fail("a range needs two members of one level");
        const auto [flat, depth] = levelOfMember(*from);
        if (levelOfMember(*to).second != depth) fail("a range needs two members of one level");
        const auto& t = model_->hierarchies[flat];
        int p = t.position[from->index], q = t.position[to->index];
        // The ends may come in either order: positions 5 and 2 give the members at 2, 3, 4 and 5,
        // in level order.
        if (p > q) std::swap(p, q);
        std::vector<MemberId> out;
        for (int i = p; i <= q; ++i) out.push_back(MemberId{MemberId::Regular, flat, t.byDepth[depth][i]});
        return Val::ofSet(singles(out));
    }
    case ExprOp::CrossJoin: {
        // The left set varies slowest: two tuples on the left and three on the right give six, the
        // first three starting with the first left tuple. An empty side gives an empty set.
        const auto left = setOf(*a[0], ctx), right = setOf(*a[1], ctx);
        std::vector<std::vector<MemberId>> out;
        for (const auto& l : left)
            for (const auto& r : right) {
                std::vector<MemberId> t = l;
                t.insert(t.end(), r.begin(), r.end());
                out.push_back(std::move(t));
            }
        return Val::ofSet(std::move(out));
    }
    case ExprOp::Descendants: {
        const std::optional<MemberId> m = memberOf(*a[0], ctx);
        if (!m) return Val::ofSet({});
        int depth = -1;
        if (a.size() > 1) {
            const auto [flat, d] = levelOf(*a[1], ctx);
            if (flat != m->hierarchy) fail("the level is not of the member's hierarchy");
            depth = d;
        }
        return Val::ofSet(singles(descendants(*m, depth)));
    }
    case ExprOp::Ancestor: {
        const std::optional<MemberId> m = memberOf(*a[0], ctx);
        const auto [flat, depth] = levelOf(*a[1], ctx);
        // Tested after levelOf, so a wrong second argument fails even when the member is null.
        if (!m) return Val::ofMember(std::nullopt);
        if (flat != m->hierarchy) fail("the level is not of the member's hierarchy");
        return Val::ofMember(ancestorAt(*m, depth));
    }
    case ExprOp::Ytd:
    case ExprOp::Qtd:
    case ExprOp::Mtd:
    case ExprOp::Wtd: {
        const std::optional<MemberId> m = a.empty() ? std::optional<MemberId>(timeMember(ctx)) : memberOf(*a[0], ctx);
        if (!m) return Val::ofSet({});
        if (isMeasure(*m) || m->kind == MemberId::Data) fail("a period is needed");
        const int type = e.op == ExprOp::Ytd ? LevelYear : e.op == ExprOp::Qtd ? LevelQuarter : e.op == ExprOp::Mtd ? LevelMonth : LevelWeek;
        const auto& levels = data_.hierarchyDef(m->hierarchy).levels;
        // The first level of the wanted type, from the top, sets where the period starts. If that
        // level lies below the member, toDate returns an empty list.
        for (size_t depth = 0; depth < levels.size(); ++depth)
            if (levels[depth].levelType == type) return Val::ofSet(singles(toDate(*m, static_cast<int>(depth))));
        fail("the hierarchy has no level of that type");
    }
    case ExprOp::PeriodsToDate: {
        const std::optional<MemberId> m = a.size() > 1 ? memberOf(*a[1], ctx) : std::optional<MemberId>(timeMember(ctx));
        if (!m) return Val::ofSet({});
        if (isMeasure(*m) || m->kind == MemberId::Data) fail("a period is needed");
        // Without a level argument the period is the one directly above the member. For a root
        // this is -1, which toDate reads as "from the start of the level".
        int depth = levelOfMember(*m).second - 1;
        if (!a.empty()) {
            const auto [flat, d] = levelOf(*a[0], ctx);
            if (flat != m->hierarchy) fail("the level is not of the member's hierarchy");
            depth = d;
        }
        return Val::ofSet(singles(toDate(*m, depth)));
    }
    case ExprOp::LastPeriods: {
        const int n = wholeNumber(numberArg(*a[0], ctx));
        const std::optional<MemberId> m = a.size() > 1 ? memberOf(*a[1], ctx) : std::optional<MemberId>(timeMember(ctx));
        if (!m) return Val::ofSet({});
        return Val::ofSet(singles(lastPeriods(*m, n)));
    }
    case ExprOp::ParallelPeriod: {
        const std::optional<MemberId> m = a.size() > 2 ? memberOf(*a[2], ctx) : std::optional<MemberId>(timeMember(ctx));
        if (!m) return Val::ofMember(std::nullopt);
        if (isMeasure(*m) || m->kind == MemberId::Data) fail("a period is needed");
        const int back = a.size() > 1 ? wholeNumber(numberArg(*a[1], ctx)) : 1;
        // The same default as in PeriodsToDate, but for a root the resulting -1 makes
        // parallelPeriod return null.
        int depth = levelOfMember(*m).second - 1;
        if (!a.empty()) {
            const auto [flat, d] = levelOf(*a[0], ctx);
            if (flat != m->hierarchy) fail("the level is not of the member's hierarchy");
            depth = d;
        }
        return Val::ofMember(parallelPeriod(*m, depth, back));
    }
    default: break;
    }
    fail("not a function of this provider");
}

// ----- members -----

QString Evaluator::nameOf(const MemberId& m) const { return core_.member(m)->name(); }

// A data member shares its owner's index but counts as one level lower, capped at the last level:
// with three levels, an owner at depth 1 gives 2, and so does an owner at depth 2.
std::pair<int, int> Evaluator::levelOfMember(const MemberId& m) const {
    if (isMeasure(m)) return {-1, 0};
    const int depth = data_.hierarchies[m.hierarchy].members[m.index].depth;
    if (m.kind == MemberId::Data) return {m.hierarchy, std::min(depth + 1, core_.levelCount(m.hierarchy) - 1)};
    return {m.hierarchy, depth};
}

std::optional<MemberId> Evaluator::parentOf(const MemberId& m) const {
    if (isMeasure(m)) return std::nullopt;
    if (m.kind == MemberId::Data) return MemberId{MemberId::Regular, m.hierarchy, m.index};
    const int p = data_.hierarchies[m.hierarchy].members[m.index].parent;
    if (p < 0) return std::nullopt;
    return MemberId{MemberId::Regular, m.hierarchy, p};
}

std::vector<MemberId> Evaluator::childrenOf(const MemberId& m) const {
    std::vector<MemberId> out;
    if (m.kind != MemberId::Regular) return out;
    // The data member comes before the regular children, so FirstChild returns it where the
    // hierarchy shows data members.
    if (core_.hasDataMember(m.hierarchy, m.index) && core_.dataMembersVisible(m.hierarchy))
        out.push_back(MemberId{MemberId::Data, m.hierarchy, m.index});
    for (int c : data_.hierarchies[m.hierarchy].children(m.index)) out.push_back(MemberId{MemberId::Regular, m.hierarchy, c});
    return out;
}

// Members without a parent have the roots as their siblings. The list is not filtered for m
// itself, so an only child is its own first and last sibling.
std::vector<MemberId> Evaluator::siblingsOf(const MemberId& m) const {
    if (isMeasure(m)) return measureMembers();
    if (const std::optional<MemberId> p = parentOf(m)) return childrenOf(*p);
    std::vector<MemberId> out;
    for (int r : data_.hierarchies[m.hierarchy].roots) out.push_back(MemberId{MemberId::Regular, m.hierarchy, r});
    return out;
}

// The order here, visible measures and then calculated members, is the one moveOnLevel steps
// through.
std::vector<MemberId> Evaluator::measureMembers() const {
    std::vector<MemberId> out;
    for (int i : core_.visibleMeasures()) out.push_back(MemberId{MemberId::Measure, -1, i});
    for (size_t c = 0; c < data_.def.calculatedMembers.size(); ++c)
        out.push_back(MemberId{MemberId::Calculated, -1, static_cast<int>(c)});
    return out;
}

std::vector<MemberId> Evaluator::levelMembers(int flat, int depth) const {
    if (flat < 0) return measureMembers();
    std::vector<MemberId> out;
    const auto& byDepth = model_->hierarchies[flat].byDepth;
    if (depth < 0 || depth >= static_cast<int>(byDepth.size())) return out;
    for (int m : byDepth[depth]) out.push_back(MemberId{MemberId::Regular, flat, m});
    return out;
}

std::optional<MemberId> Evaluator::moveOnLevel(const MemberId& m, int steps) const {
    if (isMeasure(m)) {
        const std::vector<MemberId> all = measureMembers();
        const auto it = std::find(all.begin(), all.end(), m);
        // A hidden measure is not in the list, so moving from it gives null, even by 0 steps.
        if (it == all.end()) return std::nullopt;
        const long at = (it - all.begin()) + steps;
        if (at < 0 || at >= static_cast<long>(all.size())) return std::nullopt;
        return all[at];
    }
    if (m.kind == MemberId::Data) return steps == 0 ? std::optional<MemberId>(m) : std::nullopt;
    const HierarchyTables& t = model_->hierarchies[m.hierarchy];
    const int depth = data_.hierarchies[m.hierarchy].members[m.index].depth;
    // The position counts over the whole level, so a step crosses parents: from the last child of
    // one parent, one step forward reaches the first child of the next. Leaving the level at
    // either end gives null.
    const long at = long(t.position[m.index]) + steps;
    if (at < 0 || at >= static_cast<long>(t.byDepth[depth].size())) return std::nullopt;
    return MemberId{MemberId::Regular, m.hierarchy, t.byDepth[depth][at]};
}

std::optional<MemberId> Evaluator::ancestorAt(const MemberId& m, int depth) const {
    if (isMeasure(m)) return depth == 0 ? std::optional<MemberId>(m) : std::nullopt;
    if (m.kind == MemberId::Data) {
        // A data member answers for its own level first, and other depths are asked of its owner.
        // Where the cap puts both on the last level, the data member itself is returned.
        if (levelOfMember(m).second == depth) return m;
        return ancestorAt(MemberId{MemberId::Regular, m.hierarchy, m.index}, depth);
    }
    const auto& members = data_.hierarchies[m.hierarchy].members;
    int a = m.index;
    while (a >= 0 && members[a].depth > depth) a = members[a].parent;
    // A depth below m's own leaves a at m, and the mismatch gives null; m's own depth gives m
    // itself.
    if (a < 0 || members[a].depth != depth) return std::nullopt;
    return MemberId{MemberId::Regular, m.hierarchy, a};
}

std::vector<MemberId> Evaluator::descendants(const MemberId& m, int depth) const {
    std::vector<MemberId> out;
    if (isMeasure(m) || m.kind == MemberId::Data) {
        if (depth < 0 || levelOfMember(m).second == depth) out.push_back(m);
        return out;
    }
    const auto& members = data_.hierarchies[m.hierarchy].members;
    // Relies on a subtree being one run of indices that starts at its top: index 4 with subtreeEnd
    // 9 covers 4 to 8.
    const int end = members[m.index].subtreeEnd;
    for (int d = m.index; d < end; ++d) {
        if (depth >= 0 && members[d].depth != depth) continue;
        out.push_back(MemberId{MemberId::Regular, m.hierarchy, d});
        // Data members are listed only when the whole subtree is asked for, right after their
        // owner; a request for one depth returns regular members alone.
        if (depth < 0 && core_.hasDataMember(m.hierarchy, d)) out.push_back(MemberId{MemberId::Data, m.hierarchy, d});
    }
    return out;
}

std::vector<MemberId> Evaluator::toDate(const MemberId& m, int depth) const {
    std::vector<MemberId> out;
    const auto& members = data_.hierarchies[m.hierarchy].members;
    const int own = members[m.index].depth;
    if (depth > own) return out;
    const HierarchyTables& t = model_->hierarchies[m.hierarchy];
    const std::vector<int>& level = t.byDepth[own];
    int first = 0;
    if (depth >= 0) {
        const std::optional<MemberId> a = ancestorAt(m, depth);
        if (!a) return out;
        // Members under an ancestor have higher indices than it, and the level's list has to be
        // ascending for this search. With the ancestor at index 10 and a level of 3, 7, 12 and 15,
        // first is 2, so for member 15 the result is 12 and 15.
        first = static_cast<int>(std::lower_bound(level.begin(), level.end(), a->index) - level.begin());
    }
    for (int i = first; i <= t.position[m.index]; ++i) out.push_back(MemberId{MemberId::Regular, m.hierarchy, level[i]});
    return out;
}

std::vector<MemberId> Evaluator::lastPeriods(const MemberId& m, int count) const {
    // The `count` members ending with m on its level (a negative count: starting with m).
    std::vector<MemberId> out;
    // A count of 3 gives steps -2 to 0, and -3 gives 0 to 2. Steps that leave the level are
    // skipped, so near an edge the list is shorter than the count.
    const int from = count > 0 ? -(count - 1) : 0;
    const int to = count > 0 ? 0 : -count - 1;
    for (int step = from; count != 0 && step <= to; ++step)
        if (const std::optional<MemberId> p = moveOnLevel(m, step)) out.push_back(*p);
    return out;
}

std::optional<MemberId> Evaluator::parallelPeriod(const MemberId& m, int depth, int back) const {
    const auto& members = data_.hierarchies[m.hierarchy].members;
    if (depth < 0 || depth > members[m.index].depth) return std::nullopt;
    // The way down from the ancestor at `depth` to the member, as child positions.
    std::vector<int> path;
    // For the fifth month of a year of quarters, with depth at the year, path becomes 1, 1: the
    // month is second in its quarter, and the quarter second in its year.
    int a = m.index;
    while (members[a].depth > depth) {
        const int p = members[a].parent;
        const std::span<const int> siblings = data_.hierarchies[m.hierarchy].children(p);
        path.push_back(static_cast<int>(std::find(siblings.begin(), siblings.end(), a) - siblings.begin()));
        a = p;
    }
    // With depth at the member's own level the path is empty and this move is the whole answer. A
    // negative back goes forward.
    std::optional<MemberId> target = moveOnLevel(MemberId{MemberId::Regular, m.hierarchy, a}, -back);
    if (!target) return std::nullopt;
    int at = target->index;
    // The path was gathered from the bottom up, so it is replayed from its end: quarter first,
    // then month.
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        const std::span<const int> children = data_.hierarchies[m.hierarchy].children(at);
        // Periods can differ in length: the 31st day, position 30, has no counterpart in a month
        // of 30 days, and the result is null, not the nearest day.
        if (*it >= static_cast<int>(children.size())) return std::nullopt;
        at = children[*it];
    }
    return MemberId{MemberId::Regular, m.hierarchy, at};
}

// Splits a member into parts that do not overlap: leaves, and the data members of inner members,
// marked true. An inner member 5 with a data member and the leaves 6 and 7 gives (5, true), (6,
// false), (7, false).
std::vector<std::pair<int, bool>> Evaluator::atomsOf(int flat, int member, bool dataOnly) const {
    std::vector<std::pair<int, bool>> out;
    const auto& members = data_.hierarchies[flat].members;
    if (dataOnly) {
        out.emplace_back(member, true);
        return out;
    }
    auto add = [&](int top) {
        for (int d = top; d < members[top].subtreeEnd; ++d) {
            // Leaves are tested first, so a leaf is entered once, as itself, and its data member
            // is not asked for.
            if (members[d].childCount == 0)
                out.emplace_back(d, false);
            else if (core_.hasDataMember(flat, d))
                out.emplace_back(d, true);
        }
    };
    // A negative member means the whole hierarchy, root by root.
    if (member >= 0)
        add(member);
    else
        for (int r : data_.hierarchies[flat].roots) add(r);
    return out;
}

}  // namespace vt::olap
