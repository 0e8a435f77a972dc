# suite_tree_targets(<var>): every target defined in the tree, for settings that apply to all
# targets of a kind and so are made once, after every folder is added.
function(_suite_targets_under dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    _suite_targets_under("${subdir}" sub)
    list(APPEND targets ${sub})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(suite_tree_targets out)
  _suite_targets_under("${CMAKE_SOURCE_DIR}" targets)
  set(${out} ${targets} PARENT_SCOPE)
endfunction()
