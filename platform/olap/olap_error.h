#pragma once
// Errors of the OLAP layer: the numbers its callers test for and the one way to raise them.

#include "runtime/error.h"

#include <QString>
#include <cstdint>

namespace vt::olap {

// A failure of the provider or the library, with a plain description (0x80004005).
constexpr int32_t kErrFailure = -2147467259;
// A cell that needs its own value (0x80040E21).
constexpr int32_t kErrRecursion = -2147217887;
// An OLAP server that cannot be reached, or that went away during a call (0x8007274D, "the
// connection was refused"): what was pending stays pending.
constexpr int32_t kErrUnreachable = -2147014835;

// The source text of the layer's errors.
QString olapErrorSource();

[[noreturn]] void raiseOlap(const QString& description);

}  // namespace vt::olap
