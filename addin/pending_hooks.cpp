// Do-nothing definitions of the hooks (shell_hooks.h) and command handlers (menus.h) whose parts
// of the add-in are not built yet, so that the library links meanwhile. The file of a part that
// defines one of them removes its definition from here.

#include "addin/menus.h"
#include "addin/shell_hooks.h"

namespace vt::vtmain {

}  // namespace vt::vtmain
