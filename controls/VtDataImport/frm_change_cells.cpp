/*
 * Two modal windows for correcting a report, one for a member cell and one for the co-ordinates of
 * a data cell. Both are hidden rather than unloaded when the user leaves them, so ShowForm clears
 * the state of the last showing before it shows the window again. Picks are held in the labels or
 * list rows together with changed_, and OK turns changed_ into Result. Each way out drops the cube
 * reference, so the caller must set it again before the next showing. Both windows pick members
 * through pickMember, where a null answer means that nothing changes.
 */
#include "frm_change_cells.h"

#include "frm_pick_single_member.h"
#include "import_private.h"
#include "vm_data_import_ctrl.h"

#include "model/cube.h"
#include "model/dimension.h"
#include "model/member.h"
#include "ui/controls/basic.h"
#include "ui/controls/containers.h"
#include "ui/controls/listview.h"
#include "ui/msgbox.h"
#include "ui/windows.h"

namespace vt::dataimport {

using namespace vt::ui;

namespace {

TrapSite formSite(Form* f, const char* name) { return TrapSite{deliverable(), name, f}; }

// The dimension of exactly that name, or nothing.
DimensionRef dimensionNamed(const CubeRef& cube, const QString& name) {
    // Without a cube the answer is null, which pickMember treats like a cancelled picker.
    if (!cube) return nullptr;
    // Dimensions count from 1, so the last index is dimensionCount() itself.
    for (int i = 1; i <= cube->dimensionCount(); ++i)
        if (cube->dimensionAt(i)->name() == name) return cube->dimensionAt(i);
    return nullptr;
}

// The member the user picks in the dimension, or nothing when the picker was left otherwise.
MemberRef pickMember(const CubeRef& cube, const QString& dimension) {
    const DimensionRef dim = dimensionNamed(cube, dimension);
    if (!dim) return nullptr;
    // The picker answers an optional, and both an empty optional and one holding a null member end
    // up as null here, so callers need a single test.
    const std::optional<MemberRef> chosen = ui::forms(deliverable()).get<frmPickSingleMember>().pick(dim, false);
    return chosen ? *chosen : nullptr;
}

const QString kPendingRefusal =
    QStringLiteral("You cannot assign another member to a member which you have specified to create during the data import process.");

}  // namespace

void frmChangeMember::build() {
    setCaption(QStringLiteral("Change Cell Member..."));
    setBorderStyle(vbFixedDialog);
    resizeClient(5400, 2880);
    Frame* details = add(fraCellDetails, {120, 60, 5160, 975});
    details->setCaption(QStringLiteral("Cell Details"));
    add<Label>(QStringLiteral("lblDimensionCaption"), {120, 270, 1440, 255}, details)->setCaption(QStringLiteral("Dimension"));
    add(lblThisDimension, {1680, 270, 3360, 255}, details);
    add<Label>(QStringLiteral("lblMemberCaption"), {120, 600, 1440, 255}, details)->setCaption(QStringLiteral("Current Member"));
    add(lblThisMember, {1680, 600, 3360, 255}, details);
    Frame* apply = add(fraApplyTo, {120, 1140, 3720, 915});
    add(optnThisCellOnly, {120, 240, 3480, 255}, apply)->setCaption(QStringLiteral("Apply just to this cell"));
    add(optnAllCells, {120, 570, 3480, 255}, apply)->setCaption(QStringLiteral("Apply to all cells with this value"));
    add(cmdChangeMember, {3960, 1200, 1320, 375})->setCaption(QStringLiteral("Change &Member"));
    add(cmdOK, {2880, 2340, 1095, 375})->setCaption(QStringLiteral("&OK"));
    add(cmdCancel, {4080, 2340, 1095, 375})->setCaption(QStringLiteral("&Cancel"));
    cmdChangeMember->Click = [this] { cmdChangeMember_Click(); };
    // Both buttons run the same line and read optnAllCells, so the flag comes out right whichever
    // of the two was clicked.
    optnThisCellOnly->Click = [this] { thisCellOnly_ = !optnAllCells->value(); };
    optnAllCells->Click = [this] { thisCellOnly_ = !optnAllCells->value(); };
    cmdOK->Click = [this] {
        // OK without a pick gives false, even when "Apply to all cells with this value" was
        // chosen.
        Result = changed_;
        theCube.reset();
        hide();
    };
    cmdCancel->Click = [this] {
        Result = false;
        theCube.reset();
        hide();
    };
}

void frmChangeMember::Form_QueryUnload(int16_t& Cancel, int16_t UnloadMode) {
    // The close box acts as Cancel; the window stays loaded for its next showing.
    Result = false;
    theCube.reset();
    // Only the close box is turned into hiding. For other reasons Cancel stays as it came, so this
    // handler does not stop the window from being unloaded.
    if (UnloadMode == vbFormControlMenu) {
        Cancel = 1;
        hide();
    }
}

// This still answers after the window is hidden, since only the next ShowForm resets the flag. It
// also keeps the choice after Cancel, so Result has to be looked at first.
bool frmChangeMember::AllCases() const { return !thisCellOnly_; }

void frmChangeMember::ShowForm() {
    trap(formSite(this, "frmChangeMember"), "Public Sub ShowForm()", [&] {
        touch();
        // Only the stacking order changes: the two flags make the call ignore the zero position
        // and size.
        SetWindowPos(hWnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        changed_ = false;
        Result = false;
        optnThisCellOnly->setValue(true);
        // Set directly as well as through the button, so the starting value does not depend on
        // setValue raising Click.
        thisCellOnly_ = true;
        NewMemCaption.clear();
        NewMemPath.clear();
        lblThisDimension->setCaption(Dimension);
        lblThisMember->setCaption(CurrentMemberCaption);
        // Modal: the call returns once a button or the close box hides the window, and the caller
        // can then read Result.
        show(vbModal);
    });
}

// A later pick replaces an earlier one, and a cancelled picker keeps what was picked before. Every
// pick counts as a change, even of the member already shown.
void frmChangeMember::cmdChangeMember_Click() {
    trap(formSite(this, "frmChangeMember"), "Private Sub cmdChangeMember_Click()", [&] {
        const MemberRef m = pickMember(theCube, Dimension);
        if (!m) return;
        NewMemPath = m->fullPathI();
        NewMemCaption = m->caption();
        lblThisMember->setCaption(NewMemCaption);
        changed_ = true;
    });
}

void frmChangeDataCellInfo::build() {
    setCaption(QStringLiteral("Data Cell Information"));
    setBorderStyle(vbFixedDialog);
    resizeClient(6600, 3720);
    Frame* frame = add(fraCoordinates, {120, 60, 6360, 3000});
    frame->setCaption(QStringLiteral("Data Cell Coordinates"));
    ListView* list = add(lstVwDimensions, {120, 240, 4560, 2640}, frame);
    list->setView(lvwReport);
    // The two visible columns share the list's width: for 4560 each gets 2279, together 4558, just
    // inside the list.
    const int half = list->width() / 2 - 1;
    list->columnHeaders().add(-1, QString(), QStringLiteral("Dimension"), half);
    list->columnHeaders().add(-1, QString(), QStringLiteral("Selected Member"), half);
    // The last two columns have no width and so stay out of sight, but their cells carry the
    // member's path and name from ShowForm to OK.
    list->columnHeaders().add(-1, QString(), QStringLiteral("Full Name"), 0);
    list->columnHeaders().add(-1, QString(), QStringLiteral("Name"), 0);
    add(cmdChangeMember, {4800, 240, 1440, 375}, frame)->setCaption(QStringLiteral("Change member"));
    add(cmdOK, {4200, 3240, 1095, 375})->setCaption(QStringLiteral("&OK"));
    add(cmdCancel, {5400, 3240, 1095, 375})->setCaption(QStringLiteral("&Cancel"));
    cmdChangeMember->Click = [this] { cmdChangeMember_Click(); };
    list->DblClick = [this] { cmdChangeMember_Click(); };
    cmdOK->Click = [this] {
        // Without a change CellInformation is left untouched and Result keeps the false that
        // ShowForm gave it.
        if (changed_) {
            Result = true;
            ListItems& rows = lstVwDimensions->listItems();
            // Rows count from 1 and the lists from 0, so row 1 goes back to index 0. This relies
            // on the rows still standing in the order in which ShowForm added them.
            for (int i = 1; i <= rows.count() && i <= CellInformation.Dimensions.size(); ++i) {
                CellInformation.MemberCaptions[i - 1] = rows.item(i)->subItem(1);
                CellInformation.MemberPaths[i - 1] = rows.item(i)->subItem(2);
                CellInformation.Members[i - 1] = rows.item(i)->subItem(3);
            }
        }
        theCube.reset();
        // The control is needed only while the window is up; the caller sets it again, like the
        // cube, for each showing.
        TheControl = nullptr;
        hide();
    };
    cmdCancel->Click = [this] {
        Result = false;
        theCube.reset();
        TheControl = nullptr;
        hide();
    };
}

void frmChangeDataCellInfo::Form_QueryUnload(int16_t& Cancel, int16_t UnloadMode) {
    // The close box acts as Cancel; the window stays loaded for its next showing.
    Result = false;
    theCube.reset();
    TheControl = nullptr;
    if (UnloadMode == vbFormControlMenu) {
        Cancel = 1;
        hide();
    }
}

void frmChangeDataCellInfo::ShowForm() {
    trap(formSite(this, "frmChangeDataCellInfo"), "Public Sub ShowForm()", [&] {
        touch();
        SetWindowPos(hWnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        ListItems& rows = lstVwDimensions->listItems();
        // The rows of the last showing are still in the list, because the window was only hidden.
        rows.clear();
        for (int i = 0; i < CellInformation.Dimensions.size(); ++i) {
            ListItem* row = rows.add(-1, QString(), CellInformation.Dimensions[i]);
            row->setSubItem(1, CellInformation.MemberCaptions.value(i));
            row->setSubItem(2, CellInformation.MemberPaths.value(i));
            row->setSubItem(3, CellInformation.Members.value(i));
        }
        changed_ = false;
        Result = false;
        show(vbModal);
    });
}

void frmChangeDataCellInfo::cmdChangeMember_Click() {
    trap(formSite(this, "frmChangeDataCellInfo"), "Private Sub cmdChangeMember_Click()", [&] {
        ListItem* row = lstVwDimensions->selectedItem();
        if (!row) return;
        // Asked before the picker opens, with the caption the row shows now, which may come from
        // an earlier pick. Without a control the check is skipped.
        if (TheControl && TheControl->MemberToBeCreated(row->text(), row->subItem(1))) {
            MsgBox(kPendingRefusal, kRefusalStyle, QStringLiteral("Error"));
            return;
        }
        const MemberRef m = pickMember(theCube, row->text());
        // Picking the member the row already shows changes nothing. The comparison is with the
        // row, not with the starting member: going from A to B and back to A leaves changed_ true,
        // and OK then reports a change.
        if (!m || m->name() == row->subItem(3)) return;
        // The three cells are changed together, since OK copies each of them back and they must
        // describe the same member.
        row->setSubItem(1, m->caption());
        row->setSubItem(2, m->fullPathI());
        row->setSubItem(3, m->name());
        changed_ = true;
    });
}

}  // namespace vt::dataimport
