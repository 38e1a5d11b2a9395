#!/usr/bin/env bash
# One table over every program that writes sets and every program that
# reads them: writers (the native kelmora, kelmora.exe, Splitter.exe, and
# sets as older programs wrote them: ANSI names and passwords, or the UTF-8
# of the Splitter.exe that ran in UTF-8) x readers (the native kelmora,
# kelmora.exe with the password from a file and typed at its console,
# Splitter.exe -j, the self-joining program) x names (ASCII,
# one Windows-1252 spells, CJK) x passwords (ASCII, non-ASCII) x checksum
# (on, off). Each join must write the original bytes under the original
# name and nothing else beside it.
#
# The cells of the table are independent: several workers take them from
# one queue, each worker in a Wine prefix of its own (PREFIXES/worker-N, a
# copy of PREFIXES/model) on a display of its own, since the drivers of
# Splitter.exe and of the self-joining program bring windows to the front
# and type into them.
#
# text_rule_cross_test.sh NATIVE_KELMORA WINDOWS_KELMORA OLDER_SET_WRITER JOIN_STUB STUB_ANSWER SPLITTER_ANSWER PREFIXES
# TEXT_RULE_WRITERS / TEXT_RULE_READERS (words of the lists below) narrow the table;
# TEXT_RULE_WORKERS says how many workers (4).
set -u
if [ $# -ne 7 ]; then
  echo "usage: $0 NATIVE_KELMORA WINDOWS_KELMORA OLDER_SET_WRITER JOIN_STUB STUB_ANSWER SPLITTER_ANSWER PREFIXES" >&2
  exit 2
fi
native=$1 windows=$2 older=$3 stub=$4 stub_answer=$5 splitter_answer=$6
for f in "$native" "$windows" "$older" "$stub" "$stub_answer" "$splitter_answer"; do
  [ -f "$f" ] || { echo "text rule cross test: $f does not exist" >&2; exit 1; }
done
. "$(dirname "$0")/../../scripts/wine_env.sh"

# The coordinator: starts the workers, then adds up what they report.
if [ -z "${KMR_TEXT_RULE_QUEUE:-}" ]; then
  workers=${TEXT_RULE_WORKERS:-4}
  # The workers' prefixes are copies of one made here, on a display.
  kmr_use_display "$0" "$@"
  kmr_wine_prefix "$7/model"
  queue=$(mktemp -d)
  trap 'rm -rf "$queue"' EXIT
  mkdir "$queue/taken" "$queue/done"
  pids=()
  for worker in $(seq 1 "$workers"); do
    KMR_TEXT_RULE_QUEUE=$queue KMR_TEXT_RULE_WORKER=$worker bash "$0" "$@" >"$queue/worker-$worker.log" 2>&1 &
    pids+=($!)
  done
  status=0
  for worker in $(seq 1 "$workers"); do
    wait "${pids[$((worker - 1))]}" || status=1
    sed "s/^/[worker $worker] /" "$queue/worker-$worker.log"
  done
  passed=$(cat "$queue/done"/* 2>/dev/null | awk '{n += $1} END {print n + 0}')
  taken=$(ls "$queue/taken" | wc -l) done_cells=$(ls "$queue/done" | wc -l)
  echo "$passed joins wrote the original under its name ($done_cells of $taken cells finished)"
  # A worker that stopped part-way leaves a cell taken and not done.
  if [ "$done_cells" -ne "$taken" ] || [ "$taken" -eq 0 ]; then
    echo "text rule cross test: $((taken - done_cells)) cell(s) taken and not finished" >&2
    status=1
  fi
  exit "$status"
fi

kmr_use_display --own "$0" "$@"
kmr_wine_prefix_copy "$7/model" "$7/worker-$KMR_TEXT_RULE_WORKER"
wineserver -k 2>/dev/null
work=$(mktemp -d)
trap 'wineserver -k 2>/dev/null; rm -rf "$work"' EXIT
# Under Wine the ANSI code page is the prefix's: the table's expectations
# (which names and passwords that page spells) hold for Windows-1252.
acp=$(wine reg query 'HKLM\System\CurrentControlSet\Control\Nls\CodePage' /v ACP 2>/dev/null | tr -d '\r' |
      awk '$1 == "ACP" {print $3}')
if [ "$acp" != 1252 ]; then echo "text rule cross test: the prefix's ANSI code page is '$acp', not 1252" >&2; exit 1; fi

writers=${TEXT_RULE_WRITERS:-native windows splitter older-ansi older-utf8}
readers=${TEXT_RULE_READERS:-native windows console splitter stub}
names=("plain.bin" "café-€.bin" "文件.bin")
passwords=("pass word" "pässwörd€")
failures=0 passed=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

mkdir -p "$work/sets"
# 1.2 MB: two pieces of 1 MB, so a join also opens a second piece.
{ head -c 600000 /dev/urandom; seq 1 200000 | head -c 600000; } > "$work/sample.bin"

# The bytes an ANSI program stored: the text in Windows-1252.
ansi() { printf '%s' "$1" | iconv -f UTF-8 -t WINDOWS-1252 2>/dev/null; }

# write WRITER SOURCE DIR PASSWORD CRC SFX: the set of SOURCE in DIR;
# false when that writer cannot make it (an ANSI program cannot spell it).
write() {
  local writer=$1 source=$2 dir=$3 password=$4 crc=$5 sfx=$6 name
  name=$(basename "$source")
  mkdir -p "$dir"
  printf '%s\n' "$password" > "$work/password"
  local common=(--size 1M --base S_set --yes --encrypt) extra=()
  [ "$crc" = crc ] && extra+=(--crc) || extra+=(--no-crc)
  [ "$sfx" = sfx ] && extra+=(--sfx)
  case $writer in
    native) "$native" split "$source" --dest "$dir" "${common[@]}" "${extra[@]}" --password-file "$work/password" ;;
    windows) wine "$windows" split "$(kmr_winpath "$source")" --dest "$(kmr_winpath "$dir")" "${common[@]}" \
               "${extra[@]}" --password-file "$(kmr_winpath "$work/password")" ;;
    splitter)
      local flags=(--password "$password")
      [ "$crc" = crc ] && flags+=(--crc)
      [ "$sfx" = sfx ] && flags+=(--sfx)
      timeout 300 wine "$splitter_answer" split "$(kmr_winpath "$source")" "$(kmr_winpath "$dir")" "${flags[@]}" ;;
    older-ansi|older-utf8)
      local stored_name=$name stored_password=$password flags=()
      if [ "$writer" = older-ansi ]; then
        stored_name=$(ansi "$name") && stored_password=$(ansi "$password") || return 3
        [ -n "$stored_name" ] || return 3
      fi
      [ "$crc" = crc ] && flags+=(--crc)
      [ "$sfx" = sfx ] && flags+=(--sfx "$stub")
      "$older" "$source" "$dir" "$stored_name" --password "$stored_password" "${flags[@]}" ;;
  esac
}

# read READER SET_DIR OUT_DIR PASSWORD: joins the set; the joined file is
# looked for in OUT_DIR.
read_set() {
  local reader=$1 set=$2 out=$3 password=$4
  printf '%s\n' "$password" > "$work/password"
  case $reader in
    native) "$native" join "$set/S_set.000" --dest "$out" --yes --password-file "$work/password" ;;
    windows) wine "$windows" join "$(kmr_winpath "$set/S_set.000")" --dest "$(kmr_winpath "$out")" --yes \
               --password-file "$(kmr_winpath "$work/password")" ;;
    # kelmora.exe with the password typed at its console prompt.
    console) timeout 300 python3 "$(dirname "$0")/type_at_prompt.py" "$password" wine "$windows" join \
               "$(kmr_winpath "$set/S_set.000")" --dest "$(kmr_winpath "$out")" --yes ;;
    splitter) timeout 300 wine "$splitter_answer" join "$(kmr_winpath "$out/S_set.000")" --password "$password" ;;
    stub) timeout 300 wine "$stub_answer" "$(kmr_winpath "$out/S_set.exe")" "$(kmr_winpath "$out")" \
            --password "$password" ;;
  esac
}

# Beside the set's own files, OUT holds the original under its name alone.
check_out() {
  local label=$1 out=$2 name=$3 log=$4 extra
  if [ ! -f "$out/$name" ]; then
    fail "$label: no '$name'; the folder holds: $(ls "$out" | tr '\n' ' '); $(tail -n 4 "$log" | tr '\n' ' ')"
    return
  fi
  cmp -s "$work/sample.bin" "$out/$name" || { fail "$label: '$name' differs from the original"; return; }
  extra=$(ls -A "$out" | grep -v -x -F -e "$name" | grep -v '^S_set\.' | tr '\n' ' ')
  [ -z "$extra" ] || { fail "$label: beside '$name' also: $extra"; return; }
  passed=$((passed + 1))
}

# run_cell WRITER SRC NAME PASSWORD CRC SFX: the set that writer makes, read
# by each reader of its kind.
run_cell() {
  local writer=$1 src=$2 name=$3 password=$4 crc=$5 sfx=$6 cell set status reader out
  cell="$writer/$sfx/$name/$password/$crc"
  set="$work/sets/$writer-$sfx-$RANDOM$RANDOM"
  write "$writer" "$src" "$set" "$password" "$crc" "$sfx" >"$set.log" 2>&1
  status=$?
  [ "$status" -eq 3 ] && return  # not a set that writer could make
  [ "$status" -eq 0 ] || { fail "$cell: the split failed: $(tail -n 3 "$set.log" | tr '\n' ' ')"; return; }
  for reader in $readers; do
    if [ "$sfx" = sfx ]; then [ "$reader" = stub ] || continue; else [ "$reader" = stub ] && continue; fi
    out="$set-read-by-$reader"
    # -j and the program itself join beside the set: each its own copy.
    if [ "$reader" = splitter ] || [ "$reader" = stub ]; then cp -r "$set" "$out"; else mkdir -p "$out"; fi
    read_set "$reader" "$set" "$out" "$password" >"$out.log" 2>&1 ||
      { fail "$cell read by $reader: no \"Files joined\": $(tail -n 4 "$out.log" | tr '\n' ' ')"; continue; }
    check_out "$cell read by $reader" "$out" "$name" "$out.log"
  done
  rm -rf "$set" "$set"-read-by-*
}

# Every worker walks the same table and runs the cells no other worker has
# taken yet (mkdir either makes the mark or finds it made).
cell_number=0
for writer in $writers; do
  for name in "${names[@]}"; do
    src="$work/src/$name"
    mkdir -p "$work/src" && cp "$work/sample.bin" "$src"
    for password in "${passwords[@]}"; do
      for crc in crc no-crc; do
        # Without a checksum nothing tells a key made of the password's other
        # bytes: a set whose writer stored UTF-8 where this system's page
        # spells the password joins only where that page cannot.
        if [ "$writer" = older-utf8 ] && [ "$crc" = no-crc ] && [ -n "$(ansi "$password")" ] &&
           [ "$(ansi "$password")" != "$password" ]; then
          continue
        fi
        for sfx in plain sfx; do
          case " $readers " in *" stub "*) ;; *) [ "$sfx" = sfx ] && continue ;; esac
          [ "$sfx" = plain ] && [ "$readers" = stub ] && continue
          cell_number=$((cell_number + 1))
          mkdir "$KMR_TEXT_RULE_QUEUE/taken/$cell_number" 2>/dev/null || continue
          before=$passed
          run_cell "$writer" "$src" "$name" "$password" "$crc" "$sfx"
          echo $((passed - before)) > "$KMR_TEXT_RULE_QUEUE/done/$cell_number"
        done
      done
    done
  done
done

echo "$passed joins wrote the original under its name"
if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
