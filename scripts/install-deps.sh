#!/usr/bin/env bash
# Installs every Debian 12 package that the build, the tests, the benchmarks and the test peers need.
# Quick and silent when all of them are present already.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config ccache clang libclang-rt-14-dev git lld
  # the include check of scripts/test.sh
  python3
  # Qt 6
  qt6-base-dev qt6-base-dev-tools libqt6test6 qt6-multimedia-dev
  # media
  ffmpeg libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  libavfilter-dev libavdevice-dev
  # RTSP/SDP building blocks and the RTSP test peer
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev libgstrtspserver-1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  gstreamer1.0-plugins-ugly gstreamer1.0-libav gstreamer1.0-tools
  # protocol, configuration, logging
  libsrtp2-dev libtinyxml2-dev libspdlog-dev
  # the screen size the desktop capture follows
  libxcb1-dev
  # AES-128-CTR and PBKDF2 of encrypted recordings (libcrypto)
  libssl-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev xvfb xauth wrk nginx-light libnginx-mod-rtmp
  # the certificates of the https camera the publisher tests pull from
  openssl
  # a window manager and real pointer input for the placement test on Xvfb
  openbox xdotool x11-utils
  # a captured screen that changes its size: a nested X server, xrandr and xsetroot
  xserver-xephyr x11-xserver-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
