# One-line registration of tests, fuzz targets and benchmarks.
#
#   suite_add_gtest(name [EACH_CASE] SOURCES a.cpp ... [LIBS ...] [FIXTURES media] [LABELS ...]
#                   [TIMEOUT s])
#   suite_add_qttest(name SOURCES a.cpp ... [LIBS ...] [FIXTURES media] [LABELS ...] [TIMEOUT s])
#   suite_add_fuzzer(name SOURCES a.cpp ... [LIBS ...])
#
# A test executable is one ctest entry. Starting a process under the sanitizers, with the layers it
# sets up once, costs a second or more: run case by case, most executables spent more on their starts
# than on their cases. With EACH_CASE, every GoogleTest case is its own entry (listed by the build
# after linking): for the executables whose cases wait minutes on real time in all, which would
# otherwise hold one job of a parallel run long after the others are done. A test folder may set
# SUITE_TEST_LABELS to label all of its tests (the layers' and the server's tests carry "layers",
# which the ThreadSanitizer run takes).
#
# Tests see SUITE_FIXTURES_DIR (the generated media), SUITE_BIN_DIR (programs and plug-ins) and
# SUITE_SOURCE_DIR in their environment. Qt targets of the tree set AUTOMOC on themselves (the
# Qt test helper does it for its executables). Qt tests run on the offscreen platform. A test labelled
# "soak" or "bench" stays out of the default run (scripts/test.sh excludes those labels).
#
# cmake/TestCosts.txt holds the seconds the longest entries took in a run; ctest starts them first,
# so the run does not end on one long entry started late. An entry not listed costs nothing and
# starts after them.

set(SUITE_FIXTURES_DIR "${CMAKE_BINARY_DIR}/fixtures")
set(SUITE_LSAN_SUPPRESSIONS "${CMAKE_SOURCE_DIR}/cmake/lsan.supp")
set(SUITE_TSAN_SUPPRESSIONS "${CMAKE_SOURCE_DIR}/cmake/tsan.supp")
include(GoogleTest)
include(PrecompiledTestHeaders)

file(STRINGS "${CMAKE_SOURCE_DIR}/cmake/TestCosts.txt" _suite_cost_lines REGEX "^[0-9]")
set(SUITE_COSTED_TESTS "")
foreach(_line IN LISTS _suite_cost_lines)
  # The name runs to the end of the line: a parameterized case's name holds spaces.
  string(REGEX MATCH "^([0-9.]+) (.+)$" _match "${_line}")
  set("SUITE_COST_${CMAKE_MATCH_2}" "${CMAKE_MATCH_1}")
  list(APPEND SUITE_COSTED_TESTS "${CMAKE_MATCH_2}")
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${CMAKE_SOURCE_DIR}/cmake/TestCosts.txt")

# The costs of the entries whose names begin with `prefix`, as ctest commands, in `out`.
function(_suite_cost_commands prefix out)
  set(_commands "")
  string(LENGTH "${prefix}" _length)
  foreach(_test IN LISTS SUITE_COSTED_TESTS)
    string(SUBSTRING "${_test}" 0 ${_length} _head)
    if(_head STREQUAL prefix)
      string(APPEND _commands
             "set_tests_properties([==[${_test}]==] PROPERTIES COST ${SUITE_COST_${_test}})\n")
    endif()
  endforeach()
  set(${out} "${_commands}" PARENT_SCOPE)
endfunction()

# The environment every test runs with, in _env of the caller.
macro(_suite_test_environment extra)
  set(_env
    "SUITE_FIXTURES_DIR=${SUITE_FIXTURES_DIR}"
    "SUITE_BIN_DIR=${CMAKE_BINARY_DIR}/bin"
    "SUITE_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    "LSAN_OPTIONS=suppressions=${SUITE_LSAN_SUPPRESSIONS}:print_suppressions=0"
    "TSAN_OPTIONS=suppressions=${SUITE_TSAN_SUPPRESSIONS}:halt_on_error=1:second_deadlock_stack=1"
    ${extra})
