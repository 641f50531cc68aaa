#!/usr/bin/env bash
# Installs what is missing for the named parts, and nothing else. Safe to run again.
#   install-deps.sh [app] [peers] [tests]     (no part: app)
#   app    Debian packages to build and run the app, and the npm packages the
#          build reads (protos, fonts, icons) from third_party/
#   peers  the emulators the tests and scripts/try-local-service.sh talk to: a
#          Java runtime, the Cloud Firestore emulator (checked, see README) and
#          the npm packages of third_party/peers/ (identity emulator, Node clients)
#   tests  GoogleTest, Google Benchmark, the private desktops of the UI tests
#          (X11, and sway, KWin and GNOME Shell for the app native on Wayland: Plasma's
#          tray watcher runs in kded5 on Wayland, and the tests' keyboard for
#          KWin is built from its fake-input protocol) and the desktop
#          portals that the portal tests must not reach
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
(($#)) || set -- app

app_pkgs=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 libgl-dev
  qcoro-qt6-dev qtkeychain-qt6-dev libsecret-1-0
  libxcb1-dev libxcb-keysyms1-dev libx11-xcb-dev
  libgrpc++-dev protobuf-compiler-grpc libprotobuf-dev protobuf-compiler
  libsqlite3-dev
  nodejs npm
)
peer_pkgs=(default-jre-headless curl)
test_pkgs=(
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev python3 at-spi2-core python3-pyatspi
  xvfb xdotool trayer openbox dunst dbus gnome-keyring libsecret-tools imagemagick libglib2.0-bin
  at-spi2-core python3-pyatspi
  desktop-file-utils appstream lintian dpkg-dev
  qt6-wayland sway wtype grim kwin-wayland libkf5globalaccel-bin
  xdg-desktop-portal xdg-desktop-portal-kde
  plasma-workspace qtwayland5 libwayland-dev plasma-wayland-protocols gnome-shell
)

wanted=()
npm_dirs=()
check_emulator=0
for part in "$@"; do
  case "$part" in
  app) wanted+=("${app_pkgs[@]}"); npm_dirs+=("$here/third_party") ;;
  peers) wanted+=(nodejs npm "${peer_pkgs[@]}"); npm_dirs+=("$here/third_party/peers"); check_emulator=1 ;;
  tests) wanted+=("${test_pkgs[@]}") ;;
  *) echo "usage: $0 [app] [peers] [tests]" >&2; exit 2 ;;
  esac
done

# Not in Debian's own archive: stop before installing or building anything when it is missing.
if ((check_emulator)); then
  "$here/tests/peers/firestore-emulator.sh" check
fi

# Node and npm, or a Java runtime, already on PATH (e.g. from outside Debian) serve as they are.
provided() {
  case "$1" in
  nodejs | npm) command -v node >/dev/null && command -v npm >/dev/null ;;
  default-jre-headless) command -v java >/dev/null ;;
  *) dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed" ;;
  esac
}
missing=()
for p in $(printf '%s\n' "${wanted[@]}" | sort -u); do
  provided "$p" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  # apt needs root: a member with sudo rights runs the rest as themselves.
  as_root=()
  if ((EUID != 0)); then
    if ! command -v sudo >/dev/null; then
      echo "installing Debian packages needs root: run $0 as root, or install sudo" >&2
      exit 1
    fi
    as_root=(sudo)
  fi
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm packages pinned by each folder's lock file; installed again only when the lock changed.
for dir in "${npm_dirs[@]}"; do
  if ! cmp -s "$dir/package-lock.json" "$dir/node_modules/.installed-lock" 2>/dev/null; then
    echo "installing the npm packages of ${dir#"$here/"}/"
    (cd "$dir" && CI=true npm ci --no-audit --no-fund --loglevel=error)
    cp "$dir/package-lock.json" "$dir/node_modules/.installed-lock"
  fi
done
