#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-test/ and runs the tests. The exit code is ctest's.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
bash "$ROOT/scripts/install-deps.sh"
# clang++ compiles this tree in two thirds of gcc's time: nearly all of it goes to parsing the Qt and
# test framework headers, which every test source includes.
configure build-test -DCMAKE_BUILD_TYPE=Debug -DSUITE_SANITIZE=ON -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++
cmake --build "$ROOT/build-test" -j "$JOBS"
cd "$ROOT/build-test"
# Many entries wait on real time (a peer's playback, a stream's pace), so on a machine of few cores
# one entry per core leaves the cores idle half the time: at least four run at once.
TEST_JOBS=$((JOBS > 4 ? JOBS : 4))
# Soak runs and benchmarks carry their own labels and stay out of the default run.
exec ctest --output-on-failure -j "$TEST_JOBS" -LE 'soak|bench' "$@"
