#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the display-free tests under
# AddressSanitizer and UndefinedBehaviorSanitizer first, then short fuzz runs of the parsers (clang),
# then the whole suite (GUI and web-view tests under a virtual X server, in a private D-Bus
# session). Ends with CTest's summary line.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)

# 1. Sanitizer build of everything that needs no display.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMORVELA_CORE_ONLY=ON -DMORVELA_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$jobs"
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-asan -j "$jobs" --output-on-failure

# 2. The fuzz targets (clang, libFuzzer): each a short run bounded by count and time.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DMORVELA_FUZZ_ONLY=ON >/dev/null
cmake --build build-fuzz -j "$jobs"
ctest --test-dir build-fuzz -j "$jobs" --output-on-failure
unset ASAN_OPTIONS UBSAN_OPTIONS

# 3. The full build and the whole suite.
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$jobs"
exec dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24" \
  ctest --test-dir build -j "$jobs" --output-on-failure
