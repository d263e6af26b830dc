/*
 * Computes the values of cube cells from stored values, write-back, cell calculations and
 * calculated members. A list of member ids becomes a Coord, open dimensions take default members,
 * and value() runs evalCell() through settle(). evalCell() picks what answers the cell; formulas
 * are walked by eval(), and scalarOf() turns a member or tuple they name into a cell for
 * evalCell() again. The memo, the frames and the waiting cells live in the object and belong to
 * the evaluation under way, so evaluations on one evaluator must follow one another.
 */
#include "olap/evaluator.h"

#include "olap/k_cube_core.h"
#include "olap/olap_error.h"
#include "olap/writeback.h"
#include "runtime/passing_points.h"

#include <algorithm>
#include <cmath>

namespace vt::olap {

namespace {

// Restores the frame stack when an evaluation ends, however it ends.
template <class V>
class FramePush {
public:
    FramePush(V& frames, typename V::value_type frame) : frames_(frames) { frames_.push_back(std::move(frame)); }
    ~FramePush() { frames_.pop_back(); }
    FramePush(const FramePush&) = delete;
    FramePush& operator=(const FramePush&) = delete;

private:
    V& frames_;
};

const QString kErr = QStringLiteral("#ERR");

}  // namespace

Evaluator::Evaluator(KCubeCore& core) : Evaluator(core, calcModelFor(core)) {}

Evaluator::Evaluator(KCubeCore& core, std::shared_ptr<const CalcModel> model)
    : core_(core), data_(core.data()), model_(std::move(model)) {}

Evaluator::~Evaluator() = default;

// ----- cells -----

Evaluator::Coord Evaluator::coordinateOf(std::span<const MemberId> coordinate) const {
    Coord c;
    fillCoordinate(coordinate, c);
    return c;
}

// Assigning reuses the vectors of c. -1 means that no member is named in that hierarchy; of two
// ids in one dimension the later wins, as setMember() clears the dimension first.
void Evaluator::fillCoordinate(std::span<const MemberId> coordinate, Coord& c) const {
    c.members.member.assign(data_.hierarchies.size(), -1);
    c.members.dataOnly.assign(data_.hierarchies.size(), 0);
    c.measure = MemberId{MemberId::Measure, -1, -1};
    c.sets.clear();
    bool measure = false;
    for (const MemberId& id : coordinate) {
        setMember(c, id);
        measure = measure || id.kind == MemberId::Measure || id.kind == MemberId::Calculated;
    }
    // Without a measure the first visible one is taken; if none is visible, measure 0; if the cube
    // has none, -1, which valueOf() answers without evaluating anything.
    if (!measure) {
        const auto visible = core_.visibleMeasures();
        c.measure = MemberId{MemberId::Measure, -1, visible.empty() ? (data_.def.measures.empty() ? -1 : 0) : visible.front()};
    }
}

CellMembers Evaluator::storedMembersOf(std::span<const MemberId> coordinate) const {
    Coord c = coordinateOf(coordinate);
    applyDefaultMembers(c);
    return c.members;
}

void Evaluator::storedMembersOf(std::span<const MemberId> coordinate, Coord& into) const {
    fillCoordinate(coordinate, into);
    applyDefaultMembers(into);
}

// The write-back of one cell's evaluation, asked of the cube once.
class Evaluator::CellWriteback {
public:
    // Raises before the pointer is set: the destructor does not run when the constructor throws,
    // so the pointer would stay behind.
    explicit CellWriteback(Evaluator& e) : e_(e) {
        const Writeback* wb = e.core_.writeback();
        if (wb && !wb->error.isEmpty()) raiseOlap(wb->error);
        e_.cellWriteback_ = wb;
    }
    // Resets to null and not to an earlier pointer, so these objects must not be nested: the inner
    // one would end the outer one's hold.
    ~CellWriteback() { e_.cellWriteback_ = nullptr; }
    CellWriteback(const CellWriteback&) = delete;
    CellWriteback& operator=(const CellWriteback&) = delete;

private:
    Evaluator& e_;
};

const Writeback* Evaluator::writeback() const { return cellWriteback_ ? cellWriteback_ : core_.writeback(); }

CellValue Evaluator::cell(std::span<const MemberId> coordinate, std::span<const std::vector<MemberId>> memberSets) {
    const CellWriteback wb(*this);
    Coord c = coordinateOf(coordinate);
    bool none = false;
    for (const std::vector<MemberId>& set : memberSets) {
        // An empty set holds no facts, so the cell is empty. The other sets are still applied, as
        // setMemberSet() raises on a set with a measure or mixed hierarchies.
        if (set.empty()) none = true;
        else setMemberSet(c, set);
    }
    applyDefaultMembers(c);
    if (none) return CellValue{};
    return valueOf(c);
}

// Default members are not filled in here; storedMembersOf() prepares a coordinate with them.
CellValue Evaluator::cellAt(const Coord& cell) {
    const CellWriteback wb(*this);
    return cellValueAt(cell, nullptr, 0);
}

CellValue Evaluator::cellAt(const Coord& cell, const GridWriteback& grid, size_t at) {
    const CellWriteback wb(*this);
    return cellValueAt(cell, &grid, at);
}

GridWriteback Evaluator::gridWriteback(const GridCells& cells) {
    const CellWriteback wb(*this);
    const Writeback* w = writeback();
    if (!w || !model_->cellCalculations.empty()) return {};
    return writebackOverGrid(data_, *model_, *w, cells);
}

// Unlike gridWriteback(), returns quietly when the write-back has an error: this only prepares,
// and reading a cell raises it.
void Evaluator::prepareGridWriteback(const GridCells& cells) {
    const Writeback* w = core_.loadedWriteback();
    if (!w || !w->error.isEmpty() || !model_->cellCalculations.empty()) return;
    if (prepareWritebackOverGrid(data_, *model_, *w, cells)) passPoint("olap", QStringLiteral("WritebackMadeReady"));
}

CellValue Evaluator::cellValueAt(const Coord& cell, const GridWriteback* grid, size_t at) {
    // A stored cell of a cube without cell calculations is its stored value, as evaluating it
    // gives (a grid reads most of its cells so).
    if (model_->cellCalculations.empty() && cell.measure.kind != MemberId::Calculated && cell.measure.index >= 0) {
        try {
            std::optional<double> v;
            // The grid answers only for a plain measure without sets, and only while it holds the
            // write-back in use now; it is given the cube's own value to start from. Otherwise
            // stored() works out the one cell.
            if (grid && cell.measure.kind == MemberId::Measure && cell.sets.empty() && grid->holds(writeback(), cell.measure.index))
                v = grid->valueAt(at, data_.value(cell.members.member.data(), cell.members.dataOnly.data(), cell.members.member.size(),
                                                  cell.measure.index));
            else
                v = stored(cell);
            return v ? CellValue{CellValue::Value, *v, QString()} : CellValue{};
        } catch (const EvalFailure&) {
            return CellValue{CellValue::Error, 0, kErr};
        }
    }
    return valueOf(cell);
}

void Evaluator::setMembers(Coord& cell, std::span<const MemberId> members) const {
    for (const MemberId& m : members) setMember(cell, m);
}

CellValue Evaluator::valueOf(const Coord& c) {
    if (c.measure.index < 0) return CellValue{};
    const Scalar s = value(c);
    switch (s.kind) {
    case Scalar::Number: return CellValue{CellValue::Value, s.number, QString()};
    case Scalar::Text: {
        CellValue v{CellValue::Value, 0, s.text};
        v.isText = true;
        return v;
    }
    case Scalar::Error: return CellValue{CellValue::Error, 0, s.text};
    case Scalar::Empty: break;
    }
    return CellValue{};
}

// Runs read() without letting formulas nest deeper than kMaxDepth. At the limit evalCell() throws
// a Deferral with the cell it did not enter; that cell is computed here on an empty stack and kept
// in the memo, then whatever needed it runs again and finds it there. Were the limit 3, a chain of
// 8 cells would enter 1 to 3 and put off 4, enter 4 to 6 and put off 7, then compute 7 and 8, then
// 4 to 6, then 1 to 3. read() may thus run several times.
template <class F>
Evaluator::Scalar Evaluator::settle(F&& read) {
    std::vector<Deferral> pending;
    // Cells left waiting when an error ended an earlier evaluation would be taken for recursion in
    // this one.
    waiting_.clear();
    // Drops the last cell put off and the keys that waited for it. Those cells run again next, and
    // evalCell() would report them as recursion if their keys were still in waiting_.
    auto finish = [&] {
        for (const auto& w : pending.back().waiting) waiting_.erase(w.first);
        pending.pop_back();
    };
    for (;;) {
        frames_.clear();
        try {
            if (pending.empty()) return read();
            evalCell(pending.back().cell, pending.back().start);
            finish();
        } catch (Deferral& d) {
            for (const auto& w : d.waiting) waiting_.emplace(w.first, w.second);
            pending.push_back(std::move(d));
        } catch (const EvalFailure&) {
            if (pending.empty()) return Scalar::error(kErr);
            // The cell put off cannot be computed: the cells that need it read that.
            memo_[memoKey(pending.back().cell, pending.back().start)] = Scalar::error(kErr);
            finish();
        }
    }
}

Evaluator::Scalar Evaluator::value(const Coord& cell) {
    // Cleared here and not in settle(), whose repeated runs need the cells already in the memo.
    memo_.clear();
    return settle([&] {
        try {
            return evalCell(cell, 0);
        } catch (const EvalFailure&) {
            return Scalar::error(kErr);
        }
    });
}

std::optional<double> Evaluator::stored(const Coord& cell) {
    if (cell.measure.kind != MemberId::Measure || cell.measure.index < 0) return std::nullopt;
    if (!cell.sets.empty()) return storedOverSets(cell);
    return storedWithWriteback(data_, *model_, writeback(), cell.members, cell.measure.index);
}

std::optional<double> Evaluator::storedOverSets(const Coord& cell) {
    // The members of a set lie apart, so the cells of one member from each set lie apart too and
    // together hold the union of the sets' facts: the measure's function over their values.
    // A set of every top member is the whole hierarchy.
    CellMembers piece = cell.members;
    std::vector<const MemberSet*> parts;
    for (const MemberSet& set : cell.sets) {
        const std::vector<int>& roots = data_.hierarchies[set.hierarchy].roots;
        bool whole = set.members.size() == roots.size();
        for (size_t i = 0; whole && i < roots.size(); ++i)
            whole = set.members[i].kind == MemberId::Regular && set.members[i].index == roots[i];
        if (!whole) parts.push_back(&set);
    }
    // Min and Max keep the least and the greatest piece, every other function adds: pieces of 3
    // and 5 give 3, 5 or 8. Pieces without a value are passed over, and total stays empty if none
    // has one.
    const AggregateFunction function = data_.def.measures[cell.measure.index].function;
    std::optional<double> total;
    // Counts through the combinations like an odometer, the last set turning fastest: sets of 2
    // and 3 members give (0,0), (0,1), (0,2), (1,0), (1,1), (1,2). k reaches 0 when the first
    // place has turned over, or at once when parts is empty, after one piece.
    std::vector<size_t> at(parts.size(), 0);
    for (;;) {
        for (size_t k = 0; k < parts.size(); ++k) {
            const MemberId& m = parts[k]->members[at[k]];
            piece.member[m.hierarchy] = m.index;
            piece.dataOnly[m.hierarchy] = m.kind == MemberId::Data ? 1 : 0;
        }
        if (const std::optional<double> v = storedWithWriteback(data_, *model_, writeback(), piece, cell.measure.index)) {
            if (!total) total = *v;
            else if (function == AggregateFunction::Min) total = std::min(*total, *v);
            else if (function == AggregateFunction::Max) total = std::max(*total, *v);
            else *total += *v;
        }
        size_t k = parts.size();
        while (k > 0 && ++at[k - 1] == parts[k - 1]->members.size()) at[--k] = 0;
        if (k == 0) break;
    }
    return total;
}

Evaluator::Scalar Evaluator::storedScalar(const Coord& cell) {
    const std::optional<double> v = stored(cell);
    return v ? Scalar::of(*v) : Scalar::empty();
}

Evaluator::Scalar Evaluator::expression(const Expr& e, const Coord& cell) {
    memo_.clear();
    return settle([&] {
        try {
            return scalar(e, cell);
        } catch (const EvalFailure&) {
            return Scalar::error(kErr);
        }
    });
}

// Packs the coordinate into bytes: per hierarchy the member's index and a data-only byte, then the
// measure's kind and index, and start. With 4-byte ints a cell over 3 hierarchies takes 3 * 5 + 12
// = 27 bytes. start is in the key because the same cell reads differently from beneath a
// calculation.
std::string Evaluator::memoKey(const Coord& cell, int start) const {
    std::string key;
    const size_t n = cell.members.member.size();
    key.reserve(n * 5 + 16);
    auto put = [&](int v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); };
    for (size_t h = 0; h < n; ++h) {
        put(cell.members.member[h]);
        key.push_back(static_cast<char>(cell.members.dataOnly[h]));
    }
    put(static_cast<int>(cell.measure.kind));
    put(cell.measure.index);
    put(start);
    for (const MemberSet& set : cell.sets) {
        // Marks where a set begins: hierarchy 0 gives -2 and hierarchy 3 gives -5. Member indexes
        // are not negative, so a new set cannot pass for another member of the last one.
        put(-2 - set.hierarchy);
        for (const MemberId& m : set.members) {
            put(m.index);
            key.push_back(static_cast<char>(m.kind));
        }
    }
    return key;
}

