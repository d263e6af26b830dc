#pragma once
// The restarter: a program without a window of its own that asks the spreadsheet host to close
// (so that the user can save open workbooks) about one second after it starts. The error report
// form starts it just before it unloads.

#include "runtime/deliverable.h"

#include <QString>
#include <cstdint>

namespace vt::restart {

DeliverableContext& deliverable();

// Whether a handle names a live host window of the program at `hostPath`.
bool isHostWindow(int32_t handle, const QString& hostPath);

// The start procedure: reads the host's handle (ExcelHnd) and program path (ExcelPath) from the
// registry, waits one second, sends the close request to the host window and waits until the host
// has handled it, waits one more second. A handle that names no live host window of that program
// gets no request. Runs under the error trap; false after a trapped failure.
bool Main();

}  // namespace vt::restart
