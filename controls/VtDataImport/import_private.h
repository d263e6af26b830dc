#pragma once
// Shared by the library's sources: where procedures report a trapped failure, the values the
// control shares with its forms, and the texts of the store item types it uses.

#include "data_import.h"
#include "new_members.h"

#include "runtime/trap.h"
#include "sheet/fwd.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace vt::ui {
class ProgressBar;
}

namespace vt::dataimport {

// The error path of the control's procedures: the library's report, the host form unloaded.
inline TrapSite site(ClosableOwner* owner) { return TrapSite{deliverable(), "VmDataImportCtrl", owner}; }

// Store item types.
constexpr int ftype_models = 1;
constexpr int FTYPE_DATA_LOADING = 2;
constexpr int FTYPE_AUDIT_TRAILS = 10;

// Message box styles: a refusal (OK only, system modal, foreground) and a question.
constexpr int kRefusalStyle = 0 + 4096 + 65536;
constexpr int kQuestionStyle = 4 + 4096 + 65536;


// The spreadsheet application given by XLApp, shared by the control and its forms.
sheet::ApplicationRef& excelApp();
// The new members found in the report; nothing between Finish or Cancel and the next start.
std::shared_ptr<NewMembersCollection>& pendingNewMembers();
// One step of a progress bar of the report analysis, while it is shown and not full.
void progressStep(ui::ProgressBar* bar, bool showProgress);
// A load passes the point (runtime/passing_points.h) "load" "committed": its rows are committed
// and the cube file is not yet rebuilt from them.

}  // namespace vt::dataimport
