#pragma once
// Members that callers reach by name at run time (the old platform's late binding). A member the
// object does not have raises 438.

#include "runtime/variant.h"

#include <QString>

namespace vt::sheet {

Variant getMember(const ObjectRef& object, const QString& name);
// TypeName of a value: "Range", "Worksheet", "Chart", "Workbook", "Application", "Comment",
// "Shape", "Interior", "Font", "CommandBar", "CommandBarButton", "CommandBarPopup", "AddIn" for
// the layer's objects; the runtime's type name for everything else.
QString typeName(const Variant& value);
void letMember(const ObjectRef& object, const QString& name, const Variant& value);

}  // namespace vt::sheet