void Evaluator::raiseRecursion(const QString& what) const {
    raiseError(kErrRecursion, QStringLiteral("Infinite recursion: the %1 needs its own value").arg(what), olapErrorSource());
}

// Tries the cell calculations from number start on, in the model's order; the first that covers
// the cell and whose condition holds gives the value. Failing that, a calculated member's
// expression does, and failing that, the stored value. Error results are kept in the memo like
// others.
Evaluator::Scalar Evaluator::evalCell(const Coord& cell, int start) {
    // A formula reading its own cell reads what lies beneath it; a cell reached again through
    // other cells needs itself.
    if (!frames_.empty() && frames_.back().cell == cell) {
        // Say calculation 0 is the cell's own value times 1.1, 100 is stored and nothing else
        // covers the cell: the formula's read finds level 0 on top, start becomes 1, 100 comes
        // back and the cell is 110.
        start = std::max(start, frames_.back().level + 1);
    } else {
        for (const Frame& f : frames_)
            if (f.cell == cell) raiseRecursion(*f.what);
    }
    // Levels below calcs are cell calculations, calcs itself is a calculated member's expression.
    // The short way below needs waiting_ empty: a cell that was put off must end up in the memo,
    // or the formula needing it would put it off again without end.
    const int calcs = static_cast<int>(model_->cellCalculations.size());
    // A stored cell no calculation can cover, asked first in an evaluation (each cell of a grid
    // is): nothing in it can ask for the cell again, so it is read without being kept.
    if (start >= calcs && cell.measure.kind != MemberId::Calculated && frames_.empty() && memo_.empty() && waiting_.empty())
        return storedScalar(cell);
    const std::string key = memoKey(cell, start);
    if (auto it = memo_.find(key); it != memo_.end()) return it->second;
    // The formulas that led to a put-off cell are no longer in frames_, so the loop over the
    // frames cannot see them; meeting one of their keys here closes the circle.
    if (!waiting_.empty())
        if (const auto w = waiting_.find(key); w != waiting_.end()) raiseRecursion(*w->second);
    if (frames_.size() >= kMaxDepth) {
        Deferral d{cell, start, {}};
        // The keys are copied, as those in the frames are locals of the calls this throw unwinds;
        // the texts belong to the model and stay pointers.
        for (const Frame& f : frames_) d.waiting.emplace_back(*f.key, f.what);
        throw d;
    }

    Scalar result;
    bool done = false;
    for (int i = start; i < calcs && !done; ++i) {
        const CalcModel::CellCalculation& calc = model_->cellCalculations[i];
        if (!covers(calc, cell)) continue;
        // On the stack for the condition as well as the formula, so both read the cell as it lies
        // beneath this calculation. The frame points at key, which outlives it.
        FramePush<std::vector<Frame>> push(frames_, Frame{cell, i, &calc.what, &key});
        if (calc.broken) {
            result = Scalar::error(kErr);
            done = true;
            break;
        }
        Scalar failure;
        // A false condition hands the cell on to the next calculation; one that cannot be decided
        // makes its error the cell's value.
        if (!condition(calc, cell, failure)) {
            if (failure.kind == Scalar::Error) {
                result = failure;
                done = true;
            }
            continue;
        }
        try {
            result = scalar(*calc.formula, cell);
        } catch (const EvalFailure&) {
            result = Scalar::error(kErr);
        }
        done = true;
    }
    if (!done && cell.measure.kind == MemberId::Calculated) {
        const CalcModel::CalculatedMember& member = model_->calculatedMembers.at(cell.measure.index);
        // The member's own frame has level calcs, and nothing lies beneath its expression. With 2
        // calculations that level is 2, so a read of its own cell comes back with start 3 and is
        // recursion.
        if (start > calcs) raiseRecursion(member.what);
        FramePush<std::vector<Frame>> push(frames_, Frame{cell, calcs, &member.what, &key});
        if (!member.expression) {
            result = Scalar::error(kErr);
        } else {
            try {
                result = scalar(*member.expression, cell);
            } catch (const EvalFailure&) {
                result = Scalar::error(kErr);
            }
        }
        done = true;
    }
    if (!done) result = storedScalar(cell);
    memo_.emplace(key, result);
    return result;
}

