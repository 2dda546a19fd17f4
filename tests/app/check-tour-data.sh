#!/usr/bin/env bash
# The headless snapshot tour, run by a user who has signed in by hand: the tour works in a data
# folder of its own, so the user's data folder and caches stay exactly as they were (every
# folder's and file's bytes, permissions and times) and nothing of the tour stays in the
# temporary folder.
#   tests/app/check-tour-data.sh BUILD_DIR
set -euo pipefail
build_dir=$(cd "${1:?usage: tests/app/check-tour-data.sh BUILD_DIR}" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)

work=$(mktemp -d)
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The user's folders: the data under XDG_DATA_HOME, the caches under HOME's .cache.
home="$work/home"
data="$work/data/reward-app"
caches="$home/.cache/reward-app"
mkdir -p -m 700 "$home" "$work/data" "$data" "$data/Library" "$data/Library/Preferences" "$home/.cache" "$caches" \
  "$caches/RequestStore" "$work/tmp"
printf '%s' '{"format":"reward-app defaults 1","values":{"VKUSERDEFAULTS_KEY_USER_NAME":"13912345678","VKUSERDEFAULTS_MESSAGENUM":7}}' \
  >"$data/Library/Preferences/standard.defaults"
printf '%s\n' 'F1D2C3B4-0000-4000-8000-00000000ABCD' >"$data/Library/device-identifier"
printf '%s' '{"status":1,"data":{"nickname":"by hand"}}' >"$caches/RequestStore/0123456789abcdef0123456789abcdef"
chmod 600 "$data/Library/Preferences/standard.defaults" "$data/Library/device-identifier" \
  "$caches/RequestStore/0123456789abcdef0123456789abcdef"
# Older times than any the tour could give: a file written again shows even with its bytes unchanged.
find "$home" "$work/data" -exec touch -h -d '2024-01-02 03:04:05' {} +

state() {  # every entry of the user's folders: kind, permissions, size, time, and each file's digest
  (cd "$work" && find home data -printf '%p %y %m %s %T@\n' | sort &&
     find home data -type f -print0 | sort -z | xargs -0 -r sha256sum)
}
before=$(state)

"$build_dir/tests/support/fakeserver/fakeserver" --port 0 --fixtures "$source_dir/tests/support/fixtures" \
  >"$work/server.log" &
server_pid=$!
api=""
for _ in $(seq 1 200); do
  api=$(grep -o 'http://127\.0\.0\.1:[0-9]*' "$work/server.log" | head -n 1 || true)
  [ -n "$api" ] && break
  kill -0 "$server_pid" 2>/dev/null || { echo "check-tour-data: the fake API server did not start" >&2; exit 1; }
  sleep 0.05
done
[ -n "$api" ] || { echo "check-tour-data: the fake API server did not answer" >&2; exit 1; }

# No runtime folder is given either: Qt would make one in the temporary folder.
env -u APP_SANDBOX_ROOT -u XDG_CACHE_HOME -u XDG_RUNTIME_DIR HOME="$home" XDG_DATA_HOME="$work/data" TMPDIR="$work/tmp" \
  QT_QPA_PLATFORM=offscreen \
  "$build_dir/app/program/reward-app" --snapshot "$work/shots" --api "$api" >"$work/pictures.txt"

status=0
for screen in MineViewController PerfectInfo WebVC; do
  if ! ls "$work/shots"/*-"$screen".png >/dev/null 2>&1; then
    echo "check-tour-data: the tour wrote no picture of $screen" >&2
    status=1
  fi
done
after=$(state)
if [ "$before" != "$after" ]; then
  echo "check-tour-data: the tour changed the user's folders:" >&2
  diff <(printf '%s\n' "$before") <(printf '%s\n' "$after") >&2 || true
  status=1
fi
if [ -n "$(ls -A "$work/tmp")" ]; then
  echo "check-tour-data: the tour left in the temporary folder:" >&2
  ls -A "$work/tmp" >&2
  status=1
fi
[ "$status" = 0 ] && echo "check-tour-data: the tour kept to a data folder of its own and removed it"
exit "$status"
