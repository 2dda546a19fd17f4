# Most of the parsing of a translation unit is the standard library (and GoogleTest in a test),
# the same for every file of a target; a target of several files compiles it once. On by default
# with clang only: GCC 12 forgets that code from a precompiled header is system code when its
# flow warnings (-Warray-bounds, -Wstringop-overflow) look at inlined standard-library code, and
# reports errors the plain build does not have.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(app_precompile_default ON)
else()
  set(app_precompile_default OFF)
endif()
option(APP_PRECOMPILE_HEADERS "Precompile the standard headers (and GoogleTest) in each target" ${app_precompile_default})
set(APP_PRECOMPILED_HEADERS
  <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstdlib> <cstring> <deque> <filesystem>
  <functional> <limits> <map> <memory> <mutex> <optional> <set> <span> <string> <string_view>
  <thread> <tuple> <type_traits> <unordered_map> <utility> <variant> <vector>)
set(APP_PRECOMPILE_MIN_SOURCES 4)

# app_precompile(<target> <source count> [extra headers...])
function(app_precompile target count)
  if(APP_PRECOMPILE_HEADERS AND count GREATER_EQUAL APP_PRECOMPILE_MIN_SOURCES)
    target_precompile_headers(${target} PRIVATE ${APP_PRECOMPILED_HEADERS} ${ARGN})
  endif()
endfunction()

# app_library(<target> SOURCES ... DEPS ...)
# One static library per folder; the project root is the include root, so headers are
# included as "platform/runtime/Value.h".
function(app_library target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${target} STATIC ${ARG_SOURCES})
  list(LENGTH ARG_SOURCES count)
  app_precompile(${target} ${count})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# app_test(<target> LABEL <label> SOURCES ... DEPS ...)
# One GoogleTest executable per folder; every test case becomes a CTest test carrying the label.
# The whole program is one more test, `<target>.whole`, labelled `whole` and the folder's label:
# its cases run one after another in one process, sharing what lives as long as the process (the
# shared request centre and image loader, the work queues' threads, the GUI application), as the
# application's screens do. It runs with a temporary folder of its own and fails when anything
# is left there.
function(app_test target)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  list(LENGTH ARG_SOURCES count)
  app_precompile(${target} ${count} <gtest/gtest.h>)
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main Threads::Threads)
  # Qt's runtime folder, when the tests' folder gives one (see tests/CMakeLists.txt).
  set(environment)
  if(APP_TEST_RUNTIME_DIR)
    set(environment ENVIRONMENT XDG_RUNTIME_DIR=${APP_TEST_RUNTIME_DIR})
  endif()
  gtest_discover_tests(${target}
    PROPERTIES LABELS ${ARG_LABEL} ${environment}
    DISCOVERY_TIMEOUT 60)
  add_test(NAME ${target}.whole COMMAND ${PROJECT_SOURCE_DIR}/tests/support/leaves-nothing.sh $<TARGET_FILE:${target}>)
  # Started first, being long: a program's cases take as long again, so a parallel run ends
  # with short cases instead of waiting on a whole program started last.
  set_tests_properties(${target}.whole PROPERTIES LABELS "whole;${ARG_LABEL}" TIMEOUT 900 COST 1000 ${environment})
endfunction()

# Sets <out> to the targets of the list that exist, so folders can land in any order.
function(app_existing_targets out)
  set(found)
  foreach(d ${ARGN})
    if(TARGET ${d})
      list(APPEND found ${d})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# app_folder_library(<target> DEPS ... [PRIVATE_DEPS ...])
# A library of every .cpp in the calling folder (subfolders excluded); nothing when the folder
# has no sources yet.
function(app_folder_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  app_existing_targets(deps ${ARG_DEPS})
  app_existing_targets(private_deps ${ARG_PRIVATE_DEPS})
  app_library(${target} SOURCES ${sources} DEPS ${deps} PRIVATE_DEPS ${private_deps})
endfunction()

# app_folder_test(<target> LABEL <label> DEPS ...)
# A test executable of every .cpp in the calling folder.
function(app_folder_test target)
  cmake_parse_arguments(ARG "" "LABEL" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  app_existing_targets(deps ${ARG_DEPS})
  app_test(${target} LABEL ${ARG_LABEL} SOURCES ${sources} DEPS ${deps})
endfunction()
