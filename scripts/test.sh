#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-test/, runs the tests and checks that each source includes what it uses. The exit code is
# ctest's, or the check's when the tests pass.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
bash "$ROOT/scripts/install-deps.sh"
# clang++ compiles this tree in two thirds of gcc's time: nearly all of it goes to parsing the Qt and
# test framework headers, which every test source includes.
configure build-test -DCMAKE_BUILD_TYPE=Debug -DSUITE_SANITIZE=ON -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++
cmake --build "$ROOT/build-test" -j "$JOBS"
cd "$ROOT/build-test"
# A source of a unity batch may use what only the sources before it include, which the build does
# not show; the check parses each of them alone. It takes minutes of CPU, so it runs beside the tests
# at the lowest priority, on what their waits on real time leave idle.
nice -n 19 python3 "$ROOT/scripts/check_includes.py" "$ROOT/build-test" "$JOBS" \
  > check_includes.log 2>&1 &
check=$!
# Many entries wait on real time (a peer's playback, a stream's pace), so on a machine of few cores
# one entry per core leaves the cores idle half the time: at least four run at once.
TEST_JOBS=$((JOBS > 4 ? JOBS : 4))
# Soak runs and benchmarks carry their own labels and stay out of the default run.
status=0
ctest --output-on-failure -j "$TEST_JOBS" -LE 'soak|bench' "$@" || status=$?
check_status=0
wait "$check" || check_status=$?
cat check_includes.log
exit $((status != 0 ? status : check_status))
