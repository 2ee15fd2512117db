#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the benchmarks need.
# Idempotent: packages already present are skipped, and apt-get runs only when
# something is missing (as root directly, through sudo otherwise).
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake pkg-config git
  # libraries
  libsecp256k1-dev libssl-dev libsodium-dev libcurl4-openssl-dev nlohmann-json3-dev
  libimgui-dev libglfw3-dev libgl-dev libstb-dev libqrcodegencpp-dev libutf8proc-dev
  fonts-dejavu-core
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev openssl python3 python3-nacl
  microsocks tor snowflake-client xvfb xdotool xclip imagemagick x11-utils zbar-tools
  g++-mingw-w64-x86-64 procps
  # fuzzing (tests/fuzz): clang with libFuzzer and the sanitizer runtimes
  clang-16 libclang-rt-16-dev
  # asset generation (scripts/make-background.py)
  python3-pil
)

# Node.js: some machines carry a build that bundles npm and conflicts with
# Debian's npm package, so only ask for them when the commands are absent.
command -v node >/dev/null 2>&1 || PACKAGES+=(nodejs)
command -v npm >/dev/null 2>&1 || PACKAGES+=(npm)

missing=()
for p in "${PACKAGES[@]}"; do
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