// A calculation that covers only some combinations of the sets' members is passed over for the
// whole cell. The combinations are counted through as in storedOverSets().
bool Evaluator::coversSets(const CalcModel::CellCalculation& calc, const Coord& cell) const {
    // Every cell of one member from each set must be covered.
    Coord one = cell;
    one.sets.clear();
    std::vector<size_t> at(cell.sets.size(), 0);
    for (;;) {
        for (size_t k = 0; k < cell.sets.size(); ++k) setMember(one, cell.sets[k].members[at[k]]);
        if (!covers(calc, one)) return false;
        size_t k = cell.sets.size();
        while (k > 0 && ++at[k - 1] == cell.sets[k - 1].members.size()) at[--k] = 0;
        if (k == 0) return true;
    }
}

// The cell must lie in every part, so a calculation without parts covers all cells. A part is met
// by a member listed for its dimension in single, or by a tuple whose members are all current in
// the cell.
bool Evaluator::covers(const CalcModel::CellCalculation& calc, const Coord& cell) const {
    if (!cell.sets.empty()) return coversSets(calc, cell);
    for (const CalcModel::ForPart& part : calc.parts) {
        bool in = false;
        for (const auto& [dimension, members] : part.single) {
            const std::optional<MemberId> m = currentMember(cell, dimension);
            if (m && members.count(CalcModel::keyOf(*m))) {
                in = true;
                break;
            }
        }
        for (size_t t = 0; !in && t < part.tuples.size(); ++t) {
            in = true;
            for (const MemberId& m : part.tuples[t]) {
                const std::optional<MemberId> current = currentMember(cell, dimensionOf(m));
                if (!current || !(*current == m)) {
                    in = false;
                    break;
                }
            }
        }
        if (!in) return false;
    }
    return true;
}

