#pragma once
// Failures of the fact database that the user can put right: the disk is full or cannot be
// written, or another process holds the file locked. A load that meets one is undone, the user is
// told the cause and the wizard stays open with every choice as it was.

#include "runtime/error.h"

#include <QString>

namespace vt::dataimport {

bool isStorageFailure(const VtError& e);
// The message for such a failure of the fact database at factPath.
QString storageFailureText(const VtError& e, const QString& factPath);
// The message for an error log that could not be written while loading.
QString logFailureText(const QString& logPath);

}  // namespace vt::dataimport
