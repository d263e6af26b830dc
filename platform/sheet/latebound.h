#pragma once
// Members that callers reach by name at run time (the old platform's late binding). A member the
// object does not have raises 438.

#include "runtime/variant.h"

#include <QString>

namespace vt::sheet {

Variant getMember(const ObjectRef& object, const QString& name);
void letMember(const ObjectRef& object, const QString& name, const Variant& value);

}  // namespace vt::sheet
