// The new member commands of the report route's analysis step: Add Members, which opens the range
// picker over "Report Data" with the wizard out of the way, the picker's call back with the cells
// in which to look for new members (AddMembersRange), and Edit New Members. Both open the new
// members window over the wizard's cube and the report's details and dimension areas; after a
// change the data cells are checked again by the report analysis, and Edit New Members is enabled
// while members are pending.

#include "vm_data_import_ctrl.h"

#include "frm_data_range.h"
#include "frm_new_members.h"
#include "import_private.h"

#include "sheet/application.h"
#include "sheet/range.h"
#include "sheet/worksheet.h"
#include "ui/controls/basic.h"

namespace vt::dataimport {

using namespace vt::ui;

sheet::RangeRef VmDataImportCtrl::GetSelectedRange(const sheet::WorksheetRef& aSheet) {
    sheet::RangeRef answer;
    ignoreErrors([&] {
        const sheet::ApplicationRef& xl = excelApp();
        if (!xl || !aSheet) return;
        const Variant selection = xl->Selection();
        if (!selection.isObject()) return;
        const sheet::RangeRef r = selection.objectAs<sheet::Range>();
        if (r && r->Worksheet() == aSheet) answer = r;
    });
    return answer;
}

void VmDataImportCtrl::cmdAddMembers_Click() {
    trap(site(this), "Private Sub cmdAddMembers_Click()", [&] {
        if (!repDetails_ || !repDetails_->DataSheet) return;
        // The cells selected on "Report Data" beforehand are the picker's first pick.
        openDataPicker(4, repDetails_->DataSheet, GetSelectedRange(repDetails_->DataSheet));
    });
}

void VmDataImportCtrl::runNewMembersWindow(bool finding, const sheet::RangeRef& picked) {
    auto& w = forms(deliverable()).get<frmNewMembers>();
    w.TheXL = excelApp();
    w.theCube = cubeModel;
    w.ReportDetails = repDetails_;
    w.TheRange = picked;
    // The report's dimension areas: the window looks for new members along them, and its OK widens
    // those of the new members' dimensions, each of which is then cleaned again.
    w.DimensionAreas.clear();
    for (const ReportDimensionAreaRef& area : repDetails_->ReportDims)
        w.DimensionAreas.push_back({area->DimensionName, area->DimensionRange, area->RowOrColRange});
    w.AreaWidened = [this, &w](const QString& dim) {
        const ReportDimensionAreaRef area = findArea(dim);
        if (!area) return;
        for (const NewMemberArea& widened : w.DimensionAreas)
            if (widened.DimensionName == dim) {
                area->DimensionRange = widened.DimensionRange;
                break;
            }
        CleanDimensionRange(dim, false);
    };
    struct Forget {
        frmNewMembers& w;
        ~Forget() {
            w.AreaWidened = nullptr;
            w.DimensionAreas.clear();
            w.ReportDetails.reset();
        }
    } forget{w};
    const sheet::WorksheetRef dataSheet = repDetails_->DataSheet;
    const bool wasProtected = finding && dataSheet && isSheetProtected(dataSheet);
    if (wasProtected) UnProtectSheet(Variant(dataSheet));
    if (finding)
        w.ShowForm();
    else
        w.ShowFormForEdit();
    if (w.Result) {
        repDetails_ = w.ReportDetails;
        const bool protect = !finding && dataSheet && isSheetProtected(dataSheet);
        if (protect) UnProtectSheet(Variant(dataSheet));
        // The analysis brings the cell details and the data cell marks up to date.
        CheckDataCells({[this](const QString& d) { return HasNewMems(d); },
                        [this](const QString& d, const QString& c) -> std::optional<PendingMember> {
                            const auto n = GetNewMemDetails(d, c);
                            if (!n) return std::nullopt;
                            return PendingMember{n->MemCaption, n->MemName, n->MemParentObj};
                        }});
        if (protect) ProtectSheet(Variant(dataSheet));
    }
    if (wasProtected) ProtectSheet(Variant(dataSheet));
    cmdEditNewMembers->setEnabled(AnyNewMembers());
}

void VmDataImportCtrl::AddMembersRange() {
    trap(site(this), "Public Sub AddMembersRange()", [&] {
        // The cells the user picked: the picker holds them until this call returns.
        const sheet::RangeRef chosen =
            ui::forms(deliverable()).has<frmDataRange>() ? ui::forms(deliverable()).get<frmDataRange>().TheRange : nullptr;
        const sheet::ApplicationRef& xl = excelApp();
        const sheet::RangeRef picked =
            xl && chosen && repDetails_ && repDetails_->ReportMemberCells ? xl->Intersect({chosen, repDetails_->ReportMemberCells}) : nullptr;
        if (picked) {
            runNewMembersWindow(true, picked);
            ignoreErrors([&] { picked->Select(); });
            showCalculatedCellsNote();
        }
        emit RestoreForm();
    });
}

void VmDataImportCtrl::cmdEditNewMembers_Click() {
    trap(site(this), "Private Sub cmdEditNewMembers_Click()", [&] {
        if (!repDetails_) return;
        runNewMembersWindow(false, nullptr);
        showCalculatedCellsNote();
    });
}

}  // namespace vt::dataimport
