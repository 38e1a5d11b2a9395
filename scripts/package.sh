#!/usr/bin/env bash
# Builds the two packages from this tree, each in a build folder made afresh
# (Release, no tests), and puts them into dist/:
#
#   dist/Kelmora-VERSION-setup.exe   the Windows installer (NSIS), its programs stripped
#   dist/Kelmora-VERSION-windows-symbols.tar.gz   their symbols, for a debugger
#   dist/kelmora_VERSION_amd64.deb   the command line for Debian and Ubuntu
set -Eeuo pipefail
trap 'echo "package.sh: failed (line $LINENO, exit status $?)" >&2' ERR
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))

bash scripts/bootstrap.sh
mkdir -p dist

echo "== Debian package"
rm -rf build/package-native
cmake -S . -B build/package-native -G Ninja -DCMAKE_BUILD_TYPE=Release -DKMR_TESTS=OFF >/dev/null
cmake --build build/package-native -j "$jobs"
(cd build/package-native && cpack -G DEB >/dev/null)
cp build/package-native/packages/kelmora_*.deb dist/

echo "== Windows installer"
rm -rf build/package-windows
cmake -S . -B build/package-windows -G Ninja -DCMAKE_BUILD_TYPE=Release -DKMR_TESTS=OFF \
  -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" | grep -i 'installer' || true
if ! grep -q '^installer:' <(cmake --build build/package-windows --target help); then
  echo "package.sh: the Windows build has no installer target (see the message above)" >&2
  ls -l dist
  exit 1
fi
cmake --build build/package-windows -j "$jobs" --target installer
cp build/package-windows/installer/Kelmora-*-setup.exe dist/
# The installer's programs are stripped; their symbols go beside it.
setup=$(ls build/package-windows/installer/Kelmora-*-setup.exe)
setup=${setup##*/}
tar -C build/package-windows/installer/symbols -czf "dist/${setup%-setup.exe}-windows-symbols.tar.gz" .

ls -l dist
