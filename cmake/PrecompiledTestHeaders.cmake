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

# A precompiled header comes before everything in a source, so it could supply a declaration that a
# source never includes: such a source builds with clang and fails with gcc. So each kind's header
# is the one header of its test framework, and a source reuses it only where its own leading
# includes, before any of ours or any code, name that header: there it changes nothing but the
# time. Nearly every test source begins so; the others compile without it.
set(SUITE_QTTEST_PCH_HEADER QtTest)
set(SUITE_GTEST_PCH_HEADER gtest/gtest.h)
# Tests that check a header compiles as C hold a C source, and reuse a small C header.
set(SUITE_C_PCH_HEADER stddef.h)
set(SUITE_TEST_PCH_FLAGS -fPIC -pthread)

function(_suite_pch_holder holder)
  if(TARGET ${holder})
    return()
  endif()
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
    set(header ${SUITE_QTTEST_PCH_HEADER})
  else()
    target_link_libraries(${holder} PRIVATE GTest::gtest)
    set(header ${SUITE_GTEST_PCH_HEADER})
  endif()
  target_precompile_headers(${holder} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:<${header}$<ANGLE-R>>"
                            "$<$<COMPILE_LANGUAGE:C>:<${SUITE_C_PCH_HEADER}$<ANGLE-R>>")
endfunction()

# Whether the file `source` begins, after comments, with a block of system includes that names
# `header`, in `out`.
function(_suite_leads_with source header out)
  set(${out} FALSE PARENT_SCOPE)
  file(STRINGS "${source}" lines)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*(//.*)?$")
      continue()
    endif()
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>")
      return()
    endif()
    if(CMAKE_MATCH_1 STREQUAL header)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

# suite_use_test_pch(target qttest|gtest)
function(suite_use_test_pch target kind)
  if(NOT SUITE_TEST_PCH)
    return()
  endif()
  _suite_pch_holder(suite_${kind}_pch)
  target_compile_options(${target} PRIVATE ${SUITE_TEST_PCH_FLAGS})
  # clang takes a header built with a definition that the source lacks. The Qt test header includes
  # the widget and GUI test helpers where their modules' definitions are set, so a test that lacked
  # them would see those helpers' headers only through the precompiled one: each test that reuses it
  # has the holder's modules.
  if(kind STREQUAL "qttest")
    target_link_libraries(${target} PRIVATE Qt6::Widgets)
  endif()
  target_precompile_headers(${target} REUSE_FROM suite_${kind}_pch)
  string(TOUPPER "${kind}" kind)
  get_target_property(sources ${target} SOURCES)
  # moc's output, made at build time, holds the test's own headers first.
  set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp"
                              PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  foreach(source IN LISTS sources)
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    set(header ${SUITE_${kind}_PCH_HEADER})
    if(path MATCHES "\\.c$")
      set(header ${SUITE_C_PCH_HEADER})
    endif()
    _suite_leads_with("${path}" "${header}" leads)
    if(NOT leads)
      set_source_files_properties("${path}" PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()
