#!/usr/bin/env bash
# The self-joining program's join under Wine, against kelmora.exe joining
# the plain set of the same file with the same piece size under Wine, in
# one run; plain and compressed. The program pauses 750 ms each time it
# passes another 50 MiB of a piece, so its time is also shown without them.
# The program's time is also split at its windows: its start until the
# progress window shows, the join and check until the result box, and the
# box's answer until the program has ended.
# Both joins end with a sync of the whole output, which on a busy disk
# alone can take longer than the copy: TMPDIR on a tmpfs leaves it out of
# both and compares what the programs themselves do.
# Run by hand: [PIECE=200M] [ROUNDS=1] [TMPDIR=...] bench/stub_join.sh [SIZE_MIB]
# (needs build/native and build/windows)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
size_mib=${1:-1024}
piece=${PIECE:-200M}
rounds=${ROUNDS:-1}
kelmora=$here/build/native/cli/kelmora
kelmora_exe=$here/build/windows/cli/kelmora.exe
answer=$here/build/windows/tests/gui/stub_answer.exe
stub=$here/build/windows/joinstub/JoinStub.exe
for f in "$kelmora" "$kelmora_exe" "$answer" "$stub"; do
  [ -f "$f" ] || { echo "missing $f: build the native and windows presets first" >&2; exit 1; }
done
. "$here/scripts/wine_env.sh"
KMR_SCREEN=1024x768x24 kmr_use_display --own "$0" "$@"
kmr_wine_prefix "$here/build/windows/gui-wineprefix"
work=$(mktemp -d "${TMPDIR:-/var/tmp}/kmr-stub-bench.XXXXXX")
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
# Keeps the Wine server up between runs, as it would be on Windows.
wine "$kelmora_exe" --version >/dev/null 2>&1

# Half random bytes, half text-like lines, in 1 MiB runs.
python3 "$here/bench/make_sample.py" "$work/sample.bin" "$size_mib"

stub_bytes=$(stat -c %s "$stub")
# The program's fixed pauses for a set: per piece, one for each 50 MiB mark
# its read position passes (the stream part of the executable counts as a
# piece; its record is 644 bytes with no texts).
pauses_of() {
  local dir=$1 total=0 f length
  for f in "$dir"/*; do
    length=$(stat -c %s "$f")
    case $f in *.exe) length=$((length - stub_bytes - 644)) ;; esac
    [ "$length" -gt 0 ] && total=$((total + (length - 1) / 52428800))
  done
  echo "$total"
}

seconds() { local t0 t1; t0=$(date +%s.%N); "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }; t1=$(date +%s.%N); echo "$t1 - $t0" | bc -l; }

echo "sample: $size_mib MiB (half random, half text), pieces of $piece; JoinStub.exe: $stub_bytes bytes ($((stub_bytes / 1024)) KiB); load: $(cut -d' ' -f1-3 /proc/loadavg)"
for kind in plain compressed; do
  options=(--size "$piece" --yes)
  [ "$kind" = compressed ] && options+=(--compress)
  "$kelmora" split "$work/sample.bin" --dest "$work/sfx-$kind" --sfx "${options[@]}" >/dev/null
  "$kelmora" split "$work/sample.bin" --dest "$work/set-$kind" "${options[@]}" >/dev/null
done
# Each round joins both kinds, the program first and kelmora.exe next.
for round in $(seq "$rounds"); do
for kind in plain compressed; do
  exe=$(ls "$work/sfx-$kind"/*.exe)
  first=$(ls "$work/set-$kind"/*.000)
  sync
  # In a Wine desktop of its own: on a bare X display Wine waits 2 s for a
  # window manager each time a top-level window goes (the result box, then
  # the program's window), a wait that no Windows has.
  t0=$(date +%s.%N)
  wine explorer /desktop=kmr-bench,1024x768 "$answer" "$(kmr_winpath "$exe")" "$(kmr_winpath "$work/sfx-$kind")" \
    --times yes >/dev/null 2>"$work/times" || { echo "failed: the program's join" >&2; exit 1; }
  t1=$(date +%s.%N)
  wall=$(echo "$t1 - $t0" | bc -l)
  # The program's own time, from its start to its end as the recipient saw
  # it: the desktop and the recipient start and end around it (about 2 s
  # under Wine, which Windows does not spend), shown apart.
  stub_time=$(tr -d '\r' < "$work/times" | awk '$3 == "ended" { printf "%.3f", $1 / 1000 }')
  phases=$(tr -d '\r' < "$work/times" | awk '$3 == "progress" { p = $1 } $3 == "box" { b = $1 } $3 == "ended" { e = $1 }
    END { printf "start %.2f s, join %.2f s, end %.2f s", p / 1000, (b - p) / 1000, (e - b) / 1000 }')
  cmp -s "$work/sample.bin" "$work/sfx-$kind/sample.bin" || { echo "the program's join differs" >&2; exit 1; }
  rm -f "$work/sfx-$kind/sample.bin"; sync
  peer_time=$(seconds wine "$kelmora_exe" join "$(kmr_winpath "$first")" --dest "$(kmr_winpath "$work/out-$kind")" --yes)
  cmp -s "$work/sample.bin" "$work/out-$kind/sample.bin" || { echo "kelmora.exe's join differs" >&2; exit 1; }
  rm -rf "$work/out-$kind"
  pauses=$(pauses_of "$work/sfx-$kind")
  less=$(echo "$stub_time - $pauses * 0.75" | bc -l)
  printf '%-11s JoinStub.exe %7.2f s (%d pauses, %7.2f s without; %5.2f s with the desktop)   kelmora.exe join %7.2f s   ratio %5.2fx (%5.2fx without pauses)\n' \
    "$kind" "$stub_time" "$pauses" "$less" "$wall" "$peer_time" "$(echo "$stub_time / $peer_time" | bc -l)" \
    "$(echo "$less / $peer_time" | bc -l)"
  echo "            JoinStub.exe: $phases"
done
done
