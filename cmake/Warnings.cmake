# Warnings for our own targets only; outside headers come in as system includes.
function(suite_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()
