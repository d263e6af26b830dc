/*
 * Holds the single, unowned watcher pointer, which starts out null.
 */
#include "runtime/watcher.h"

namespace vt {
namespace {

Watcher* g_watcher = nullptr;

}  // namespace

Watcher* watcher() { return g_watcher; }

void setWatcher(Watcher* w) { g_watcher = w; }

}  // namespace vt
