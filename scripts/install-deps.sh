#!/usr/bin/env bash
# Installs what the project builds and tests with: Debian packages (only when one is missing)
# and the pinned npm packages of third_party/. Safe to run again.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

build_pkgs=(
  cmake ninja-build g++ pkg-config git curl
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 libgl-dev
  qcoro-qt6-dev qtkeychain-qt6-dev libsecret-1-0
  libxcb1-dev libxcb-keysyms1-dev libx11-xcb-dev
  libgrpc++-dev protobuf-compiler-grpc libprotobuf-dev protobuf-compiler
  libsqlite3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  nodejs npm
)
peer_pkgs=(
  xvfb xdotool trayer openbox dunst dbus gnome-keyring libsecret-tools imagemagick libglib2.0-bin
  default-jre-headless
)

missing=()
for p in "${build_pkgs[@]}" "${peer_pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node and npm may come from outside Debian on some images; accept them when present.
if command -v node >/dev/null && command -v npm >/dev/null; then
  filtered=()
  for p in "${missing[@]}"; do [[ "$p" == nodejs || "$p" == npm ]] || filtered+=("$p"); done
  missing=("${filtered[@]}")
fi
# A Java runtime that is already on PATH serves the database emulator.
if command -v java >/dev/null; then
  filtered=()
  for p in "${missing[@]}"; do [[ "$p" == default-jre-headless ]] || filtered+=("$p"); done
  missing=("${filtered[@]}")
fi
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm parts: protos, fonts, icons and the test peers, pinned by the lock file.
cd "$here/third_party"
if ! cmp -s package-lock.json node_modules/.installed-lock 2>/dev/null; then
  CI=true npm ci --no-audit --no-fund --loglevel=error
  cp package-lock.json node_modules/.installed-lock
fi
