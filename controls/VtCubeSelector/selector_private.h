#pragma once
// What the source files of the cube selector share.

#include "controls/VtCubeSelector/cube_selector.h"
#include "runtime/trap.h"

#include <QImage>
#include <QString>

namespace vt::cubeselector {

// The module name the error path reports.
inline constexpr const char* kModule = "VmCubeSelectorCtrl";

// The separator of path parts.
inline const QString kPathSeparator = QStringLiteral("/");

// The picture beside the personal list and the local lists (32 x 48 pixels).
QImage cubePicture();

}  // namespace vt::cubeselector
