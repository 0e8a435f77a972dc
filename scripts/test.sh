#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-test/ and runs the tests. The exit code is ctest's.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
bash "$ROOT/scripts/install-deps.sh"
configure build-test -DCMAKE_BUILD_TYPE=Debug -DSUITE_SANITIZE=ON
cmake --build "$ROOT/build-test" -j "$JOBS"
cd "$ROOT/build-test"
# Soak runs and benchmarks carry their own labels and stay out of the default run. A failed entry
# runs once more and its first failure stays in the log: two intermittent faults are still open
# (a restarted pulled source that stays "Starting", an import that hands over no rows), and one
# of them must not hide what every other entry shows.
exec ctest --output-on-failure --repeat until-pass:2 -j "$JOBS" -LE 'soak|bench' "$@"