// There are three outcomes: true holds, false with failure untouched does not hold, and false with
// an error in failure could not be decided. Callers pass a fresh failure and look at both.
bool Evaluator::condition(const CalcModel::CellCalculation& calc, const Coord& cell, Scalar& failure) {
    if (!calc.condition) return true;
    Scalar s;
    try {
        s = scalar(*calc.condition, cell);
    } catch (const EvalFailure&) {
        s = Scalar::error(kErr);
    }
    const int t = truth(s);
    if (t < 0) failure = s.kind == Scalar::Error ? s : Scalar::error(kErr);
    return t > 0;
}

// Finds the calculation at which evalCell() would stop, so a broken one, or one whose condition
// ends in an error, counts as found. Null means that no calculation answers the cell.
const CalcModel::CellCalculation* Evaluator::coveringCalculation(const Coord& cell) {
    memo_.clear();
    for (int i = 0; i < static_cast<int>(model_->cellCalculations.size()); ++i) {
        const CalcModel::CellCalculation& calc = model_->cellCalculations[i];
        if (!covers(calc, cell)) continue;
        if (calc.broken || !calc.condition) return &calc;
        const std::string key = memoKey(cell, i);
        const Scalar holds = settle([&] {
            // The same frame as in evalCell(), so that the condition reads beneath calculation i.
            // It is pushed inside the lambda because settle() empties the stack before each run.
            FramePush<std::vector<Frame>> push(frames_, Frame{cell, i, &calc.what, &key});
            Scalar failure;
            return Scalar::of(condition(calc, cell, failure) || failure.kind == Scalar::Error ? 1 : 0);
        });
        if (holds.number != 0) return &calc;
    }
    return nullptr;
}

