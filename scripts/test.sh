#!/usr/bin/env bash
# Sets up the machine, builds everything and runs the whole test suite.
#   scripts/test.sh              g++ build in build/
#   scripts/test.sh --sanitize   clang build under AddressSanitizer and UndefinedBehaviorSanitizer
#                                (leaks checked too) in build-asan/; the same build holds the
#                                fuzzing targets that scripts/fuzz.sh runs
set -euo pipefail
cd "$(dirname "$0")/.."

kind=plain
if [ "${1:-}" = "--sanitize" ]; then kind=sanitize; fi

scripts/setup.sh
build_dir=$(scripts/configure.sh "$kind")
jobs=$(nproc)
cmake --build "$build_dir" -j "$jobs"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" --timeout 120
