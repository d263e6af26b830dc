#pragma once
// frmCubeName: the small modal dialog in which the user types the cube's name. The caller puts the
// current name into edtCubeName (all of it selected), shows the dialog modally, reads edtCubeName
// back and unloads it. OK hides the dialog only when the name passes the dialog's check (at most
// 24 characters, none of the forbidden characters, not "Untitled"); an empty name passes, and the
// caller then keeps the old name. Cancel (or Escape) empties the name box and hides the dialog, so
// the caller keeps the old name too. The dialog never touches the cube.

#include "ui/controls/basic.h"
#include "ui/form.h"

namespace vt::cubeedit {

class frmCubeName : public ui::Form {
public:
    explicit frmCubeName(ui::FormSet* set) : Form(set, QStringLiteral("frmCubeName")) {}

    ui::Ctl<ui::Label> Label1{this, "Label1"};
    ui::Ctl<ui::TextBox> edtCubeName{this, "edtCubeName"};
    ui::Ctl<ui::CommandButton> butOK{this, "butOK"};
    ui::Ctl<ui::CommandButton> butCancel{this, "butCancel"};
    // Whether the dialog was left with Cancel (cleared when it loads).
    bool cancelled = false;

    // The dialog's check of a cube name; tells the user why a name is refused.
    bool validateCubeName(const QString& aName);

protected:
    void build() override;
    void Form_Load() override;
    void Form_Activate() override;

private:
    void butOK_Click();
    void butCancel_Click();
};

}  // namespace vt::cubeedit
