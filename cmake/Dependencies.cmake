# Each outside dependency is found once, here, and used through these imported targets:
#   Qt6::Widgets Qt6::Network Qt6::Xml Qt6::Test Qt6::Multimedia Qt6::DBus
#   ffmpeg::avformat ffmpeg::avcodec ffmpeg::avutil ffmpeg::swscale ffmpeg::swresample
#   ffmpeg::avfilter ffmpeg::avdevice
#   gst::rtsp gst::sdp gst::rtspserver   srtp2::srtp2   tinyxml2::tinyxml2   spdlog::spdlog
#   openssl::crypto openssl::ssl   xcb::xcb   GTest::gtest_main
find_package(PkgConfig REQUIRED)

find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network Xml Test Multimedia DBus)

function(_suite_pkg alias module)
  string(MAKE_C_IDENTIFIER "SUITE_PKG_${alias}" _var)
  pkg_check_modules(${_var} REQUIRED IMPORTED_TARGET GLOBAL ${module})
  add_library(${alias} ALIAS PkgConfig::${_var})
endfunction()

_suite_pkg(ffmpeg::avformat libavformat)
_suite_pkg(ffmpeg::avcodec libavcodec)
_suite_pkg(ffmpeg::avutil libavutil)
_suite_pkg(ffmpeg::swscale libswscale)
_suite_pkg(ffmpeg::swresample libswresample)
_suite_pkg(ffmpeg::avfilter libavfilter)
_suite_pkg(ffmpeg::avdevice libavdevice)
_suite_pkg(gst::rtsp gstreamer-rtsp-1.0)
_suite_pkg(gst::sdp gstreamer-sdp-1.0)
_suite_pkg(gst::rtspserver gstreamer-rtsp-server-1.0)
_suite_pkg(srtp2::srtp2 libsrtp2)
_suite_pkg(openssl::crypto libcrypto)
_suite_pkg(openssl::ssl libssl)
_suite_pkg(xcb::xcb xcb)

find_package(tinyxml2 REQUIRED)
find_package(spdlog REQUIRED)
if(NOT SUITE_FUZZ)
  find_package(GTest REQUIRED)
endif()

# The fixtures and the tests start these peers: a missing one fails the configure, not a test.
find_program(FFMPEG_PROGRAM ffmpeg REQUIRED)
find_program(FFPROBE_PROGRAM ffprobe REQUIRED)
