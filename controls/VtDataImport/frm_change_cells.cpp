#include "frm_change_cells.h"

#include "frm_pick_single_member.h"
#include "import_private.h"
#include "vm_data_import_ctrl.h"

#include "model/cube.h"
#include "model/dimension.h"
#include "model/member.h"
#include "ui/controls/basic.h"
#include "ui/controls/listview.h"
#include "ui/msgbox.h"
#include "ui/windows.h"

namespace vt::dataimport {

using namespace vt::ui;

namespace {

TrapSite formSite(Form* f, const char* name) { return TrapSite{deliverable(), name, f}; }

// The dimension of exactly that name, or nothing.
DimensionRef dimensionNamed(const CubeRef& cube, const QString& name) {
    if (!cube) return nullptr;
    for (int i = 1; i <= cube->dimensionCount(); ++i)
        if (cube->dimensionAt(i)->name() == name) return cube->dimensionAt(i);
    return nullptr;
}

// The member the user picks in the dimension, or nothing when the picker was left otherwise.
MemberRef pickMember(const CubeRef& cube, const QString& dimension) {
    const DimensionRef dim = dimensionNamed(cube, dimension);
    if (!dim) return nullptr;
    const std::optional<MemberRef> chosen = ui::forms(deliverable()).get<frmPickSingleMember>().pick(dim, false);
    return chosen ? *chosen : nullptr;
}

const QString kPendingRefusal =
    QStringLiteral("You cannot assign another member to a member which you have specified to create during the data import process.");

}  // namespace

void frmChangeMember::build() {
    setCaption(QStringLiteral("Change Member"));
    setBorderStyle(vbFixedDialog);
    resizeClient(5400, 2760);
    add(lblDimension, {120, 120, 5160, 255});
    add(lblCurrentMember, {120, 480, 5160, 255});
    add(lblNewMember, {120, 840, 3840, 255});
    add(cmdChangeMember, {4080, 780, 1200, 375})->setCaption(QStringLiteral("Change &Member"));
    add(optThisCell, {120, 1320, 5160, 255})->setCaption(QStringLiteral("Apply just to this cell"));
    add(optAllCells, {120, 1680, 5160, 255})->setCaption(QStringLiteral("Apply to all cells with this value"));
    add(cmdOK, {2880, 2220, 1095, 375})->setCaption(QStringLiteral("&OK"));
    add(cmdCancel, {4080, 2220, 1095, 375})->setCaption(QStringLiteral("&Cancel"));
    cmdChangeMember->Click = [this] { cmdChangeMember_Click(); };
    cmdOK->Click = [this] {
        Result = !NewMemPath.isEmpty();
        hide();
    };
    cmdCancel->Click = [this] {
        Result = false;
        hide();
    };
}

void frmChangeMember::Form_QueryUnload(int16_t& Cancel, int16_t UnloadMode) { Result = false; }

bool frmChangeMember::AllCases() const { return optAllCells->value(); }

void frmChangeMember::ShowForm() {
    trap(formSite(this, "frmChangeMember"), "Public Sub ShowForm()", [&] {
        touch();
        SetWindowPos(hWnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        Result = false;
        NewMemCaption.clear();
        NewMemPath.clear();
        lblDimension->setCaption(QStringLiteral("Dimension : ") + Dimension);
        lblCurrentMember->setCaption(QStringLiteral("Current member : ") + CurrentMemberCaption);
        lblNewMember->setCaption(QString());
        optThisCell->setValue(true);
        show(vbModal);
    });
}

void frmChangeMember::cmdChangeMember_Click() {
    trap(formSite(this, "frmChangeMember"), "Private Sub cmdChangeMember_Click()", [&] {
        const MemberRef m = pickMember(theCube, Dimension);
        if (!m) return;
        NewMemPath = m->fullPathI();
        NewMemCaption = m->caption();
        lblNewMember->setCaption(QStringLiteral("New member : ") + NewMemCaption);
    });
}

void frmChangeDataCellInfo::build() {
    setCaption(QStringLiteral("Data Cell Co-ordinates"));
    setBorderStyle(vbFixedDialog);
    resizeClient(6600, 3600);
    ListView* list = add(lstCoordinates, {120, 120, 6360, 2700});
    list->setView(lvwReport);
    list->columnHeaders().add(-1, QString(), QStringLiteral("Dimension"), 1500);
    list->columnHeaders().add(-1, QString(), QStringLiteral("Member"), 1500);
    list->columnHeaders().add(-1, QString(), QStringLiteral("Full Name"), 2100);
    list->columnHeaders().add(-1, QString(), QStringLiteral("Name"), 1200);
    add(cmdChangeMember, {120, 3060, 1560, 375})->setCaption(QStringLiteral("Change member"));
    add(cmdOK, {4200, 3060, 1095, 375})->setCaption(QStringLiteral("&OK"));
    add(cmdCancel, {5400, 3060, 1095, 375})->setCaption(QStringLiteral("&Cancel"));
    cmdChangeMember->Click = [this] { cmdChangeMember_Click(); };
    list->DblClick = [this] { cmdChangeMember_Click(); };
    cmdOK->Click = [this] {
        ListItems& rows = lstCoordinates->listItems();
        for (int i = 1; i <= rows.count() && i <= CellInformation.Dimensions.size(); ++i) {
            CellInformation.MemberCaptions[i - 1] = rows.item(i)->subItem(1);
            CellInformation.MemberPaths[i - 1] = rows.item(i)->subItem(2);
            CellInformation.Members[i - 1] = rows.item(i)->subItem(3);
        }
        Result = changed_;
        TheControl = nullptr;
        hide();
    };
    cmdCancel->Click = [this] {
        Result = false;
        TheControl = nullptr;
        hide();
    };
}

void frmChangeDataCellInfo::Form_QueryUnload(int16_t& Cancel, int16_t UnloadMode) { Result = false; }

void frmChangeDataCellInfo::ShowForm() {
    trap(formSite(this, "frmChangeDataCellInfo"), "Public Sub ShowForm()", [&] {
        touch();
        SetWindowPos(hWnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        ListItems& rows = lstCoordinates->listItems();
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
        ListItem* row = lstCoordinates->selectedItem();
        if (!row) return;
        if (TheControl && TheControl->MemberToBeCreated(row->text(), row->subItem(1))) {
            MsgBox(kPendingRefusal, kRefusalStyle, QStringLiteral("Error"));
            return;
        }
        const MemberRef m = pickMember(theCube, row->text());
        if (!m || m->name() == row->subItem(3)) return;
        row->setSubItem(1, m->caption());
        row->setSubItem(2, m->fullPathI());
        row->setSubItem(3, m->name());
        changed_ = true;
    });
}

}  // namespace vt::dataimport
