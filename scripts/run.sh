#!/usr/bin/env bash
# Installs what is missing, builds a release tree in build/ and starts a program of the suite:
#   scripts/run.sh [program] [arguments...]     (the player Mirovo by default)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
bash "$ROOT/scripts/install-deps.sh"
configure build -DCMAKE_BUILD_TYPE=Release -DSUITE_TESTS=OFF -DSUITE_BENCH=OFF
cmake --build "$ROOT/build" -j "$JOBS"

program="${1:-Mirovo}"
[ $# -gt 0 ] && shift
if [ -x "$ROOT/build/bin/$program" ]; then
  exec "$ROOT/build/bin/$program" "$@"
fi
echo "run.sh: '$program' is not built yet. Programs built:" >&2
found=0
for p in Mirovo Quintara Sendaro; do
  if [ -x "$ROOT/build/bin/$p" ]; then echo "  $p" >&2; found=1; fi
done
[ $found -eq 0 ] && echo "  (none yet)" >&2
exit 1
