#!/usr/bin/env bash
# Sets up the machine, builds the application and runs it. See usage() below.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  cat <<'TEXT'
usage: scripts/run.sh [options]

Builds the application (the first time some 6.5 minutes on two quiet cores, 2 on eight) and
runs it against the fake API server's sample data on a loopback port, in a desktop window of a
phone's screen.

  --api URL          use the API server at URL instead (also APP_API_BASE_URL)
  --snapshot DIR     run headless and write a PNG of each screen it shows to DIR
  --profile P        screen profile: 3.5 (320 x 480), 4 (320 x 568), 4.7 (375 x 667, the
                     default) or 5.5 (414 x 736)
  --no-tour          headless: only the first screen, no tour through the others
  -h, --help         this text

Without a display the application runs headless and writes its pictures to build/snapshots/.
APP_BUILD_DIR picks another build folder than build/. Once built, the script becomes the
application: Ctrl+C, closing the terminal, SIGTERM or SIGHUP end it as closing its window does,
and it exits with the signal's status; a second Ctrl+C or SIGTERM ends it at once. Ctrl+Z stops
it and the fake server, `fg` resumes them, and the fake server ends with the application however
that ends.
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
  echo "run.sh: first run: setting up and building the application in $build_dir/;" \
    "this takes some 6.5 minutes on two quiet cores, 2 on eight." >&2
fi
scripts/setup.sh
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  # test.sh's settings: whichever of the two comes first, the other reuses what it built.
  scripts/configure.sh plain "$build_dir" >/dev/null
fi
cmake --build "$build_dir" --target reward-app fakeserver

# From here on the script is the application (exec): the terminal's keys and signals, and any
# signal to the script, reach the application itself, once. Ctrl+C, a closed terminal and SIGTERM
# end it through its quit path; Ctrl+Z stops it and the fake server, and `fg` resumes both.
if [ -z "$api" ]; then
  # The fake API server on a free loopback port; the first line it prints is its address. It goes
  # with this process however that ends, SIGKILL included: the kernel sends it SIGTERM when its
  # parent (this process, the application after the exec) is gone. Checked after that is set, in
  # case the parent went first.
  # The sample data of the source tree, named in full: the server program may not find it from here.
  exec {server_out}< <(exec setpriv --pdeathsig TERM -- sh -c '[ "$PPID" = "$1" ] && shift && exec "$@"' \
    sh "$$" "$build_dir/tests/support/fakeserver/fakeserver" --port 0 --fixtures "$PWD/tests/support/fixtures")
  # Its first line, or the end of its output if it could not start. Thirty seconds, for a busy
  # machine.
  if ! read -r -t 30 -u "$server_out" api || [ -z "$api" ]; then
    echo "run.sh: the fake API server did not start" >&2
    exit 1
  fi
  exec {server_out}<&-  # it prints nothing more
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
exec "$build_dir/app/program/reward-app" ${args[@]+"${args[@]}"}
