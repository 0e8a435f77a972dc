#!/usr/bin/env bash
# Builds the tree with ThreadSanitizer in build-tsan/ and runs the tests of the layers and the server
# (label "layers"); a report in our code fails its test. Extra arguments go to ctest.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
bash "$ROOT/scripts/install-deps.sh"
configure build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSUITE_TSAN=ON -DSUITE_BENCH=OFF
cmake --build "$ROOT/build-tsan" -j "$JOBS"
cd "$ROOT/build-tsan"
exec ctest --output-on-failure -j "$JOBS" -L layers -LE 'soak|bench' "$@"
