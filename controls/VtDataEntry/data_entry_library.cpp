/*
 * Makes the wizard creatable by ProgID, which a host must have done before asking for the control,
 * and looks up hierarchy members by name.
 */
#include "controls/VtDataEntry/data_entry.h"

#include "common/error_report.h"
#include "controls/VtDataEntry/data_entry_private.h"
#include "controls/VtDataEntry/vm_data_entry_ctrl.h"
#include "olap/k_metadata.h"
#include "ui/factory.h"

namespace vt::dataentry {

void registerControls() {
    common::installErrorReport(deliverable());
    ui::registerProgId(kProgId, [](ui::ControlHost& host, const QString& name, ui::Geom g, ui::ControlBase* container,
                                   int index) -> ui::Control* {
        return host.add<VmDataEntryCtrl>(name, g, container, index);
    });
}

olap::KMemberRef findMember(const olap::KHierarchyRef& aHier, const QString& memName) {
    // The lambda fills found on the first match and otherwise leaves it as passed in.
    return trapResult<olap::KMemberRef>(
        {deliverable(), "global", nullptr}, "Public Function findMember(aHier As KHierarchy, memName As String) As KMember",
        [&](olap::KMemberRef& found) {
            const auto levels = aHier->levels();
            for (int l = 0; l < levels.count(); ++l) {
                const olap::KMemberSetRef members = levels.item(l)->members();
                for (int m = 0; m < members->count(); ++m) {
                    const olap::KMemberRef member = members->item(m);
                    // Both names are tested member by member, so an earlier member whose caption
                    // matches wins over a later one whose unique name does. The comparison is
                    // case-sensitive.
                    if (memName == member->uniqueName() || memName == member->caption()) {
                        found = member;
                        return;
                    }
                }
            }
        });
}

}  // namespace vt::dataentry
