# Links through lld when it is installed. The tree links some 180 test executables, programs and
# plug-ins, and in a sanitizer build with debug information the default linker spends about a second
# of CPU on each of them; lld needs a fraction of that.
find_program(SUITE_LLD_PROGRAM ld.lld)
if(SUITE_LLD_PROGRAM)
  add_link_options(-fuse-ld=lld)
endif()
