if(SUITE_SANITIZE)
  set(_san -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_compile_options(${_san})
  add_link_options(-fsanitize=address,undefined)
  # Line tables are all the sanitizers' reports need (function names, files and lines); full debug
  # information about types and locals costs compile time and makes the objects twice as large.
  add_compile_options(-g1)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # clang's check of an object's dynamic type first asks, through a pipe, whether the object can be
    # read. In the tests that take every free descriptor there is no pipe to open, and it reports
    # sound objects as broken.
    add_compile_options(-fno-sanitize=vptr)
  endif()
endif()

if(SUITE_TSAN)
  if(SUITE_SANITIZE)
    message(FATAL_ERROR "SUITE_TSAN and SUITE_SANITIZE need trees of their own")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(SUITE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "SUITE_FUZZ needs clang++ (scripts/fuzz.sh configures it)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address)
endif()
