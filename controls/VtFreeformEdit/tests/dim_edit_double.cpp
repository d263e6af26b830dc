#include "dim_edit_double.h"

#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "ui/factory.h"

namespace vt::freeform::test {

void DimEditDouble::setDimension(const Variant& v) {
    dim_ = v;
    const auto d = v.isObject() ? v.objectAs<vt::Dimension>() : nullptr;
    // Hierarchies count from 1. With no dimension, or one without hierarchies, the selection
    // becomes nothing, so no hierarchy of the previous dimension stays behind.
    hie_ = d && d->hierarchyAt(1) ? Variant(d->hierarchyAt(1)) : Variant::nothing();
    calls << QStringLiteral("Dimension=") + shownName();
}

void DimEditDouble::setLevel(const Variant& v) {
    const auto l = v.isObject() ? v.objectAs<vt::level>() : nullptr;
    if (l && l->Hierarchy()) hie_ = Variant(l->Hierarchy());
    calls << QStringLiteral("level");
}

QString DimEditDouble::shownName() const {
    const auto d = dim_.isObject() ? dim_.objectAs<vt::Dimension>() : nullptr;
    return d ? d->name() : QString();
}

void registerDimEditDouble() {
    ui::registerProgId(kDimEditProgId, [](ui::ControlHost& host, const QString& name, ui::Geom g, ui::ControlBase* container,
                                          int index) -> ui::Control* {
        return host.add<DimEditDouble>(name, g, container, index);
    });
}

void unregisterDimEditDouble() { ui::unregisterProgId(kDimEditProgId); }

}  // namespace vt::freeform::test
