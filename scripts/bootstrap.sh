#!/usr/bin/env bash
# Installs every Debian package the project needs (idempotent) and fetches
# the LZO and libsodium source packages for the Windows build. Run as root on Debian 12.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  build-essential cmake ninja-build pkg-config
  liblzo2-dev libsodium-dev libgtest-dev googletest
  g++-mingw-w64-x86-64 g++-mingw-w64-i686 mingw-w64-tools libwine-dev
  wine64 wine wine32:i386 xvfb xauth fonts-wine imagemagick
  zlib1g-dev libssl-dev
  clang libclang-rt-14-dev
  dpkg-dev lzop zstd time bc
  par2 p7zip-full
  python3 python3-nacl python3-lzo python3-cryptography
  nsis man-db
  zsh fish
)

# The self-joining program is 32-bit x86 and is tested under 32-bit Wine.
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
new_arch=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  as_root dpkg --add-architecture i386
  new_arch=1
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

updated=0
if [ ${#missing[@]} -gt 0 ] || [ "$new_arch" -eq 1 ]; then
  echo "bootstrap: installing ${missing[*]}"
  as_root apt-get update -qq
  updated=1
  DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# LZO and libsodium for the Windows build come from Debian's source
# packages. Source entries are derived from the machine's own binary entries.
deb_src_ready=0
fetch_source() {  # package, folder, a file that shows it is unpacked
  local package=$1 dir=$2 probe=$3
  [ -f "$dir/$probe" ] && return 0
  if [ "$deb_src_ready" -eq 0 ]; then
    src_list=/etc/apt/sources.list.d/kelmora-deb-src.sources
    if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
      if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | as_root tee "$src_list" >/dev/null
      elif [ -f /etc/apt/sources.list ]; then
        grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' | as_root tee /etc/apt/sources.list.d/kelmora-deb-src.list >/dev/null
      fi
      updated=0
    fi
    [ "$updated" -eq 1 ] || as_root apt-get update -qq
    updated=1
    deb_src_ready=1
  fi
  work=$(mktemp -d); chmod 755 "$work"
  (cd "$work" && apt-get source --download-only "$package" >/dev/null)
  orig=$(ls "$work/${package}_"*.orig.tar.* | head -n 1)
  rm -rf "$dir"; mkdir -p "$dir"
  tar -xf "$orig" -C "$dir" --strip-components=1
  rm -rf "$work"
  echo "bootstrap: $package source ready"
}
fetch_source lzo2 "$here/.deps/lzo2" src/lzo1x_1.c
fetch_source libsodium "$here/.deps/libsodium" src/libsodium/crypto_pwhash/argon2/argon2.c

# Screenshots also render the help page.
if [ "${1:-}" = "--screenshots" ]; then
  for p in chromium x11-apps; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' && continue
    as_root apt-get update -qq
    DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -q --no-install-recommends chromium x11-apps
    break
  done
fi

# A Wine prefix of our own, made once.
. "$here/scripts/wine_env.sh"
prefix="${WINEPREFIX:-$here/.deps/wineprefix}"
[ -f "$prefix/system.reg" ] || echo "bootstrap: creating the Wine prefix"
kmr_wine_prefix "$prefix"
