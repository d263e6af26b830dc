// The new member commands of the report route's analysis step: Edit New Members, and the range
// picker's call back with the cells in which to look for new members (AddMembersRange). Both open
// the new members window over the wizard's cube and report details; after a change the data cells
// are checked again by the report analysis, and Edit New Members is enabled while members are
// pending.

#include "vm_data_import_ctrl.h"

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

void VmDataImportCtrl::runNewMembersWindow(bool finding, const sheet::RangeRef& picked) {
    auto& w = forms(deliverable()).get<frmNewMembers>();
    w.TheXL = excelApp();
    w.theCube = cubeModel;
    w.ReportDetails = repDetails_;
    w.TheRange = picked;
    const sheet::WorksheetRef dataSheet = repDetails_ ? repDetails_->DataSheet : nullptr;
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
    w.ReportDetails.reset();
    cmdEditNewMembers->setEnabled(AnyNewMembers());
}

void VmDataImportCtrl::AddMembersRange() {
    trap(site(this), "Public Sub AddMembersRange()", [&] {
        const sheet::ApplicationRef& xl = excelApp();
        const sheet::WorksheetRef dataSheet = repDetails_ ? repDetails_->DataSheet : nullptr;
        const sheet::RangeRef chosen = GetSelectedRange(dataSheet);
        const sheet::RangeRef picked =
            xl && chosen && repDetails_ && repDetails_->ReportMemberCells ? xl->Intersect({chosen, repDetails_->ReportMemberCells}) : nullptr;
        if (picked) {
            runNewMembersWindow(true, picked);
            ignoreErrors([&] { picked->Select(); });
        }
        emit RestoreForm();
    });
}

void VmDataImportCtrl::cmdEditNewMembers_Click() {
    trap(site(this), "Private Sub cmdEditNewMembers_Click()", [&] { runNewMembersWindow(false, nullptr); });
}

}  // namespace vt::dataimport
