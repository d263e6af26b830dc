// What the rest of the wizard asks of the load: the record count check and the look-ups into the
// pending new members.

#include "vm_data_import_ctrl.h"

#include "import_private.h"

#include "ui/controls/basic.h"
#include "ui/msgbox.h"

namespace vt::dataimport {

using namespace vt::ui;

bool VmDataImportCtrl::checkRecordsToProcess() {
    if (chkProcessAll->value() == 1) {
        chkProcessAll_Click();
        return true;
    }
    const QString t = edtRecords->text().trimmed();
    edtRecords->setText(t);
    if (t.isEmpty()) return false;
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    return ok && n != 0;
}

bool VmDataImportCtrl::AnyNewMembers() { return dataimport::AnyNewMembers(pendingNewMembers()); }

NewMemberRef VmDataImportCtrl::GetNewMemDetails(const QString& aDim, const QString& aMemCaption) {
    return dataimport::GetNewMemDetails(pendingNewMembers(), aDim, aMemCaption);
}

bool VmDataImportCtrl::HasNewMems(const QString& aDim) { return dataimport::HasNewMems(pendingNewMembers(), aDim); }

}  // namespace vt::dataimport
