#!/usr/bin/env bash
# Installs the Debian 12 packages of the named groups (default: every group
# but windows). Idempotent: packages already present are skipped, and apt-get
# runs only when something is missing (as root directly, through sudo
# otherwise).
#
#   wallet   what building and running the wallet needs, its Tor route included
#   tests    the test tools: sanitizers, fuzzing, fixtures, the window under Xvfb
#   windows  the Windows cross-build, Wine and the release packaging
#
# Usage: bash scripts/install-deps.sh [group...]
set -euo pipefail

declare -A GROUPS_OF
GROUPS_OF[wallet]="
  build-essential cmake pkg-config git
  libsecp256k1-dev libssl-dev libsodium-dev libcurl4-openssl-dev nlohmann-json3-dev
  libimgui-dev libglfw3-dev libgl-dev libstb-dev libqrcodegencpp-dev libutf8proc-dev
  fonts-dejavu-core
  tor golang-go golang-snowflake-dev patch
"
GROUPS_OF[tests]="
  libgtest-dev libgmock-dev libbenchmark-dev openssl python3 python3-nacl
  microsocks snowflake-client xvfb xdotool xclip imagemagick x11-utils zbar-tools
  g++-mingw-w64-x86-64 procps
  clang-16 libclang-rt-16-dev
  python3-pil clang-format-14
"
GROUPS_OF[windows]="
  g++-mingw-w64-x86-64-posix wine wine64 autoconf automake libtool ninja-build
  dpkg-dev pkg-config cmake curl xvfb xdotool xclip x11-utils imagemagick libx11-dev openssl
  golang-go golang-snowflake-dev nsis zip unzip
"

groups=("$@")
[ ${#groups[@]} -gt 0 ] || groups=(wallet tests)
packages=()
for group in "${groups[@]}"; do
  [ -n "${GROUPS_OF[$group]+set}" ] || { echo "install-deps: unknown group $group" >&2; exit 2; }
  read -r -a list <<<"$(echo ${GROUPS_OF[$group]})"
  packages+=("${list[@]}")
done

# Node.js (the tests' fixtures): some machines carry a build that bundles npm
# and conflicts with Debian's npm package, so only ask for them when the
# commands are absent.
if [[ " ${groups[*]} " == *" tests "* ]]; then
  command -v node >/dev/null 2>&1 || packages+=(nodejs)
  command -v npm >/dev/null 2>&1 || packages+=(npm)
fi

missing=()
for p in $(printf '%s\n' "${packages[@]}" | sort -u); do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
