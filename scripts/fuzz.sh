#!/usr/bin/env bash
# Fuzzing: fuzz.sh [SECONDS] (default 60) runs every harness of tests/fuzz/ for SECONDS, up to nproc at a
# time, in a clang libFuzzer build (build-fuzz/, QV_FUZZ=ON, AddressSanitizer + UBSan). Each harness
# fuzzes a scratch copy of its seed corpus and regressions (build-fuzz/corpus/<harness>/), so the tree is
# never written. Reports per harness the executions and libFuzzer's final coverage (cov, ft); every crash,
# leak, timeout or out-of-memory input is copied to build-fuzz/findings/<harness>/, and the script exits
# non-zero when there is any. Logs: build-fuzz/logs/<harness>.log.
# Environment: FUZZ_JOBS (parallel harnesses, default nproc), FUZZ_MAX_LEN (default 4096),
# FUZZ_TIMEOUT (seconds for one input to count as a hang, default 10).
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
seconds=${1:-60}
jobs=${FUZZ_JOBS:-$(nproc)}
build=$ROOT/build-fuzz

bash scripts/deps.sh --fuzz || { echo "fuzz.sh: installing the Debian packages failed" >&2; exit 1; }

echo "== fuzz: building in build-fuzz/"
mkdir -p "$build"
if ! { cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DQV_FUZZ=ON -DQV_BENCH=OFF -DQV_WERROR=ON &&
  cmake --build "$build" -j4 --target fuzz_harnesses; } >"$build/build.log" 2>&1; then
  echo "fuzz.sh: the build failed (log: build-fuzz/build.log):" >&2
  grep -m 8 -E 'error|undefined reference|CMake Error' "$build/build.log" >&2
  exit 1
fi

harnesses=()
for d in tests/fuzz/*/; do
  h=$(basename "$d")
  [ -x "$build/tests/fuzz/fuzz_$h" ] && harnesses+=("$h")
done

# One harness: libFuzzer in fork mode, so a known crash does not end the run; the crash inputs land in
# the work folder and are moved to findings/ afterwards.
run_one() { # harness
  local h=$1 work=$build/work/$h corpus=$build/corpus/$h
  rm -rf "$work" && mkdir -p "$work" "$corpus" "$build/logs"
  cp -r tests/fuzz/corpus/"$h"/. "$corpus"/ 2>/dev/null
  find tests/fuzz/regressions/"$h" -type f ! -name .gitkeep -exec cp {} "$corpus"/ \; 2>/dev/null
  (cd "$work" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/tests/fuzz/fuzz_$h" -fork=1 -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1 \
    -max_total_time="$seconds" -max_len="${FUZZ_MAX_LEN:-4096}" -timeout="${FUZZ_TIMEOUT:-10}" \
    -rss_limit_mb=2048 -artifact_prefix="$work/" "$corpus" >"$build/logs/$h.log" 2>&1)
}

echo "== fuzz: ${#harnesses[@]} harnesses, $seconds s each, $jobs at a time"
rm -rf "$build/findings"
running=0
for h in "${harnesses[@]}"; do
  run_one "$h" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

found=0
printf '%-20s %12s %8s %8s %8s  %s\n' harness executions cov ft corpus findings
for h in "${harnesses[@]}"; do
  log=$build/logs/$h.log
  # The last status line: "#EXECS: cov: C ft: F corp: N ..." (fork mode) or "#EXECS ... cov: C ft: F corp: N/..."
  line=$(grep -a -E '^#[0-9]+' "$log" | grep -a 'cov:' | tail -n 1)
  execs=$(sed -E 's/^#([0-9]+).*/\1/' <<<"$line")
  cov=$(sed -nE 's/.*cov: ([0-9]+).*/\1/p' <<<"$line")
  ft=$(sed -nE 's/.*ft: ([0-9]+).*/\1/p' <<<"$line")
  corp=$(sed -nE 's/.*corp: ([0-9]+).*/\1/p' <<<"$line")
  n=0
  for f in "$build/work/$h"/crash-* "$build/work/$h"/leak-* "$build/work/$h"/timeout-* "$build/work/$h"/oom-*; do
    [ -f "$f" ] || continue
    mkdir -p "$build/findings/$h"
    cp "$f" "$build/findings/$h/"
    n=$((n + 1))
  done
  [ "$n" -gt 0 ] && found=1
  printf '%-20s %12s %8s %8s %8s  %s\n' "$h" "${execs:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" \
    "$([ "$n" -gt 0 ] && echo "$n in build-fuzz/findings/$h/" || echo none)"
done
if [ "$found" -ne 0 ]; then
  echo "fuzz.sh: findings above; replay one with build-fuzz/tests/fuzz/fuzz_<harness> FILE" >&2
  exit 1
fi
