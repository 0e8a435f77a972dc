# AUTOMOC hands moc the compiler's implicit include folders as well as the target's; the moc that
# every AUTOMOC target of the tree uses leaves them out (cmake/moc.sh.in says why).
include(TreeTargets)

get_target_property(SUITE_MOC Qt6::moc LOCATION)
set(SUITE_MOC_DROPPED_ARGS ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
list(TRANSFORM SUITE_MOC_DROPPED_ARGS PREPEND "-I")
list(JOIN SUITE_MOC_DROPPED_ARGS "|" SUITE_MOC_DROPPED_ARGS)
configure_file("${CMAKE_CURRENT_LIST_DIR}/moc.sh.in" "${CMAKE_BINARY_DIR}/moc" @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
               WORLD_READ WORLD_EXECUTE)

# Called once, after every folder of the tree is added.
function(suite_automoc_without_compiler_headers)
  suite_tree_targets(targets)
  foreach(target IN LISTS targets)
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc)
      set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE "${CMAKE_BINARY_DIR}/moc")
    endif()
  endforeach()
endfunction()
