#!/usr/bin/env bash
# The test command: install dependencies, build, run every test, then the sanitizer build of the unit
# and Lua tests. Build folders: build/ and build-asan/ (reused between runs).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh

jobs=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_WERROR=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

# Sanitizers: AddressSanitizer + UndefinedBehaviorSanitizer on the unit and Lua tests.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQV_WERROR=ON -DQV_SANITIZE=ON -DQV_BENCH=OFF
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs" -L 'unit|lua'

# ThreadSanitizer on the tests whose code runs threads: HTTP transfers, the URL reader, the watchdog,
# the download worker, the registry's routing and the update that drives them.
threaded='HttpClient|UrlRequest|Calculagraph|ThreadManager|QvTimer|Download|Stall|AppFacade|Registry'
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_WERROR=ON -DQV_TSAN=ON -DQV_BENCH=OFF
cmake --build build-tsan -j"$jobs" --target test_engine_io test_services test_shell
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure -j"$jobs" -R "$threaded"
