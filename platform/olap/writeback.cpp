#include "olap/writeback.h"

namespace vt::olap {

namespace {

// The one hierarchy of a dimension a cell restricts, or -1.
int restricted(const CalcModel& model, const CellMembers& cell, int dimension) {
    for (int flat : model.dimensionHierarchies[dimension])
        if (cell.member[flat] >= 0) return flat;
    return -1;
}

// Two members of one hierarchy: the deeper one when one lies within the other. A data member
// lies within its parent and the parent's ancestors; nothing lies within a data member but itself.
bool intersectMembers(const HierarchyData& h, int a, bool aData, int b, bool bData, int& out, bool& outData) {
    auto within = [&](int m, int top) { return m >= top && m < h.members[top].subtreeEnd; };
    auto take = [&](int m, bool dataOnly) {
        out = m;
        outData = dataOnly;
        return true;
    };
    if (aData && bData) return a == b && take(a, true);
    if (!aData && !bData) {
        if (within(b, a)) return take(b, false);
        if (within(a, b)) return take(a, false);
        return false;
    }
    if (bData) return within(b, a) && take(b, true);
    return within(a, b) && take(a, true);
}

double atomsOf(const CalcModel& model, int flat, int member, bool dataOnly) {
    return dataOnly ? 1.0 : model.hierarchies[flat].atoms[member];
}

class Stored {
public:
    Stored(const CubeData& data, const CalcModel& model, const Writeback& writeback, int measure)
        : data_(data), model_(model), writeback_(writeback), measure_(measure) {}

    // The value of `cell` with the first `k` entries applied.
    std::optional<double> before(const CellMembers& cell, int k) const {
        double added = 0;
        bool touched = false;
        for (int j = k - 1; j >= 0; --j) {
            const WritebackEntry& e = writeback_.at(j);
            if (e.measure != measure_) continue;
            CellMembers inside;
            if (!intersectCells(data_, model_, cell, e.cell, inside)) continue;
            const double share = atomShare(data_, model_, inside, e.cell);
            if (e.method == WritebackEntry::Increment) {
                added += e.value * share;
                touched = true;
                continue;
            }
            std::optional<double> old;
            if (inside == e.cell) {
                if (!e.before) e.before = before(e.cell, j);
                old = *e.before;
            } else {
                old = before(inside, j);
            }
            return before(cell, j).value_or(0) + added + e.value * share - old.value_or(0);
        }
        const std::optional<double> facts = factValue(cell);
        if (!touched) return facts;
        return facts.value_or(0) + added;
    }

private:
    std::optional<double> factValue(const CellMembers& cell) const {
        std::vector<CellMember> members;
        for (size_t h = 0; h < cell.member.size(); ++h)
            if (cell.member[h] >= 0) members.push_back(CellMember{static_cast<int>(h), cell.member[h], cell.dataOnly[h] != 0});
        return data_.value(members, measure_);
    }

    const CubeData& data_;
    const CalcModel& model_;
    const Writeback& writeback_;
    int measure_;
};

}  // namespace

bool intersectCells(const CubeData& data, const CalcModel& model, const CellMembers& a, const CellMembers& b,
                    CellMembers& out) {
    out.member.assign(a.member.size(), -1);
    out.dataOnly.assign(a.member.size(), 0);
    for (size_t d = 0; d < model.dimensionHierarchies.size(); ++d) {
        const int ha = restricted(model, a, static_cast<int>(d));
        const int hb = restricted(model, b, static_cast<int>(d));
        if (ha < 0 && hb < 0) continue;
        if (ha < 0 || hb < 0) {
            const CellMembers& from = ha < 0 ? b : a;
            const int h = ha < 0 ? hb : ha;
            out.member[h] = from.member[h];
            out.dataOnly[h] = from.dataOnly[h];
            continue;
        }
        if (ha != hb)
            throw EvalFailure{QStringLiteral("written values cannot be compared across the hierarchies of %1")
                                  .arg(data.def.dimensions[d].name)};
        int m = -1;
        bool dataOnly = false;
        if (!intersectMembers(data.hierarchies[ha], a.member[ha], a.dataOnly[ha] != 0, b.member[ha], b.dataOnly[ha] != 0, m,
                              dataOnly))
            return false;
        out.member[ha] = m;
        out.dataOnly[ha] = dataOnly ? 1 : 0;
    }
    return true;
}

double atomShare(const CubeData&, const CalcModel& model, const CellMembers& part, const CellMembers& whole) {
    double share = 1;
    for (size_t h = 0; h < part.member.size(); ++h) {
        if (part.member[h] < 0) continue;
        const double of = whole.member[h] >= 0 ? atomsOf(model, static_cast<int>(h), whole.member[h], whole.dataOnly[h] != 0)
                                               : model.hierarchies[h].totalAtoms;
        if (of > 0) share *= atomsOf(model, static_cast<int>(h), part.member[h], part.dataOnly[h] != 0) / of;
    }
    return share;
}

std::optional<double> storedWithWriteback(const CubeData& data, const CalcModel& model, const Writeback* writeback,
                                          const CellMembers& cell, int measure) {
    static const Writeback none;
    const Writeback& wb = writeback ? *writeback : none;
    return Stored(data, model, wb, measure).before(cell, wb.count());
}

}  // namespace vt::olap
