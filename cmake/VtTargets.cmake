# Helpers shared by every folder's CMakeLists.txt.

# vt_library(name [STATIC] SOURCES ... [LIBS ...])
# A library whose headers are included as "folder/file.h" from the top of the tree or from platform/.
function(vt_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/platform)
  target_compile_options(${name} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  if(A_LIBS)
    target_link_libraries(${name} PUBLIC ${A_LIBS})
  endif()
endfunction()

# vt_test(name SOURCES ... LIBS ...)
# A GoogleTest program run by CTest; its main (from platform/testkit) sets up a private
# VANTREL_HOME, temporary folder and the offscreen Qt application.
function(vt_test name)
  if(NOT VT_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/platform)
  target_compile_options(${name} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  target_link_libraries(${name} PRIVATE ${A_LIBS} vt_testmain GTest::gtest GTest::gmock)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60)
endfunction()

# vt_bench(name SOURCES ... LIBS ...)
function(vt_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/platform)
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark)
endfunction()

# vt_deliverable_context(<target> NAMESPACE <ns> PROJECT <name> [PRODUCT <text>] [COPYRIGHT <text>]
#                        [VERSION <major.minor.revision>] [ERROR_REPORT])
# Gives a deliverable its per-deliverable context (runtime/deliverable.h): defines
# `vt::DeliverableContext& <ns>::deliverable()` with the project name, product name, copyright,
# version (default: the project's) and the build date and time ("dd/mm/yyyy hh:mm:ss", taken when
# CMake configures the build). With ERROR_REPORT the context gets the common library's error
# report form when it is first used (common::installErrorReport), for libraries that have no start
# of their own to install it from (the target must link vt_common).
function(vt_deliverable_context target)
  cmake_parse_arguments(A "ERROR_REPORT" "NAMESPACE;PROJECT;PRODUCT;COPYRIGHT;VERSION" "" ${ARGN})
  if(NOT A_NAMESPACE OR NOT A_PROJECT)
    message(FATAL_ERROR "vt_deliverable_context(${target}): NAMESPACE and PROJECT are required")
  endif()
  if(NOT A_VERSION)
    set(A_VERSION "${PROJECT_VERSION}")
  endif()
  if(NOT A_PRODUCT)
    set(A_PRODUCT "${A_PROJECT}")
  endif()
  string(REPLACE "." ";" parts "${A_VERSION}.0.0")
  list(GET parts 0 VT_DC_MAJOR)
  list(GET parts 1 VT_DC_MINOR)
  list(GET parts 2 VT_DC_REVISION)
  set(VT_DC_TARGET "${target}")
  set(VT_DC_NAMESPACE "${A_NAMESPACE}")
  set(VT_DC_PROJECT "${A_PROJECT}")
  set(VT_DC_PRODUCT "${A_PRODUCT}")
  set(VT_DC_COPYRIGHT "${A_COPYRIGHT}")
  string(TIMESTAMP VT_DC_BUILD_DATE "%d/%m/%Y %H:%M:%S")
  if(A_ERROR_REPORT)
    set(VT_DC_INCLUDE "#include \"common/error_report.h\"")
    set(VT_DC_SETUP "static const bool reportInstalled = (vt::common::installErrorReport(context), true);\n    (void)reportInstalled;")
  else()
    set(VT_DC_INCLUDE "")
    set(VT_DC_SETUP "")
  endif()
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_deliverable_context.cpp")
  configure_file("${CMAKE_SOURCE_DIR}/cmake/deliverable_context.cpp.in" "${out}" @ONLY)
  target_sources(${target} PRIVATE "${out}")
endfunction()

# vt_fuzz(name SOURCES ... LIBS ...)
# A libFuzzer program, built only when VT_FUZZ is on (with clang; not part of the default build):
#   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
#         -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVT_FUZZ=ON -DVT_BUILD_TESTS=OFF
# With VT_FUZZ every target of the tree is built with coverage for the fuzzer and with the address
# and undefined-behaviour sanitizers, so that the fuzzer sees into the libraries it drives.
if(VT_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VT_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

function(vt_fuzz name)
  if(NOT VT_FUZZ)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/platform)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${A_LIBS})
endfunction()
