/*
 * Ties each of the two vendor ProgIDs to a function that adds the matching control to the host's
 * form, so hosts can create both without naming their classes.
 */
#include "vendor/vendor.h"

#include "ui/factory.h"
#include "vendor/dim_tree.h"
#include "vendor/proclarity.h"

namespace vt::vendor {

void registerControls() {
    ui::registerProgId(kDimTreeProgId, [](ui::ControlHost& host, const QString& name, ui::Geom g, ui::ControlBase* container,
                                          int index) -> ui::Control* { return host.add<KDimTree>(name, g, container, index); });
    ui::registerProgId(kProClarityProgId, [](ui::ControlHost& host, const QString& name, ui::Geom g, ui::ControlBase* container,
                                             int index) -> ui::Control* { return host.add<KProClarity>(name, g, container, index); });
}

}  // namespace vt::vendor
