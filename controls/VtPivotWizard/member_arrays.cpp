/*
 * Turns lists of tree members into level-by-slot arrays of names, and rewrites those names in
 * place. buildMemberArrays first finds the deepest level and the fullest one to size each array,
 * then a SlotFiller packs every level from slot 0 in the order of the list. fixArray and fixArray2
 * share one walk over the filled entries, while getArray and shrinkArray make copies and leave
 * their source alone.
 */
#include "controls/VtPivotWizard/member_arrays.h"

#include <algorithm>
#include <map>

namespace vt::pivotwizard {

namespace {

// Counts per depth 0 .. maxDepth.
std::vector<int> countPerDepth(const std::vector<ArrayMember>& members, int maxDepth) {
    // Members deeper than maxDepth are not counted, so a level that will not be kept cannot widen
    // the array.
    std::vector<int> counts(maxDepth + 1, 0);
    for (const ArrayMember& m : members)
        if (m.depth >= 0 && m.depth <= maxDepth) ++counts[m.depth];
    return counts;
}

// Puts each text into the first empty slot of its level. Each level's search goes on from where
// the last one stopped (the slots before it are taken), not from the start: a level of tens of
// thousands of members took minutes.
class SlotFiller {
public:
    explicit SlotFiller(VariantArray& a) : a_(a) {}
    void put(int level, const QString& text) {
        // A reference into the map, so the advance of the loop is kept for the next call; a new
        // level starts at 0.
        int& s = from_[level];
        for (; s <= a_.ubound(2); ++s)
            if (a_.at(level, s).isEmpty()) {
                a_.at(level, s) = Variant(text);
                return;
            }
    }

private:
    VariantArray& a_;
    std::map<int, int> from_;
};

int maxDepthOf(const std::vector<ArrayMember>& members) {
    int d = 0;
    for (const ArrayMember& m : members) d = std::max(d, m.depth);
    return d;
}

template <class Edit>
void rewriteEntries(VariantArray& a, Edit edit) {
    // An array that was never allocated has no bounds to walk, and a single row from getArray is
    // left unchanged.
    if (!a.isAllocated() || a.dimensions() != 2) return;
    for (int i = a.lbound(1); i <= a.ubound(1); ++i)
        for (int j = a.lbound(2); j <= a.ubound(2); ++j) {
            Variant& v = a.at(i, j);
            if (v.isEmpty() || !v.isString() || v.toString().isEmpty()) continue;
            QString s = v.toString();
            edit(s);
            v = Variant(s);
        }
}

}  // namespace

// With depths 0, 1, 1, 2 checked and no store cube, lastKept is 1, the counts are 1 and 2, and the
// array is 2 levels by 2 slots; the depth 2 member is left out.
MemberArrays buildMemberArrays(const std::vector<ArrayMember>& checked, const std::vector<ArrayMember>& toHide,
                               bool storeCube, bool topIsAll) {
    MemberArrays out;
    if (!checked.empty()) {
        const int deepest = maxDepthOf(checked);
        const bool keepDeepest = storeCube && topIsAll;
        // With only top level members checked this stays 0, as -1 would leave no row.
        const int lastKept = keepDeepest ? deepest : (deepest > 0 ? deepest - 1 : 0);
        // Under a store all level a single row would be dropped whole: nothing drills then.
        if (!(keepDeepest && lastKept == 0)) {
            const std::vector<int> counts = countPerDepth(checked, lastKept);
            // At least one slot, even when no checked member lies on a kept level; otherwise the
            // upper bound would be -1.
            const int width = std::max(1, *std::max_element(counts.begin(), counts.end()));
            VariantArray drilled(0, lastKept, 0, width - 1);
            SlotFiller filler(drilled);
            for (const ArrayMember& m : checked) {
                const int n = m.depth + 1;
                if ((n > 1 && n - 1 <= lastKept) || (n == 1 && !topIsAll)) {
                    filler.put(n - 1, m.text);
                    out.addDrills = true;
                }
            }
            out.drilled = keepDeepest ? shrinkArray(drilled) : drilled;
        }
    }
    if (!toHide.empty()) {
        const int deepestHidden = maxDepthOf(toHide);
        const std::vector<int> counts = countPerDepth(toHide, deepestHidden);
        const int width = std::max(1, *std::max_element(counts.begin(), counts.end()));
        // Unlike the drilled array, this one keeps the deepest level and an all level.
        out.hidden = VariantArray(0, deepestHidden, 0, width - 1);
        SlotFiller filler(out.hidden);
        for (const ArrayMember& m : toHide) {
            filler.put(m.depth, m.text);
            out.addHidden = true;
        }
    }
    return out;
}

VariantArray getArray(const VariantArray& anArray, int aDepth) {
    const int last = anArray.ubound(2);
    VariantArray row(0, last);
    for (int s = 0; s <= last; ++s) row.at(s) = anArray.at(aDepth, s);
    return row;
}

VariantArray shrinkArray(const VariantArray& anArray) {
    // This is the last row's index, so the loop below stops before that row. At least two rows are
    // needed, which buildMemberArrays ensures by its lastKept test.
    const int rows = anArray.ubound(1);
    const int width = anArray.ubound(2);
    VariantArray out(0, rows - 1, 0, width);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j <= width; ++j) out.at(i, j) = anArray.at(i, j);
    return out;
}

void fixArray(VariantArray& anArray, bool storeCube) {
    rewriteEntries(anArray, [storeCube](QString& s) {
        if (storeCube) {
            s.replace(QStringLiteral("&["), QStringLiteral("["));
            return;
        }
        const int first = s.indexOf(QLatin1Char('['));
        QString out;
        // "[Time].[1997].[Q1]" becomes "[Time].&[1997].&[Q1]". A text without "[" comes out
        // unchanged.
        for (int i = 0; i < s.size(); ++i) {
            if (s[i] == QLatin1Char('[') && i != first) out += QLatin1Char('&');
            out += s[i];
        }
        s = out;
    });
}

void fixArray2(VariantArray& anArray, bool storeCube) {
    if (storeCube) return;
    rewriteEntries(anArray, [](QString& s) {
        // Applied to "[Time].&[1997].&[Q1]" it gives "[Time].[1997].&[Q1]".
        const int at = s.indexOf(QLatin1Char('&'));
        if (at >= 0) s.remove(at, 1);
    });
}

int numElements(const QString& aString) { return static_cast<int>(aString.count(QLatin1Char('['))); }

}  // namespace vt::pivotwizard
