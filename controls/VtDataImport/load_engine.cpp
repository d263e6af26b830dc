// What the rest of the wizard asks of the load: the record count check, the pending new members
// and the report route's run, which waits for the report analysis (notAvailable says so).

#include "vm_data_import_ctrl.h"

#include "import_private.h"

#include "ui/controls/basic.h"
#include "ui/msgbox.h"

namespace vt::dataimport {

using namespace vt::ui;

namespace {

void notAvailable() {
    MsgBox(QStringLiteral("Executing the data load is not available yet in this version of the wizard. ") +
               QStringLiteral("Your choices are kept: you can save them as a loading profile."),
           kRefusalStyle + vbInformation, QStringLiteral("Data Load Wizard"));
}

}  // namespace

void VmDataImportCtrl::butRunReports_Click() {
    trap(site(this), "Private Sub butRunReports_Click()", [&] { notAvailable(); });
}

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
