#!/usr/bin/env bash
# Builds the fuzzing targets with clang (AddressSanitizer, UndefinedBehaviorSanitizer, libFuzzer)
# in build-fuzz/ and runs each on its seeds for a bounded time.
#   scripts/fuzz.sh                  every target, 120 s each
#   scripts/fuzz.sh --ci             every target, 20 s each (what CI runs)
#   scripts/fuzz.sh --seconds N [target ...]
# A crash, a sanitizer report, a leak or a time-out fails the run; the input that caused it is
# kept in build-fuzz/findings/ and printed in hex. Each target's corpus grows in
# build-fuzz/corpus/<target>/ from run to run.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=120
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --ci) seconds=20 ;;
    --seconds) seconds="${2:?--seconds needs a number}"; shift ;;
    -h|--help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1") ;;
  esac
  shift
done

scripts/setup.sh
build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DAPP_FUZZ=ON -DAPP_BUILD_TESTS=OFF \
  -DAPP_BUILD_BENCH=OFF >/dev/null
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(sed -n 's/^ *app_fuzz_target(\(fuzz_[a-z_]*\).*/\1/p' fuzz/CMakeLists.txt)
fi
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

# Seeds: the fake server's replies for every reader of replies, the pages for the HTML reader,
# and the small seed files kept beside the targets.
seeds_of() {
  case "$1" in
    fuzz_json|fuzz_mapping|fuzz_reply_check|fuzz_detail_page) find tests/support/fixtures/api -name '*.json' ;;
    fuzz_html) find tests/support/fixtures/api -name '*.html'; find fuzz/seeds/html -type f ;;
    *) find "fuzz/seeds/${1#fuzz_}" -type f 2>/dev/null || true ;;
  esac
}

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$build/findings"
failed=()
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  mkdir -p "$corpus"
  while IFS= read -r f; do cp -n "$f" "$corpus/seed-$(basename "$(dirname "$f")")-$(basename "$f")"; done < <(seeds_of "$t")
  log="$build/findings/$t.log"
  if "$build/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 -max_len=65536 \
       -print_final_stats=1 -artifact_prefix="$build/findings/$t-" "$corpus" >"$log" 2>&1; then
    echo "$t: $(sed -n 's/^stat::number_of_executed_units: *//p' "$log") executions in ${seconds} s, no fault"
  else
    failed+=("$t")
    echo "$t: FAILED"
    grep -E 'ERROR|SUMMARY|fuzz property failed|Test unit written' "$log" | head -20 || true
    for a in "$build/findings/$t-"*; do
      [ -f "$a" ] || continue
      case "$a" in *.log) continue ;; esac
      echo "input $a:"; od -An -tx1 -v "$a" | head -40
    done
  fi
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzzing found faults in: ${failed[*]}" >&2
  exit 1
fi
