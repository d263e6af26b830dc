// The cube's calculated cells, and the look-ups that tell whether a calculated cell covers one data
// cell of the cube given as a set of members (one per dimension).

#include "model/model_private.h"

namespace vt {

using model::markChanged;
using model::requireObject;

void Cube::addCalculatedCell(const CalculatedCellRef& aCalcCell) {
    MODEL_TRAP_BEGIN
    requireObject(aCalcCell);
    // A null name counts as an empty one, so two unnamed cells clash. The cell's definition is
    // taken as it stands; building it is the job of setTheCube.
    const QString key = aCalcCell->name().isNull() ? QLatin1String("") : aCalcCell->name();
    if (calculatedCells_.contains(key))
        raiseError(err::DuplicateKey,
                   QStringLiteral("The cube %1 already has a calculated cell named %2").arg(name_, key));
    calculatedCells_.add(aCalcCell, key);
    markChanged();
    MODEL_TRAP_END()
}

CalculatedCellRef Cube::calculatedCellByName(const QString& name) const {
    // Compares the name each cell has now, not the key it was filed under, and is case-sensitive.
    for (const auto& c : calculatedCells_)
        if (c->name() == name) return c;
    return nullptr;
}

CalculatedCellCollection Cube::calculatedCellsForMember(const QString& memName) {
    CalculatedCellCollection result;
    MODEL_TRAP_BEGIN
    CalculatedCellCollection found;
    for (const auto& c : calculatedCells_) {
        const MemberRef owner = c->belongsToMember();
        if (!owner) continue;
        const DimensionRef d = owner->Dimension();
        requireObject(d);
        // The text must match exactly in the form "[Product].[Cola]": dimension name, then member
        // name, with no levels or parents between. Cells that belong to no member were skipped
        // above.
        if (QLatin1Char('[') + d->name() + QLatin1String("].[") + owner->name() + QLatin1Char(']') == memName)
            found.add(c);
    }
    result = std::move(found);
    MODEL_TRAP_END(result)
}

CalculatedCellRef Cube::calculatedCellAt(int Index) {
    MODEL_TRAP_BEGIN
    return calculatedCells_.item(Index);
    MODEL_TRAP_END(nullptr)
}

CalculatedCellRef Cube::calculatedCellAtSolveOrderPos(int Index) const {
    // Index is compared with the solve order value itself and is not a place in the list: with
    // orders 10 and 20, asking for 2 gives null. On a tie the cell filed first is returned.
    for (const auto& c : calculatedCells_)
        if (c->solveOrder() == Index) return c;
    return nullptr;
}

void Cube::deleteCalculatedCell(const CalculatedCellRef& aCalcCell) {
    MODEL_TRAP_BEGIN
    requireObject(aCalcCell);
    for (int i = 1; i <= calculatedCells_.count(); ++i) {
        // The cell is found by name, not by identity, and at most one is removed. The flag is set
        // even if none matched.
        if (calculatedCells_.item(i)->name() == aCalcCell->name()) {
            calculatedCells_.remove(i);
            break;
        }
    }
    markChanged();
    MODEL_TRAP_END()
}

namespace {

// The member of the set that belongs to the dimension named so, or null.
MemberRef memberOfDimension(const MemberCollection& aMemberSet, const QString& dimensionName) {
    // If the set holds two members of one dimension, the first one counts.
    for (const auto& m : aMemberSet) {
        requireObject(m);
        const DimensionRef d = m->Dimension();
        requireObject(d);
        if (d->name() == dimensionName) return m;
    }
    return nullptr;
}

// The item's member followed by all its descendants.
std::vector<MemberRef> memberAndDescendants(const MemberRef& top) {
    requireObject(top);
    // The list starts with the member itself, so the descendant kinds below can match the top
    // member as well.
    std::vector<MemberRef> list{top};
    model::appendDescendants(top, list);
    return list;
}

bool itemCovers(const SubCubeDefinitionItem& item, const MemberCollection& aMemberSet) {
    const DimensionRef d = item.subCubeDimension();
    requireObject(d);
    // A member set without a member of the item's dimension is not covered by it.
    const MemberRef m = memberOfDimension(aMemberSet, d->name());
    if (!m) return false;
    // Members and levels are compared by name, not by object, so an equal name within the same
    // dimension is enough to match.
    switch (item.subCubeMemberSet()) {
    case ALL_MEMBERS:
        return true;
    case A_SINGLE_MEMBER:
        requireObject(item.subCubeMember());
        return m->name() == item.subCubeMember()->name();
    case A_SINGLE_LEVEL: {
        requireObject(item.subCubeLevel());
        const LevelRef l = m->level();
        requireObject(l);
        return l->name() == item.subCubeLevel()->name();
    }
    // If the item names Europe, with France and Spain below it, a set holding Europe, France or
    // Spain is covered.
    case DESCENDANTS_OF_A_MEMBER:
        for (const auto& c : memberAndDescendants(item.subCubeMember()))
            if (c->name() == m->name()) return true;
        return false;
    case DESCENDANTS_OF_A_MEMBER_AT_A_LEVEL: {
        requireObject(item.subCubeLevel());
        for (const auto& c : memberAndDescendants(item.subCubeMember())) {
            // The level narrows that list: Europe at level Country covers France and Spain but not
            // Europe itself. A member without a level is passed over here, whereas the single
            // level case demands one.
            const LevelRef l = c->level();
            if (c->name() == m->name() && l && l->name() == item.subCubeLevel()->name()) return true;
        }
        return false;
    }
    // CUSTOM_MDX_EXPRESSION ends here: its text is not evaluated, so a cell with such an item
    // covers no member set in these look-ups.
    default:
        return false;
    }
}

}  // namespace

bool Cube::cellCovers(const CalculatedCellRef& cell, const MemberCollection& aMemberSet) {
    const SubCubeItemCollection* items = cell->subCubeDefinition();
    // A cell without a definition covers everything, and so does one whose definition is empty, as
    // the loop then finds nothing to object to.
    if (!items) return true;
    // Every item must agree. With items Product = Cola and Time = all members, the set Cola,
    // January is covered, while Pepsi, January fails on the first item.
    for (const auto& item : *items)
        if (!itemCovers(*item, aMemberSet)) return false;
    return true;
}

bool Cube::isAffectedByCalcCells(const MemberCollection& aMemberSet) { return calcCellAffecting(aMemberSet) != nullptr; }

CalculatedCellRef Cube::calcCellAffecting(const MemberCollection& aMemberSet) {
    MODEL_TRAP_BEGIN
    for (int i = 1; i <= calculatedCells_.count(); ++i) {
        const CalculatedCellRef cell = calculatedCells_.item(i);
        // Cells are tried in the order they are filed, not by solve order, and the first enabled
        // one that covers the set decides.
        if (!cell->enabled() || !cellCovers(cell, aMemberSet)) continue;
        // The cell's condition may exclude members: ":NOT:" followed by the member's name.
        for (const auto& m : aMemberSet)
            if (cell->subCubeConditionDefinition().contains(QStringLiteral(":NOT:") + m->name())) return nullptr;
        return cell;
    }
    return nullptr;
    MODEL_TRAP_END(nullptr)
}

CalculatedCellRef Cube::calculatedCellForCoords(const MemberCollection& aMemberSet) {
    MODEL_TRAP_BEGIN
    for (int i = 1; i <= calculatedCells_.count(); ++i) {
        const CalculatedCellRef cell = calculatedCells_.item(i);
        // Unlike calcCellAffecting, this ignores both the enabled state and the condition, so it
        // also finds cells that are switched off.
        if (cellCovers(cell, aMemberSet)) return cell;
    }
    return nullptr;
    MODEL_TRAP_END(nullptr)
}

}  // namespace vt
