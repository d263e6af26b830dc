/*
 * Keeps one dimension's hierarchies, settings and worksheet ranges, and answers questions about
 * its members by walking the hierarchies. Hierarchies are filed under a key made from their name,
 * so adding, deleting and renaming must keep key and name in step. The link to the cube is weak
 * and may be empty; when it is there, acting as measures and renaming reach through it to the
 * other dimensions or to the cube's own filing. The setters here call markChanged(), while lookups
 * and counts do not.
 */
#include "model/dimension.h"

#include "model/model_private.h"
#include "runtime/numtext.h"

namespace vt {

using model::keyOf;
using model::markChanged;
using model::requireObject;

Dimension::Dimension() = default;
Dimension::~Dimension() = default;

// Visits the members of each hierarchy in turn, by index from 1. The counts are taken before each
// loop, so f must not add or remove members or hierarchies.
template <class F>
void Dimension::forEachMember(F&& f) {
    const int hierarchyTotal = hierarchies_.count();
    for (int i = 1; i <= hierarchyTotal; ++i) {
        const MemberList& members = hierarchies_.item(i)->members();
        const int memberTotal = members.count();
        for (int j = 1; j <= memberTotal; ++j) f(members.item(j));
    }
}

void Dimension::setActingAsMeasures(bool v) {
    MODEL_TRAP_BEGIN
    actingAsMeasures_ = v;
    CubeRef cube = Cube();
    // Switching this dimension on switches the others off. Those calls pass false and therefore do
    // not enter this loop again.
    if (v && cube) {
        const int n = cube->dimensionCount();
        for (int i = 1; i <= n; ++i) {
            DimensionRef other = cube->dimensionAt(i);
            if (other && other->name() != name_) other->setActingAsMeasures(false);
        }
    }
    markChanged();
    MODEL_TRAP_END()
}

void Dimension::deleteDimensionRange(const QString& sheetName) {
    for (int i = 1; i <= dimensionRanges_.count(); ++i) {
        if (dimensionRanges_.item(i)->theSheet() == sheetName) {
            dimensionRanges_.remove(i);
            break;
        }
    }
    markChanged();
}

void Dimension::deselectAllMembers() {
    forEachMember([](const MemberRef& m) { m->setSelected(false); });
}

DataRangeRef Dimension::dimensionRangeAt(int Index) {
    MODEL_TRAP_BEGIN
    return dimensionRanges_.item(Index);
    MODEL_TRAP_END(nullptr)
}

DataRangeRef Dimension::dimensionRangeForSheet(const QString& sheetName) const {
    for (const auto& r : dimensionRanges_)
        if (r->theSheet() == sheetName) return r;
    return nullptr;
}

void Dimension::setExcelRange(const QString& v) {
    excelRange_ = v;
    markChanged();
}

int Dimension::memberCountInExcelReport() {
    int total = 0;
    forEachMember([&](const MemberRef& m) { total += m->inExcelReport() ? 1 : 0; });
    return total;
}

MemberRef Dimension::memberByName(const QString& memberName) {
    for (const auto& h : hierarchies_)
        if (MemberRef m = h->memberByName(memberName)) return m;
    return nullptr;
}

void Dimension::setMembersWithData(int32_t v) {
    membersWithData_ = v;
    markChanged();
}

QString Dimension::rangeAddress() const {
    QString text;
    for (const auto& r : dimensionRanges_) text += r->theSheet() + QLatin1Char('!') + r->theRange() + QLatin1String("\r\n");
    // Each range adds at least the "!" and the line break, three characters, so only an empty list
    // gives a shorter text. Two ranges give S1!A1, a break, then S2!B2 with no break after it.
    if (text.size() >= 3) text.chop(2);
    return text;
}

void Dimension::addHierarchy(const HierarchyRef& hierarchy) {
    MODEL_TRAP_BEGIN
    requireObject(hierarchy);
    const QString key = keyOf(hierarchy->name());
    // Checked before any change, so a refused duplicate leaves both the collection and the
    // hierarchy's link as they were.
    if (hierarchies_.contains(key))
        raiseError(err::DuplicateKey, QStringLiteral("The dimension %1 already has a hierarchy named %2")
                                          .arg(name_, hierarchies_.item(key)->name()));
    hierarchies_.add(hierarchy, key);
    hierarchy->setDimension(shared_from_this());
    markChanged();
    MODEL_TRAP_END()
}

void Dimension::deleteHierarchy(const HierarchyRef& hierarchyArg) {
    MODEL_TRAP_BEGIN
    const HierarchyRef aHier = hierarchyArg;  // the caller's reference may sit in our collection
    markChanged();
    if (!aHier) return;
    const HierarchyRef* filed = hierarchies_.find(keyOf(aHier->name()));
    // The same name is not enough: the object filed under the key must be this very one, or a
    // namesake from elsewhere would remove ours.
    if (!filed || *filed != aHier)
        raiseError(err::InvalidProcedureCall,
                   QStringLiteral("%1 is not a hierarchy of the dimension %2").arg(aHier->name(), name_));
    while (aHier->levelCount() > 0) {
        const int before = aHier->levelCount();
        aHier->deleteLevel(aHier->levelAt(1));
        if (aHier->levelCount() >= before) break;  // the level could not be deleted
    }
    hierarchies_.remove(keyOf(aHier->name()));
    markChanged();
    MODEL_TRAP_END()
}

void Dimension::setCube(const CubeRef& v) {
    cube_ = v;
    markChanged();
}

void Dimension::setDimensionType(int32_t v) {
    dimensionType_ = v;
    markChanged();
}

HierarchyRef Dimension::hierarchyAt(int Index) {
    MODEL_TRAP_BEGIN
    if (Index > hierarchies_.count()) return nullptr;
    return hierarchies_.item(Index);
    MODEL_TRAP_END(nullptr)
}

HierarchyRef Dimension::hierarchyByName(const QString& hierarchyName) const {
    const HierarchyRef* filed = hierarchies_.find(keyOf(hierarchyName));
    // The filed entry is taken only if its name matches too; otherwise the scan compares every
    // name without regard to case.
    if (filed && equalsNoCase((*filed)->name(), hierarchyName)) return *filed;
    for (const auto& h : hierarchies_)
        if (equalsNoCase(h->name(), hierarchyName)) return h;
    return nullptr;
}

void Dimension::setIsParentChild(bool v) {
    isParentChild_ = v;
    markChanged();
}

int Dimension::memberCount() {
    int total = 0;
    for (const auto& h : hierarchies_) total += h->memberCount();
    return total;
}

void Dimension::setName(const QString& v) {
    MODEL_TRAP_BEGIN
    const QString cleaned = common::removeIllegalChars(v);
    CubeRef cube = Cube();
    if (cube && !name_.isEmpty() && v != name_) {
        // The cube re-files the dimension while name_ still holds the old name; if that raises an
        // error, name_ keeps it. A first name, given while name_ is empty, skips this step.
        cube->renameDimension(name_, cleaned);
        // Only the earliest name is kept: after renaming A to B and B to C it is still A.
        if (nameBeforeRename_.isEmpty()) nameBeforeRename_ = name_;
    }
    name_ = cleaned;
    markChanged();
    MODEL_TRAP_END()
}

void Dimension::setReadOnly(bool v) {
    readOnly_ = v;
    markChanged();
}

void Dimension::selectAllMembers() {
    forEachMember([](const MemberRef& m) { m->setSelected(true); });
}

int Dimension::selectedCount() {
    int total = 0;
    forEachMember([&](const MemberRef& m) { total += m->selected() ? 1 : 0; });
    return total;
}

MemberCollection Dimension::selectedMembers() {
    MemberCollection result;
    MODEL_TRAP_BEGIN
    MemberCollection found;
    for (const auto& h : hierarchies_) {
        // A hierarchy without levels has no members to offer.
        if (h->levelCount() == 0) continue;
        // Only the top level is walked directly; each of its members brings its descendants along,
        // so lower levels need no loop of their own.
        LevelRef top = h->levelAt(1);
        for (int i = 1; i <= top->memberCount(); ++i) {
            const MemberRef m = top->members().item(i);
            std::vector<MemberRef> tree{m};
            model::appendDescendants(m, tree);
            for (const auto& t : tree)
                if (t->selected()) found.add(t, keyOf(t->fullPathI()));
        }
    }
    // The result stays empty until the walk has finished, so an error on the way does not hand out
    // part of the selection.
    result = std::move(found);
    MODEL_TRAP_END(result)
}

void Dimension::setDimensionRange(const DataRangeRef& aDimRange) {
    MODEL_TRAP_BEGIN
    requireObject(aDimRange);
    // A sheet keeps one range: the old one is removed and the new one goes to the end, so
    // replacing a range can change the order.
    for (int i = 1; i <= dimensionRanges_.count(); ++i) {
        if (dimensionRanges_.item(i)->theSheet() == aDimRange->theSheet()) {
            dimensionRanges_.remove(i);
            break;
        }
    }
    dimensionRanges_.add(aDimRange);
    markChanged();
    MODEL_TRAP_END()
}

void Dimension::setHidden(bool v) {
    hidden_ = v;
    markChanged();
}

void Dimension::setDimensionOptions(int32_t v) {
    dimensionOptions_ = v;
    markChanged();
}

void Dimension::setDefaultHierarchyDescription(const QString& v) {
    defaultHierarchyDescription_ = v;
    markChanged();
}

void Dimension::setDefaultHierarchyLogo(const QString& v) {
    defaultHierarchyLogo_ = v;
    markChanged();
}

void Dimension::renameHierarchy(const QString& oldName, const QString& newName) {
    for (int i = 1; i <= hierarchies_.count(); ++i) {
        // Matches because the hierarchy still carries its old name at this point; once the new
        // name was stored, nothing would be found and the key would stay stale.
        if (hierarchies_.item(i)->name() == oldName) {
            model::refileNamed(hierarchies_, i, newName, "hierarchy", name_);
            break;
        }
    }
    markChanged();
}

}  // namespace vt
