/*
 * Forwards a passed point to the watcher when there is one.
 */
#include "runtime/passing_points.h"

#include "runtime/watcher.h"

namespace vt {

void passPoint(const char* operation, const QString& point) {
    if (Watcher* w = watcher()) w->passPoint(operation, point);
}

}  // namespace vt
