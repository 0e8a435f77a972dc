# Compiles the libraries of several sources as unity batches: most of the CPU of compiling a library's
# Qt or media source goes into parsing the outside headers, and a batch parses them once for up to
# eight sources. Executables are left alone: a test source's CPU goes into its own test bodies, and
# the test files of one executable often share the names of their file-local cases. A source that
# clashes with another of its batch (two file-local helpers of one name) is listed in
# SUITE_UNITY_SKIP and compiled on its own.
include(TreeTargets)

option(SUITE_UNITY_BUILD "Compile libraries of several sources as unity batches" ON)

# Sources, relative to the tree root, that do not compile together with the others of their target.
set(SUITE_UNITY_SKIP
  common_ui/src/QComboBoxEx.cpp
  common_ui/src/QDoubleSpinBoxEx.cpp
  common_ui/src/QLineEditEx.cpp
  common_ui/src/QRadioButtonEx.cpp
  converter/dialogs/AddSingleItemDlg.cpp
  converter/mainwnd/QuintarStyle.cpp
  player/dialogs/AboutDlg.cpp
  player/dialogs/AutoExpandWnd.cpp
  player/dialogs/CFileInfoDlg.cpp
  player/dialogs/CLocateDlg.cpp
  player/dialogs/CPlayWndLayoutMenu.cpp
  player/dialogs/CPlayerSetDlgForm.cpp
  player/dialogs/CToolsMenu.cpp
  player/dialogs/CWatermarkDlg.cpp
  player/dialogs/ColorAdjustDlg.cpp
  player/dialogs/InputURLDlg.cpp
  player/dialogs/LocateGlobalTimeDlg.cpp
  player/timenav/SyncPlayProgressFullScreenDlg.cpp
  player/timenav/SyncRulerPanel.cpp
  publisher/engine/src/CRtmpPulisher.cpp
  publisher/engine/src/CThreadDesktop.cpp
  publisher/engine/src/CThreadLocalFile.cpp
  publisher/probe/src/AviDetector.cpp
  publisher/program/CDeskTopFileDlg.cpp
  publisher/program/CStreamFileDlg.cpp
  rtsp_client/src/ReorderingPacketBuffer.cpp
  sdk/kinetra/src/port/DisplayControl.cpp
  sdk/morvex/src/TsFrameSink.cpp
  sdk/pamiro/src/stream/StreamPackager.cpp
  sdk/trevox/src/input/RtpFilePacketSource.cpp
  sdk/trevox/src/mux/RtpFileSink.cpp
  sdk/trevox/src/mux/TransportStreamWriter.cpp
  stream_server/src/proto/RVH_HttpHandlerAdapter.cpp
  stream_server/src/proto/RtspSdp.cpp
  stream_server/src/proto/SrtpProtector.cpp
)

# Libraries left whole out of the batches: tests link single objects of them without the playback
# layer that their other objects call, and a batch would pull those calls in.
set(SUITE_UNITY_SKIP_TARGETS
  mirovo_core
  mirovo_list
)

function(_suite_unity_target target skip)
  get_target_property(type ${target} TYPE)
  if(NOT type MATCHES "^(STATIC|SHARED|MODULE|OBJECT)_LIBRARY$" OR target IN_LIST SUITE_UNITY_SKIP_TARGETS)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(LENGTH sources count)
  if(count LESS 2)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON)
  # Source properties belong to the folder that defines the target.
  get_target_property(dir ${target} SOURCE_DIR)
  foreach(source IN LISTS sources)
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${dir}")
    if(path IN_LIST skip)
      set_source_files_properties("${path}" DIRECTORY "${dir}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# Called once, after every folder of the tree is added.
function(suite_unity_build)
  if(NOT SUITE_UNITY_BUILD)
    return()
  endif()
  list(TRANSFORM SUITE_UNITY_SKIP PREPEND "${CMAKE_SOURCE_DIR}/" OUTPUT_VARIABLE skip)
  suite_tree_targets(targets)
  foreach(target IN LISTS targets)
    _suite_unity_target(${target} "${skip}")
  endforeach()
endfunction()
