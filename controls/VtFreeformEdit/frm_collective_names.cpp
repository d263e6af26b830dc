/*
 * Lists the levels of one hierarchy and lets the user rename them from a context menu. ShowForm
 * fills the list from theDim and theHie, so both must be set before the call. A right click
 * selects the row under the pointer and opens the menu; its command asks for a name and writes it
 * to the level and to the row. The name in the third column is also the key by which the level is
 * found again, so row and model have to change together.
 */
#include "controls/VtFreeformEdit/frm_collective_names.h"

#include "common/list_columns.h"
#include "controls/VtFreeformEdit/freeform_private.h"
#include "controls/VtFreeformEdit/frm_zoom.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"
#include "ui/latebound.h"

namespace vt::freeform {
namespace {

const char* const kModule = "frmCollectiveNames";

}  // namespace

void frmCollectiveNames::build() {
    setCaption(QStringLiteral("Collective Names"));
    setBorderStyle(ui::vbSizable);
    resizeClient(7200, 4800);
    ui::Label* info = add(lblInfo, {840, 120, 6240, 600});
    info->setCaption(QStringLiteral("You can modify the collective names of a group of members. Right click in the row "
                                    "you wish to modify and edit the collective name."));
    info->setWordWrap(true);
    info->setTag(QStringLiteral("LT"));
    ui::ListView* list = add(lstDims, {120, 840, 6960, 3240});
    list->setView(3);
    list->columnHeaders().add(-1, QString(), QStringLiteral("Dimension"));
    list->columnHeaders().add(-1, QString(), QStringLiteral("Members Sample"));
    list->columnHeaders().add(-1, QString(), QStringLiteral("Collective Name"));
    list->setTag(QStringLiteral("LTRB"));
    list->MouseDown = [this](int16_t b, int16_t, float x, float y) { lstDims_MouseDown(b, x, y); };
    add(butOK, {4560, 4260, 1215, 375})->setCaption(QStringLiteral("OK"));
    add(butClose, {5880, 4260, 1215, 375})->setCaption(QStringLiteral("Close"));
    butOK->setTag(QStringLiteral("RB"));
    butClose->setTag(QStringLiteral("RB"));
    // Hiding ends the modal show and lets ShowForm return. OK and Close do the same, because each
    // rename is already in the model when it is made and there is nothing left to confirm or undo.
    butOK->Click = [this] { hide(); };
    butClose->Click = [this] { hide(); };
    add(mnuLevMenu, {});
    mnuLevMenu->setCaption(QStringLiteral("LevMenu"));
    // The menu serves only as a popup, opened by lstDims_MouseDown, so it must not show on the
    // form itself.
    mnuLevMenu->setVisible(false);
    add(mnuModifyCollectiveName, {}, mnuLevMenu);
    mnuModifyCollectiveName->setCaption(QStringLiteral("Modify Collective Name"));
    mnuModifyCollectiveName->Click = [this] { mnuModifyCollectiveName_Click(); };
    // Null when the sizer's library is not installed; the resize handler then leaves the layout as
    // built here.
    VmSizerCtrl1 = createOptional(*this, QStringLiteral("VmSizer.VmSizerCtrl"), QStringLiteral("VmSizerCtrl1"),
                                  {120, 4260, 450, 450});
}

void frmCollectiveNames::ShowForm() {
    trap({deliverable(), kModule, this}, "Public Sub ShowForm()", [&] {
        fillList();
        show(ui::vbModal);
    });
}

void frmCollectiveNames::fillList() {
    lstDims->listItems().clear();
    // A missing dimension or hierarchy, the measures dimension and a hierarchy without members all
    // leave the list empty, and the form still opens.
    if (theDim && theHie && theDim->dimensionType() != DIMENSION_TYPE_MEASURES && theHie->memberCount() > 0) {
        for (int i = 1; i <= theHie->levelCount(); ++i) {
            const LevelRef l = theHie->levelAt(i);
            QStringList sample;
            // At most three captions are taken, and the dots follow in any case: members A, B, C
            // and D give "A, B, C ...", a single member A gives "A ...", and a level without
            // members gives just " ...". Levels and members count from 1.
            for (int m = 1; m <= std::min(3, l->memberCount()); ++m) sample << l->memberAt(m)->caption();
            ui::ListItem* row = lstDims->listItems().add(-1, QString(), theDim->name());
            row->setSubItem(1, sample.join(QStringLiteral(", ")) + QStringLiteral(" ..."));
            row->setSubItem(2, l->name());
        }
    }
    common::autosizeColumns(deliverable(), lstDims);
    // Ends a wait cursor that may still be on, since the modal show that follows blocks until the
    // user is done.
    mouseNormal();
}

void frmCollectiveNames::Form_Activate() {
    trap({deliverable(), kModule, this}, "Private Sub Form_Activate()", [&] {
        if (deliverable().skipActivation()) return;
        if (VmSizerCtrl1) ui::lateSet(VmSizerCtrl1, QStringLiteral("theControls"), ui::fromQObject(this));
    });
}

void frmCollectiveNames::Form_Resize() {
    trap({deliverable(), kModule, this}, "Private Sub Form_Resize()", [&] {
        if (!VmSizerCtrl1) return;
        ui::lateCall(VmSizerCtrl1, QStringLiteral("doResize"));
        ui::lateSet(VmSizerCtrl1, QStringLiteral("theControls"), ui::fromQObject(this));
    });
}

void frmCollectiveNames::lstDims_MouseDown(int16_t Button, float x, float y) {
    trap({deliverable(), kModule, this}, "Private Sub lstDims_MouseDown(Button As Integer, Shift As Integer, x As Single, y As Single)",
         [&] {
             if (Button != ui::vbRightButton) return;
             ui::ListItem* row = lstDims->hitTest(x, y);
             if (!row) return;
             // Other rows are deselected first so that only the clicked one is marked. The
             // selected item is set as well, because the menu command takes its row from there and
             // not from the click.
             for (int i = 1; i <= lstDims->listItems().count(); ++i) lstDims->listItems().item(i)->setSelected(false);
             row->setSelected(true);
             lstDims->setSelectedItem(row);
             popupMenu(mnuLevMenu);
         });
}

void frmCollectiveNames::mnuModifyCollectiveName_Click() {
    trap({deliverable(), kModule, this}, "Private Sub mnuModifyCollectiveName_Click()", [&] {
        ui::ListItem* row = lstDims->selectedItem();
        if (!row) return;
        const QString oldName = row->subItem(2);
        const QString answer =
            ui::InputBox(QStringLiteral("Collective Name"), QStringLiteral("Modify Collective Name"), oldName);
        // An empty answer changes nothing, so a level cannot get an empty name here.
        if (answer.isEmpty() || !theDim || !theHie) return;
        // Names have to stay unique within the hierarchy, since rows are matched to levels by
        // name. The check comes before any change, so a refused name leaves level and row as they
        // were.
        if (theHie->levelByName(answer)) {
            ui::MsgBox(QStringLiteral("The collective name ") + answer + QStringLiteral(" already exists. Please try again."),
                       kWarningStyle, kErrorTitle);
            return;
        }
        // The old name shown in the row finds the level; if it is no longer there, the row stays
        // unchanged too. After a rename the row must show the new name, or the next rename would
        // look for a level that does not exist.
        const LevelRef l = theHie->levelByName(oldName);
        if (!l) return;
        l->setName(answer);
        row->setSubItem(2, answer);
        common::autosizeColumns(deliverable(), lstDims);
    });
}

}  // namespace vt::freeform
