# Run by the build after it links a Qt test executable registered with EACH_FUNCTION: writes the
# executable's test functions, one a line, as its own -functions option lists them. ctest reads the
# file and runs each function as its own entry (cmake/SuiteTargets.cmake). Listing in the build
# keeps it off the start of every test run, where ctest would run the listings one after another.
#
# Set by the including script: SUITE_QT_EXECUTABLE, SUITE_QT_LIST (the file to write) and
# SUITE_QT_ENV (the test environment, which the executable needs to start).

execute_process(COMMAND "${CMAKE_COMMAND}" -E env ${SUITE_QT_ENV}
                        "${SUITE_QT_EXECUTABLE}" -functions
                OUTPUT_VARIABLE _listing ERROR_VARIABLE _errors RESULT_VARIABLE _result TIMEOUT 120)
string(REGEX MATCHALL "(^|\n)[A-Za-z_][A-Za-z0-9_]*\\(\\)" _lines "${_listing}")
set(_functions "")
foreach(_line IN LISTS _lines)
  string(REGEX REPLACE "^\n?([A-Za-z0-9_]+)\\(\\)$" "\\1" _function "${_line}")
  list(APPEND _functions "${_function}")
endforeach()
if(NOT _result EQUAL 0 OR NOT _functions)
  file(REMOVE "${SUITE_QT_LIST}")
  message(FATAL_ERROR
          "${SUITE_QT_EXECUTABLE} -functions failed (${_result}):\n${_listing}${_errors}")
endif()
list(JOIN _functions "\n" _text)
file(WRITE "${SUITE_QT_LIST}" "${_text}\n")
