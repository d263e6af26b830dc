#pragma once
// Temporary files: the folder named by TMPDIR (else the system default), and new, empty, uniquely
// named files in it ("vtt" + hexadecimal digits + ".tmp"). Callers delete the files themselves.

#include <QString>

namespace vt {

// The temporary folder, without a trailing separator.
QString tempFolder();

// Creates a new, empty file in the temporary folder and returns its full path. The file exists
// when the call returns, so no other caller (in this or another process) can get the same name.
// Error 76 when the temporary folder does not exist, 70 when a file cannot be created in it.
QString newTempFile();

}  // namespace vt
