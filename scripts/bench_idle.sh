#!/usr/bin/env bash
# Builds bench_idle in the plain build and runs it: the application at rest and in motion in a
# desktop window on a virtual X server of its own, each row beside a plain Qt window measured in
# the same run (about three minutes at the default 20 s a row). Options go to the program:
#   --seconds N        length of each measured stretch (20)
#   --posts N          posts timed by the latency rows (1000)
#   --spacing-ms N     the least time between one post's run and the next post (2)
#   --only ROW,...     only these rows (mine login plain-rest home result push plain-full
#                      plain-strip latency plain-latency)
#   --pictures DIR     a picture of each application row's window once it is ready
#   --threads          the busiest threads' wake-ups under each row
#   --display          use $DISPLAY instead of starting Xvfb
# APP_BUILD_DIR picks another build folder than build/.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="${APP_BUILD_DIR:-build}"
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  if [ -n "${APP_BUILD_DIR:-}" ]; then echo "bench_idle.sh: no build in $build_dir" >&2; exit 1; fi
  scripts/configure.sh plain >/dev/null
fi
case " $* " in
  *" --display "*) ;;
  *) command -v Xvfb >/dev/null || { echo "bench_idle.sh: Xvfb is missing: run scripts/setup.sh" >&2; exit 1; } ;;
esac
cmake --build "$build_dir" -j4 --target bench_idle
exec "$build_dir/bench/bench_idle" "$@"
