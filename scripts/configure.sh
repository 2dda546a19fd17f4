#!/usr/bin/env bash
# Configures one of the project's builds; prints the build folder. Used by run.sh, test.sh and
# fuzz.sh, so they reach the same build with the same settings (a difference would rebuild it).
#   scripts/configure.sh plain      g++, build/ (run.sh's and test.sh's)
#   scripts/configure.sh sanitize   clang with AddressSanitizer, UndefinedBehaviorSanitizer and
#                                   the fuzzer's coverage hooks, build-asan/ (tests and fuzzing
#                                   targets; assertions on)
#   scripts/configure.sh tsan       clang with ThreadSanitizer, build-tsan/ (test.sh --tsan builds
#                                   only the threaded parts' tests there; assertions on)
# A folder given after the kind takes the place of its own (run.sh's APP_BUILD_DIR). With CI set
# in the environment, warnings are errors.
set -euo pipefail
cd "$(dirname "$0")/.."

# -O1 with line tables: optimised enough for the compiler's flow warnings and quick tests,
# about a third cheaper to build than -O2 with full debug information.
case "${1:-}" in
  plain)
    dir=build
    settings=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG")
    compiler=() ;;
  sanitize)
    dir=build-asan
    settings=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DAPP_FUZZ=ON -DAPP_BUILD_BENCH=OFF)
    compiler=(CC=clang CXX=clang++) ;;
  tsan)
    dir=build-tsan
    settings=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DAPP_TSAN=ON -DAPP_BUILD_BENCH=OFF)
    compiler=(CC=clang CXX=clang++) ;;
  *) echo "usage: scripts/configure.sh plain|sanitize|tsan [DIR]" >&2; exit 2 ;;
esac
dir=${2:-$dir}
if [ -n "${CI:-}" ]; then settings+=(-DAPP_WERROR=ON); fi
env "${compiler[@]}" cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${settings[@]}" >/dev/null
echo "$dir"
