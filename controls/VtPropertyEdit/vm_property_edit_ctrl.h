#pragma once
// VmPropertyEditCtrl: the member property editor of one level. A grid shows a row per member of
// the level (captions in the fixed first column) and a column per member property definition
// (captions in the header row), each cell the member's value of that property. The user types
// into the cells (characters are appended, Backspace takes the last one off, Enter moves down the
// column and on to the next one), adds definitions through frmNewProp and deletes the definition
// of the current column.
//
// Rows and columns reach their member and property by position (row i is the level's i-th member,
// column j its j-th definition), so members or properties with equal captions stay apart.
// Characters below 32 other than Backspace and Enter are not typed into values.
//
// Late-bound members: theLevel (set, a level in a vt::Variant; draws the grid), enabled (let,
// Boolean; False hides the grid and greys both buttons), drawLevel(), addedProp(theProperty);
// events propertyAdded(theProperty) and propertyDeleted().

#include "model/model_types.h"
#include "runtime/variant.h"
#include "ui/controls/basic.h"
#include "ui/controls/flexgrid.h"
#include "ui/usercontrol.h"

namespace vt::propertyedit {

class VmPropertyEditCtrl : public ui::UserControl {
    Q_OBJECT
    Q_CLASSINFO("ProgID", "VmPropertyEdit.VmPropertyEditCtrl")
    Q_PROPERTY(bool enabled READ enabledFlag WRITE setEnabledFlag)
    Q_PROPERTY(vt::Variant theLevel READ theLevelValue WRITE setTheLevelValue)
    Q_CLASSINFO("event 1", "propertyAdded")
    Q_CLASSINFO("event 2", "propertyDeleted")
public:
    using UserControl::UserControl;

    Q_INVOKABLE void addedProp(const vt::Variant& theProperty);
    Q_INVOKABLE void drawLevel();

    bool enabledFlag() const;
    void setEnabledFlag(bool enabled);
    LevelRef theLevel() const;
    void setTheLevel(const LevelRef& aLevel);
    Variant theLevelValue() const;
    void setTheLevelValue(const Variant& v);

    ui::Ctl<ui::FlexGrid> grdProperties{this, "grdProperties"};
    ui::Ctl<ui::CommandButton> butAdd{this, "butAdd"};
    ui::Ctl<ui::CommandButton> butDelete{this, "butDelete"};

Q_SIGNALS:
    void propertyAdded(vt::Variant theProperty);
    void propertyDeleted();

protected:
    void build() override;
    void UserControl_Resize() override;
    void UserControl_Terminate() override;

private:
    void grdProperties_KeyPress(int16_t& KeyAscii);
    void butAdd_Click();
    void butDelete_Click();
    // Stores the current cell's text as its member's value of its column's property.
    void storeCell();
};

}  // namespace vt::propertyedit
