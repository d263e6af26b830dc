#pragma once
// What the host program links in: the COM add-ins (see sheet/comaddin.h), each registering itself,
// and the libraries of the host's one list (host/CMakeLists.txt), each registering its ProgIDs.

#include "sheet/comaddin.h"

#include <QStringList>

namespace vt::host {

void registerLinkedComAddIns(sheet::ComAddIns& addIns);

// Registers every library of the list with the factories of controls and of other classes (and
// gives each its error report).
// Running it again does no harm.
void registerLinkedLibraries();

// The targets of the list that this program links, in the list's order.
QStringList linkedLibraries();

}  // namespace vt::host
