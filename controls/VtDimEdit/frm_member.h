#pragma once
// frmMember: the modal dialog in which the user types a member name. In add mode every OK that
// passes the checks makes one new member (under the tree's selected member, or at the top) and
// the dialog stays open; in rename mode one OK renames the selected member and hides the dialog.
// The dialog changes the model and the tree itself and reports each change to its control
// (aMemberAdded, aMemberRenamed). A refused name changes nothing.

#include "model/model_types.h"
#include "ui/controls/basic.h"
#include "ui/form.h"

#include <QPointer>

namespace vt::ui {
class TreeView;
}

namespace vt::dimedit {

class VmDimEditCtrl;

class frmMember : public ui::Form {
public:
    explicit frmMember(ui::FormSet* set) : Form(set, QStringLiteral("frmMember")) {}

    // Set by the caller before the dialog is shown.
    QString memberName;
    QPointer<ui::TreeView> theTree;
    DimensionRef theDimension;
    QString selectedHier;
    bool renaming = false;
    QPointer<VmDimEditCtrl> theControl;

    ui::Ctl<ui::Label> lblName{this, "lblName"};
    ui::Ctl<ui::TextBox> edtMemberName{this, "edtMemberName"};
    ui::Ctl<ui::Label> lblRenameWarning{this, "lblRenameWarning"};
    ui::Ctl<ui::CommandButton> butOK{this, "butOK"};
    ui::Ctl<ui::CommandButton> butCancel{this, "butCancel"};

protected:
    void build() override;
    void Form_Activate() override;
    void Form_KeyPress(int16_t& KeyAscii) override;
    void Form_QueryUnload(int16_t& Cancel, int16_t UnloadMode) override;
    void Form_Unload(int16_t& Cancel) override;

private:
    void butOK_Click();
    void butCancel_Click();
    void edtMemberName_KeyPress(int16_t& KeyAscii);
    // The checks of steps "other hierarchies", "cube" and "hierarchy"; false (after a message)
    // when the text is refused.
    bool nameAccepted(const QString& T, const MemberRef& renamed);
    void refuse(const QString& message);
    void renameSelected(const QString& T);
    void addMember(const QString& T);
};

}  // namespace vt::dimedit
