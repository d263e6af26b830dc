/*
 * Fetches the shared state from the deliverable context and forwards the folder check.
 */
#include "addin/shell_context.h"

#include "runtime/files.h"

namespace vt::vtmain {

ShellState& shell() { return deliverable().singleton<ShellState>(); }

bool DirExists(const QString& aDir) { return vt::folderExists(aDir); }

}  // namespace vt::vtmain