// ----- coordinates -----

int Evaluator::dimensionOf(const MemberId& m) const {
    if (m.kind == MemberId::Measure || m.kind == MemberId::Calculated) return -1;
    return data_.hierarchies[m.hierarchy].dimension;
}

void Evaluator::setMember(Coord& cell, const MemberId& m) const {
    if (m.kind == MemberId::Measure || m.kind == MemberId::Calculated) {
        cell.measure = m;
        return;
    }
    const int dimension = dimensionOf(m);
    // A member replaces whatever was chosen in its dimension, a set included, so at most one
    // hierarchy of a dimension holds a choice. With hierarchies 2 and 3 in one dimension, setting
    // a member of 3 puts -1 in 2.
    if (!cell.sets.empty())
        std::erase_if(cell.sets, [&](const MemberSet& s) { return data_.hierarchies[s.hierarchy].dimension == dimension; });
    for (int flat : model_->dimensionHierarchies[dimension]) {
        cell.members.member[flat] = -1;
        cell.members.dataOnly[flat] = 0;
    }
    cell.members.member[m.hierarchy] = m.index;
    cell.members.dataOnly[m.hierarchy] = m.kind == MemberId::Data ? 1 : 0;
}

// The list must not be empty, which cell() checks. It is reduced to members that share no facts,
// as storedOverSets() adds their values and would count a shared fact twice.
void Evaluator::setMemberSet(Coord& cell, const std::vector<MemberId>& members) const {
    for (const MemberId& m : members) {
        if (m.kind == MemberId::Measure || m.kind == MemberId::Calculated)
            raiseOlap(QStringLiteral("A set of members of a cell cannot hold a measure"));
        if (m.hierarchy != members.front().hierarchy)
            raiseOlap(QStringLiteral("A set of members of a cell must hold members of one hierarchy"));
    }
    // Members below another member of the set add nothing: a member's own facts (its data member)
    // lie below the member, and below every ancestor.
    const HierarchyData& h = data_.hierarchies[members.front().hierarchy];
    // A subtree is one run of indexes: if member 4 has subtreeEnd 9, members 5 to 8 lie within it
    // and 9 does not. A data member contains only itself; the regular member of the same index
    // contains it.
    auto within = [&](const MemberId& inner, const MemberId& outer) {
        if (outer.kind == MemberId::Data) return inner == outer;
        if (inner.index == outer.index) return inner.kind == MemberId::Data || inner == outer;
        return inner.index > outer.index && inner.index < h.members[outer.index].subtreeEnd;
    };
    std::vector<MemberId> kept;
    for (const MemberId& m : members) {
        bool covered = false;
        for (const MemberId& other : members)
            if (!(other == m) && within(m, other)) covered = true;
        // A member given twice does not cover its own copy, so the search in kept drops the
        // second.
        if (!covered && std::find(kept.begin(), kept.end(), m) == kept.end()) kept.push_back(m);
    }
    // A fixed order gives a set the same memo key however it was listed, and lets storedOverSets()
    // compare it with the roots place by place.
    std::sort(kept.begin(), kept.end(), [](const MemberId& a, const MemberId& b) {
        return a.index != b.index ? a.index < b.index : a.kind < b.kind;
    });
    // Clears the dimension, an earlier set included. If one member is left, the cell is now an
    // ordinary one, whose current member formulas can read.
    setMember(cell, kept.front());
    if (kept.size() == 1) return;
    cell.members.member[kept.front().hierarchy] = -1;
    cell.members.dataOnly[kept.front().hierarchy] = 0;
    // Values in braces are evaluated from left to right, so the hierarchy is read before kept is
    // moved from.
    cell.sets.push_back(MemberSet{kept.front().hierarchy, std::move(kept)});
}

void Evaluator::applyDefaultMembers(Coord& cell) const {
    // Fills only dimensions without any choice, with the first top member of their first
    // hierarchy; if that hierarchy has no top member, -1 stays.
    for (size_t d = 0; d < model_->dimensionHierarchies.size(); ++d) {
        const std::vector<int>& flats = model_->dimensionHierarchies[d];
        if (flats.empty() || inSet(cell, static_cast<int>(d))) continue;
        if (std::any_of(flats.begin(), flats.end(), [&](int f) { return cell.members.member[f] >= 0; })) continue;
        const std::vector<int>& roots = data_.hierarchies[flats.front()].roots;
        if (!roots.empty()) cell.members.member[flats.front()] = roots.front();
    }
}

bool Evaluator::inSet(const Coord& cell, int dimension) const {
    for (const MemberSet& s : cell.sets)
        if (data_.hierarchies[s.hierarchy].dimension == dimension) return true;
    return false;
}

std::optional<MemberId> Evaluator::currentMember(const Coord& cell, int dimension) const {
    if (dimension < 0) return cell.measure;
    // A set has no single current member, so a formula that asks for one fails, and its cell
    // becomes an error.
    if (inSet(cell, dimension)) throw EvalFailure{QStringLiteral("the dimension is given as a set of members")};
    const std::vector<int>& flats = model_->dimensionHierarchies[dimension];
    for (int flat : flats)
        if (cell.members.member[flat] >= 0)
            return MemberId{cell.members.dataOnly[flat] ? MemberId::Data : MemberId::Regular, flat, cell.members.member[flat]};
    // Nothing is chosen, so the answer is the member applyDefaultMembers() would have filled in.
    if (flats.empty() || data_.hierarchies[flats.front()].roots.empty()) return std::nullopt;
    return MemberId{MemberId::Regular, flats.front(), data_.hierarchies[flats.front()].roots.front()};
}

