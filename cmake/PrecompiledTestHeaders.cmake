# Most of a test source's compile time goes into parsing the same outside headers: Qt's test and
# widget headers, or GoogleTest's. Every test executable of a kind reuses one precompiled header of
# them, built by a holder library compiled with the tests' flags.
#
# A precompiled header fits only sources compiled with the same code model and thread flags. Qt's
# libraries ask their users for position-independent code and GLib's for -pthread, so every test
# that reuses a header, and its holder, is compiled with both.
#
# The Qt holder does not link Qt's test module, whose definitions name each test's own folders:
# clang takes a header built without a definition the test adds, but refuses one built with another
# value of it. Without those definitions, QTest looks for test data beside the test's source only.
# gcc refuses a header whenever a definition it tests differs, as those do, so only clang builds use
# one.
set(_suite_pch_default OFF)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(_suite_pch_default ON)
endif()
option(SUITE_TEST_PCH "Test executables reuse precompiled outside headers" ${_suite_pch_default})

set(SUITE_QTTEST_PCH_HEADERS
  <QtTest> <QApplication> <QLabel> <QLineEdit> <QPushButton> <QComboBox> <QMenu> <QAction>
  <QTimer> <QTemporaryDir> <string> <vector> <thread> <chrono> <functional> <memory> <filesystem>)
set(SUITE_GTEST_PCH_HEADERS
  <gtest/gtest.h> <gmock/gmock.h> <string> <vector> <thread> <chrono> <atomic> <mutex>
  <functional> <memory> <fstream> <filesystem> <future>)
set(SUITE_TEST_PCH_FLAGS -fPIC -pthread)

function(_suite_pch_holder holder)
  if(TARGET ${holder})
    return()
  endif()
  # Tests that check a header compiles as C hold a C source, and so reuse a C header as well: a
  # small one.
  set(sources "${CMAKE_BINARY_DIR}/pch/${holder}.cpp" "${CMAKE_BINARY_DIR}/pch/${holder}.c")
  foreach(source IN LISTS sources)
    file(WRITE "${source}" "")
  endforeach()
  add_library(${holder} OBJECT ${sources})
  target_compile_options(${holder} PRIVATE ${SUITE_TEST_PCH_FLAGS})
  suite_set_warnings(${holder})
  if(holder STREQUAL "suite_qttest_pch")
    target_link_libraries(${holder} PRIVATE Qt6::Widgets)
    target_include_directories(${holder} PRIVATE
                               $<TARGET_PROPERTY:Qt6::Test,INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(${holder} PRIVATE QT_TESTLIB_LIB)
    set(headers ${SUITE_QTTEST_PCH_HEADERS})
  else()
    target_link_libraries(${holder} PRIVATE GTest::gtest GTest::gmock)
    set(headers ${SUITE_GTEST_PCH_HEADERS})
  endif()
  list(TRANSFORM headers REPLACE "^<(.+)>$" "$<$<COMPILE_LANGUAGE:CXX>:<\\1$<ANGLE-R>>")
  target_precompile_headers(${holder} PRIVATE ${headers}
                            "$<$<COMPILE_LANGUAGE:C>:<stddef.h$<ANGLE-R>>")
endfunction()

# suite_use_test_pch(target qttest|gtest)
function(suite_use_test_pch target kind)
  if(NOT SUITE_TEST_PCH)
    return()
  endif()
  _suite_pch_holder(suite_${kind}_pch)
  target_compile_options(${target} PRIVATE ${SUITE_TEST_PCH_FLAGS})
  target_precompile_headers(${target} REUSE_FROM suite_${kind}_pch)
endfunction()
