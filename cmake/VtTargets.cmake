# Helpers shared by every folder's CMakeLists.txt.

# Build speed. Every library and test made by vt_library or vt_test gets, without a line of its own,
# the precompiled outside headers of cmake/pch/ (Qt, the standard library, GoogleTest for tests),
# compiled once in vt_pch and vt_pch_tests and reused by every target (REUSE_FROM). They hold only
# outside headers, so each source still compiles on its own: a source that misses an include of
# the tree fails the build, CI's included. The precompiled header only fits translation units
# compiled with the same macros, so every target sees the same Qt modules (VT_QT_LIBS).
#
# On request (-DVT_UNITY=ON), a unity build: each target's sources compiled VT_UNITY_BATCH at a time
# in one translation unit, which compiles everything in about half the processor time but lets a source lean on
# the includes of the sources before it in its batch (no build that proves the tree compiles uses
# it). A source whose file-local names (anonymous namespaces, static functions) another source also
# defines is found and compiled on its own (_vt_unity_clashes); one that clashes in a way the search
# misses (a "using namespace" that makes a later file's call ambiguous) is taken out in its folder's
# CMakeLists.txt:
#     set_source_files_properties(x.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
option(VT_PCH "Precompile the Qt and standard headers once for all targets" ON)
option(VT_UNITY "Compile each target's sources in batches (unity build); off, each source compiles on its own" OFF)
set(VT_UNITY_BATCH 8 CACHE STRING "Sources per unity batch")
set(VT_QT_LIBS Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Xml Qt6::Network)
set(VT_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# Sanitizers: with VT_SANITIZE every target of the tree is built with the address and
# undefined-behaviour sanitizers (the default build, which CI builds and tests). A finding ends
# the program: undefined behaviour does not recover, and a leak found at exit makes the exit
# status non-zero. cmake/sanitizer_options.cpp, linked into every program, holds the options.
#
# Fuzzing: libFuzzer programs made by vt_fuzz, built when VT_FUZZ is on (with clang and the
# sanitizers); the target "fuzz" builds every one. The libraries a fuzz program drives are
# compiled with the fuzzer's coverage (what -fsanitize=fuzzer-no-link turns on), so that the
# fuzzer sees into them; no other target carries it. The default build has it on, so that its
# fuzz programs link from the same libraries as the tests; the preset "fuzz" builds them
# optimised, for fuzzing runs:
#   cmake --preset fuzz && cmake --build --preset fuzz --target fuzz
# The options are set before the precompiled headers below, which must be compiled with them too.
if(VT_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  add_library(vt_sanitizer_options OBJECT "${CMAKE_SOURCE_DIR}/cmake/sanitizer_options.cpp")
  set_target_properties(vt_sanitizer_options PROPERTIES AUTOMOC OFF)
  # Every program of the tree gets the options; libraries do not need them.
  link_libraries("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:vt_sanitizer_options>")
endif()
if(VT_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VT_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang")
  endif()
  if(NOT VT_SANITIZE)
    message(FATAL_ERROR "VT_FUZZ needs VT_SANITIZE: the fuzz programs find faults through the sanitizers")
  endif()
  # -fsanitize=fuzzer-no-link would change the precompiled header's language options; these are
  # the code generation options it stands for, which do not.
  set(VT_FUZZ_COVERAGE -fsanitize-coverage=inline-8bit-counters,indirect-calls,trace-cmp,pc-table,stack-depth)
  add_custom_target(fuzz)
endif()

if(VT_PCH)
  # CMake compiles the users with -Winvalid-pch: a target whose flags the precompiled header does
  # not fit says so instead of silently parsing every header again.
  add_library(vt_pch STATIC "${CMAKE_SOURCE_DIR}/cmake/pch/anchor.cpp")
  target_link_libraries(vt_pch PUBLIC ${VT_QT_LIBS})
  target_compile_options(vt_pch PRIVATE ${VT_WARNINGS})
  target_precompile_headers(vt_pch PRIVATE "${CMAKE_SOURCE_DIR}/cmake/pch/common.h")
  if(VT_BUILD_TESTS)
    add_library(vt_pch_tests STATIC "${CMAKE_SOURCE_DIR}/cmake/pch/anchor.cpp")
    target_link_libraries(vt_pch_tests PUBLIC ${VT_QT_LIBS} GTest::gtest)
    target_compile_options(vt_pch_tests PRIVATE ${VT_WARNINGS})
    target_precompile_headers(vt_pch_tests PRIVATE "${CMAKE_SOURCE_DIR}/cmake/pch/tests.h")
  endif()
endif()

# _vt_unity_clashes(<target>)
# Takes out of the unity batches each source that defines, at file level, a name another source of
# the target defined before it: file-local helpers of the same name (kModule, a fixture class, an
# offscreen() test) would meet in one translation unit. Read from the lines that start in column
# one (the tree does not indent namespace bodies): variables ("... kName = ", "... kName[] = "),
# functions ("... name(" not ending in ";", members "Class::name(" aside) and classes.
function(_vt_unity_clashes name)
  get_target_property(sources ${name} SOURCES)
  set(seen "")
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.(cpp|cc|cxx)$")
      continue()
    endif()
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    if(NOT EXISTS "${path}")
      continue()
    endif()
    file(STRINGS "${path}" lines REGEX "^[A-Za-z[]")
    set(names "")
    foreach(line IN LISTS lines)
      if(line MATCHES "^(namespace|using|template|return|typedef|extern|friend|public|private|protected|TEST|Q_|if|else|for|while|do|switch|case|default)[^A-Za-z0-9_]")
        continue()
      endif()
      if(line MATCHES "^(class|struct|union|enum|enum class) +([A-Za-z_][A-Za-z0-9_]*)[^;]*$")
        list(APPEND names "${CMAKE_MATCH_2}")
      elseif(line MATCHES "^[^(=]*[ *&]([A-Za-z_][A-Za-z0-9_]*)(\\[[A-Za-z0-9_ ]*\\])? *(=|\\{)")
        list(APPEND names "${CMAKE_MATCH_1}")
      elseif(line MATCHES "^[^(=]*[ *&]([A-Za-z_][A-Za-z0-9_]*)\\(")
        set(function "${CMAKE_MATCH_1}")
        if(NOT line MATCHES ";$")
          list(APPEND names "${function}")
        endif()
      endif()
    endforeach()
    set(clash FALSE)
    foreach(n IN LISTS names)
      if(n IN_LIST seen)
        set(clash TRUE)
        break()
      endif()
    endforeach()
    if(clash)
      set_source_files_properties("${source}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    else()
      list(APPEND seen ${names})
    endif()
  endforeach()
endfunction()

# _vt_fast_build(<target> <precompiled header target>)
function(_vt_fast_build name pch)
  target_link_libraries(${name} PRIVATE ${VT_QT_LIBS})
  if(VT_PCH)
    target_precompile_headers(${name} REUSE_FROM ${pch})
  endif()
  if(VT_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VT_UNITY_BATCH})
    _vt_unity_clashes(${name})
    # A test fixture in an anonymous namespace is fine in its own file; in a batch the compiler
    # takes the file for a header and warns about every test that derives from it.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

# vt_library(name [STATIC] SOURCES ... [LIBS ...])
# A library whose headers are included as "folder/file.h" from the top of the tree or from platform/.
# A library made only of sources in testing/ folders is test machinery: it joins the global list
# VT_TEST_LIBRARIES, whose symbols the check of the shipped programs looks for (host/CMakeLists.txt).
function(vt_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  set(testing ON)
  foreach(source IN LISTS A_SOURCES)
    if(NOT source MATCHES "(^|/)testing/")
      set(testing OFF)
    endif()
  endforeach()
  if(testing)
    set_property(GLOBAL APPEND PROPERTY VT_TEST_LIBRARIES ${name})
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/platform)
  target_compile_options(${name} PRIVATE ${VT_WARNINGS})
  if(A_LIBS)
    target_link_libraries(${name} PUBLIC ${A_LIBS})
  endif()
  _vt_fast_build(${name} vt_pch)
endfunction()

# vt_test(name SOURCES ... LIBS ... [POSTGRES] [SHARDS <n>])
# A GoogleTest program run by CTest; its main (platform/ui/testing/test_main.cpp) sets up a private
# VANTREL_HOME, temporary folder and the offscreen Qt application, and puts the runtime back after
# every test. CTest runs the program in shards (GoogleTest's GTEST_TOTAL_SHARDS and
# GTEST_SHARD_INDEX), each a process of its own that runs every n-th test of the program one after
# the other: the tests <name>/<i>, about VT_TESTS_PER_SHARD tests each (counted from the sources'
# TEST lines) unless SHARDS says how many. One process per test would start the program, the
# sanitizers' runtime and Qt a thousand times over. One test of a program runs with
#   <build>/<folder>/<name> --gtest_filter=Suite.Test
# POSTGRES: the tests need a PostgreSQL server; they get the throwaway cluster of the
# pg_cluster fixture (started before them, stopped after), named by VT_TEST_PG_SERVER.
set(VT_TESTS_PER_SHARD 5 CACHE STRING "Tests per CTest shard of a test program")
function(vt_test name)
  if(NOT VT_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "POSTGRES" "SHARDS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/platform)
  target_compile_options(${name} PRIVATE ${VT_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_LIBS} vt_testmain GTest::gtest GTest::gmock)
  _vt_fast_build(${name} vt_pch_tests)
  if(A_POSTGRES)
    _vt_pg_cluster_fixture()
    target_compile_definitions(${name} PRIVATE VT_TEST_PG_SERVER="127.0.0.1:${VT_TEST_PG_PORT}")
    set(fixture FIXTURES_REQUIRED pg_cluster)
  else()
    set(fixture)
  endif()
  set(shards ${A_SHARDS})
  if(NOT shards)
    set(count 0)
    foreach(source IN LISTS A_SOURCES)
      get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
      if(EXISTS "${path}")
        file(STRINGS "${path}" tests REGEX "^TEST(_F|_P)?\\(")
        list(LENGTH tests n)
        math(EXPR count "${count} + ${n}")
      endif()
    endforeach()
    math(EXPR shards "(${count} + ${VT_TESTS_PER_SHARD} - 1) / ${VT_TESTS_PER_SHARD}")
    if(shards LESS 1)
      set(shards 1)
    endif()
  endif()
  math(EXPR last "${shards} - 1")
  foreach(i RANGE ${last})
    add_test(NAME ${name}/${i} COMMAND ${name})
    set_tests_properties(${name}/${i} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${i}"
      LABELS "${name}"
      ${fixture})
  endforeach()
endfunction()

# The port of the build's throwaway cluster: its own per build folder, so that builds side by
# side do not meet.
string(MD5 _vt_build_hash "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${_vt_build_hash}" 0 4 _vt_build_hash)
math(EXPR _vt_pg_port "0x${_vt_build_hash} % 10000 + 40000")
set(VT_TEST_PG_PORT ${_vt_pg_port} CACHE STRING "Port of the tests' throwaway PostgreSQL cluster")

function(_vt_pg_cluster_fixture)
  get_property(done GLOBAL PROPERTY VT_PG_CLUSTER_FIXTURE)
  if(done)
    return()
  endif()
  set_property(GLOBAL PROPERTY VT_PG_CLUSTER_FIXTURE ON)
  set(folder "/tmp/vantrel-pg-${VT_TEST_PG_PORT}")
  add_test(NAME pg_cluster_start COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/pg-cluster start ${folder} ${VT_TEST_PG_PORT})
  add_test(NAME pg_cluster_stop COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/pg-cluster stop ${folder} ${VT_TEST_PG_PORT})
  set_tests_properties(pg_cluster_start PROPERTIES FIXTURES_SETUP pg_cluster TIMEOUT 120)
  set_tests_properties(pg_cluster_stop PROPERTIES FIXTURES_CLEANUP pg_cluster)
endfunction()

# vt_window_manager_test(name [FILTER <gtest filter>])
# Runs a test program (made by vt_test) once more, whole, as the test openbox.<name>: on a virtual
# X screen of its own with a window manager (scripts/with-window-manager), which gives the windows
# title bars, stacking and activation; the tests' input still enters through Qt, not the X server.
# One at a time, as the desktop's timing must not depend on the load beside it.
function(vt_window_manager_test name)
  if(NOT VT_BUILD_TESTS OR NOT VT_WINDOW_MANAGER_TESTS OR NOT TARGET ${name})
    return()
  endif()
  cmake_parse_arguments(A "" "FILTER" "" ${ARGN})
  set(args)
  if(A_FILTER)
    list(APPEND args "--gtest_filter=${A_FILTER}")
  endif()
  add_test(NAME openbox.${name}
    COMMAND "${CMAKE_SOURCE_DIR}/scripts/with-window-manager" "$<TARGET_FILE:${name}>" ${args})
  set_tests_properties(openbox.${name} PROPERTIES
    RUN_SERIAL TRUE
    LABELS window-manager
    ENVIRONMENT "QT_QPA_PLATFORM=xcb")
endfunction()

# vt_bench(name SOURCES ... LIBS ... [QUICK [QUICK_ARGS ...]])
# A benchmark program. With QUICK the tests run it once in its quick mode (bench/quick.h: a small
# size, every figure checked to come out, not how good it is): the test "bench.<name>", label
# "bench", runs "<name> --quick <QUICK_ARGS>" with a settings folder of its own. A benchmark that
# needs more (a server) adds it with set_tests_properties on that test.
function(vt_bench name)
  cmake_parse_arguments(A "QUICK" "" "SOURCES;LIBS;QUICK_ARGS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/platform)
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark)
  if(A_QUICK AND VT_BUILD_TESTS)
    add_test(NAME bench.${name} COMMAND ${name} --quick ${A_QUICK_ARGS})
    set_tests_properties(bench.${name} PROPERTIES
      LABELS bench
      TIMEOUT 300
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VANTREL_HOME=${CMAKE_CURRENT_BINARY_DIR}/${name}-home")
  endif()
endfunction()

# vt_deliverable_context(<target> NAMESPACE <ns> PROJECT <name> [PRODUCT <text>] [COPYRIGHT <text>]
#                        [VERSION <major.minor.revision>] [ERROR_REPORT])
# Gives a deliverable its per-deliverable context (runtime/deliverable.h): defines
# `vt::DeliverableContext& <ns>::deliverable()` with the project name, product name, copyright,
# version (default: the project's) and the build date and time ("dd/mm/yyyy hh:mm:ss").
# The date is stamped when the deliverable is linked (cmake/build_date.cmake runs before the link
# and the archiver or linker takes in its object), never when CMake configures: configuring again
# or a build with nothing changed re-links nothing. With ERROR_REPORT the context gets the common
# library's error report form when it is first used (common::installErrorReport), for libraries
# that have no start of their own to install it from (the target must link vt_common).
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
  if(A_ERROR_REPORT)
    set(VT_DC_INCLUDE "#include \"common/error_report.h\"")
    set(VT_DC_SETUP "static const bool reportInstalled = (vt::common::installErrorReport(context), true);\n    (void)reportInstalled;")
  else()
    set(VT_DC_INCLUDE "")
    set(VT_DC_SETUP "")
  endif()
  string(MAKE_C_IDENTIFIER "vt_build_date_${target}" VT_DC_DATE_SYMBOL)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_deliverable_context.cpp")
  configure_file("${CMAKE_SOURCE_DIR}/cmake/deliverable_context.cpp.in" "${out}" @ONLY)
  target_sources(${target} PRIVATE "${out}")

  set(date_source "${CMAKE_CURRENT_BINARY_DIR}/${target}_build_date.c")
  set(date_object "${CMAKE_CURRENT_BINARY_DIR}/${target}_build_date.o")
  add_custom_command(TARGET ${target} PRE_LINK
    COMMAND "${CMAKE_COMMAND}" "-DSYMBOL=${VT_DC_DATE_SYMBOL}" "-DSOURCE=${date_source}"
            "-DOBJECT=${date_object}" "-DCOMPILER=${CMAKE_C_COMPILER}"
            -P "${CMAKE_SOURCE_DIR}/cmake/build_date.cmake"
    VERBATIM)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "STATIC_LIBRARY")
    set_property(TARGET ${target} APPEND PROPERTY STATIC_LIBRARY_OPTIONS "${date_object}")
  else()
    target_link_options(${target} PRIVATE "${date_object}")
  endif()
endfunction()

# vt_fuzz(name SOURCES ... LIBS ...)
# A libFuzzer program (see VT_FUZZ above); the libraries of LIBS, targets of the tree, get the
# fuzzer's coverage.
function(vt_fuzz name)
  if(NOT VT_FUZZ)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/platform)
  target_compile_options(${name} PRIVATE ${VT_FUZZ_COVERAGE})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  foreach(lib IN LISTS A_LIBS)
    target_compile_options(${lib} PRIVATE ${VT_FUZZ_COVERAGE})
  endforeach()
  add_dependencies(fuzz ${name})
endfunction()