MemberId Evaluator::currentOf(const Coord& cell, int dimension, int hierarchy) const {
    if (dimension < 0) return cell.measure;
    if (hierarchy < 0) {
        const std::optional<MemberId> m = currentMember(cell, dimension);
        if (!m) throw EvalFailure{QStringLiteral("the dimension has no members")};
        return *m;
    }
    if (inSet(cell, data_.hierarchies[hierarchy].dimension))
        throw EvalFailure{QStringLiteral("the dimension is given as a set of members")};
    // When the dimension's member was chosen in another of its hierarchies, this one holds -1 and
    // answers with its own first top member.
    if (cell.members.member[hierarchy] >= 0)
        return MemberId{cell.members.dataOnly[hierarchy] ? MemberId::Data : MemberId::Regular, hierarchy,
                        cell.members.member[hierarchy]};
    const auto& roots = data_.hierarchies[hierarchy].roots;
    if (roots.empty()) throw EvalFailure{QStringLiteral("the hierarchy has no members")};
    return MemberId{MemberId::Regular, hierarchy, roots.front()};
}

MemberId Evaluator::timeMember(const Coord& cell) const {
    if (model_->firstTimeDimension < 0) throw EvalFailure{QStringLiteral("the cube has no time dimension")};
    return currentOf(cell, model_->firstTimeDimension, -1);
}

// ----- values -----

int Evaluator::truth(const Scalar& s) const {
    // 1 is true, 0 is false and -1 undecided, for a text or an error; empty is false. Callers must
    // test for a negative result first, as -1 would pass for true.
    switch (s.kind) {
    case Scalar::Empty: return 0;
    case Scalar::Number: return s.number != 0 ? 1 : 0;
    case Scalar::Text:
    case Scalar::Error: break;
    }
    return -1;
}

Evaluator::Scalar Evaluator::scalarOf(const Val& v, const Coord& ctx) {
    switch (v.kind) {
    case Val::Value: return v.scalar;
    case Val::NullMember: return Scalar::empty();
    case Val::Member: {
        // The member is laid over a copy of the context, so dimensions it does not touch keep
        // their members. evalCell() raises the start of 0 when this is the cell being computed.
        Coord c = ctx;
        setMember(c, v.member);
        return evalCell(c, 0);
    }
    case Val::Tuple: {
        if (v.tupleHasNull) return Scalar::empty();
        Coord c = ctx;
        for (const MemberId& m : v.tuple) setMember(c, m);
        return evalCell(c, 0);
    }
    case Val::Hierarchy: return evalCell(ctx, 0);
    case Val::Set:
    case Val::Level: break;
    }
    throw EvalFailure{QStringLiteral("a set or a level is not a value")};
}

Evaluator::Scalar Evaluator::scalar(const Expr& e, const Coord& ctx) { return scalarOf(eval(e, ctx), ctx); }

double Evaluator::numberArg(const Expr& e, const Coord& ctx) {
    const Scalar s = scalar(e, ctx);
    // Empty counts as 0. An error in the argument becomes a failure, so its own text, such as
    // #DIV/0, gives way to #ERR.
    if (s.kind == Scalar::Empty) return 0;
    if (s.kind != Scalar::Number) throw EvalFailure{QStringLiteral("a number is needed")};
    return s.number;
}

