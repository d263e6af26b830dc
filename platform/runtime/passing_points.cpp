#include "runtime/passing_points.h"

namespace vt {

// Nothing watches the points of the program (passing_points.h).
__attribute__((weak)) void passPoint(const char*, const QString&) {}

}  // namespace vt
