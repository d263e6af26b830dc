#pragma once
// The rebuild mark of a stopped load lives with the cube builder, which every tool reaches
// (cubebuild/rebuild_mark.h); the wizard uses it under its own names.

#include "cubebuild/rebuild_mark.h"

namespace vt::dataimport {

using vt::clearRebuildMark;
using vt::kRebuildMarkTable;
using vt::readRebuildMark;
using vt::RebuildMark;

}  // namespace vt::dataimport
