#!/usr/bin/env bash
# Ends scripts/run.sh by a signal, with the application in a window of a virtual X server, as a
# process manager does (SIGTERM or SIGHUP to the script), a terminal that closes (SIGHUP to the
# script's whole process group) and Ctrl+C (SIGINT to the group): the application, which handles
# those signals with its quit path, and the fake server end with the script, nothing is left in
# the temporary folder, and the script exits with the signal's status (128 + its number).
#   scripts/check-run-signals.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=$(cd "${1:?usage: scripts/check-run-signals.sh BUILD_DIR}" && pwd)
if ! command -v Xvfb >/dev/null; then
  echo "check-run-signals: Xvfb is not installed" >&2
  exit 77
fi

work=$(mktemp -d)
xvfb_pid=""
script=""  # the run under way: its process group holds the script, the application and the server
cleanup() {
  if [ -n "$script" ]; then kill -KILL -- "-$script" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Polls the condition (a command) until it holds, for at most $1 seconds.
within() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    if [ "$SECONDS" -ge "$deadline" ]; then return 1; fi
    sleep 0.05
  done
}
# The state letter of process $1 ("" when there is none).
state_of() { sed -n 's/.*) \([A-Z]\).*/\1/p' "/proc/$1/stat" 2>/dev/null || true; }
# Whether process $1 has ended (a zombie has).
ended() {
  local state
  state=$(state_of "$1")
  [ -z "$state" ] || [ "$state" = Z ]
}
# The pid of the child of $1 whose program is $2.
child_of() {
  local stat pid rest
  for stat in /proc/[0-9]*/stat; do
    read -r pid rest 2>/dev/null <"$stat" || continue
    case "$rest" in "($2) "[A-Z]" $1 "*) echo "$pid"; return 0 ;; esac
  done
  return 1
}
# Whether process $1 catches SIGTERM (its handler is installed).
catches_term() {
  local mask
  mask=$(sed -n 's/^SigCgt:[[:space:]]*//p' "/proc/$1/status" 2>/dev/null || true)
  [ -n "$mask" ] && (( (16#${mask: -4} >> 14) & 1 ))
}

display_written() { [ "$(wc -l <"$work/display")" -ge 1 ]; }
Xvfb -displayfd 3 -screen 0 640x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
if ! within 20 display_written; then
  echo "check-run-signals: the virtual display did not start" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
display=":$(head -n 1 "$work/display")"

failures=0
fail() {
  echo "check-run-signals: $1" >&2
  failures=$((failures + 1))
}

# Runs scripts/run.sh, waits for the application's window to stand, then sends signal $1 (its
# number $2) to the script alone ("script") or to its process group ("group", as a terminal does).
check() {
  local name=$1 number=$2 whom=$3
  local run="$work/$name-$whom"
  mkdir -p "$run/sandbox" "$run/tmp" && mkdir -m 700 "$run/runtime"
  # A job of its own process group, which does not ignore SIGINT as a script's background job does.
  set -m
  env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY -u APP_API_BASE_URL DISPLAY="$display" APP_BUILD_DIR="$build_dir" \
    APP_SANDBOX_ROOT="$run/sandbox" XDG_RUNTIME_DIR="$run/runtime" TMPDIR="$run/tmp" \
    scripts/run.sh >"$run/log" 2>&1 &
  script=$!
  set +m
  local app="" server="" status=0
  find_app() { ended "$script" || { app=$(child_of "$script" reward-app) && catches_term "$app"; }; }
  if ! within 180 find_app || ended "$script"; then
    fail "SIG$name to the $whom: the application never came to handle SIGTERM"
    cat "$run/log" >&2
    kill -KILL -- "-$script" 2>/dev/null || true
    wait "$script" || true
    script=""
    return
  fi
  server=$(child_of "$script" fakeserver || true)

  if [ "$whom" = group ]; then kill -s "$name" -- "-$script"; else kill -s "$name" "$script"; fi
  local script_ended=true
  within 60 ended "$script" || script_ended=false
  ended "$app" || fail "SIG$name to the $whom: the application is still running"
  if [ -n "$server" ]; then ended "$server" || fail "SIG$name to the $whom: the fake server is still running"; fi
  # Whatever of the run is left goes now, while the script, not waited for yet, holds its group.
  kill -KILL -- "-$script" 2>/dev/null || true
  wait "$script" || status=$?
  script=""
  if ! $script_ended; then
    fail "SIG$name to the $whom: the script did not end"
  elif [ "$status" != $((128 + number)) ]; then
    fail "SIG$name to the $whom: the script exited with $status, not $((128 + number))"
  fi
  local left
  left=$(ls -A "$run/tmp")
  [ -z "$left" ] || fail "SIG$name to the $whom: left in the temporary folder: $left"
}

check TERM 15 script
check HUP 1 script
check HUP 1 group
check INT 2 group
if [ "$failures" -gt 0 ]; then exit 1; fi
echo "check-run-signals: the application and the fake server end with run.sh, which exits with the signal's status"
