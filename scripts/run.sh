#!/usr/bin/env bash
# Sets up the machine, builds the application and runs it. See usage() below.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  cat <<'TEXT'
usage: scripts/run.sh [options]

Builds the application (the first time takes a few minutes) and runs it against the fake API
server's sample data on a loopback port, in a desktop window of a phone's screen.

  --api URL          use the API server at URL instead (also APP_API_BASE_URL)
  --snapshot DIR     run headless and write a PNG of each screen it shows to DIR
  --profile P        screen profile: 3.5 (320 x 480), 4 (320 x 568), 4.7 (375 x 667, the
                     default) or 5.5 (414 x 736)
  --no-tour          headless: only the first screen, no tour through the others
  -h, --help         this text

Without a display the application runs headless and writes its pictures to build/snapshots/.
APP_BUILD_DIR picks another build folder than build/. Ending the script (Ctrl+C, SIGTERM, SIGHUP)
ends the application as closing its window does, stops the fake server and exits with the
signal's status; a second signal, or ten seconds without the application ending, kills it.
TEXT
}

api="${APP_API_BASE_URL:-}"
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    -h|--help) usage; exit 0 ;;
    --api|--snapshot|--profile)
      if [ $# -lt 2 ]; then echo "run.sh: $1 needs a value" >&2; usage >&2; exit 2; fi
      if [ "$1" = --profile ]; then
        case "$2" in
          3.5|4|4.7|5.5) ;;
          *) echo "run.sh: unknown screen profile '$2': use 3.5, 4, 4.7 or 5.5" >&2; exit 2 ;;
        esac
      fi
      if [ "$1" = --api ]; then api="$2"; else args+=("$1" "$2"); fi
      shift 2 ;;
    --no-tour) args+=("$1"); shift ;;
    *) echo "run.sh: unknown option: $1" >&2; usage >&2; exit 2 ;;
  esac
done

build_dir="${APP_BUILD_DIR:-build}"
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  echo "run.sh: first run: setting up and building the application in $build_dir/; this takes a few minutes." >&2
fi
scripts/setup.sh
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  # test.sh's settings: whichever of the two comes first, the other reuses what it built.
  scripts/configure.sh plain "$build_dir" >/dev/null
fi
cmake --build "$build_dir" --target reward-app fakeserver

server_pid=""
server_log=""
app_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  if [ -n "$server_log" ]; then rm -f "$server_log"; fi
}
trap cleanup EXIT
# Ended by a process manager (SIGTERM), a closed terminal (SIGHUP) or Ctrl+C (SIGINT), the script
# first ends the application through its quit path (SIGTERM) and waits for it, then stops the fake
# server, and exits with the signal's status. A further signal, or an application not ended
# within kQuitGraceSeconds (stopped, or stuck in its quit path), has it killed (SIGKILL) at once.
# The application runs in a process group of its own, so the script is the one that tells it to
# end: a signal to the whole group (a terminal's) would reach it twice, and the second time
# would end it at once.
kQuitGraceSeconds=10
app_reaped=false
kill_application() {
  if [ -n "$app_pid" ] && ! $app_reaped; then kill -KILL "$app_pid" 2>/dev/null || true; fi
}
end_on_signal() {
  trap kill_application TERM HUP INT
  if [ -n "$app_pid" ] && ! $app_reaped; then
    kill -TERM "$app_pid" 2>/dev/null || true
    sleep "$kQuitGraceSeconds" &
    local timer=$! ended=""
    # Until the application ends; a further signal's trap, or the timer, kills it meanwhile. (A
    # wait that a signal cuts short leaves `ended` unset.)
    until [ "${ended:-}" = "$app_pid" ]; do
      wait -n -p ended "$app_pid" ${timer:+"$timer"} || true
      if [ -n "$timer" ] && [ "${ended:-}" = "$timer" ]; then
        timer=""
        kill_application
      fi
    done
    app_reaped=true
    if [ -n "$timer" ]; then kill "$timer" 2>/dev/null || true; wait "$timer" 2>/dev/null || true; fi
  fi
  exit $((128 + $1))
}
trap 'end_on_signal 15' TERM
trap 'end_on_signal 1' HUP
trap 'end_on_signal 2' INT

if [ -z "$api" ]; then
  # The fake API server on a free loopback port; it prints its address once it listens.
  server_log=$(mktemp)
  # The sample data of the source tree, named in full: the server program may not find it from here.
  "$build_dir/tests/support/fakeserver/fakeserver" --port 0 --fixtures "$PWD/tests/support/fixtures" >"$server_log" &
  server_pid=$!
  # Ten seconds, counted in time: on a busy machine each look may take long.
  deadline=$((SECONDS + 10))
  while :; do
    api=$(grep -o 'http://127\.0\.0\.1:[0-9]*' "$server_log" | head -n 1 || true)
    if [ -n "$api" ]; then break; fi
    if ! kill -0 "$server_pid" 2>/dev/null; then echo "run.sh: the fake API server did not start" >&2; exit 1; fi
    if [ "$SECONDS" -gt "$deadline" ]; then echo "run.sh: the fake API server did not answer" >&2; exit 1; fi
    sleep 0.05
  done
  echo "Fake API server: $api"
fi

export APP_API_BASE_URL="$api"
# Headless runs keep their pictures in the build folder unless a folder is given.
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || [ "${QT_QPA_PLATFORM:-}" = offscreen ]; then
  case " ${args[*]:-} " in
    *" --snapshot "*) ;;
    *) args+=(--snapshot "$build_dir/snapshots") ;;
  esac
fi
set -m  # a process group of its own
"$build_dir/app/program/reward-app" ${args[@]+"${args[@]}"} &
app_pid=$!
set +m
status=0
wait "$app_pid" || status=$?
app_reaped=true
exit "$status"
