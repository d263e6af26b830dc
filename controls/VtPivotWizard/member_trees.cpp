// The member pages: the dimension choosers, one member tree per chosen dimension (a dimension
// editor in selection mode), the default checks, the selection checks and the drilled and hidden
// arrays built from a tree.

#include "controls/VtPivotWizard/vm_pivot_wizard_ctrl.h"

#include "controls/VtPivotWizard/pivot_private.h"

#include "model/cube.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"
#include "olap/k_metadata.h"
#include "olap/k_session.h"
#include "ui/controls/lists.h"
#include "ui/event.h"
#include "ui/factory.h"
#include "ui/latebound.h"
#include "ui/msgbox.h"

namespace vt::pivotwizard {

using namespace vt::ui;

namespace {

// The two TreeType values: the first goes with a model dimension, the second with a store
// dimension.
constexpr int TREE_VANTREL = 0;
constexpr int TREE_PROCLARITY = 1;
// The levelType of an all level, tested on model and store levels alike.
constexpr int kAllLevelType = 1;

// Model collections count from 1. Gives null for a null dimension or one without hierarchies or
// levels, so callers test only the result.
LevelRef topLevelOf(const DimensionRef& d) {
    if (!d || d->hierarchies().count() == 0) return nullptr;
    HierarchyRef h = d->hierarchies().item(1);
    return h->levels().count() > 0 ? h->levels().item(1) : nullptr;
}

// The store counterpart of the function above; these collections count from 0.
olap::KLevelRef topLevelOf(const olap::KDimensionRef& d) {
    if (!d || d->hierarchies().count() == 0) return nullptr;
    auto levels = d->hierarchies().item(0)->levels();
    return levels.count() > 0 ? levels.item(0) : nullptr;
}

// The tree is reached through late-bound properties. One that holds no object, or Nothing, comes
// back as null, which callers read as "shows no dimension".
DimensionRef treeDimension(Control* tree) {
    const Variant v = lateGet(tree, QStringLiteral("Dimension"));
    return v.isObject() && !v.isNothing() ? v.objectAs<Dimension>() : nullptr;
}

olap::KDimensionRef treeKDimension(Control* tree) {
    const Variant v = lateGet(tree, QStringLiteral("K_Dimension"));
    return v.isObject() && !v.isNothing() ? v.objectAs<olap::KDimension>() : nullptr;
}

// The member path of a store member as captions: "[dimension].[top]...[member]".
QString captionPath(const olap::KMemberRef& m, const QString& dimensionCaption) {
    QStringList names;
    // Goes from the member up to the top and prepends each name, so the top comes first.
    for (olap::KMemberRef p = m; p; p = p->parent()) names.prepend(olap::bracketName(p->name()));
    return olap::bracketName(dimensionCaption) + QLatin1Char('.') + names.join(QLatin1Char('.'));
}

// The member of the cube that a model member's captions lead to: from the top of its hierarchy
// down, at each step the member whose name is the caption (letter case aside, as the cube compares
// names). Nothing when the cube has no member there.
olap::KMemberRef cubeMemberByCaptions(const olap::KSessionRef& cube, const DimensionRef& d, const MemberRef& m) {
    const olap::KDimensionRef kd = cube->dimensions().find(d->name());
    if (!kd) return nullptr;
    // The level matters only when the cube's dimension has several hierarchies: its hierarchy's
    // name then picks the matching one. Otherwise the default hierarchy is taken.
    const LevelRef level = m->level();
    const olap::KHierarchyRef h = kd->hierarchies().count() > 1 && level && level->Hierarchy()
                                      ? kd->hierarchy(level->Hierarchy()->name())
                                      : kd->defaultHierarchy();
    if (!h || h->levels().count() == 0) return nullptr;
    QStringList captions;
    for (MemberRef p = m; p; p = p->parent()) captions.prepend(p->caption());
    // For the captions 1997, Q1 the search finds 1997 among the top level's members, then Q1 among
    // the children of 1997. Searching from the top keeps a Q1 of another year from being taken.
    olap::KMemberSetRef candidates = h->levels().item(0)->members();
    olap::KMemberRef found;
    for (const QString& caption : captions) {
        found = candidates->item(caption);
        if (!found) return nullptr;
        candidates = found->children();
    }
    return found;
}

}  // namespace

// Gives null both for an index without an entry and for an entry whose control is null.
ui::Control* VmPivotWizardCtrl::memberTree(int rowsOrCols, int index) const {
    const auto& trees = treesOf(rowsOrCols);
    auto it = trees.find(index);
    return it == trees.end() ? nullptr : it->second.data();
}

QList<int> VmPivotWizardCtrl::memberTreeIndexes(int rowsOrCols) const {
    QList<int> out;
    for (const auto& [i, t] : treesOf(rowsOrCols))
        if (t) out << i;
    return out;
}

// Tree 0 of both kinds has to exist, because newMemberTree takes its place and container from it.
// A message tells the user when one of the trees is missing.
bool VmPivotWizardCtrl::treesAvailable() {
    if (VmDimEditMembers && memberTree(1, 0) && memberTree(2, 0)) return true;
    MsgBox(QStringLiteral("Members cannot be chosen because the dimension editor (VtDimEdit) is not installed."),
           kExclamationStyle, QStringLiteral("Dimension editor missing"));
    return false;
}

// Creates a further tree on the spot of tree 0 (rowsOrCols 1 for rows, otherwise columns) and
// enters it under index. Tree 0 must exist, as it is used without a test. The new tree stays
// hidden until the caller has set it up.
ui::Control* VmPivotWizardCtrl::newMemberTree(int rowsOrCols, int index) {
    Control* first = memberTree(rowsOrCols, 0);
    Control* tree = createControl(*this, kDimEditProgId, QString::fromLatin1(rowsOrCols == 1 ? "VmDimEditRows" : "VmDimEditCols"),
                                  first->geometry(), first->container(), index);
    tree->setVisible(false);
    treesOf(rowsOrCols)[index] = tree;
    return tree;
}

// The loaded source type decides which property is read: a model dimension answers with its name,
// a store dimension with its caption. lstCubeOptions_Click looks trees up by the same two texts,
// so they must stay in step.
bool VmPivotWizardCtrl::treeShowsDimension(Control* tree, QString& name) {
    if (loadedSourceType_ == SELECTION_TYPE_VT_CUBE) {
        DimensionRef d = treeDimension(tree);
        if (!d) return false;
        name = d->name();
        return true;
    }
    olap::KDimensionRef k = treeKDimension(tree);
    if (!k) return false;
    name = k->caption();
    return true;
}

// Counts the checked members of either kind of tree; no tree, or a model tree without a dimension,
// counts as 0.
int VmPivotWizardCtrl::checkedMemberCount(Control* tree) {
    if (!tree) return 0;
    if (loadedSourceType_ == SELECTION_TYPE_VT_CUBE) {
        DimensionRef d = treeDimension(tree);
        return d ? d->selectedMembers().count() : 0;
    }
    return static_cast<int>(objectList(lateGet(tree, QStringLiteral("kSelectedMembers"))).size());
}

// Looks for the tree that shows dimName. When found, pos is its index; otherwise pos is the index
// at which the caller should show the dimension.
bool VmPivotWizardCtrl::dimControlExists(const QString& dimName, int rowsOrCols, int& pos) {
    return trapResult<bool>(site(this),
                            "Private Function dimControlExists(ByVal dimName As String, ByVal rowsOrCols As Byte, pos As Integer) As Boolean",
                            [&](bool& found) {
                                const auto& trees = treesOf(rowsOrCols);
                                int shown = 0, highest = 0;
                                for (const auto& [i, tree] : trees) {
                                    if (!tree) continue;
                                    // Taken before the test for a dimension, so a tree that shows
                                    // none still keeps its index from being given out again.
                                    highest = std::max(highest, i);
                                    QString name;
                                    if (!treeShowsDimension(tree, name)) continue;
                                    ++shown;
                                    if (name == dimName) {
                                        pos = i;
                                        found = true;
                                        return;
                                    }
                                }
                                // A lone tree without a dimension is used first, at index 0.
                                // Otherwise the next index after the highest is given: with trees
                                // 0 and 1 showing other dimensions, pos is 2.
                                pos = (memberTreeIndexes(rowsOrCols).size() == 1 && shown == 0) ? 0 : highest + 1;
                            });
}

// Finds a store dimension by its exact caption; null without a session or a match.
olap::KDimensionRef VmPivotWizardCtrl::getKDimension(const QString& aCaption) {
    return trapResult<olap::KDimensionRef>(site(this), "Private Function getKDimension(ByVal aCaption As String) As KDimension",
                                           [&](olap::KDimensionRef& r) {
                                               if (!olapSession_) return;
                                               const olap::KDimensions dims = olapSession_->dimensions();
                                               for (int i = 0; i < dims.count(); ++i)
                                                   if (dims.item(i)->caption() == aCaption) {
                                                       r = dims.item(i);
                                                       return;
                                                   }
                                           });
}

// Index 0 is the chooser of the single members tree, 1 that of the rows and 2 that of the columns.
// A click first checks the dimension being left, then brings up the tree of the chosen one, or
// sets up a tree for it and checks its default members.
void VmPivotWizardCtrl::lstCubeOptions_Click(int Index) {
    trap(site(this), "Private Sub lstCubeOptions_Click(Index As Integer)", [&] {
        // Set while checkMembersAreSelected moves the chooser back; that selection must not be
        // handled as a choice by the user.
        if (ignoreOptionClick_) return;
        // The dimension being left must have enough members checked. If not, its tree stays in
        // front and checkMembersAreSelected has already put the chooser back.
        if (!currentDimensionName_.isEmpty() && !checkMembersAreSelected(currentDimensionName_)) return;
        const QString caption = lstCubeOptions(Index)->text();
        const bool model = loadedSourceType_ == SELECTION_TYPE_VT_CUBE;
        DimensionRef aDim;
        olap::KDimensionRef kDim;
        if (model)
            aDim = modelCube_->dimensionByName(caption);
        else
            kDim = getKDimension(caption);
        if (model ? !aDim : !kDim) return;
        Control* tree = nullptr;
        if (Index == 0) {
            // This tree is shared by all dimensions of chooser 0, so each click binds it anew and
            // sets the default checks again. currentDimensionName_ is left alone.
            tree = VmDimEditMembers;
        } else {
            const QString name = model ? aDim->name() : kDim->caption();
            currentDimensionName_ = name;
            int pos = 0;
            // A dimension that already has a tree is only brought to the front; returning here
            // keeps the checks the user made instead of setting the defaults again.
            if (dimControlExists(name, Index, pos)) {
                Control* shown = memberTree(Index, pos);
                shown->setVisible(true);
                shown->zOrder(0);
                for (int i : memberTreeIndexes(Index))
                    if (i != pos) memberTree(Index, i)->setVisible(false);
                return;
            }
            // Position 0 means the first tree is still free and is used as it is; any other
            // position needs a new control.
            tree = pos == 0 ? memberTree(Index, 0) : newMemberTree(Index, pos);
            for (int i : memberTreeIndexes(Index))
                if (i != pos) memberTree(Index, i)->setVisible(false);
        }
        if (!tree) return;
        // The type must agree with the property set further down: TREE_VANTREL with Dimension,
        // TREE_PROCLARITY with K_Dimension.
        lateLet(tree, QStringLiteral("TreeType"), Variant(int32_t(model ? TREE_VANTREL : TREE_PROCLARITY)));
        lateLet(tree, QStringLiteral("selectionMode"), Variant(true));
        lateLet(tree, QStringLiteral("parentSelectMode"), Variant(true));
        lateLet(tree, QStringLiteral("readOnly"), Variant(true));
        lateLet(tree, QStringLiteral("SetOLEDragMode"), Variant(false));
        lateLet(tree, QStringLiteral("showBottomBorder"), Variant(false));
        lateLet(tree, QStringLiteral("showTopBorder"), Variant(false));
        tree->setVisible(true);
        tree->zOrder(0);
        if (model)
            lateLet(tree, QStringLiteral("Dimension"), Variant(aDim));
        else
            lateLet(tree, QStringLiteral("K_Dimension"), Variant(kDim));
        // The default checks: the members below an all level, else the top level's members.
        QList<ObjectRef> defaults;
        if (model) {
            LevelRef top = topLevelOf(aDim);
            if (top) {
                // With an all level above Year, the members of Year are checked. An all level
                // without a child level gives its own member, so the defaults are not left empty.
                LevelRef from = (top->levelType() == kAllLevelType && top->childLevel()) ? top->childLevel() : top;
                for (int i = 1; i <= from->memberCount(); ++i) defaults << from->members().item(i);
            }
        } else {
            olap::KLevelRef level0 = topLevelOf(kDim);
            if (level0) {
                auto levels = kDim->hierarchies().item(0)->levels();
                // Under an all level with nothing below it, the all member itself.
                olap::KLevelRef from = (level0->levelType() == kAllLevelType && levels.count() > 1) ? levels.item(1) : level0;
                // Store members count from 0, unlike the model members above, which count from 1.
                olap::KMemberSetRef members = from->members();
                for (int i = 0; i < members->count(); ++i) defaults << members->item(i);
            }
        }
        lateCall(tree, QStringLiteral("CheckMembers"), {objectArray(defaults), false, true});
    });
}

// Tests whether the dimension has enough checked members, on rows in step 4 and on columns in any
// other step. A dimension that no tree shows passes. On failure it shows a message and selects the
// dimension in its chooser again.
bool VmPivotWizardCtrl::checkMembersAreSelected(const QString& aDimension) {
    return trapResult<bool>(site(this), "Private Function checkMembersAreSelected(ByVal aDimension As String) As Boolean", [&](bool& ok) {
        const int rowsOrCols = currentStep_ == 4 ? 1 : 2;
        int pos = 0;
        if (!dimControlExists(aDimension, rowsOrCols, pos)) {
            ok = true;
            return;
        }
        Control* tree = memberTree(rowsOrCols, pos);
        bool isAll = false, hasChildLevel = false;
        int n = 0;
        if (loadedSourceType_ == SELECTION_TYPE_VT_CUBE) {
            LevelRef top = topLevelOf(treeDimension(tree));
            if (top) {
                isAll = top->levelType() == kAllLevelType;
                n = top->memberCount();
                hasChildLevel = top->childLevel() != nullptr;
            }
        } else {
            olap::KDimensionRef k = treeKDimension(tree);
            olap::KLevelRef top = topLevelOf(k);
            if (top) {
                isAll = top->levelType() == kAllLevelType;
                n = top->memberCount();
                // Level numbers count from 0, so number + 1 equals the level count only for the
                // last level. With three levels the top gives 1 against 3, so there is a level
                // below.
                hasChildLevel = top->number() + 1 != k->hierarchies().item(0)->levels().count();
            }
        }
        const int cnt = checkedMemberCount(tree);
        int code = 50016;
        QString title = QStringLiteral("Select Member");
        // One checked member is normally enough.
        bool passes = cnt >= 1;
        // Where an all level has a single member and a level below it, two checked members are
        // needed: a count of 1 is refused, 2 passes. Under a single top member that is not an all
        // level, only the message title changes.
        if (n <= 1 && hasChildLevel) {
            title = QStringLiteral("Select Members");
            if (isAll) {
                code = 50017;
                passes = cnt >= 2;
            }
        }
        if (passes) {
            ok = true;
            return;
        }
        showMessage(code, QString(), title, kCriticalStyle);
        // Selecting an entry below would otherwise run lstCubeOptions_Click, which would check the
        // members and show the message again.
        ignoreOptionClick_ = true;
        ListBox* chooser = lstCubeOptions(rowsOrCols);
        for (int i = 0; i < chooser->listCount(); ++i)
            if (chooser->list(i) == aDimension) {
                chooser->setListIndex(i);
                break;
            }
        // Must be reset after the loop, or all later clicks on the choosers would be ignored.
        ignoreOptionClick_ = false;
    });
}

// Brings the pages back to their empty state: lists cleared, added trees removed, and the
// remaining trees without a dimension.
void VmPivotWizardCtrl::ClearInputBoxes() {
    trap(site(this), "Private Sub ClearInputBoxes()", [&] {
        for (int i = 0; i <= 2; ++i) lstCubeOptions(i)->clear();
        for (int i : lstCubeDetails.indexes()) lstCubeDetails(i)->clear();
        for (int kind : {1, 2}) {
            auto& trees = treesOf(kind);
            for (auto it = trees.begin(); it != trees.end();) {
                // Tree 0 of each kind stays, since newMemberTree needs it as the pattern for later
                // trees. An entry without a control is passed over too.
                if (it->first == 0 || !it->second) {
                    ++it;
                    continue;
                }
                // The pointer is copied first because the map entry is erased below, before the
                // control itself is gone.
                Control* c = it->second;
                c->setVisible(false);
                c->setDetached(true);
                deferDelete(c);
                // erase gives the next iterator, which is why the loop header does not advance.
                it = trees.erase(it);
            }
            if (Control* first = memberTree(kind, 0)) {
                // Detached from both kinds of dimension, so that no tree of an earlier cube is found again.
                lateLet(first, QStringLiteral("Dimension"), Variant::nothing());
                lateLet(first, QStringLiteral("K_Dimension"), Variant::nothing());
            }
        }
        if (VmDimEditMembers) {
            lateLet(VmDimEditMembers, QStringLiteral("Dimension"), Variant::nothing());
            lateLet(VmDimEditMembers, QStringLiteral("K_Dimension"), Variant::nothing());
        }
        // Otherwise the next chooser click would check the members of a dimension from the earlier
        // cube.
        currentDimensionName_.clear();
    });
}

// ----- drilled and hidden arrays -----

MemberArrays VmPivotWizardCtrl::GetTreeDrilledAndHiddenArrays(Control* aDimEditControl, const DimensionRef& aDimension,
                                                              bool useCaptions) {
    // Reads the checked members from the dimension the tree holds and the hidden ones from the
    // tree itself, turns both into depth and name through entry, and leaves the layout to
    // buildMemberArrays.
    return trapResult<MemberArrays>(
        site(this),
        "Private Sub GetTreeDrilledAndHiddenArrays(aDimEditControl As VmDimEditCtrl, aDimension As Dimension, drilledArray, "
        "hiddenArray, addDrills As Boolean, addHidden As Boolean, Optional useCaptions As Boolean = False)",
        [&](MemberArrays& out) {
            // A tree without a dimension falls back on aDimension for the checked members. The
            // name prefix and the top level come from aDimension in either case.
            DimensionRef d = treeDimension(aDimEditControl);
            if (!d) d = aDimension;
            const QString prefix = olap::bracketName(aDimension->name()) + QLatin1Char('.');
            // Built from captions, a member is named as the cube file of the table knows the member
            // its captions give: that cube's member keys need not be the model's names.
            const olap::KSessionRef cube = useCaptions ? pivotCube() : nullptr;
            // The depth is the number of "[" in the path less one: "[1997].[Q1]" has two, so depth
            // 1. The name is the cube's unique name where the captions lead to a member, else the
            // prefixed caption path or, without useCaptions, the prefixed model path.
            auto entry = [&](const MemberRef& m) {
                const QString path = m->fullPath();
                if (const olap::KMemberRef k = cube ? cubeMemberByCaptions(cube, aDimension, m) : nullptr)
                    return ArrayMember{numElements(path) - 1, k->uniqueName()};
                return ArrayMember{numElements(path) - 1, prefix + (useCaptions ? m->fullCaption() : path)};
            };
            std::vector<ArrayMember> checked, hidden;
            MemberCollection selected = d->selectedMembers();
            for (int i = 1; i <= selected.count(); ++i) checked.push_back(entry(selected.item(i)));
            // An object that is not a model member fails the cast and is left out.
            for (const ObjectRef& o : objectList(lateCall(aDimEditControl, QStringLiteral("MembersToBeHidden"))))
                if (auto m = std::dynamic_pointer_cast<Member>(o)) hidden.push_back(entry(m));
            LevelRef top = topLevelOf(aDimension);
            // The false marks model names, so the deepest checked level is left out while building
            // rather than built and then dropped.
            out = buildMemberArrays(checked, hidden, false, top && top->levelType() == kAllLevelType);
        });
}

// The store version: both member lists come from the tree control, and aDimension supplies the
// caption for the paths and the top level.
MemberArrays VmPivotWizardCtrl::GetKTreeDrilledAndHiddenArrays(Control* aDimEditControl, const olap::KDimensionRef& aDimension,
                                                               bool useCaptions) {
    return trapResult<MemberArrays>(
        site(this),
        "Private Sub GetKTreeDrilledAndHiddenArrays(aDimEditControl As VmDimEditCtrl, aDimension As KDimension, drilledArray, "
        "hiddenArray, addDrills As Boolean, addHidden As Boolean, Optional useCaptions As Boolean = False)",
        [&](MemberArrays& out) {
            auto entry = [&](const olap::KMemberRef& m) {
                // Store members know their own depth, so no brackets are counted. The unique name
                // is used unless captions are asked for.
                return ArrayMember{m->levelDepth(), useCaptions ? captionPath(m, aDimension->caption()) : m->uniqueName()};
            };
            std::vector<ArrayMember> checked, hidden;
            for (const ObjectRef& o : objectList(lateGet(aDimEditControl, QStringLiteral("kSelectedMembers"))))
                if (auto m = std::dynamic_pointer_cast<olap::KMember>(o)) checked.push_back(entry(m));
            for (const ObjectRef& o : objectList(lateCall(aDimEditControl, QStringLiteral("MembersToBeHidden"))))
                if (auto m = std::dynamic_pointer_cast<olap::KMember>(o)) hidden.push_back(entry(m));
            olap::KLevelRef top = topLevelOf(aDimension);
            // The true marks a store dimension: under an all level the deepest checked level is
            // then built and dropped again by shrinkArray.
            out = buildMemberArrays(checked, hidden, true, top && top->levelType() == kAllLevelType);
        });
}

}  // namespace vt::pivotwizard
