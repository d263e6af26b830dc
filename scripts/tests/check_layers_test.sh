#!/usr/bin/env bash
# The check of the layers (scripts/check-layers) finds each kind of wrong arrow in a small tree of
# its own, and nothing else there: includes in quotes and in angle brackets, the LIBS of vt_library
# and target_link_libraries (one spread over several lines with a comment), a shipped target that
# links a test library; outside headers and libraries, and the tests' own includes and links, are
# left alone.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
cd "$tree"
mkdir -p platform/ui/testing platform/olap model/tests cubebuild common tools/VtCompress outside host addin controls/VtA
touch platform/ui/testing/user.h model/cube.h cubebuild/cub.h common/global.h tools/VtCompress/zip.h \
      outside/outside.h addin/menus.h controls/VtA/a.h platform/ui/form.h
# Includes.
printf '#include "ui/form.h"\n#include "model/cube.h"\n' >platform/ui/control.cpp            # platform -> model
printf '#include <QString>\n#include <model/cube.h>\n' >platform/olap/server_cube.cpp         # the same in angle brackets
printf '#include "ui/testing/user.h"\n' >platform/ui/msgbox.cpp                              # test machinery
printf '#include "common/global.h"\n' >tools/VtCompress/zip.cpp                               # zip -> common
printf '#include "cubebuild/cub.h"\n#include "common/global.h"\n' >model/cube.cpp             # model -> cubebuild
printf '#include "outside/outside.h"\n' >addin/menus.cpp                                      # addin -> outside
printf '#include "addin/menus.h"\n' >controls/VtA/a.cpp                                       # controls -> addin
printf '#include "controls/VtA/a.h"\n#include "model/cube.h"\n' >outside/outside.cpp          # outside -> controls
printf '#include "outside/outside.h"\n#include <addin/menus.h>\n' >host/main.cpp              # host: anything
printf '#include "cubebuild/cub.h"\n' >model/tests/cube_test.cpp                              # a test: anything
# Link lines.
cat >platform/ui/CMakeLists.txt <<'CMAKE'
vt_library(platform_ui
  SOURCES control.cpp msgbox.cpp
  LIBS Qt6::Widgets VtSupport)
vt_library(platform_ui_testing SOURCES testing/user.cpp LIBS platform_ui)
CMAKE
cat >model/CMakeLists.txt <<'CMAKE'
vt_library(VtSupport SOURCES cube.cpp LIBS platform_ui)
vt_test(model_tests SOURCES tests/cube_test.cpp LIBS VtSupport VtCubeBuild platform_ui_testing)
CMAKE
printf 'vt_library(VtCubeBuild SOURCES cub.cpp LIBS VtSupport)\n' >cubebuild/CMakeLists.txt
printf 'vt_library(vt_common SOURCES global.cpp LIBS VtCompress)\n' >common/CMakeLists.txt
cat >tools/CMakeLists.txt <<'CMAKE'
add_library(VtCompress STATIC VtCompress/zip.cpp)
target_link_libraries(VtCompress
  PRIVATE
    # the error reports
    vt_common
    ${ZIP_LIBS} PkgConfig::LIBZIP)
CMAKE
cat >host/CMakeLists.txt <<'CMAKE'
add_executable(vantrel main.cpp)
target_link_libraries(vantrel PRIVATE VtOutside VtCubeBuild platform_ui_testing)
CMAKE
printf 'vt_library(VtOutside SOURCES outside.cpp LIBS VtCubeBuild)\n' >outside/CMakeLists.txt
printf 'vt_library(VtAddin SOURCES menus.cpp LIBS VtOutside)\n' >addin/CMakeLists.txt

out=$(bash "$root/scripts/check-layers" "$tree" 2>&1)
status=$?
expected=(
  "platform/ui/control.cpp:2: platform -> model (model/cube.h)"
  "platform/olap/server_cube.cpp:2: platform -> model (model/cube.h)"
  "platform/ui/msgbox.cpp:1: shipped code includes test machinery platform/ui/testing/user.h"
  "tools/VtCompress/zip.cpp:1: zip -> common (common/global.h)"
  "model/cube.cpp:1: model -> cubebuild (cubebuild/cub.h)"
  "addin/menus.cpp:1: addin -> outside (outside/outside.h)"
  "controls/VtA/a.cpp:1: controls -> addin (addin/menus.h)"
  "outside/outside.cpp:1: outside -> controls (controls/VtA/a.h)"
  "platform/ui/CMakeLists.txt:1: platform -> model (platform_ui links VtSupport)"
  "tools/CMakeLists.txt:2: zip -> common (VtCompress links vt_common)"
  "host/CMakeLists.txt:2: shipped target vantrel links test machinery platform_ui_testing"
  "addin/CMakeLists.txt:1: addin -> outside (VtAddin links VtOutside)"
)
fail=0
[ "$status" -eq 1 ] || { echo "check-layers should have failed (status 1), its status was $status"; fail=1; }
for e in "${expected[@]}"; do
  grep -qxF -- "$e" <<<"$out" || { echo "not found: $e"; fail=1; }
done
found=$(grep -cE '^[^ ]+:[0-9]+: ' <<<"$out")
if [ "$found" -ne ${#expected[@]} ]; then
  echo "found ${found} arrows, not the ${#expected[@]} wrong ones"
  fail=1
fi
[ $fail -eq 0 ] || { echo "$out"; exit 1; }
echo "check-layers finds each kind of wrong arrow, in includes and link lines"
