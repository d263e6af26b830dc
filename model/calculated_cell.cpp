/*
 * Keeps a calculated cell's definition, which holds one item per cube dimension and says which
 * members of that dimension the cell covers. setTheCube builds it with items that cover all
 * members, checkSubCube narrows one item to a single member, and anyErrors looks for items left
 * half filled. The cube calls addFullCoverageItem and dropItemsFor as dimensions come and go, so
 * the definition follows the cube's dimensions.
 */
#include "model/calculated_cell.h"

#include "model/model_private.h"

namespace vt {

using model::markChanged;
using model::requireObject;

CalculatedCell::CalculatedCell() = default;
CalculatedCell::~CalculatedCell() = default;

bool CalculatedCell::anyErrors() {
    MODEL_TRAP_BEGIN
    requireObject(subCubeDefinition_);
    for (const auto& item : *subCubeDefinition_) {
        // Each kind of member set needs its own field filled: a level, a member, both, or an MDX
        // text. ALL_MEMBERS needs none and falls to the default.
        switch (item->subCubeMemberSet()) {
        case A_SINGLE_LEVEL:
            if (!item->subCubeLevel()) return true;
            break;
        case A_SINGLE_MEMBER:
        case DESCENDANTS_OF_A_MEMBER:
            if (!item->subCubeMember()) return true;
            break;
        case CUSTOM_MDX_EXPRESSION:
            if (item->subCubeMDX().isEmpty()) return true;
            break;
        case DESCENDANTS_OF_A_MEMBER_AT_A_LEVEL:
            if (!item->subCubeLevel() || !item->subCubeMember()) return true;
            break;
        default:
            break;
        }
    }
    return false;
    MODEL_TRAP_END(false)
}

void CalculatedCell::checkSubCube(const MemberRef& aMember) {
    MODEL_TRAP_BEGIN
    if (!aMember || !subCubeDefinition_) return;
    const DimensionRef home = aMember->Dimension();
    requireObject(home);
    for (const auto& item : *subCubeDefinition_) {
        const DimensionRef d = item->subCubeDimension();
        requireObject(d);
        // Dimensions are matched by exact name, and the first match ends the search, so at most
        // one item changes.
        if (d->name() == home->name()) {
            item->setSubCubeMemberSet(A_SINGLE_MEMBER);
            item->setSubCubeMember(aMember);
            return;
        }
    }
    MODEL_TRAP_END()
}

void CalculatedCell::setName(const QString& v) {
    name_ = v;
    markChanged();
}

void CalculatedCell::setTheCube(const CubeRef& aCube) {
    MODEL_TRAP_BEGIN
    requireObject(aCube);
    theCube_ = aCube;
    // A fresh collection replaces the old one, so earlier choices are lost: a cube of three
    // dimensions gives three items, in cube order.
    subCubeDefinition_ = std::make_shared<SubCubeItemCollection>();
    const int n = aCube->dimensionCount();
    for (int i = 1; i <= n; ++i) addFullCoverageItem(aCube->dimensionAt(i));
    markChanged();
    MODEL_TRAP_END()
}

void CalculatedCell::addFullCoverageItem(const DimensionRef& aDimension) {
    requireObject(aDimension);
    requireObject(subCubeDefinition_);
    auto item = std::make_shared<SubCubeDefinitionItem>();
    item->setSubCubeDimension(aDimension);
    item->setSubCubeMember(nullptr);
    // shared_from_this needs the cell to be owned by a shared_ptr already, so setTheCube cannot be
    // called from a constructor.
    item->setCalcCell(shared_from_this());
    item->setSubCubeMemberSet(ALL_MEMBERS);
    // A null name is filed as an empty one. Cube::addDimension forms its key the same way when it
    // looks for clashes.
    subCubeDefinition_->add(item, aDimension->name().isNull() ? QLatin1String("") : aDimension->name());
}

void CalculatedCell::dropItemsFor(const QString& dimensionName) {
    if (!subCubeDefinition_) return;
    // Counts down because a removal shifts the later items: with A, B, B, positions 3 and 2 go and
    // A is still reached at 1.
    for (int i = subCubeDefinition_->count(); i >= 1; --i) {
        const DimensionRef d = subCubeDefinition_->item(i)->subCubeDimension();
        requireObject(d);
        if (d->name() == dimensionName) subCubeDefinition_->remove(i);
    }
}

}  // namespace vt
