#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need.
# Safe to re-run: only missing packages are installed, apt-get update runs once.
#   deps.sh          what the build, the tests and the demo need
#   deps.sh --fuzz   that, plus clang with libFuzzer and the sanitizer runtimes (scripts/fuzz.sh)
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libluajit2-5.1-dev lua-cjson-dev lua-lpeg-dev
  libcurl4-openssl-dev libcpp-httplib-dev libssl-dev
  nlohmann-json3-dev libpcre2-dev libzip-dev libstb-dev
  libfreetype-dev fonts-wqy-microhei fonts-dejavu-core libsndfile1-dev libsamplerate0-dev libcli11-dev
  liblitehtml-dev
  libsdl2-dev libx11-dev xvfb xdotool x11-apps imagemagick
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  nginx curl zip unzip
  chromium nodejs npm
)
FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev)
if [ "${1:-}" = "--fuzz" ]; then
  PACKAGES+=("${FUZZ_PACKAGES[@]}")
fi

# Node.js installed from another source (NodeSource's nodejs, say) brings its own npm and conflicts
# with Debian's npm package: for these two a working command counts as installed.
declare -A COMMAND_OF=([nodejs]=node [npm]=npm)

missing=()
for p in "${PACKAGES[@]}"; do
  if [ -n "${COMMAND_OF[$p]:-}" ] && command -v "${COMMAND_OF[$p]}" >/dev/null 2>&1; then
    continue
  fi
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
# Packages such as nginx start a system service on install; the tests start their own instances on
# loopback, so keep services from starting while installing (policy-rc.d answers "not allowed").
policy=/usr/sbin/policy-rc.d
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$policy" >/dev/null
  $SUDO chmod +x "$policy"
  trap '$SUDO rm -f "$policy"' EXIT
fi
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