Evaluator::Val Evaluator::eval(const Expr& e, const Coord& ctx) {
    switch (e.op) {
    case ExprOp::Number: return Val::of(Scalar::of(e.number));
    case ExprOp::String: return Val::of(Scalar::ofText(e.text));
    case ExprOp::Reference: return reference(e, ctx);
    case ExprOp::Tuple: {
        Val v;
        v.kind = Val::Tuple;
        for (const Expr* a : e.args) {
            const Val part = eval(*a, ctx);
            // A nested tuple is dissolved into its members, its null mark with them. Order
            // matters: scalarOf() sets the members in turn, and a later one replaces an earlier
            // one of its dimension.
            if (part.kind == Val::Tuple) {
                v.tupleHasNull = v.tupleHasNull || part.tupleHasNull;
                v.tuple.insert(v.tuple.end(), part.tuple.begin(), part.tuple.end());
                continue;
            }
            const std::optional<MemberId> m = toMember(part, ctx);
            if (m)
                v.tuple.push_back(*m);
            else
                v.tupleHasNull = true;
        }
        return v;
    }
    case ExprOp::Set: {
        std::vector<std::vector<MemberId>> out;
        for (const Expr* a : e.args) {
            std::vector<std::vector<MemberId>> part;
            try {
                part = toSet(eval(*a, ctx), ctx);
            } catch (const EvalFailure&) {
                // forSetTuples() turns lenient_ on: a part that fails then adds nothing and the
                // rest still count. Otherwise it fails the whole set.
                if (!lenient_) throw;
            }
            out.insert(out.end(), part.begin(), part.end());
        }
        return Val::ofSet(std::move(out));
    }
    case ExprOp::WholeCube: throw EvalFailure{QStringLiteral("() is not a value")};
    case ExprOp::Negate: {
        const Scalar s = scalar(*e.args[0], ctx);
        if (s.kind == Scalar::Number) return Val::of(Scalar::of(-s.number));
        if (s.kind == Scalar::Text) return Val::of(Scalar::error(kErr));
        return Val::of(s);
    }
    case ExprOp::Not: {
        const Scalar s = scalar(*e.args[0], ctx);
        const int t = truth(s);
        if (t < 0) return Val::of(s.kind == Scalar::Error ? s : Scalar::error(kErr));
        return Val::of(Scalar::of(t ? 0 : 1));
    }
    case ExprOp::And:
    case ExprOp::Or: {
        const Scalar a = scalar(*e.args[0], ctx);
        const int ta = truth(a);
        if (ta < 0) return Val::of(a.kind == Scalar::Error ? a : Scalar::error(kErr));
        // Where the first side decides alone, the second is not evaluated and an error in it does
        // not show: 0 AND x is 0, 1 OR x is 1. Otherwise the result is the truth of the second
        // side.
        if ((e.op == ExprOp::And && !ta) || (e.op == ExprOp::Or && ta)) return Val::of(Scalar::of(ta));
        const Scalar b = scalar(*e.args[1], ctx);
        const int tb = truth(b);
        if (tb < 0) return Val::of(b.kind == Scalar::Error ? b : Scalar::error(kErr));
        return Val::of(Scalar::of(tb));
    }
    case ExprOp::Add:
    case ExprOp::Subtract:
    case ExprOp::Multiply:
    case ExprOp::Divide: return arithmetic(e.op, e, ctx);
    case ExprOp::Equal:
    case ExprOp::NotEqual:
    case ExprOp::Less:
    case ExprOp::Greater:
    case ExprOp::LessEqual:
    case ExprOp::GreaterEqual: return comparison(e.op, e, ctx);
    case ExprOp::IIf: {
        const Scalar c = scalar(*e.args[0], ctx);
        const int t = truth(c);
        if (t < 0) return Val::of(c.kind == Scalar::Error ? c : Scalar::error(kErr));
        // Only the chosen branch is evaluated, so an error in the other does not show. The result
        // stays a Val and may be a member or a set.
        return eval(*e.args[t ? 1 : 2], ctx);
    }
    case ExprOp::Sum:
    case ExprOp::Avg:
    case ExprOp::Min:
    case ExprOp::Max:
    case ExprOp::Count: return aggregate(e.op, e, ctx);
    case ExprOp::CoalesceEmpty: {
        Scalar s;
        for (const Expr* a : e.args) {
            s = scalar(*a, ctx);
            if (s.kind != Scalar::Empty) break;
        }
        return Val::of(s);
    }
    case ExprOp::IsEmpty: return Val::of(Scalar::of(scalar(*e.args[0], ctx).kind == Scalar::Empty ? 1 : 0));
    case ExprOp::CurrentMember:
    case ExprOp::Parent:
    case ExprOp::FirstChild:
    case ExprOp::LastChild:
    case ExprOp::PrevMember:
    case ExprOp::NextMember:
    case ExprOp::FirstSibling:
    case ExprOp::LastSibling:
    case ExprOp::Lag:
    case ExprOp::Lead:
    case ExprOp::Name:
    case ExprOp::Level:
    case ExprOp::UniqueName:
    case ExprOp::Members:
    case ExprOp::Children: return method(e, ctx);
    default: return function(e, ctx);
    }
}

Evaluator::Val Evaluator::arithmetic(ExprOp op, const Expr& e, const Coord& ctx) {
    const Scalar a = scalar(*e.args[0], ctx);
    const Scalar b = scalar(*e.args[1], ctx);
    if (a.kind == Scalar::Error) return Val::of(a);
    if (b.kind == Scalar::Error) return Val::of(b);
    if (a.kind == Scalar::Text || b.kind == Scalar::Text) return Val::of(Scalar::error(kErr));
    const bool ea = a.kind == Scalar::Empty, eb = b.kind == Scalar::Empty;
    switch (op) {
    case ExprOp::Add:
    case ExprOp::Subtract:
        if (ea && eb) return Val::of(Scalar::empty());
        // One side may be empty here and is read through its number, which must be 0 in an empty
        // scalar: 5 minus empty is then 5.
        return Val::of(Scalar::of(op == ExprOp::Add ? a.number + b.number : a.number - b.number));
    case ExprOp::Multiply:
        if (ea || eb) return Val::of(Scalar::empty());
        return Val::of(Scalar::of(a.number * b.number));
    default:
        // The dividend is checked first: empty divided by 0 is empty, while 5 divided by 0 or by
        // empty is #DIV/0.
        if (ea) return Val::of(Scalar::empty());
        if (eb || b.number == 0) return Val::of(Scalar::error(QStringLiteral("#DIV/0")));
        return Val::of(Scalar::of(a.number / b.number));
    }
}

