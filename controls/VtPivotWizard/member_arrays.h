#pragma once
// The drilled and hidden member arrays of one member tree: two-dimensional arrays (level depth,
// slot), both counted from 0, of member name texts, Empty where no member fills a slot; and the
// rewrites of their names that the pivot table's member assignments try when Excel refuses one.

#include "runtime/variant.h"

#include <QString>
#include <vector>

namespace vt::pivotwizard {

// One member of a tree: its depth in its hierarchy (0 the top level) and the text to write.
struct ArrayMember {
    int depth = 0;
    QString text;
};

struct MemberArrays {
    VariantArray drilled, hidden;  // not allocated when no member goes into them
    bool addDrills = false, addHidden = false;
};

// Builds both arrays from the tree's checked members (tree order) and its members to hide.
// storeCube: the tree shows a store dimension; topIsAll: its top level is an all level.
// The deepest checked level never drills (for a store dimension under an all level that level is
// built and then dropped); the member of an all top level is never drilled.
MemberArrays buildMemberArrays(const std::vector<ArrayMember>& checked, const std::vector<ArrayMember>& toHide,
                               bool storeCube, bool topIsAll);

// Row aDepth of a member array, as a one-dimensional array 0 to (second upper bound).
VariantArray getArray(const VariantArray& anArray, int aDepth);
// A copy without the last row.
VariantArray shrinkArray(const VariantArray& anArray);
// Model names: "&" before every "[" but the first. Store names: every "&[" becomes "[".
void fixArray(VariantArray& anArray, bool storeCube);
// Model names: the first "&" goes. Store names: unchanged.
void fixArray2(VariantArray& anArray, bool storeCube);
// The number of "[" characters.
int numElements(const QString& aString);

}  // namespace vt::pivotwizard
