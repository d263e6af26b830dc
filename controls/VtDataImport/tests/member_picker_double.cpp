/*
 * Plays the dimension editor in tests: registration installs a factory under the ProgID, the host
 * sets a dimension on the control it creates, and reading the selected member searches that
 * dimension for the static choice.
 */
#include "member_picker_double.h"

#include "frm_pick_single_member.h"

#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"
#include "ui/factory.h"

namespace vt::dataimport::test {

void MemberPickerDouble::registerAsEditor() {
    // The flag is static and outlives each control, so a result from an earlier test is cleared
    // here; the choice is left alone.
    readOnlySet = false;
    ui::registerProgId(kDimEditProgId, [](ui::ControlHost& host, const QString& name, ui::Geom g, ui::ControlBase* c, int i) -> ui::Control* {
        return host.add<MemberPickerDouble>(name, g, c, i);
    });
}

Variant MemberPickerDouble::dimension() const { return dim_ ? Variant(dim_) : Variant::nothing(); }

void MemberPickerDouble::setDimension(const Variant& v) { dim_ = v.objectAs<vt::Dimension>(); }

Variant MemberPickerDouble::selectedMember() const {
    if (!dim_ || dim_->hierarchyCount() == 0) return Variant::nothing();
    const HierarchyRef h = dim_->hierarchyAt(1);
    // The caption pass covers all levels before names are tried, so a caption match on the last
    // level beats a name match on the first.
    for (const bool byCaption : {true, false})
        for (int i = 1; i <= h->levelCount(); ++i)
            for (int j = 1; j <= h->levelAt(i)->memberCount(); ++j) {
                const MemberRef m = h->levelAt(i)->memberAt(j);
                if ((byCaption ? m->caption() : m->name()) == choice) return Variant(m);
            }
    return Variant::nothing();
}

}  // namespace vt::dataimport::test
