// The slot of the cube file step. The sources that build the local cube file define
// cubFile::makeCub (with its schema check) and cubFile::checkStructure; when they join the
// VtMakeCub target, this file leaves it (see CMakeLists.txt).
//
// Until then the structure check finds nothing to refuse and the cube file step reports that it
// is not available.

#include "cubebuild/cub_file.h"

namespace vt {

eCubFileErrors cubFile::makeCub() {
    lastError_ = QStringLiteral("The local cube file cannot be built: the cube file step is not available in this build.");
    return cubErrorFailMakeCube;
}

bool cubFile::checkStructure() { return true; }

}  // namespace vt
