#!/usr/bin/env bash
# Follows the README's install steps in their order on a build of the app
# alone, made by the run command's build script: the build, then the Debian
# package (lintian judges it, and its files are unpacked and checked), then
# `cmake --install` under a scratch prefix (the desktop's own validators judge
# the desktop entry and the metainfo).
#   install-check.sh BUILD_FOLDER
# The app-alone build lives in BUILD_FOLDER/app-alone and is kept between runs;
# each run first removes what only the install steps copy (the drawn icons and
# the compressed changelog), so the build has to make them again.
set -euo pipefail
build="$1"
source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
for tool in desktop-file-validate appstreamcli lintian dpkg-deb dpkg-shlibdeps python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing (packages desktop-file-utils, appstream, lintian, dpkg-dev, python3);" \
         "run scripts/install-deps.sh tests." >&2
    exit 1
  fi
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

sizes=(16 24 32 48 64 128 256 512)
expected=(
  bin/mirvon
  share/applications/mirvon.desktop
  share/metainfo/app.mirvon.Mirvon.metainfo.xml
  share/icons/hicolor/scalable/apps/mirvon.svg
  share/doc/mirvon/copyright
  share/doc/mirvon/changelog.gz
)
for size in "${sizes[@]}"; do expected+=("share/icons/hicolor/${size}x${size}/apps/mirvon.png"); done

# Every expected file under `root`, and each PNG of the size its folder names.
check_listing() {
  local root="$1" what="$2" file
  for file in "${expected[@]}"; do
    [[ -f "$root/$file" ]] || fail "$what lacks $file"
  done
  for size in "${sizes[@]}"; do
    file="$root/share/icons/hicolor/${size}x${size}/apps/mirvon.png"
    [[ -f "$file" ]] || continue
    python3 - "$file" "$size" <<'PY' || fail "$what: $file is not a ${size}x${size} PNG"
import struct, sys
data = open(sys.argv[1], "rb").read(24)
size = int(sys.argv[2])
ok = data[:8] == b"\x89PNG\r\n\x1a\n" and data[12:16] == b"IHDR" and struct.unpack(">II", data[16:24]) == (size, size)
sys.exit(0 if ok else 1)
PY
  done
}

app_build="$build/app-alone"
echo "== scripts/build.sh app (into $app_build)"
rm -rf "$app_build/resources/install/hicolor" "$app_build/resources/install/changelog.gz"
# A first configure there takes the compiler launcher (e.g. ccache) of the
# build that runs this test.
launcher=$(sed -n 's/^CMAKE_CXX_COMPILER_LAUNCHER:[A-Z]*=//p' "$build/CMakeCache.txt")
MIRVON_BUILD_DIR="$app_build" CMAKE_CXX_COMPILER_LAUNCHER="$launcher" CMAKE_C_COMPILER_LAUNCHER="$launcher" \
  "$source_dir/scripts/build.sh" app >"$scratch/build.log" 2>&1 \
  || { tail -n 40 "$scratch/build.log" >&2; echo "FAIL: scripts/build.sh app failed" >&2; exit 1; }

echo "== cpack -G DEB"
(cd "$scratch" && cpack -G DEB --config "$app_build/CPackConfig.cmake" -B "$scratch/package" >cpack.log 2>&1) \
  || { cat "$scratch/cpack.log" >&2; fail "cpack could not build the package"; }
shopt -s nullglob
debs=("$scratch"/package/mirvon_*.deb)
if ((${#debs[@]} != 1)); then
  fail "cpack made ${#debs[@]} packages named mirvon_*.deb"
else
  deb="${debs[0]}"
  echo "== lintian $(basename "$deb")"
  lintian --fail-on error --tag-display-limit 0 "$deb" || fail "lintian finds errors in the package"
  depends=$(dpkg-deb -f "$deb" Depends)
  for package in libc6 libqt6core6 libqt6widgets6 libsecret-1-0 qt6-qpa-plugins; do
    [[ ",$depends," == *"$package"* ]] || fail "the package does not depend on $package: $depends"
  done
  dpkg-deb -x "$deb" "$scratch/root"
  check_listing "$scratch/root/usr" "the package"
  [[ -z "$(find "$scratch/root" -path "$scratch/root/usr" -prune -o -type f -print)" ]] \
    || fail "the package puts files outside /usr"
fi

echo "== cmake --install"
if cmake --install "$app_build" --prefix "$scratch/prefix" >"$scratch/install.log" 2>&1; then
  check_listing "$scratch/prefix" "the install"
  entry="$scratch/prefix/share/applications/mirvon.desktop"
  desktop-file-validate "$entry" || fail "desktop-file-validate rejects the desktop entry"
  for key in 'Exec=mirvon %u' 'Icon=mirvon' 'StartupWMClass=Mirvon' 'Categories=Office;ProjectManagement;'; do
    grep -qxF "$key" "$entry" || fail "the desktop entry lacks the line $key"
  done
  appstreamcli validate --no-net --explain "$scratch/prefix/share/metainfo/app.mirvon.Mirvon.metainfo.xml" \
    || fail "appstreamcli rejects the metainfo"
else
  cat "$scratch/install.log" >&2
  fail "cmake --install failed"
fi

((failures == 0)) || { echo "$failures check(s) failed" >&2; exit 1; }
echo "build, package and install: all checks passed"
