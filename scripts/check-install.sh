#!/usr/bin/env bash
# Installs a build into a temporary prefix as the README does (stripped: neither program carries
# debug information) and runs the installed copy from another folder:
# the installed fake API server with its sample data, and the application's headless snapshot
# tour on the smallest (320 x 480) and the largest (414 x 736) screen profile. Checks that every
# screen of the tour was written at the profile's size and shows its pictures.
#   scripts/check-install.sh BUILD_DIR
set -euo pipefail
build_dir=$(cd "${1:?usage: scripts/check-install.sh BUILD_DIR}" && pwd)

work=$(mktemp -d)
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

prefix="$work/prefix"
cmake --install "$build_dir" --prefix "$prefix" --strip >/dev/null
for f in bin/reward-app bin/reward-app-fakeserver share/reward-app/resources/ui/LoginVC.json \
         share/reward-app/fixtures/api; do
  [ -e "$prefix/$f" ] || { echo "check-install: $f was not installed" >&2; exit 1; }
done
for program in reward-app reward-app-fakeserver; do
  if readelf -S "$prefix/bin/$program" | grep -q '\.debug_'; then
    echo "check-install: the installed $program carries its debug information" >&2
    exit 1
  fi
done

# Nothing may point back at the source or build tree.
unset APP_RESOURCES_DIR FAKE_API_FIXTURES APP_API_BASE_URL
export APP_SANDBOX_ROOT="$work/sandbox" QT_QPA_PLATFORM=offscreen
# Without one, Qt makes its runtime folder in the temporary folder and leaves it there.
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$work/runtime}"
mkdir -p "$work/elsewhere" "$APP_SANDBOX_ROOT"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
cd "$work/elsewhere"

"$prefix/bin/reward-app-fakeserver" --port 0 >"$work/server.log" &
server_pid=$!
api=""
for _ in $(seq 1 200); do
  api=$(grep -o 'http://127\.0\.0\.1:[0-9]*' "$work/server.log" | head -n 1 || true)
  [ -n "$api" ] && break
  kill -0 "$server_pid" 2>/dev/null || { echo "check-install: the fake API server did not start" >&2; exit 1; }
  sleep 0.05
done
[ -n "$api" ] || { echo "check-install: the fake API server did not answer" >&2; exit 1; }

png_size() {  # width x height from the PNG header
  local w h
  w=$(od -An -tu1 -j16 -N4 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4}')
  h=$(od -An -tu1 -j20 -N4 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4}')
  echo "${w}x${h}"
}

status=0
for profile in "3.5 640x960" "5.5 1242x2208"; do
  set -- $profile
  out="$work/snapshots-$1"
  APP_API_BASE_URL="$api" "$prefix/bin/reward-app" --snapshot "$out" --profile "$1" >/dev/null
  for screen in LoginVC RegisteredVC ChangePassWordVC WebVC PalyGameVC WebNewVC; do
    picture=$(ls "$out"/*-"$screen".png 2>/dev/null | head -n 1 || true)
    if [ -z "$picture" ]; then echo "check-install: profile $1: no picture of $screen" >&2; status=1; continue; fi
    size=$(png_size "$picture")
    if [ "$size" != "$2" ]; then echo "check-install: profile $1: $screen is $size, not $2" >&2; status=1; fi
  done
  # The login screen's header picture and texts make a picture far larger than a blank screen.
  login=$(ls "$out"/*-LoginVC.png | head -n 1)
  if [ "$(stat -c %s "$login")" -lt 40000 ]; then
    echo "check-install: profile $1: the login screen looks blank (its pictures were not found)" >&2
    status=1
  fi
done
[ "$status" = 0 ] && echo "check-install: the installed copy shows its screens on both profiles"
exit "$status"
