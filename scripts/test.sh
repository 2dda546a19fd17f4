#!/usr/bin/env bash
# Sets up the machine, builds everything and runs the whole test suite.
#   scripts/test.sh              g++ build in build/
#   scripts/test.sh --sanitize   clang build under AddressSanitizer and UndefinedBehaviorSanitizer
#                                (leaks checked too) in build-asan/; the same build holds the
#                                fuzzing targets that scripts/fuzz.sh runs
#   scripts/test.sh --tsan       clang build under ThreadSanitizer in build-tsan/, of the threaded
#                                parts only: the run loop and work queues, the request centre and
#                                its transport, the image loader, downloads and the kit's queues,
#                                whose test programs run case by case and whole
# Every test program also runs whole in one process (CTest label `whole`).
set -euo pipefail
cd "$(dirname "$0")/.."

case "${1:-}" in
  "") kind=plain ;;
  --sanitize) kind=sanitize ;;
  --tsan) kind=tsan ;;
  *) echo "usage: scripts/test.sh [--sanitize|--tsan]" >&2; exit 2 ;;
esac

scripts/setup.sh
build_dir=$(scripts/configure.sh "$kind")
jobs=$(nproc)
ctest_args=()
if [ "$kind" = tsan ]; then
  # The test programs of the parts that run threads of their own, and their folders' labels.
  cmake --build "$build_dir" -j "$jobs" --target test_platform_foundation test_platform_net test_kit_core test_widgets
  ctest_args=(-L '^(platform-foundation|platform-net|kit-core|widgets)$')
else
  cmake --build "$build_dir" -j "$jobs"
fi
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=suppressions=$PWD/tests/tsan.supp:second_deadlock_stack=1
status=0
ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" --timeout 120 "${ctest_args[@]}" || status=$?
if [ "$status" != 0 ]; then
  # The end of a long run's output is what a reader sees first: say there what each failed test
  # said, from the log CTest keeps of this run: its failure messages, or its last lines where it
  # names none (a crash, a check script).
  echo "--- what the failed tests said:"
  awk '
    / Testing: / { name = $NF }
    /^Output:$/ { n = 0; keep = 1; getline; next }
    /^<end of output>$/ { keep = 0; next }
    keep { lines[++n] = $0; next }
    /^Test Failed/ {
      print "--- " name
      until = 0
      for (i = 1; i <= n; ++i) {
        if (lines[i] ~ /: Failure$|Sanitizer|runtime error:|^check-[a-z-]+: |left in the temporary folder/) until = i + 6
        if (i <= until) print lines[i]
      }
      if (until == 0) for (i = (n > 15 ? n - 14 : 1); i <= n; ++i) print lines[i]
    }
  ' "$build_dir/Testing/Temporary/LastTest.log" | tail -n 100 || true
fi
exit "$status"
