#pragma once
// A stand-in for the dimension editor in selection mode, registered under its ProgID for the
// wizard's tests: it shows a cube model Dimension or a store KDimension, keeps the checked members
// with the parent-select rule (checking a member checks its ancestors, unchecking one unchecks its
// descendants), and answers CheckMembers, kSelectedMembers and MembersToBeHidden late-bound.

#include "model/dimension.h"
#include "olap/k_metadata.h"
#include "olap/k_types.h"
#include "runtime/variant.h"
#include "ui/usercontrol.h"

#include <QStringList>
#include <vector>

namespace vt::pivotwizard::testing {

class MemberTreeDouble : public ui::UserControl {
    Q_OBJECT
    Q_PROPERTY(vt::Variant Dimension READ dimensionValue WRITE setDimension)
    Q_PROPERTY(vt::Variant K_Dimension READ kDimensionValue WRITE setKDimension)
    Q_PROPERTY(int TreeType READ treeType WRITE setTreeType)
    Q_PROPERTY(bool selectionMode MEMBER selectionMode)
    Q_PROPERTY(bool parentSelectMode MEMBER parentSelectMode)
    Q_PROPERTY(bool readOnly MEMBER readOnly)
    Q_PROPERTY(bool SetOLEDragMode MEMBER oleDrag)
    Q_PROPERTY(bool showTopBorder MEMBER topBorder)
    Q_PROPERTY(bool showBottomBorder MEMBER bottomBorder)
    Q_PROPERTY(vt::Variant kSelectedMembers READ kSelectedMembers)
public:
    using UserControl::UserControl;

    static void registerProgId();

    Variant dimensionValue() const { return dim_ ? Variant(dim_) : Variant::nothing(); }
    void setDimension(const Variant& d);
    Variant kDimensionValue() const { return kDim_ ? Variant(kDim_) : Variant::nothing(); }
    void setKDimension(const Variant& d);
    int treeType() const { return treeType_; }
    void setTreeType(int t) { treeType_ = t; }
    Variant kSelectedMembers() const;
    Q_INVOKABLE void CheckMembers(const vt::Variant& mems, bool uncheck, bool showFirstNode);
    Q_INVOKABLE vt::Variant MembersToBeHidden();

    // The person ticks or clears one member (a model member by its path of names below the top,
    // a store member by its unique name).
    void tick(const QStringList& path, bool on);
    void tickUnique(const QString& uniqueName, bool on);
    void clearAll();
    // The checked members: model full paths, or store unique names, in tree order.
    QStringList checked() const;

    bool selectionMode = false, parentSelectMode = false, readOnly = false, oleDrag = true, topBorder = true,
         bottomBorder = true;
    int dimensionSets = 0;  // how often Dimension or K_Dimension was given a dimension

private:
    void setModel(const MemberRef& m, bool on);
    void setStore(const olap::KMemberRef& m, bool on);
    bool storeChecked(const olap::KMemberRef& m) const;
    DimensionRef dim_;
    olap::KDimensionRef kDim_;
    std::vector<olap::KMemberRef> kChecked_;
    int treeType_ = 0;
};

}  // namespace vt::pivotwizard::testing
