/*
 * Warns about changed parent members and lets the user change a slice member by double-clicking
 * its cell. sheetDoubleClicked does the main work: it maps the cell to a row of the hidden sheet,
 * shows frmDimTree modally on the matching dimension, then reads the chosen member back from the
 * background axis. The new member goes to both the visible cell and the coordinates sheet before
 * the data is refreshed. The session, command and sheets come from the shared DataEntryState.
 */
#include "addin/frm_data_entry_windows.h"

#include "addin/data_entry_format.h"
#include "addin/data_entry_private.h"
#include "addin/registry_keys.h"
#include "addin/shell_context.h"
#include "common/registry.h"
#include "runtime/trap.h"
#include "sheet/range.h"
#include "sheet/worksheet.h"
#include "ui/factory.h"
#include "ui/latebound.h"
#include "ui/windows.h"

namespace vt::vtmain {

namespace {
const QString kDimTreeProgId = QStringLiteral("KDimTreeCtrl.KDimTree");
}

// ---- frmParentChanged

void frmParentChanged::build() {
    setCaption(QStringLiteral("Parent Value Changed"));
    setBorderStyle(ui::vbFixedDialog);
    setMinButton(false);
    setMaxButton(false);
    resizeClient(4200, 2055);
    add(Label1, {120, 120, 3855, 720})
        ->setCaption(QStringLiteral("You have just changed a parent level member.  You will now not see the effects of "
                                    "changes made until the current changes are committed."));
    Label1->setWordWrap(true);
    add(Label2, {120, 840, 3855, 615})
        ->setCaption(QStringLiteral("Please note that any changes made to parent members in the Time dimension (e.g. "
                                    "Quarter 1) will not be committed to the cube."));
    Label2->setWordWrap(true);
    add(butOK, {2760, 1560, 1335, 375})->setCaption(QStringLiteral("OK"));
    add(chkDontShow, {120, 1680, 2295, 255})->setCaption(QStringLiteral("Don't show this again"));
    chkDontShow->Click = [this] { chkDontShow_Click(); };
    butOK->Click = [this] { butOK_Click(); };
}

void frmParentChanged::Form_Load() {
    trap({deliverable(), "frmParentChanged.frm", this}, "Private Sub Form_Load()", [&] {
        // The four zeros are ignored because of SWP_NOMOVE and SWP_NOSIZE; only the stacking order
        // changes.
        ui::SetWindowPos(hWnd(), ui::HWND_TOPMOST, 0, 0, 0, 0, ui::SWP_NOMOVE | ui::SWP_NOSIZE);
    });
}

void frmParentChanged::chkDontShow_Click() {
    trap({deliverable(), "frmParentChanged.frm", this}, "Private Sub chkDontShow_Click()", [&] {
        // Written on each click, so clearing the box again is stored as well as ticking it.
        common::fWriteValue(QStringLiteral("HKCU"), kPreferencesKey, QStringLiteral("showParentWarning"),
                            QStringLiteral("D"), Variant(chkDontShow->value()));
    });
}

void frmParentChanged::butOK_Click() {
    trap({deliverable(), "frmParentChanged.frm", this}, "Private Sub butOK_Click()", [&] { unload(); });
}

void showParentChangedForm() { ui::forms(deliverable()).get<frmParentChanged>().show(ui::vbModal); }

// ---- frmDimTree

void frmDimTree::build() {
    setCaption(QStringLiteral("Change Slice"));
    setBorderStyle(ui::vbFixedDialog);
    setMinButton(false);
    setMaxButton(false);
    resizeClient(3975, 5655);
    dimTree = ui::createControl(*this, kDimTreeProgId, QStringLiteral("dimTree"), {120, 120, 3735, 4935});
    // args is taken by reference, so the value written to args[2] goes back to the sender. The
    // size check keeps a shorter argument list from being indexed past its end.
    ui::lateConnectId(dimTree, 1, [](QList<Variant>& args) {
        if (args.size() > 2) args[2] = Variant(true);  // never the tree's context menu
    });
    add(butOK, {2640, 5160, 1215, 375})->setCaption(QStringLiteral("OK"));
    butOK->setDefault(true);
    butOK->Click = [this] { butOK_Click(); };
}

void frmDimTree::Form_Activate() {
    trap({deliverable(), "frmDimTree.frm", this}, "Private Sub Form_Activate()", [&] {
        if (deliverable().errorShown()) {
            // The flag is used up here: this activation does nothing, and the next one sets the
            // tree up as usual.
            deliverable().setErrorShown(false);
            return;
        }
        ui::lateLetId(dimTree, 25, Variant(true));
        ui::lateLetId(dimTree, 4, Variant(false));
        ui::lateLetId(dimTree, 17, Variant(false));
    });
}

// Clears the pointer so that it does not outlive the loaded window; build assigns it again.
void frmDimTree::Form_Unload(int16_t&) { dimTree = nullptr; }

void frmDimTree::butOK_Click() {
    trap({deliverable(), "frmDimTree.frm", this}, "Private Sub butOK_Click()", [&] {
        // Must come before unload, which sets dimTree to null.
        ui::lateCallId(dimTree, 6);
        unload();
    });
}

// ---- the double click on a background member

void sheetDoubleClicked(const sheet::RangeRef& theTarget) {
    DataEntryState& de = dataEntry();
    if (!de.theSession || theTarget->Count() != 1) return;
    const QString address = theTarget->Address();
    const sheet::RangeRef used = de.hiddenSheet->UsedRange();
    // The used range may start below row 1: a start at row 3 with 5 rows gives 3 + 5 - 1 = 7.
    const int lastRow = used->Row() + static_cast<int>(used->rowCount()) - 1;
    const int S = deformat::detailsNumber(de.detailSheet, deformat::kSliceDims);
    int row = 0;
    for (int r = 1; r <= lastRow && r <= S && row == 0; ++r)
        if (deformat::linkedAddress(deformat::formulaText(de.hiddenSheet, r, 2)) == address) row = r;
    if (row == 0) return;
    const olap::KMemberRef current = de.theSession->memberByName(deformat::cellText(de.coordSheet, row, 2));
    const olap::KAxisRef background = de.theCommand->axes().item(0);
    // Stays 0, the first background dimension, when the stored name yields no member or its
    // dimension is not on the axis.
    int p = 0;
    if (current)
        for (int i = 0; i < background->dimensions().count(); ++i)
            if (background->dimensions().item(i)->uniqueName() == current->dimension()->uniqueName()) {
                p = i;
                break;
            }
    frmDimTree& form = ui::forms(deliverable()).get<frmDimTree>();
    // The tree exists only once the form is loaded, so this has to precede the call on dimTree.
    form.load();
    ui::lateCallId(form.dimTree, 5, {Variant(std::static_pointer_cast<Object>(background)), Variant(p)});
    form.show(ui::vbModal);
    // The query runs before any cell is written, so on failure the sheet still shows the old
    // member.
    if (de.theCommand->modified()) {
        de.theCommand->prepare();
        if (!RunQuery(de.theCommand->queryText())) {
            ui::MsgBox(QStringLiteral("Unable to change slice"));
            return;
        }
    }
    SheetUpdating updating;
    const olap::KMemberSetRef set = background->dimensions().item(p)->memberSet();
    if (set && set->count() > 0) {
        const olap::KMemberRef chosen = set->item(0);
        // The leading apostrophe makes the spreadsheet keep the entry as text; a caption such as
        // 2004 would otherwise become a number.
        theTarget->setValue(Variant(QStringLiteral("'") + chosen->caption()));
        de.coordSheet->Cells(row, 2)->setValue(Variant(QStringLiteral("'") + chosen->uniqueName()));
    }
    ignoreErrors([&] { de.deSheet->Range(address)->Offset(1, 0)->Select(); });
    const bool kept = de.autoUpdate;
    de.autoUpdate = true;
    // Puts autoUpdate back on the way out, even if refreshData throws.
    struct Restore {
        bool kept;
        ~Restore() { dataEntry().autoUpdate = kept; }
    } restore{kept};
    refreshData();
}

}  // namespace vt::vtmain
