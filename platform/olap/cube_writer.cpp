/*
 * Turns a value written to one cell into write-back entries on the pending list. The written
 * members are first checked and completed to a full coordinate, which then becomes either one
 * entry for the whole cell (the equal forms) or one increment per atomic cell below it (the
 * weighted forms). The entries are gathered in a local list and reach the pending list only once
 * all of them exist, so a refused write leaves that list as it was. One evaluator serves the whole
 * write, for the checks as well as for the stored values and weights.
 */
#include "olap/cube_writer.h"

#include "olap/evaluator.h"
#include "olap/k_cube_core.h"
#include "olap/olap_error.h"
#include "olap/writeback.h"
#include "runtime/clock.h"

namespace vt::olap {

namespace {

// Every refusal goes through here and does not return, so the code after a failed check can rely
// on what was checked.
[[noreturn]] void refuse(const QString& why) { raiseOlap(QStringLiteral("The cell cannot be written: %1").arg(why)); }

// The members of the written cell, checked, with the dimensions left out at their default member.
Evaluator::Coord checkedCell(KCubeCore& core, Evaluator& ev, const CellWrite& w) {
    const CubeData& data = core.data();
    const CalcModel& model = ev.model();
    // One flag per dimension, set when the write names a member of it; those still unset after the
    // loop get their default member.
    std::vector<bool> named(data.def.dimensions.size(), false);
    bool measure = false;
    for (const MemberId& m : w.members) {
        const QString name = core.member(m)->uniqueName();
        if (m.kind == MemberId::Calculated) refuse(QStringLiteral("%1 is a calculated member").arg(name));
        if (m.kind == MemberId::Measure) {
            if (measure) refuse(QStringLiteral("it names two measures"));
            measure = true;
            continue;
        }
        const int d = data.hierarchies[m.hierarchy].dimension;
        // The core's dimension numbers run one ahead of those in the definition, which leaves out
        // the measures dimension.
        const QString dimension = core.dimension(d + 1)->uniqueName();
        // Naming the same member twice is refused as well, since the flag tells only that the
        // dimension was named.
        if (named[d]) refuse(QStringLiteral("it names two members of the dimension %1").arg(dimension));
        if (m.hierarchy != model.dimensionHierarchies[d].front())
            refuse(QStringLiteral("%1 is not a member of the first hierarchy of the dimension %2").arg(name, dimension));
        named[d] = true;
    }
    Evaluator::Coord cell = ev.coordinateOf(w.members);
    // This tests the measure of the finished coordinate, not the `measure` flag, because a write
    // may leave the measure out.
    if (cell.measure.index < 0) refuse(QStringLiteral("the cube has no measure"));
    const MeasureDef& def = data.def.measures[cell.measure.index];
    if (def.function != AggregateFunction::Sum)
        refuse(QStringLiteral("the measure %1 is not a SUM measure").arg(core.member(cell.measure)->uniqueName()));
    for (size_t d = 0; d < named.size(); ++d) {
        if (named[d]) continue;
        const int flat = model.dimensionHierarchies[d].front();
        const auto& roots = data.hierarchies[flat].roots;
        if (roots.empty()) refuse(QStringLiteral("the dimension %1 has no members").arg(core.dimension(int(d) + 1)->uniqueName()));
        // The default member is the first top member of the dimension's first hierarchy.
        cell.members.member[flat] = roots.front();
    }
    // Asked only now, because whether a calculation covers the cell depends on the default members
    // filled in above too.
    if (const CalcModel::CellCalculation* calc = ev.coveringCalculation(cell))
        refuse(QStringLiteral("the %1 computes it").arg(calc->what));
    return cell;
}

// The cell's members as an entry keeps them: a member that is all of its hierarchy (its only top
// member) is left out.
CellMembers entryCell(const CubeData& data, const CellMembers& members) {
    // Works on a copy, so the caller's coordinate keeps its members. With the single top member 0,
    // a written member 0 becomes -1; with top members 0 and 5 it stays 0, as it is then only a
    // part of the hierarchy. A data-only member also stays, because it does not stand for
    // everything below it.
    CellMembers out = members;
    for (size_t h = 0; h < out.member.size(); ++h)
        if (out.member[h] >= 0 && !out.dataOnly[h] && data.hierarchies[h].roots.size() == 1 &&
            data.hierarchies[h].roots.front() == out.member[h])
            out.member[h] = -1;
    return out;
}

// Enumerates the atomic cells under the written cell, computes the weight at each, and only then
// derives the increments, since a share needs the total of all weights.
std::vector<WritebackEntry> weightedEntries(KCubeCore& core, Evaluator& ev, const CellWrite& w, const Evaluator::Coord& cell) {
    const auto weight = compileExpression(core, w.weight, QStringLiteral("The weight of the write-back"));
    const CalcModel& model = ev.model();
    // The atomic cells, dimension by dimension.
    std::vector<int> flats;
    std::vector<std::vector<std::pair<int, bool>>> atoms;
    // Kept as a double because the product of the dimension sizes could overflow an integer before
    // it is compared with the limit.
    double count = 1;
    for (const std::vector<int>& hierarchies : model.dimensionHierarchies) {
        int flat = hierarchies.front();
        // Takes the hierarchy in which the cell has a member; without one the first hierarchy
        // stands in.
        for (int h : hierarchies)
            if (cell.members.member[h] >= 0) flat = h;
        flats.push_back(flat);
        atoms.push_back(ev.atomsOf(flat, cell.members.member[flat], cell.members.dataOnly[flat] != 0));
        count *= static_cast<double>(atoms.back().size());
    }
    if (count > kMaxWeightedCells)
        refuse(QStringLiteral("a weighted write-back can share a value among at most %1 cells, and this cell has %2")
                   .arg(kMaxWeightedCells, 0, 'f', 0)
                   .arg(count, 0, 'f', 0));
    std::vector<Evaluator::Coord> cells;
    std::vector<double> weights;
    double total = 0;
    // One position per dimension, counted like the digits of a number with the last dimension
    // fastest. Sizes 2 and 3 give (0,0), (0,1), (0,2), (1,0), (1,1), (1,2). A dimension without
    // atoms makes the count 0, so the loop never starts and the write is refused for a total of 0.
    std::vector<size_t> at(atoms.size(), 0);
    for (bool more = count > 0; more;) {
        Evaluator::Coord a = cell;
        for (size_t d = 0; d < atoms.size(); ++d) {
            a.members.member[flats[d]] = atoms[d][at[d]].first;
            a.members.dataOnly[flats[d]] = atoms[d][at[d]].second ? 1 : 0;
        }
        const Evaluator::Scalar s = ev.expression(*weight->root, a);
        if (s.kind == Evaluator::Scalar::Error || s.kind == Evaluator::Scalar::Text)
            refuse(QStringLiteral("its weight cannot be computed at every cell it shares the value among"));
        // A result that is neither a number, a text nor an error weighs 0: its cell gets no share
        // but does not stop the write.
        const double v = s.kind == Evaluator::Scalar::Number ? s.number : 0;
        cells.push_back(std::move(a));
        weights.push_back(v);
        total += v;
        more = false;
        // Advances the last position and carries to the left when it wraps; if every position
        // wraps, `more` stays false and the enumeration ends.
        for (size_t d = atoms.size(); d-- > 0;) {
            if (++at[d] < atoms[d].size()) {
                more = true;
                break;
            }
            at[d] = 0;
        }
    }
    if (total == 0) refuse(QStringLiteral("its weights add up to 0"));
    const double change = w.value - ev.stored(cell).value_or(0);
    std::vector<WritebackEntry> out;
    for (size_t i = 0; i < cells.size(); ++i) {
        const double share = weights[i] / total;
        // Take a value of 100, weights 1 and 3, and stored atoms 30 and 10 that make the cell 40.
        // The allocation sets the atoms to 25 and 75, so the deltas are -5 and 65. The increment
        // spreads the change of 60 as 15 and 45, keeping what was there.
        const double delta = w.allocation == UpdateCubeStatement::WeightedAllocation
                                 ? w.value * share - ev.stored(cells[i]).value_or(0)
                                 : change * share;
        // Atoms that do not change leave no entry, so a weighted write may add none at all.
        if (delta == 0) continue;
        WritebackEntry e;
        e.method = WritebackEntry::Increment;
        e.cell = cells[i].members;
        e.measure = cell.measure.index;
        e.value = delta;
        out.push_back(std::move(e));
    }
    return out;
}

// An equal allocation records the target value itself, while an equal increment records the
// difference: writing 120 over a stored 100 gives 20, and a cell with nothing stored counts as 0.
std::vector<WritebackEntry> entriesFor(KCubeCore& core, Evaluator& ev, const CellWrite& w, const Evaluator::Coord& cell) {
    std::vector<WritebackEntry> entries;
    switch (w.allocation) {
    case UpdateCubeStatement::EqualAllocation:
    case UpdateCubeStatement::EqualIncrement: {
        WritebackEntry e;
        e.cell = entryCell(core.data(), cell.members);
        e.measure = cell.measure.index;
        if (w.allocation == UpdateCubeStatement::EqualAllocation) {
            e.method = WritebackEntry::Allocation;
            e.value = w.value;
        } else {
            e.method = WritebackEntry::Increment;
            e.value = w.value - ev.stored(cell).value_or(0);
        }
        entries.push_back(std::move(e));
        break;
    }
    case UpdateCubeStatement::WeightedAllocation:
    case UpdateCubeStatement::WeightedIncrement: entries = weightedEntries(core, ev, w, cell); break;
    }
    return entries;
}

}  // namespace

void writeCell(KCubeCore& core, Writeback& writeback, const CellWrite& w) {
    Evaluator ev(core);
    const Evaluator::Coord cell = checkedCell(core, ev, w);
    std::vector<WritebackEntry> entries;
    try {
        entries = entriesFor(core, ev, w, cell);
    } catch (const EvalFailure& f) {
        // A failed evaluation is reported as a refusal of the write, in the same wording as the
        // checks.
        refuse(f.reason);
    }
    // Read once, so all entries of one write carry the same time.
    const QDateTime now = vt::clock().localNow();
    for (WritebackEntry& e : entries) {
        e.user = w.user;
        e.written = now;
        writeback.pending.push_back(std::move(e));
    }
}

}  // namespace vt::olap
