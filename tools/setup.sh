#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Idempotent:
# does nothing when every package is already there.
set -euo pipefail
PACKAGES=(
  g++ cmake ninja-build pkg-config make ccache
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libncurses-dev tmux
  libpcre2-dev libcurl4-openssl-dev libpugixml-dev nlohmann-json3-dev
  cups-daemon cups-client
  libreoffice-calc-nogui libxlsxwriter-dev
  clang libclang-rt-14-dev
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Se instaleaza: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get -o DPkg::Lock::Timeout=900 update -qq
  $SUDO apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
fi
# Room in the compiler cache for the plain, the instrumented and the fuzzing builds together
# (the default 5 GB holds one, so each run of the others compiled everything again).
if command -v ccache >/dev/null; then
  ccache --max-size=20G >/dev/null
fi
