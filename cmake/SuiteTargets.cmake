# One-line registration of tests, fuzz targets and benchmarks.
#
#   suite_add_gtest(name SOURCES a.cpp ... [LIBS ...] [FIXTURES media] [LABELS ...] [TIMEOUT s])
#   suite_add_qttest(name SOURCES a.cpp ... [LIBS ...] [FIXTURES media] [LABELS ...] [TIMEOUT s])
#   suite_add_fuzzer(name SOURCES a.cpp ... [LIBS ...])
#
# Every GoogleTest case is its own ctest entry (discovered when ctest runs), so no entry runs a long
# sequence and the time limit holds per case. A test folder may set SUITE_TEST_LABELS to label all of
# its tests (the layers' and the server's tests carry "layers", which the ThreadSanitizer run takes).
#
# Tests see SUITE_FIXTURES_DIR (the generated media), SUITE_BIN_DIR (programs and plug-ins) and
# SUITE_SOURCE_DIR in their environment. Qt targets of the tree set AUTOMOC on themselves (the
# Qt test helper does it for its executables). Qt tests run on the offscreen platform. A test labelled
# "soak" or "bench" stays out of the default run (scripts/test.sh excludes those labels).

set(SUITE_FIXTURES_DIR "${CMAKE_BINARY_DIR}/fixtures")
set(SUITE_LSAN_SUPPRESSIONS "${CMAKE_SOURCE_DIR}/cmake/lsan.supp")
set(SUITE_TSAN_SUPPRESSIONS "${CMAKE_SOURCE_DIR}/cmake/tsan.supp")
include(GoogleTest)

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

function(_suite_register_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "FIXTURES;LABELS;ENV" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 60)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  _suite_test_environment("${T_ENV}")
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${_env}")
  if(T_FIXTURES)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${T_FIXTURES}")
  endif()
  set(_labels ${T_LABELS} ${SUITE_TEST_LABELS})
  if(_labels)
    set_tests_properties(${name} PROPERTIES LABELS "${_labels}")
  endif()
endfunction()

# Registers each case of a GoogleTest executable as its own ctest entry. The discovery script mangles
# list-valued properties, so those are set by a small script that ctest reads after the discovery.
function(_suite_discover_gtests name)
  cmake_parse_arguments(T "" "TIMEOUT" "FIXTURES;LABELS;ENV" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 60)
  endif()
  gtest_discover_tests(${name} TEST_PREFIX "${name}." TEST_LIST ${name}_CASES DISCOVERY_MODE PRE_TEST
                       DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT ${T_TIMEOUT})
  _suite_test_environment("${T_ENV}")
  set(_props "ENVIRONMENT [==[${_env}]==]")
  if(T_FIXTURES)
    string(APPEND _props " FIXTURES_REQUIRED [==[${T_FIXTURES}]==]")
  endif()
  set(_labels ${T_LABELS} ${SUITE_TEST_LABELS})
  if(_labels)
    string(APPEND _props " LABELS [==[${_labels}]==]")
  endif()
  set(_script "${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake")
  file(WRITE "${_script}"
       "if(${name}_CASES)\n  set_tests_properties(\${${name}_CASES} PROPERTIES ${_props})\nendif()\n")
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
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;FIXTURES;LABELS;ENV" ${ARGN})
  _suite_test_executable(${name} SOURCES ${T_SOURCES} LIBS ${T_LIBS} GTest::gtest_main GTest::gmock)
  _suite_discover_gtests(${name} TIMEOUT "${T_TIMEOUT}" FIXTURES ${T_FIXTURES} LABELS ${T_LABELS}
                         ENV ${T_ENV})
endfunction()

function(suite_add_qttest name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;FIXTURES;LABELS;ENV" ${ARGN})
  _suite_test_executable(${name} SOURCES ${T_SOURCES} LIBS ${T_LIBS} Qt6::Test)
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
