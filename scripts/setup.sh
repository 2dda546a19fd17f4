#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent: when everything is present it
# returns at once without touching apt.
set -euo pipefail

packages=(
  build-essential clang libclang-rt-14-dev cmake ninja-build ccache pkg-config
  qt6-base-dev libqt6svg6
  libsimdjson-dev libicu-dev libsqlite3-dev libzbar-dev libsecret-1-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev libcurl4-openssl-dev rapidjson-dev
  fonts-wqy-microhei fonts-noto-color-emoji qrencode xvfb xauth libxcb1-dev python3
)

# One question to dpkg for all of them: each call takes a while on a busy machine. A package dpkg
# has never heard of is left out of its answer, and so counts as missing too.
installed=" $(dpkg-query -W -f='${db:Status-Status} ${Package}\n' "${packages[@]}" 2>/dev/null |
  sed -n 's/^installed //p' | tr '\n' ' ' || true)"
missing=()
for p in "${packages[@]}"; do
  case "$installed" in *" $p "*) ;; *) missing+=("$p") ;; esac
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
