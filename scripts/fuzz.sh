#!/usr/bin/env bash
# Builds the fuzzing targets with clang (AddressSanitizer, UndefinedBehaviorSanitizer, libFuzzer)
# in build-asan/, the sanitizer build of scripts/test.sh --sanitize, and runs them.
#   scripts/fuzz.sh                  every target, 120 s each, exploring from a random start
#   scripts/fuzz.sh --seconds N [target ...]
#   scripts/fuzz.sh --ci             what CI runs: the same inputs on every machine
# Exploring: each target's corpus grows in build-asan/corpus/<target>/ from run to run.
# --ci: every seed is replayed once, then each target makes a fixed number of executions from a
# fixed random seed, starting from its seeds in a fixed order, so a commit gets one verdict
# whatever the machine's speed.
# A crash, a sanitizer report, a leak, a time-out or a broken property fails the run; the input
# is kept in build-asan/findings/ and printed in hex. A finding worth keeping goes into
# fuzz/seeds/<target without fuzz_>/, so every later run replays it.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=120
ci=false
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --ci) ci=true ;;
    --seconds) seconds="${2:?--seconds needs a number}"; shift ;;
    -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1") ;;
  esac
  shift
done

# Executions per target in --ci: about 20 seconds each on one core of a small machine.
declare -A ci_runs=(
  [fuzz_json]=150000
  [fuzz_archive]=500000
  [fuzz_archive_payload]=300000
  [fuzz_html]=120000
  [fuzz_mapping]=100000
  [fuzz_reply_check]=30000
  [fuzz_query]=200000
  [fuzz_detail_page]=3000
)
ci_seed=1

scripts/setup.sh
build=$(scripts/configure.sh sanitize)
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(sed -n 's/^ *app_fuzz_target(\(fuzz_[a-z_]*\).*/\1/p' fuzz/CMakeLists.txt)
fi
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

# Seeds, in one order on every machine: the fake server's replies for every reader of replies,
# its pages for the HTML reader, and the files kept beside the targets (findings included).
seeds_of() {
  {
    case "$1" in
      fuzz_json|fuzz_mapping|fuzz_reply_check|fuzz_detail_page) find tests/support/fixtures/api -name '*.json' ;;
      fuzz_html) find tests/support/fixtures -name '*.html' ;;
    esac
    find "fuzz/seeds/${1#fuzz_}" -type f 2>/dev/null || true
  } | LC_ALL=C sort
}

sanitizer_env=(
  QT_QPA_PLATFORM=offscreen
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  LSAN_OPTIONS=suppressions=tests/lsan.supp:print_suppressions=0
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
)
# --ci runs each fuzzer as the same process on every machine: without address randomisation,
# with one fixed environment and relative paths, so the machine does not change what lands on
# the stack; and without learning from compared values (-use_cmp=0), which include addresses
# that move with the program's layout (its sanitizer data holds the clone's folder).
fixed_process() {
  env -i PATH=/usr/lib/llvm-14/bin:/usr/bin:/bin "${sanitizer_env[@]}" setarch "$(uname -m)" -R "$@"
}
if $ci && ! setarch "$(uname -m)" -R true 2>/dev/null; then
  echo "fuzz.sh: this machine refuses to turn address randomisation off; runs may differ from CI's" >&2
  fixed_process() { env -i PATH=/usr/lib/llvm-14/bin:/usr/bin:/bin "${sanitizer_env[@]}" "$@"; }
fi
export "${sanitizer_env[@]}"
findings="$build/findings"
mkdir -p "$findings"
common=(-timeout=10 -rss_limit_mb=2560 -max_len=65536 -print_final_stats=1)

# Runs one target; its output goes to $log. Answers the fuzzer's exit status.
run_target() {
  local t=$1 bin="$build/fuzz/$1"
  rm -f "$findings/$t-"*
  mapfile -t seeds < <(seeds_of "$t")
  if $ci; then
    # Each seed once (a kept finding must stay mended), then the fixed exploration. Its new
    # inputs go to a fresh folder: nothing of an earlier run changes what this one does.
    if [ ${#seeds[@]} -gt 0 ]; then
      fixed_process "$bin" "${common[@]}" -artifact_prefix="$findings/$t-" "${seeds[@]}" || return
    fi
    local out="$build/ci-corpus/$t" list="$build/ci-corpus/$t.seeds"
    rm -rf "$out" && mkdir -p "$out"
    (IFS=,; printf '%s' "${seeds[*]}") >"$list"
    fixed_process "$bin" "${common[@]}" -artifact_prefix="$findings/$t-" -seed="$ci_seed" -runs="${ci_runs[$t]:-20000}" \
      -use_cmp=0 -reload=0 ${seeds:+-seed_inputs=@"$list"} "$out"
  else
    local corpus="$build/corpus/$t"
    mkdir -p "$corpus"
    for f in "${seeds[@]}"; do cp -n "$f" "$corpus/seed-$(basename "$(dirname "$f")")-$(basename "$f")"; done
    "$bin" "${common[@]}" -artifact_prefix="$findings/$t-" -max_total_time="$seconds" "$corpus"
  fi
}

failed=()
for t in "${targets[@]}"; do
  log="$findings/$t.log"
  if run_target "$t" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    if $ci; then echo "$t: ${#seeds[@]} seeds replayed, $runs executions from seed $ci_seed, no fault"
    else echo "$t: $runs executions in $seconds s, no fault"; fi
  else
    failed+=("$t")
    echo "$t: FAILED"
    grep -E 'ERROR|SUMMARY|fuzz property failed|Test unit written|Running: ' "$log" | head -20 || true
    for a in "$findings/$t-"*; do
      [ -f "$a" ] || continue
      echo "input $a:"; od -An -tx1 -v "$a" | head -40
    done
  fi
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzzing found faults in: ${failed[*]}" >&2
  exit 1
fi
