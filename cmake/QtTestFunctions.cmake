# Run by ctest, not by cmake: registers one entry per test function of a Qt test executable, so a
# long executable spreads over the jobs of a parallel run instead of holding one of them to the end.
# The functions come from the executable's own -functions listing, kept next to it and listed again
# only when the executable is rebuilt. Each entry passes its function's name, which QTest runs with
# initTestCase and cleanupTestCase around it. When the listing fails, the executable runs whole as one
# entry, so no function is lost.
#
# Set by the including script: SUITE_QT_NAME, SUITE_QT_EXECUTABLE, SUITE_QT_LIST (the listing file),
# SUITE_QT_CMAKE (cmake, for its env tool) and SUITE_QT_ENV (the test environment). Sets
# SUITE_QT_ENTRIES to the names of the entries it added.

set(SUITE_QT_ENTRIES "")
if(NOT EXISTS "${SUITE_QT_EXECUTABLE}")
  add_test("${SUITE_QT_NAME}_NOT_BUILT" "${SUITE_QT_NAME}_NOT_BUILT")
  return()
endif()

if(NOT EXISTS "${SUITE_QT_LIST}" OR NOT "${SUITE_QT_LIST}" IS_NEWER_THAN "${SUITE_QT_EXECUTABLE}")
  execute_process(COMMAND "${SUITE_QT_CMAKE}" -E env ${SUITE_QT_ENV} "${SUITE_QT_EXECUTABLE}" -functions
                  OUTPUT_VARIABLE _listing ERROR_VARIABLE _errors RESULT_VARIABLE _result TIMEOUT 120)
  string(REGEX MATCHALL "(^|\n)[A-Za-z_][A-Za-z0-9_]*\\(\\)" _lines "${_listing}")
  set(_functions "")
  foreach(_line IN LISTS _lines)
    string(REGEX REPLACE "^\n?([A-Za-z0-9_]+)\\(\\)$" "\\1" _function "${_line}")
    list(APPEND _functions "${_function}")
  endforeach()
  if(NOT _result EQUAL 0 OR NOT _functions)
    message(WARNING "${SUITE_QT_NAME} -functions failed (${_result}): ${_errors}; it runs as one entry")
    file(REMOVE "${SUITE_QT_LIST}")
    add_test("${SUITE_QT_NAME}" "${SUITE_QT_EXECUTABLE}")
    set(SUITE_QT_ENTRIES "${SUITE_QT_NAME}")
    return()
  endif()
  list(JOIN _functions "\n" _text)
  file(WRITE "${SUITE_QT_LIST}" "${_text}\n")
endif()

file(STRINGS "${SUITE_QT_LIST}" _functions)
foreach(_function IN LISTS _functions)
  add_test("${SUITE_QT_NAME}.${_function}" "${SUITE_QT_EXECUTABLE}" "${_function}")
  list(APPEND SUITE_QT_ENTRIES "${SUITE_QT_NAME}.${_function}")
endforeach()