endmacro()

# The properties of a test's entries, as the arguments that follow PROPERTIES in
# set_tests_properties, in the variable `out`. Bracket quotes keep the list-valued ones whole.
function(_suite_properties out)
  cmake_parse_arguments(T "" "TIMEOUT" "FIXTURES;LABELS;ENV" ${ARGN})
  # The limit catches a hang; a whole executable on a loaded machine of two cores runs for minutes.
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  _suite_test_environment("${T_ENV}")
  set(_props "TIMEOUT ${T_TIMEOUT} ENVIRONMENT [==[${_env}]==]")
  if(T_FIXTURES)
    string(APPEND _props " FIXTURES_REQUIRED [==[${T_FIXTURES}]==]")
  endif()
  set(_labels ${T_LABELS} ${SUITE_TEST_LABELS})
  if(_labels)
    string(APPEND _props " LABELS [==[${_labels}]==]")
  endif()
  set(${out} "${_props}" PARENT_SCOPE)
endfunction()

function(_suite_register_test name)
  add_test(NAME ${name} COMMAND ${name})
  _suite_properties(_props ${ARGN})
  cmake_language(EVAL CODE "set_tests_properties(${name} PROPERTIES ${_props})")
  if(DEFINED "SUITE_COST_${name}")
    set_tests_properties(${name} PROPERTIES COST "${SUITE_COST_${name}}")
  endif()
endfunction()

# For the entries of one executable that ctest registers itself: ctest commands that give the
# entries listed in `entries_variable` their properties and costs, in the variable `out`.
function(_suite_entry_properties name entries_variable out)
  _suite_properties(_props ${ARGN})
  _suite_cost_commands("${name}." _costs)
  set(_apply "set_tests_properties(\${${entries_variable}} PROPERTIES ${_props})")
  set(${out} "if(${entries_variable})\n  ${_apply}\nendif()\n${_costs}" PARENT_SCOPE)
endfunction()

# Registers each case of a GoogleTest executable as its own ctest entry. The discovery script mangles
# list-valued properties, so those are set by a small script that ctest reads after the discovery.
function(_suite_discover_gtests name)
  gtest_discover_tests(${name} TEST_PREFIX "${name}." TEST_LIST ${name}_CASES
                       DISCOVERY_MODE POST_BUILD DISCOVERY_TIMEOUT 120)
  _suite_entry_properties(${name} ${name}_CASES _properties ${ARGN})
  set(_script "${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake")
  file(WRITE "${_script}" "${_properties}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_script}")
endfunction()

function(_suite_test_executable name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS})
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests")
  suite_set_warnings(${name})
endfunction()

function(suite_add_gtest name)
  cmake_parse_arguments(T "EACH_CASE" "TIMEOUT" "SOURCES;LIBS;FIXTURES;LABELS;ENV" ${ARGN})
  _suite_test_executable(${name} SOURCES ${T_SOURCES} LIBS ${T_LIBS} GTest::gtest_main GTest::gmock)
  suite_use_test_pch(${name} gtest)
  set(_register _suite_register_test)
  if(T_EACH_CASE)
    set(_register _suite_discover_gtests)
  endif()
  cmake_language(CALL ${_register} ${name} TIMEOUT "${T_TIMEOUT}" FIXTURES ${T_FIXTURES}
                 LABELS ${T_LABELS} ENV ${T_ENV})
endfunction()

function(suite_add_qttest name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;FIXTURES;LABELS;ENV" ${ARGN})
  _suite_test_executable(${name} SOURCES ${T_SOURCES} LIBS ${T_LIBS} Qt6::Test)
  suite_use_test_pch(${name} qttest)
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  _suite_register_test(${name} TIMEOUT "${T_TIMEOUT}" FIXTURES ${T_FIXTURES} LABELS ${T_LABELS}
                       ENV QT_QPA_PLATFORM=offscreen ${T_ENV})
endfunction()

function(suite_add_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY SUITE_FUZZERS ${name})
endfunction()
