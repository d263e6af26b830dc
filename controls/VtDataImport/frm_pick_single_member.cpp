/*
 * Runs the dimension editor control in a modal window and returns the member chosen in it. The
 * buttons only set Result and NoMember and hide the window; pick, which waits in show, then reads
 * the flags and asks the control for its selection. Hiding rather than unloading keeps the control
 * alive for that last step.
 */
#include "frm_pick_single_member.h"

#include "import_private.h"

#include "model/dimension.h"
#include "model/member.h"
#include "ui/windows.h"
#include "ui/controls/basic.h"
#include "ui/factory.h"
#include "ui/latebound.h"
#include "ui/msgbox.h"

namespace vt::dataimport {

using namespace vt::ui;

namespace {
TrapSite formSite(Form* f) { return TrapSite{deliverable(), "frmPickSingleMember", f}; }
}  // namespace

void frmPickSingleMember::build() {
    setCaption(QStringLiteral("Select a member"));
    setBorderStyle(vbFixedDialog);
    resizeClient(4800, 5400);
    // Without the registered control the window is still built, but VmDimEditCtrl1 stays empty and
    // pick refuses to show it.
    if (isProgIdRegistered(kDimEditProgId))
        VmDimEditCtrl1 = createControl(*this, kDimEditProgId, QStringLiteral("VmDimEditCtrl1"), {120, 120, 4560, 4560});
    add(cmdOk, {1080, 4860, 1095, 375})->setCaption(QStringLiteral("&OK"));
    add(cmdCancel, {2280, 4860, 1095, 375})->setCaption(QStringLiteral("&Cancel"));
    add(cmdNoParent, {3480, 4860, 1095, 375})->setCaption(QStringLiteral("No &Parent"));
    // Stays hidden unless the caller of pick offers the choice of no parent.
    cmdNoParent->setVisible(false);
    cmdOk->Click = [this] { cmdOK_Click(); };
    cmdCancel->Click = [this] { cmdCancel_Click(); };
    cmdNoParent->Click = [this] { cmdNoParent_Click(); };
}

void frmPickSingleMember::Form_Load() {
    trap(formSite(this), "Private Sub Form_Load()", [&] {
        SetWindowPos(hWnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        if (!VmDimEditCtrl1) return;
        lateLet(VmDimEditCtrl1, QStringLiteral("readOnly"), true);
        lateLet(VmDimEditCtrl1, QStringLiteral("showBottomBorder"), false);
        lateLet(VmDimEditCtrl1, QStringLiteral("showTopBorder"), false);
    });
}

void frmPickSingleMember::Form_QueryUnload(int16_t& Cancel, int16_t UnloadMode) {
    // However the window is unloaded, pick sees it as cancelled.
    trap(formSite(this), "Private Sub Form_QueryUnload(Cancel As Integer, UnloadMode As Integer)", [&] { Result = false; });
}

void frmPickSingleMember::cmdOK_Click() {
    trap(formSite(this), "Private Sub cmdOK_Click()", [&] {
        Result = true;
        NoMember = false;
        hide();
    });
}

void frmPickSingleMember::cmdCancel_Click() {
    trap(formSite(this), "Private Sub cmdCancel_Click()", [&] {
        Result = false;
        hide();
    });
}

void frmPickSingleMember::cmdNoParent_Click() {
    trap(formSite(this), "Private Sub cmdNoParent_Click()", [&] {
        Result = true;
        NoMember = true;
        hide();
    });
}

std::optional<MemberRef> frmPickSingleMember::pick(const DimensionRef& dimension, bool offerNoParent) {
    touch();
    if (!VmDimEditCtrl1) {
        MsgBox(QStringLiteral("The dimension editor is not installed, so no member can be chosen."), kRefusalStyle,
               QStringLiteral("Error"));
        unload();
        return std::nullopt;
    }
    lateSet(VmDimEditCtrl1, QStringLiteral("Dimension"), Variant(dimension));
    cmdNoParent->setVisible(offerNoParent);
    // Clears an earlier OK, as the window can be used again. NoMember needs no reset: it is read
    // only when Result is true, and both handlers that set Result to true also set NoMember.
    Result = false;
    show(vbModal);
    if (!Result) return std::nullopt;
    // A null member here means no parent was wanted, while the same value from the last line means
    // nothing was selected. Callers tell the two apart by NoMember.
    if (NoMember) return MemberRef();
    if (!VmDimEditCtrl1) return std::nullopt;
    const Variant chosen = lateGet(VmDimEditCtrl1, QStringLiteral("selectedMember"));
    return chosen.isObject() ? chosen.objectAs<Member>() : MemberRef();
}

}  // namespace vt::dataimport
