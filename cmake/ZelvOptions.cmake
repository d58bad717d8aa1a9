# SPDX-License-Identifier: MIT
# Project-wide compiler settings.
#
# ZELV_SANITIZE: empty, "address,undefined" or "thread". Applies to every target of
# the tree, so that the platform library, the core and the tests are all instrumented.
set(ZELV_SANITIZE "" CACHE STRING "Sanitizers to build with (address,undefined | thread)")

if(ZELV_SANITIZE)
  add_compile_options(-fsanitize=${ZELV_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${ZELV_SANITIZE})
endif()

# The binaries name the project's files relative to its folders (the file of
# an assertion's report, the debug information), so that they hold no path of
# the build machine and are the same from any checkout folder. The build folder
# is mapped too: its generated sources and the staged headers
# (ZelvPublish.cmake) are compiled from there.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/= -ffile-prefix-map=${CMAKE_BINARY_DIR}/=
  -ffile-prefix-map=${CMAKE_BINARY_DIR}=.)
# ccache with a base_dir hands the compiler the source files relative to the
# build folder (../../core/...): those are mapped the same way.
file(RELATIVE_PATH zelv_build_to_source ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR})
string(REGEX REPLACE "/$" "" zelv_build_to_source "${zelv_build_to_source}")
if(zelv_build_to_source AND NOT IS_ABSOLUTE "${zelv_build_to_source}")
  add_compile_options(-ffile-prefix-map=${zelv_build_to_source}/=)
endif()

# ZELV_WERROR: warnings are errors (scripts/test.sh turns it on; a user's build
# with another compiler version only warns).
option(ZELV_WERROR "Treat the project's warnings as errors" OFF)

# Our warning set. Call on each target the project defines.
function(zelv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
    $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor> -Wcast-align -Wformat=2 -Wimplicit-fallthrough
    # The lock rules written in platform/base/threadsafety.h's annotations;
    # the written lock orders (ACQUIRED_BEFORE) are checked by the beta part.
    $<$<CXX_COMPILER_ID:Clang>:-Wthread-safety -Wthread-safety-beta>
    $<$<BOOL:${ZELV_WERROR}>:-Werror>)
endfunction()

# The compile settings of every test program of the suites (called from
# tests/, which finds GoogleTest):
#   - our warnings;
#   - the tests' own files at a lower level than the code under test, which
#     keeps its own: not optimised in a Debug build (the sanitizer builds of
#     scripts/test.sh are Debug at -O1), -O1 in a Release build (the plain one
#     is at -O2): most of their compile time is GoogleTest's templates;
#   - one precompiled header for all of them, GoogleTest and the standard
#     headers most tests use, made once per build by zelvtestpch
#     (tests/CMakeLists.txt) and used by every other. It is used only where the
#     options and macros it was made with hold: the test programs share the
#     options, and zelvtestpch has no macro but GoogleTest's. GCC's
#     -Winvalid-pch makes one that does not fit an error, as clang's is, rather
#     than a silent slow build. GCC 12 keeps no "#pragma GCC diagnostic" in a
#     precompiled header, so the warnings that the standard library's headers
#     turn off where they would be wrong about its own code are off in the test
#     programs there (the sanitizer builds check the same code for those faults
#     as it runs).
set(ZELV_TEST_PRECOMPILED <gtest/gtest.h> <algorithm> <atomic> <chrono> <condition_variable> <cstdint> <cstdio>
  <cstdlib> <cstring> <filesystem> <fstream> <functional> <map> <memory> <mutex> <set> <sstream> <string> <thread>
  <utility> <vector>)
function(zelv_test_flags target)
  zelv_warnings(${target})
  target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-O0> $<$<CONFIG:Release>:-O1>
    $<$<CXX_COMPILER_ID:GNU>:-Winvalid-pch -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread>)
  if(NOT target STREQUAL "zelvtestpch")
    target_precompile_headers(${target} REUSE_FROM zelvtestpch)
  else()
    target_precompile_headers(${target} PRIVATE ${ZELV_TEST_PRECOMPILED})
  endif()
endfunction()

# Adds a GoogleTest executable made of every source file of a tests/ folder
# but the outside programs its tests run (<name>client.cpp, each a program of
# its own), called from tests/, which finds GoogleTest.
function(zelv_test_suite name dir)
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "client\\.cpp$")
  add_executable(${name} ${sources})
  zelv_test_flags(${name})
  target_link_libraries(${name} PRIVATE ${ARGN} zelvtestsupport GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${name} TIMEOUT 300)
endfunction()

# With clang (the sanitizer builds of scripts/test.sh), the product's
# libraries share one precompiled header of the standard headers they use most,
# made by zelvpch from an empty file compiled as their files are
# (position-independent, no macro of a target). Executables and the library
# with hidden visibility (ZelvDll) are compiled with other options and keep to
# their own headers. GCC builds (the plain one, and every build for use of the
# README) compile each file with its own includes alone, so a file that leans
# on an include it does not name still fails there.
set(ZELV_PRODUCT_PRECOMPILED <algorithm> <array> <atomic> <chrono> <condition_variable> <cstdint> <cstring>
  <functional> <map> <memory> <mutex> <optional> <ostream> <span> <sstream> <string> <string_view> <thread>
  <utility> <vector>)
function(zelv_product_precompiled)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/precompiled/product.cpp CONTENT "// The product's precompiled header.\n")
  add_library(zelvpch OBJECT ${CMAKE_BINARY_DIR}/precompiled/product.cpp)
  zelv_warnings(zelvpch)
  target_precompile_headers(zelvpch PRIVATE ${ZELV_PRODUCT_PRECOMPILED})
  # A header is used only with the visibility it was compiled for: the
  # libraries built with hidden visibility (zelvcore) share a second one.
  add_library(zelvpchhidden OBJECT ${CMAKE_BINARY_DIR}/precompiled/product.cpp)
  zelv_warnings(zelvpchhidden)
  set_target_properties(zelvpchhidden PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_precompile_headers(zelvpchhidden PRIVATE ${ZELV_PRODUCT_PRECOMPILED})
  foreach(target ${ARGN})
    get_target_property(visibility ${target} CXX_VISIBILITY_PRESET)
    if(visibility STREQUAL "hidden")
      target_precompile_headers(${target} REUSE_FROM zelvpchhidden)
    else()
      target_precompile_headers(${target} REUSE_FROM zelvpch)
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY ZELV_PRECOMPILED_LIBRARIES zelvpch zelvpchhidden ${ARGN})
endfunction()
