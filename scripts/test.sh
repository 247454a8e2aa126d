#!/usr/bin/env bash
# The test command: install dependencies, then three stages, each run even when an earlier one failed:
#   main  Release build (the type users build for speed), every test
#   asan  Debug build with AddressSanitizer + UBSan, the unit and Lua tests
#   tsan  RelWithDebInfo build with ThreadSanitizer, the threaded tests
# Ends with one line per stage and, for each failing test, its name and the first lines of its failure.
# Exits non-zero when any stage failed. Build folders: build/, build-asan/, build-tsan/ (reused).
# Logs: build*/test-stage.log.
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

bash scripts/deps.sh || { echo "test.sh: installing the Debian packages failed" >&2; exit 1; }
# The browser test's Playwright (npm registry, pinned by its lock file); the browser is Debian's chromium.
(cd tests/e2e/inspector && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error) ||
  { echo "test.sh: installing the browser test's npm packages failed" >&2; exit 1; }

jobs=$(nproc)
summary=()
details=()
failed=0

# The first lines of a failing test's output, from ctest's log: from the first line that names a
# failure (gtest, a sanitizer, a crash, a timeout), or the last lines when none does.
failure_excerpt() { # build-dir test-name
  awk -v name="$2" '
    $0 ~ "^[0-9]+/[0-9]+ Test: " && substr($0, index($0, "Test: ") + 6) == name { inside = 1; n = 0; next }
    inside && /^<end of output>/ { inside = 0; done = 1 }
    inside { lines[n++] = $0 }
    END {
      start = -1
      for (i = 0; i < n; i++)
        if (lines[i] ~ /Failure|FAILED|ERROR:|WARNING: ThreadSanitizer|runtime error|Segmentation|Aborted|terminate called|exception|Timeout|is missing/) { start = i; break }
      if (start < 0) start = n > 8 ? n - 8 : 0
      for (i = start; i < n && i < start + 8; i++) {
        print "      " lines[i]
        if (lines[i] ~ /^\[  FAILED  \]/) break
      }
    }' "$1/Testing/Temporary/LastTest.log" 2>/dev/null
}

stage() { # name build-dir "cmake options" "build targets or empty" "ctest selection" [env...]
  local name=$1 dir=$2 opts=$3 targets=$4 select=$5
  shift 5
  local log=$dir/test-stage.log t0=$SECONDS
  mkdir -p "$dir"
  echo "== $name: building in $dir"
  # shellcheck disable=SC2086  # options and selections are word lists
  if ! { cmake -S . -B "$dir" -G Ninja $opts -DQV_WERROR=ON &&
    cmake --build "$dir" -j"$jobs" ${targets:+--target $targets}; } >"$log" 2>&1; then
    summary+=("$name: BUILD FAILED after $((SECONDS - t0)) s (log: $dir/test-stage.log)")
    details+=("$name: first build errors:" "$(grep -m 8 -E 'error|undefined reference|CMake Error' "$log" | sed 's/^/      /')")
    failed=1
    return
  fi
  echo "== $name: testing"
  local rc=0
  # shellcheck disable=SC2086
  env "$@" ctest --test-dir "$dir" --output-on-failure -j"$jobs" $select 2>&1 | tee -a "$log" || rc=$?
  local line
  line=$(grep -E '^[0-9]+% tests passed' "$log" | tail -n 1)
  if [ "$rc" -eq 0 ]; then
    summary+=("$name: passed in $((SECONDS - t0)) s: ${line:-no tests ran}")
    return
  fi
  failed=1
  summary+=("$name: FAILED after $((SECONDS - t0)) s: ${line:-ctest exited with $rc} (log: $dir/test-stage.log)")
  local t
  while IFS= read -r t; do
    t=${t#*:}
    details+=("$name: $t" "$(failure_excerpt "$dir" "$t")")
  done <"$dir/Testing/Temporary/LastTestsFailed.log"
}

stage main build "-DCMAKE_BUILD_TYPE=Release" "" "" CTEST_OUTPUT_ON_FAILURE=1

stage asan build-asan "-DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON -DQV_BENCH=OFF" "" "-L unit|lua" \
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# ThreadSanitizer on the test programs labelled `threaded` (their code runs threads: HTTP transfers, the
# URL reader, the background asset loader, the watchdog, the download worker, the registry's routing and
# the update that drives them). The suppressions cover only the uninstrumented HTTP server library the
# test server runs on (see the file).
stage tsan build-tsan "-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_TSAN=ON -DQV_BENCH=OFF" threaded_tests "-L threaded" \
  TSAN_OPTIONS="halt_on_error=1 suppressions=$ROOT/tests/tsan.supp"

echo
echo "== summary"
printf '%s\n' "${summary[@]}"
if [ ${#details[@]} -gt 0 ]; then
  echo
  echo "== failing tests"
  printf '%s\n' "${details[@]}"
fi
exit $failed
