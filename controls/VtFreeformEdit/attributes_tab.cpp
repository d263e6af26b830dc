// The tab "Attributes": the attributes of one dimension, hierarchy, level or member, read into one
// of four frames when the tab opens and written back when the user leaves it.
//
// The option rows mean what their texts say, both ways: "Allow Siblings With Same Name" 8, "Not
// related to Fact Table" 4, "Unique Key" 2, "Unique Name" 1. The root rows map 1, 2, 4, 7 in
// their order; another stored value shows no row and is kept when no row is chosen. A dimension's
// type is written only when the user changed the type row.

#include "controls/VtFreeformEdit/freeform_private.h"
#include "controls/VtFreeformEdit/vm_freeform_edit_ctrl.h"
#include "model/cube.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"

namespace vt::freeform {
namespace {

// Moves the attributes of one dimension, hierarchy, level or member between the model and the
// controls. The two click handlers show the matching frame, record the target in attrDim_,
// attrHie_, attrLevel_ and attrMember_, fill the controls and only then open the tab. saveAttrInfo
// later finds its target through the same four fields, so they must keep describing the frame on
// screen. The small helpers come in show/read pairs that must agree on what a row number means.
constexpr int32_t kOptionBits[4] = {ALLOWSIBLINGSWITHSAMENAME, NOTRELATEDTOFACTTABLE, UNIQUE_KEY, UNIQUE_NAME};
// The position in this table is the row in cmbRootName, for reading and saving alike. Reordering
// the entries without the rows of the control would store a different root rule than the one
// shown.
constexpr int32_t kRootValues[4] = {ROOT_IF_PARENT_IS_BLANK, ROOT_IF_PARENT_IS_MISSING, ROOT_IF_PARENT_IS_SELF,
                                    ROOT_IF_PARENT_IS_BLANK_OR_SELF_OR_MISSING};
// Runs parallel to kLevelTypeRows: the index is the combo row, so row 2 shows "Month" and stores
// LEVEL_TYPE_MONTH. Extend or reorder both arrays together, along with the literal 10 in the loops
// and range checks.
constexpr int32_t kLevelTypes[10] = {LEVEL_TYPE_YEAR, LEVEL_TYPE_QUARTER, LEVEL_TYPE_MONTH, LEVEL_TYPE_WEEK,
                                     LEVEL_TYPE_DAY,  LEVEL_TYPE_DAYOFWEEK, LEVEL_TYPE_DATE, LEVEL_TYPE_HOUR,
                                     LEVEL_TYPE_MINUTE, LEVEL_TYPE_SECOND};
const char* const kLevelTypeRows[10] = {"Year", "Quarter", "Month", "Week", "Day", "Day Of Week", "Date", "Hour",
                                        "Minute", "Second"};

// Row 0 stands for yes and row 1 for no. With no row chosen, listIndex() is -1 and readYesNo gives
// false.
void showYesNo(ui::ComboBox* c, bool v) { c->setListIndex(v ? 0 : 1); }
bool readYesNo(ui::ComboBox* c) { return c->listIndex() == 0; }

// Each row is tied to one bit by its place in kOptionBits. A stored 10 is 8 + 2, so rows 0 and 2
// are selected and the other two cleared; readOptions turns the same selection back into 8 | 2 =
// 10.
void showOptions(ui::ListBox* l, int32_t bits) {
    for (int i = 0; i < 4; ++i) l->setSelected(i, (bits & kOptionBits[i]) != 0);
}
int32_t readOptions(ui::ListBox* l) {
    int32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        if (l->selected(i)) bits |= kOptionBits[i];
    return bits;
}

// Row = value - 1 (0 or beyond the rows: no row); back: row + 1, no row 0.
void showOrdinal(ui::ComboBox* c, int32_t value) {
    // With five rows, value 3 selects row 2, and readOrdinal returns 2 + 1 = 3. Value 0 selects
    // nothing and comes back as 0. The range test uses the current row count, so the combo must
    // hold its rows before this is called.
    c->setListIndex(value >= 1 && value <= c->listCount() ? value - 1 : -1);
}
int32_t readOrdinal(ui::ComboBox* c) { return c->listIndex() < 0 ? 0 : c->listIndex() + 1; }

// Climbs from the level through its hierarchy to the dimension. A level without a hierarchy, or a
// hierarchy without a dimension, counts as not being a time level.
bool timeLevel(const LevelRef& l) {
    const HierarchyRef h = l->Hierarchy();
    const DimensionRef d = h ? h->Dimension() : nullptr;
    return d && d->dimensionType() == DIMENSION_TYPE_TIME;
}

}  // namespace

void VmFreeformEditCtrl::showAttributeFrame(ui::Frame* frame) {
    // The target is compared with each of the four frames, so showing one hides the other three in
    // the same pass.
    for (ui::Frame* f : {dimensionFrame.get(), hierarchyFrame.get(), levelFrame.get(), memberFrame.get()})
        f->setVisible(f == frame);
}

void VmFreeformEditCtrl::VmCubeEditCtrl1_attributesClicked(const DimensionRef& aDim, const HierarchyRef& aHie,
                                                           const LevelRef& aLev) {
    trap(ctrlSite(this),
         "Private Sub VmCubeEditCtrl1_attributesClicked(ByVal aDim As Dimension, ByVal aHie As Hierarchy, ByVal aLev As level)",
         [&] {
             // The most specific object decides the frame: a level wins even though its dimension
             // and hierarchy may be passed too, and the dimension frame is used only when both
             // others are null.
             if (aLev) {
                 showAttributeFrame(levelFrame);
                 attrDim_ = aDim;
                 attrHie_ = aHie;
                 attrLevel_ = aLev;
             } else if (!aHie) {
                 showAttributeFrame(dimensionFrame);
                 attrDim_ = aDim;
                 attrHie_.reset();
                 attrLevel_.reset();
             } else {
                 showAttributeFrame(hierarchyFrame);
                 attrDim_ = aDim;
                 attrHie_ = aHie;
                 attrLevel_.reset();
             }
             // saveAttrInfo tests the member first. A member left from an earlier visit would
             // receive the values meant for this dimension, hierarchy or level.
             attrMember_.reset();
             cubeReadAttrInfo();
             openTab(TAB_ATTRIBUTES);
         });
}

void VmFreeformEditCtrl::VmDimEditCtrl1_memberAttributes(const DimensionRef& aDim, const MemberRef& aMem) {
    trap(ctrlSite(this), "Private Sub VmDimEditCtrl1_memberAttributes(ByVal aDim As Dimension, ByVal aMem As Member)", [&] {
        showAttributeFrame(memberFrame);
        // Only the member may stay set here, because the other three belong to the frames that are
        // now hidden.
        attrDim_.reset();
        attrHie_.reset();
        attrLevel_.reset();
        attrMember_ = aMem;
        memberReadAttrInfo();
        openTab(TAB_ATTRIBUTES);
    });
}

void VmFreeformEditCtrl::cubeReadAttrInfo() {
    trap(ctrlSite(this), "Private Sub cubeReadAttrInfo()", [&] {
        // Tested from the most specific object upwards, since attrHie_ and attrDim_ are kept
        // alongside attrLevel_. Testing the dimension first would fill the wrong frame for a
        // level.
        if (attrLevel_) {
            levelFrame->setCaption(QStringLiteral("Level ") + attrLevel_->name());
            // The list is rebuilt on each visit. For a level outside a time dimension it stays
            // empty, and saveAttrInfo leaves that level's type alone.
            cmbType(2)->clear();
            if (timeLevel(attrLevel_)) {
                for (int i = 0; i < 10; ++i) {
                    cmbType(2)->addItem(QLatin1String(kLevelTypeRows[i]));
                    if (kLevelTypes[i] == attrLevel_->levelType()) cmbType(2)->setListIndex(i);
                }
            }
            edtAttRollup->setText(attrLevel_->customRollup());
            showYesNo(cmbHidden(2), attrLevel_->hidden());
            showOrdinal(cmbHoleDef, attrLevel_->holeDefinition());
            showOptions(lstLevelOptions, attrLevel_->levelOptions());
            // Clears the row of the level shown before. If the stored value matches none of the
            // four, the combo stays at -1, and saving then skips the root value.
            cmbRootName->setListIndex(-1);
            for (int i = 0; i < 4; ++i)
                if (kRootValues[i] == attrLevel_->rootValue()) cmbRootName->setListIndex(i);
            showYesNo(cmbReadOnly(2), attrLevel_->readOnly());
        } else if (attrHie_) {
            hierarchyFrame->setCaption(QStringLiteral("Hierarchy ") + attrHie_->name());
            showYesNo(cmbHidden(3), attrHie_->hidden());
            showYesNo(cmbReadOnly(3), attrHie_->readOnly());
        } else if (attrDim_) {
            dimensionFrame->setCaption(QStringLiteral("Dimension ") + attrDim_->name());
            showYesNo(cmbHidden(1), attrDim_->hidden());
            showYesNo(cmbReadOnly(1), attrDim_->readOnly());
            showYesNo(cmbParentChild, attrDim_->isParentChild());
            ui::ComboBox* type = cmbType(1);
            type->clear();
            // A measure dimension gets a single row and a disabled combo, so its type can be seen
            // but not changed; saveAttrInfo checks for this type again.
            if (attrDim_->dimensionType() == DIMENSION_TYPE_MEASURES) {
                type->addItem(QStringLiteral("Measure"));
                type->setListIndex(0);
                type->setEnabled(false);
            } else {
                type->addItem(QStringLiteral("Time"));
                type->addItem(QStringLiteral("Category"));
                type->addItem(QStringLiteral("Acting Measure"));
                type->setEnabled(true);
                // Row 2 also takes types that are neither time nor category. As shownDimType_ then
                // holds 2, saving with the row untouched leaves such a type as it was.
                if (attrDim_->dimensionType() == DIMENSION_TYPE_TIME) type->setListIndex(0);
                else if (attrDim_->dimensionType() == DIMENSION_TYPE_CATEGORY && !attrDim_->actingAsMeasures())
                    type->setListIndex(1);
                else type->setListIndex(2);
            }
            // The starting point for the comparison in saveAttrInfo, so it has to be taken after
            // the row has been chosen.
            shownDimType_ = type->listIndex();
            showOptions(lstDimOptions, attrDim_->dimensionOptions());
        }
    });
}

void VmFreeformEditCtrl::memberReadAttrInfo() {
    trap(ctrlSite(this), "Private Sub memberReadAttrInfo()", [&] {
        if (!attrMember_) return;
        memberFrame->setCaption(QStringLiteral("Member ") + attrMember_->name());
        edtAttFormat->setText(attrMember_->format());
        showYesNo(cmbHidden(0), attrMember_->hidden());
        showYesNo(cmbReadOnly(0), attrMember_->readOnly());
        showOrdinal(cmbType(0), attrMember_->measureNumericType());
        showOrdinal(cmbFunction, attrMember_->measureFunction());
        txtCommand->setText(attrMember_->commandExpression());
    });
}

void VmFreeformEditCtrl::saveAttrInfo() {
    trap(ctrlSite(this), "Private Sub saveAttrInfo()", [&] {
        if (attrMember_) {
            attrMember_->setFormat(edtAttFormat->text());
            attrMember_->setHidden(readYesNo(cmbHidden(0)));
            attrMember_->setCommandExpression(txtCommand->text());
            attrMember_->setMeasureFunction(readOrdinal(cmbFunction));
            attrMember_->setMeasureNumericType(readOrdinal(cmbType(0)));
            attrMember_->setReadOnly(readYesNo(cmbReadOnly(0)));
        } else if (attrLevel_) {
            if (timeLevel(attrLevel_)) {
                // The row is an index into kLevelTypes, so row 4 stores LEVEL_TYPE_DAY. A time
                // level with no row chosen is stored as LEVEL_TYPE_NONE.
                const int row = cmbType(2)->listIndex();
                attrLevel_->setLevelType(row >= 0 && row < 10 ? kLevelTypes[row] : LEVEL_TYPE_NONE);
            }
            attrLevel_->setCustomRollup(edtAttRollup->text());
            attrLevel_->setHidden(readYesNo(cmbHidden(2)));
            attrLevel_->setHoleDefinition(readOrdinal(cmbHoleDef));
            attrLevel_->setLevelOptions(readOptions(lstLevelOptions));
            const int root = cmbRootName->listIndex();
            if (root >= 0 && root < 4) attrLevel_->setRootValue(kRootValues[root]);
            attrLevel_->setReadOnly(readYesNo(cmbReadOnly(2)));
        } else if (attrHie_) {
            attrHie_->setHidden(readYesNo(cmbHidden(3)));
            attrHie_->setReadOnly(readYesNo(cmbReadOnly(3)));
        } else if (attrDim_) {
            attrDim_->setHidden(readYesNo(cmbHidden(1)));
            attrDim_->setReadOnly(readYesNo(cmbReadOnly(1)));
            attrDim_->setIsParentChild(readYesNo(cmbParentChild));
            const int row = cmbType(1)->listIndex();
            // Type and acting flag are written as a pair, and only for a real change. Going from
            // row 0 to row 2 stores the category type with the flag true; row 1 stores the same
            // type with the flag false.
            if (attrDim_->dimensionType() != DIMENSION_TYPE_MEASURES && row >= 0 && row != shownDimType_) {
                if (row == 0) {
                    attrDim_->setDimensionType(DIMENSION_TYPE_TIME);
                    attrDim_->setActingAsMeasures(false);
                } else {
                    attrDim_->setDimensionType(DIMENSION_TYPE_CATEGORY);
                    attrDim_->setActingAsMeasures(row == 2);
                }
                // Makes the written row the new starting point, so a second save without another
                // change does not write the type again.
                shownDimType_ = row;
            }
            attrDim_->setDimensionOptions(readOptions(lstDimOptions));
        }
    });
}

}  // namespace vt::freeform
