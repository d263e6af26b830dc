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
// A statement of an OLAP server that did not end within the command time limit (0x80040E31, "Query
// timeout expired"): it was cancelled on the server.
constexpr int32_t kErrTimeout = -2147217871;

// Whether an error stops a read as a whole rather than one cell: the person cancelled the wait
// (err::UserInterrupt), the server did not answer in time or cannot be reached. Code that shows a
// cell's failure in the cell passes these on.
bool stopsTheRead(const VtError& e);

// A server cube that was published again or removed since it was opened (0x80040E37, "no such
// table"): the description says which, and what became of the person's pending changes.
constexpr int32_t kErrCubeGone = -2147217865;
// A person who lacks the right on the OLAP server (0x80040E09, "permission denied"): the
// description says which right and whom to ask.
constexpr int32_t kErrNoAccess = -2147217911;

// The source text of the layer's errors.
QString olapErrorSource();

[[noreturn]] void raiseOlap(const QString& description);
[[noreturn]] void raiseOlap(int32_t number, const QString& description);

}  // namespace vt::olap
