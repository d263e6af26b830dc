#pragma once
// The questions an extraction asks the user.

#include <QString>

namespace vt::zip {

// "Overwrite <path>?": Yes 102 (replace this file), No 100 (keep it), Cancel 104 (keep every
// further file too).
int askOverwrite(const QString& path);
// The password of an encrypted entry; empty when the user gives none.
QString askPassword();

}  // namespace vt::zip
