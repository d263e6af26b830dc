#pragma once
// frmPickSingleMember: the modal picker of one member of a dimension. It hosts the dimension
// editor VmDimEditCtrl1 (created by its ProgID, read-only, without borders) and answers through
// Result (a member was chosen, or No Parent) and NoMember (No Parent was pressed). Closing the
// window is a Cancel. The form is hidden, not unloaded, by its buttons, so the editor keeps its
// place between uses.
//
//   auto& picker = ui::forms(deliverable()).get<frmPickSingleMember>();
//   if (auto m = picker.pick(dimension, false)) ... *m is the chosen member (nothing: none chosen) ...

#include "model/model_types.h"
#include "ui/form.h"

#include <QPointer>
#include <optional>

namespace vt::ui {
class CommandButton;
}

namespace vt::dataimport {

// The programmatic identifier of the dimension editor.
inline const QString kDimEditProgId = QStringLiteral("VmDimEdit.VmDimEditCtrl");

class frmPickSingleMember : public ui::Form {
public:
    explicit frmPickSingleMember(ui::FormSet* set) : Form(set, QStringLiteral("frmPickSingleMember")) {}

    bool Result = false;
    bool NoMember = false;
    QPointer<ui::Control> VmDimEditCtrl1;
    ui::Ctl<ui::CommandButton> cmdOk{this, "cmdOk"};
    ui::Ctl<ui::CommandButton> cmdCancel{this, "cmdCancel"};
    ui::Ctl<ui::CommandButton> cmdNoParent{this, "cmdNoParent"};

    // Shows the dimension's members modally. Nothing when the user cancelled or the dimension
    // editor is not installed (the user has been told); otherwise the member chosen, or nothing
    // inside the optional when No Parent was pressed.
    std::optional<MemberRef> pick(const DimensionRef& dimension, bool offerNoParent);

protected:
    void build() override;
    void Form_Load() override;
    void Form_QueryUnload(int16_t& Cancel, int16_t UnloadMode) override;

private:
    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdNoParent_Click();
};

}  // namespace vt::dataimport
