#pragma once
// The COM add-ins linked into the host program (see sheet/comaddin.h): each registers itself.

#include "sheet/comaddin.h"

namespace vt::host {

void registerLinkedComAddIns(sheet::ComAddIns& addIns);

}  // namespace vt::host