Evaluator::Val Evaluator::comparison(ExprOp op, const Expr& e, const Coord& ctx) {
    Val va = eval(*e.args[0], ctx);
    Val vb = eval(*e.args[1], ctx);
    // A member of a dimension compared with a text stands for its name (a measure for its value).
    auto isMember = [](const Val& v) {
        switch (v.kind) {
        case Val::Member: return v.member.kind == MemberId::Regular || v.member.kind == MemberId::Data;
        case Val::NullMember: return true;
        case Val::Hierarchy: return v.dimension >= 0;
        default: return false;
        }
    };
    auto isText = [](const Val& v) { return v.kind == Val::Value && v.scalar.kind == Scalar::Text; };
    auto asName = [&](const Val& v) -> Scalar {
        const std::optional<MemberId> m = toMember(v, ctx);
        return m ? Scalar::ofText(nameOf(*m)) : Scalar::empty();
    };
    Scalar a, b;
    if (isMember(va) && isText(vb)) {
        a = asName(va);
        b = vb.scalar;
    } else if (isText(va) && isMember(vb)) {
        a = va.scalar;
        b = asName(vb);
    } else {
        a = scalarOf(va, ctx);
        b = scalarOf(vb, ctx);
    }
    if (a.kind == Scalar::Error) return Val::of(a);
    if (b.kind == Scalar::Error) return Val::of(b);
    int order = 0;
    const bool texts = a.kind == Scalar::Text || b.kind == Scalar::Text;
    if (texts) {
        if ((a.kind == Scalar::Number) || (b.kind == Scalar::Number)) return Val::of(Scalar::error(kErr));
        order = a.text.compare(b.text, Qt::CaseInsensitive);  // an empty value is ""
    } else {
        const double x = a.kind == Scalar::Number ? a.number : 0, y = b.kind == Scalar::Number ? b.number : 0;
        order = x < y ? -1 : x > y ? 1 : 0;
    }
    bool r = false;
    switch (op) {
    case ExprOp::Equal: r = order == 0; break;
    case ExprOp::NotEqual: r = order != 0; break;
    case ExprOp::Less: r = order < 0; break;
    case ExprOp::Greater: r = order > 0; break;
    case ExprOp::LessEqual: r = order <= 0; break;
    default: r = order >= 0; break;
    }
    return Val::of(Scalar::of(r ? 1 : 0));
}

Evaluator::Val Evaluator::aggregate(ExprOp op, const Expr& e, const Coord& ctx) {
    const std::vector<std::vector<MemberId>> tuples = setOf(*e.args[0], ctx);
    const Expr* valueExpr = e.args.size() > 1 ? e.args[1] : nullptr;
    bool countEmpty = true;
    // Count's second argument may be a flag instead of an expression. Its first and last
    // characters are cut off before comparing, and valueExpr becomes null so that the loop reads
    // the tuples' cells and does not evaluate the flag.
    if (op == ExprOp::Count && valueExpr && valueExpr->op == ExprOp::Reference && valueExpr->ref.bareWord) {
        const QString flag = valueExpr->ref.text.mid(1, valueExpr->ref.text.size() - 2);
        if (flag.compare(QStringLiteral("EXCLUDEEMPTY"), Qt::CaseInsensitive) == 0 ||
            flag.compare(QStringLiteral("INCLUDEEMPTY"), Qt::CaseInsensitive) == 0) {
            countEmpty = flag.compare(QStringLiteral("INCLUDEEMPTY"), Qt::CaseInsensitive) == 0;
            valueExpr = nullptr;
            if (countEmpty) return Val::of(Scalar::of(static_cast<double>(tuples.size())));
        }
    }
    if (op == ExprOp::Count && countEmpty && !valueExpr) return Val::of(Scalar::of(static_cast<double>(tuples.size())));
    double acc = 0;
    int n = 0;
    // Tuples worth 4, empty and 8 give Sum 12, Avg 6, Min 4, Max 8 and, with EXCLUDEEMPTY, Count
    // 2. The first error or text ends the aggregate, Count included.
    for (const std::vector<MemberId>& t : tuples) {
        Coord c = ctx;
        for (const MemberId& m : t) setMember(c, m);
        const Scalar s = valueExpr ? scalar(*valueExpr, c) : evalCell(c, 0);
        if (s.kind == Scalar::Error) return Val::of(s);
        if (s.kind == Scalar::Text) return Val::of(Scalar::error(kErr));
        if (s.kind == Scalar::Empty) continue;
        switch (op) {
        case ExprOp::Min: acc = n ? std::min(acc, s.number) : s.number; break;
        case ExprOp::Max: acc = n ? std::max(acc, s.number) : s.number; break;
        default: acc += s.number; break;
        }
        ++n;
    }
    if (op == ExprOp::Count) return Val::of(Scalar::of(n));
    // Count has returned by now: a set without values is 0 for Count and empty for the others.
    if (n == 0) return Val::of(Scalar::empty());
    if (op == ExprOp::Avg) acc /= n;
    return Val::of(Scalar::of(acc));
}

// Resolves a set with no cell around it: the coordinate names no members, so a current member read
// here is the dimension's first top member. A failure of the whole expression gives no tuples.
std::vector<std::vector<MemberId>> Evaluator::forSetTuples(const Expr& part) {
    memo_.clear();
    frames_.clear();
    lenient_ = true;
    std::vector<std::vector<MemberId>> out;
    try {
        out = setOf(part, coordinateOf({}));
    } catch (const EvalFailure&) {
        out.clear();
    }
    // Left on, it would make sets in later cell formulas drop their failing parts unnoticed.
    lenient_ = false;
    return out;
}

}  // namespace vt::olap
