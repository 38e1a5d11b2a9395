#!/usr/bin/env bash
# Runs the COM test program in a Wine prefix of its own, made afresh, with
# the DLL and the argument recorder in a folder whose name has a blank.
#
# run_in_own_prefix.sh PREFIX COM_TESTS DLL RECORDER
set -u
if [ $# -ne 4 ]; then
  echo "usage: $0 PREFIX COM_TESTS DLL RECORDER" >&2
  exit 2
fi
prefix=$1 tests=$2 dll=$3 recorder=$4
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64

rm -rf "$prefix"
mkdir -p "$(dirname "$prefix")"
wineboot --init >/dev/null 2>&1
wineserver -w

folder="$prefix/drive_c/Kelmora test"
mkdir -p "$folder/records"
cp "$dll" "$recorder" "$tests" "$folder/"
wine "$folder/$(basename "$tests")" \
  --dll "C:\\Kelmora test\\$(basename "$dll")" \
  --recorder "C:\\Kelmora test\\$(basename "$recorder")" \
  --records "C:\\Kelmora test\\records" 2> >(grep -v -e 'wine32 is missing' -e 'multiarch needs' -e 'dpkg --add-architecture' -e 'apt-get install wine32' >&2)
rc=$?
wineserver -w
[ "$rc" -eq 0 ] && rm -rf "$prefix"
exit "$rc"
