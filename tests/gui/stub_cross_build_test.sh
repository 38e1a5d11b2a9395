#!/usr/bin/env bash
# Self-joining sets made by the native kelmora and by kelmora.exe (under
# Wine), of every kind, each joined by running its own executable under
# Wine with a recipient answering it: the joined file must be the original.
# The encrypted kinds are the simple cipher's; the strong kinds the strong
# cipher's (the command line's default).
#
# stub_cross_build_test.sh NATIVE_KELMORA WINDOWS_KELMORA STUB_ANSWER WINE_PREFIX
set -u
if [ $# -ne 4 ]; then
  echo "usage: $0 NATIVE_KELMORA WINDOWS_KELMORA STUB_ANSWER WINE_PREFIX" >&2
  exit 2
fi
native=$1 windows=$2 answer=$3
for f in "$native" "$windows" "$answer"; do
  [ -f "$f" ] || { echo "stub cross-build test: $f does not exist" >&2; exit 1; }
done
. "$(dirname "$0")/../../scripts/wine_env.sh"
kmr_use_display --own "$0" "$@"
kmr_wine_prefix "$4"
wineserver -k 2>/dev/null
trap 'wineserver -k 2>/dev/null; rm -rf "$work"' EXIT

work=$(mktemp -d)
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

{ head -c 1300000 /dev/urandom; seq 1 400000 | head -c 1300000; } > "$work/sample.bin"
printf 'pass word\n' > "$work/password"

join_and_check() {  # LABEL DIR [PASSWORD]
  local label=$1 dir=$2 exe
  exe=$(ls "$dir"/*.exe 2>/dev/null | head -n 1)
  [ -n "$exe" ] || { fail "$label: no executable piece"; return; }
  local args=("$(kmr_winpath "$exe")" "$(kmr_winpath "$dir")")
  [ $# -ge 3 ] && args+=(--password "$3")
  if ! timeout 300 wine "$answer" "${args[@]}" >"$dir.log" 2>&1; then
    fail "$label: the program did not report \"Files joined\": $(tr '\n' ' ' <"$dir.log")"
    return
  fi
  cmp -s "$work/sample.bin" "$dir/sample.bin" || fail "$label: the joined file differs from the original"
}

for kind in plain compressed encrypted compressed-encrypted strong compressed-strong; do
  for crc in crc no-crc; do
    options=(--sfx --size 1M --"$crc" --yes)
    password=()
    case $kind in
      compressed) options+=(--compress) ;;
      encrypted) options+=(--encrypt --cipher simple --password-file) ;;
      compressed-encrypted) options+=(--compress --encrypt --cipher simple --password-file) ;;
      strong) options+=(--encrypt --password-file) ;;
      compressed-strong) options+=(--compress --encrypt --password-file) ;;
    esac
    case $kind in *encrypted | *strong) password=("pass word") ;; esac
    label="$kind $crc"
    n_opts=("${options[@]}") w_opts=("${options[@]}")
    if [ ${#password[@]} -gt 0 ]; then n_opts+=("$work/password"); w_opts+=("$(kmr_winpath "$work/password")"); fi
    nd="$work/native-$kind-$crc" wd="$work/windows-$kind-$crc"
    "$native" split "$work/sample.bin" --dest "$nd" "${n_opts[@]}" </dev/null >/dev/null 2>&1 ||
      { fail "$label: native split"; continue; }
    wine "$windows" split "$(kmr_winpath "$work/sample.bin")" --dest "$(kmr_winpath "$wd")" "${w_opts[@]}" \
      </dev/null >"$wd.split.log" 2>&1 || { fail "$label: Windows split: $(tail -n 3 "$wd.split.log" | tr "\n" " ")"; continue; }
    join_and_check "native-made $label" "$nd" "${password[@]}"
    join_and_check "kelmora.exe-made $label" "$wd" "${password[@]}"
  done
done

# A name Windows cannot use, from a split on Linux: the program joins it
# under the join's stand-in and says so, as the join would. (Its program
# is renamed as a copy to Windows would have to.)
colon="$work/colon"
head -c 300000 "$work/sample.bin" >"$work/backup 12:30.tar"
if "$native" split "$work/backup 12:30.tar" --sfx --dest "$colon" --yes </dev/null >/dev/null 2>&1 &&
  mv "$colon/S_backup 12:30.exe" "$colon/backup.exe"; then
  timeout 300 wine "$answer" "$(kmr_winpath "$colon/backup.exe")" "$(kmr_winpath "$colon")" >"$colon.log" 2>&1 ||
    fail "name with a colon: the program did not report \"Files joined\": $(tr '\n' ' ' <"$colon.log")"
  cmp -s "$work/backup 12:30.tar" "$colon/backup 12_30.tar" ||
    fail "name with a colon: no \"backup 12_30.tar\" with the original's bytes"
  grep -q '^box "Warning": The file name stored in the split files can not be used here; the joined file is written as: backup 12_30.tar' "$colon.log" ||
    fail "name with a colon: no warning naming the stand-in: $(tr '\n' ' ' <"$colon.log")"
else
  fail "name with a colon: native split"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "25 self-joining sets joined under Wine into the original"
