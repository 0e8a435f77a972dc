#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-test/ and runs the tests. The exit code is ctest's.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
bash "$ROOT/scripts/install-deps.sh"
configure build-test -DCMAKE_BUILD_TYPE=Debug -DSUITE_SANITIZE=ON
cmake --build "$ROOT/build-test" -j "$JOBS"
cd "$ROOT/build-test"
# Soak runs and benchmarks carry their own labels and stay out of the default run.
exec ctest --output-on-failure -j "$JOBS" -LE 'soak|bench' "$@"
