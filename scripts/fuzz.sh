#!/usr/bin/env bash
# Builds the libFuzzer targets with clang++ in build-fuzz/ and runs each for a while:
#   scripts/fuzz.sh [seconds per target, default 60] [target...]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
bash "$ROOT/scripts/install-deps.sh"
seconds="${1:-60}"
[ $# -gt 0 ] && shift
configure build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DSUITE_FUZZ=ON
cmake --build "$ROOT/build-fuzz" -j "$JOBS" --target fuzz_all

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(cd "$ROOT/fuzz" && ls *.cpp | sed 's/\.cpp$//')
fi
for t in "${targets[@]}"; do
  corpus="$ROOT/build-fuzz/corpus/$t"
  mkdir -p "$corpus"
  seeds=()
  [ -d "$ROOT/fuzz/seeds/$t" ] && seeds=("$ROOT/fuzz/seeds/$t")
  echo "fuzz.sh: $t for ${seconds}s"
  "$ROOT/build-fuzz/bin/$t" -max_total_time="$seconds" -print_final_stats=1 "$corpus" "${seeds[@]}"
done
