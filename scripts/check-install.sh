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
tours=()
cleanup() {
  for pid in ${tours[@]+"${tours[@]}"} $server_pid; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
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
export QT_QPA_PLATFORM=offscreen
# Without one, Qt makes its runtime folder in the temporary folder and leaves it there.
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$work/runtime}"
mkdir -p "$work/elsewhere"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
cd "$work/elsewhere"

# The installed fake API server; the first line it prints is its address, read through a pipe as
# it comes: no clock that a busy machine could outrun. An empty read: it could not start.
exec {server_out}< <(exec "$prefix/bin/reward-app-fakeserver" --port 0)
server_pid=$!
api=""
read -r -u "$server_out" api || true
exec {server_out}<&-  # it prints nothing more
[ -n "$api" ] || { echo "check-install: the fake API server did not start" >&2; exit 1; }

png_size() {  # width x height from the PNG header
  local w h
  w=$(od -An -tu1 -j16 -N4 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4}')
  h=$(od -An -tu1 -j20 -N4 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4}')
  echo "${w}x${h}"
}

# Both tours at once, each in a data folder of its own: they mostly wait for their screens to
# settle, so together they take the time of one.
tours=()
for profile in 3.5 5.5; do
  mkdir -p "$work/sandbox-$profile"
  APP_SANDBOX_ROOT="$work/sandbox-$profile" APP_API_BASE_URL="$api" \
    "$prefix/bin/reward-app" --snapshot "$work/snapshots-$profile" --profile "$profile" >/dev/null &
  tours+=($!)
done
status=0
for tour in "${tours[@]}"; do
  wait "$tour" || { echo "check-install: a tour ended with status $?" >&2; status=1; }
done
tours=()

for profile in "3.5 640x960" "5.5 1242x2208"; do
  set -- $profile
  out="$work/snapshots-$1"
  for screen in LoginVC RegisteredVC ChangePassWordVC WebVC PalyGameVC WebNewVC; do
    picture=$(ls "$out"/*-"$screen".png 2>/dev/null | head -n 1 || true)
    if [ -z "$picture" ]; then echo "check-install: profile $1: no picture of $screen" >&2; status=1; continue; fi
    size=$(png_size "$picture")
    if [ "$size" != "$2" ]; then echo "check-install: profile $1: $screen is $size, not $2" >&2; status=1; fi
  done
  # The login screen's header picture and texts make a picture far larger than a blank screen.
  login=$(ls "$out"/*-LoginVC.png 2>/dev/null | head -n 1 || true)
  if [ -n "$login" ] && [ "$(stat -c %s "$login")" -lt 40000 ]; then
    echo "check-install: profile $1: the login screen looks blank (its pictures were not found)" >&2
    status=1
  fi
done
[ "$status" = 0 ] && echo "check-install: the installed copy shows its screens on both profiles"
exit "$status"
