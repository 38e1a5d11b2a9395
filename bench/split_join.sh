#!/usr/bin/env bash
# Measures kelmora's split and join against the usual tools on one machine,
# in one run, and prints the ratios. Run by hand:
#   bench/split_join.sh [SIZE_MIB]          warm cache: first the targets' table, each
#                                           pair taking turns (the fastest of ROUNDS runs
#                                           each; the cold read side, as root only: the
#                                           median, the cache dropped before every run),
#                                           then the other rows, the fastest of three runs
#   bench/split_join.sh --cold [SIZE_MIB]   the page cache dropped before every run (root
#                                           only; says so otherwise): the median of ROUNDS
#                                           runs (5) of the plain split and join, the join's
#                                           read side, the compressed join, and their peers;
#                                           the time the end syncs take (with strace)
#   bench/split_join.sh --crc [SIZE_MIB]    the split with the checksum against the same
#                                           split without it, plain and compressed: runs
#                                           taking turns, the fastest of ROUNDS (5) each
# kelmora's split and join end by syncing what they wrote, so their peers are
# also timed with a sync of their own output. KELMORA=path/to/kelmora measures
# another build than the native preset's.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cold=0
crc_only=0
if [ "${1:-}" = "--cold" ]; then cold=1; shift; fi
if [ "${1:-}" = "--crc" ]; then crc_only=1; shift; fi
size_mib=${1:-1024}
rounds=${ROUNDS:-5}
kelmora=${KELMORA:-"$here/build/native/cli/kelmora"}
[ -x "$kelmora" ] || { echo "$kelmora not found: build the native preset first (scripts/run.sh or cmake --build --preset native)"; exit 1; }
command -v lzop >/dev/null || { echo "lzop is needed (scripts/bootstrap.sh installs it)"; exit 1; }
command -v zstd >/dev/null || { echo "zstd is needed (scripts/bootstrap.sh installs it)"; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed (scripts/bootstrap.sh installs it)"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/var/tmp}/kmr-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
src="$work/sample.bin"

# Half random bytes, half text-like lines, interleaved in 1 MiB runs.
python3 "$here/bench/make_sample.py" "$src" "$size_mib"

can_drop=0
if [ "$cold" = 1 ]; then
  if [ -w /proc/sys/vm/drop_caches ] && (echo 3 > /proc/sys/vm/drop_caches) 2>/dev/null; then
    can_drop=1
  else
    echo "cannot drop the page cache here (needs root and a writable /proc/sys/vm/drop_caches):"
    echo "the numbers below are NOT cold, the files stay in the cache"
  fi
fi

. "$here/bench/timing.sh"

workers=$(nproc); [ "$workers" -le 16 ] || workers=16
echo "sample: $size_mib MiB (half random, half text), $(nproc) cores, $workers threads by default; load: $(cut -d' ' -f1-3 /proc/loadavg)"

# fastest_in_turns CMD_A CMD_B (each one string): "seconds_a seconds_b", the
# fastest of $rounds runs each, A and B taking turns, so that a busy moment
# of the machine weighs on both alike.
fastest_in_turns() {
  local best_a="" best_b="" dt i
  for ((i = 0; i < rounds; i++)); do
    read -r dt _ < <(one_run sh -c "$1")
    if [ -z "$best_a" ] || (( $(echo "$dt < $best_a" | bc -l) )); then best_a=$dt; fi
    read -r dt _ < <(one_run sh -c "$2")
    if [ -z "$best_b" ] || (( $(echo "$dt < $best_b" | bc -l) )); then best_b=$dt; fi
  done
  echo "$best_a $best_b"
}

if [ "$crc_only" = 1 ]; then
  echo "checksum: fastest of $rounds runs each, with and without taking turns"
  split_to_out="'$kelmora' split '$src' --size 100M --dest '$work/out' --base s"
  read -r t_ks t_ksc < <(fastest_in_turns "$split_to_out --no-crc" "$split_to_out --crc")
  read -r t_kc t_kcc < <(fastest_in_turns "$split_to_out --compress --no-crc" "$split_to_out --compress --crc")
  row "kelmora split --no-crc" "$t_ks" "-"
  row "kelmora split --crc" "$t_ksc" "-"
  row "kelmora split --compress --no-crc" "$t_kc" "-"
  row "kelmora split --compress --crc" "$t_kcc" "-"
  echo
  ratio "split --crc / --no-crc (<= 1.05)" "$t_ksc" "$t_ks"
  ratio "compressed split --crc / --no-crc (<= 1.05)" "$t_kcc" "$t_kc"
  exit 0
fi

if [ "$cold" = 1 ]; then
  [ "$can_drop" = 1 ] && echo "cold: page cache dropped before each run; median of $rounds runs"
  mkdir -p "$work/plain" "$work/packed"
  "$kelmora" split "$src" --size 100M --no-crc --dest "$work/plain" --base s >/dev/null
  "$kelmora" split "$src" --size 100M --no-crc --compress --dest "$work/packed" --base s >/dev/null
  # The least any split that ends on the disk can take: one copy of the
  # source and its sync.
  read -r t_floor _ < <(best_of sh -c "cat '$src' > '$work/out/one' && sync '$work/out/one' '$work/out'")
  read -r t_gnu _ < <(best_of sh -c "split -b 100M '$src' '$work/out/x.' && sync '$work'/out/x.* '$work/out'")
  read -r t_ks _ < <(best_of "$kelmora" split "$src" --size 100M --no-crc --dest "$work/out" --base s)
  read -r t_cat _ < <(best_of sh -c "cat '$work'/plain/s.* > '$work/out/sample.bin'")
  read -r t_cats _ < <(best_of sh -c "cat '$work'/plain/s.* > '$work/out/sample.bin' && sync '$work/out/sample.bin' '$work/out'")
  read -r t_kj _ < <(best_of "$kelmora" join "$work/plain/s.000" --dest "$work/out")
  # The read side alone: nothing written, nothing to sync.
  read -r t_catn _ < <(best_of sh -c "cat '$work'/plain/s.* > /dev/null")
  read -r t_kjn _ < <(best_of sh -c "'$kelmora' join '$work/plain/s.000' --stdout > /dev/null")
  read -r t_kjp _ < <(best_of "$kelmora" join "$work/packed/s.000" --dest "$work/out" --threads 16)
  read -r t_kjp1 _ < <(best_of "$kelmora" join "$work/packed/s.000" --dest "$work/out" --threads 1)
  s_ks=$(end_sync "$kelmora" split "$src" --size 100M --no-crc --dest "$work/out" --base s)
  s_kj=$(end_sync "$kelmora" join "$work/plain/s.000" --dest "$work/out")
  row "cat source > file + sync of it" "$t_floor" "-"
  row "GNU split -b 100M + sync of its pieces" "$t_gnu" "-"
  row "kelmora split --size 100M --no-crc" "$t_ks" "-"
  row "cat pieces > file" "$t_cat" "-"
  row "cat pieces > file + sync of it" "$t_cats" "-"
  row "kelmora join (no CRC in set)" "$t_kj" "-"
  row "cat pieces > /dev/null" "$t_catn" "-"
  row "kelmora join --stdout > /dev/null" "$t_kjn" "-"
  row "kelmora join compressed --threads 16" "$t_kjp" "-"
  row "kelmora join compressed --threads 1" "$t_kjp1" "-"
  echo "  end syncs (time in fsync, one traced run): split $s_ks s, join $s_kj s"
  echo
  ratio "GNU split+sync / kelmora split (>= 1.2)" "$t_gnu" "$t_ks"
  ratio "kelmora split / cat+sync of the source" "$t_ks" "$t_floor"
  ratio "kelmora join / cat (<= 1.05)" "$t_kj" "$t_cat"
  ratio "kelmora join / cat+sync (<= 1.1)" "$t_kj" "$t_cats"
  ratio "join --stdout / cat, read side (<= 1.05)" "$t_kjn" "$t_catn"
  ratio "compressed join 1 thread / 16 (>= 3)" "$t_kjp1" "$t_kjp"
  exit 0
fi

# The targets, each kelmora's run against its peer's, taking turns.
printf 'a long pass phrase\n' > "$work/pw"
head -c 1 "$src" > "$work/one.bin"
mkdir -p "$work/plain" "$work/packed"
"$kelmora" split "$src" --size 100M --no-crc --dest "$work/plain" --base s >/dev/null
"$kelmora" split "$src" --size 100M --no-crc --compress --dest "$work/packed" --base s >/dev/null
split_to_out="'$kelmora' split '$src' --size 100M --dest '$work/out' --base s"
join_packed="'$kelmora' join '$work/packed/s.000' --dest '$work/out'"
strong="--encrypt --cipher strong --password-file '$work/pw'"
read -r p_ks p_gnu < <(fastest_in_turns "$split_to_out --no-crc" "split -b 100M '$src' '$work/out/x.'")
read -r p_kd p_kp < <(fastest_in_turns "$split_to_out" "$split_to_out --no-crc")
read -r p_kc p_zstd < <(fastest_in_turns "$split_to_out --no-crc --compress" "zstd -q -1 -T0 -c '$src' > '$work/out/s.zst'")
read -r p_kjp p_kj < <(fastest_in_turns "$join_packed" "'$kelmora' join '$work/plain/s.000' --dest '$work/out'")
read -r p_kjp1 p_kjpn < <(fastest_in_turns "$join_packed --threads 1" "$join_packed")
read -r p_ss p_ps < <(fastest_in_turns "$split_to_out --no-crc $strong" "$split_to_out --no-crc")
read -r p_s1 p_p1 < <(fastest_in_turns "'$kelmora' split '$work/one.bin' --size 100M --no-crc --dest '$work/out' --base s $strong" \
                                       "'$kelmora' split '$work/one.bin' --size 100M --no-crc --dest '$work/out' --base s")
p_kdf=$(echo "$p_s1 - $p_p1" | bc -l)
cold_row=""
if [ -w /proc/sys/vm/drop_caches ] && (echo 3 > /proc/sys/vm/drop_caches) 2>/dev/null; then
  # Cold: the median of the runs, each after the cache was dropped.
  declare -a c_kj c_cat
  can_drop=1
  for ((i = 0; i < rounds; i++)); do
    read -r dt _ < <(one_run sh -c "'$kelmora' join '$work/plain/s.000' --stdout > /dev/null"); c_kj+=("$dt")
    read -r dt _ < <(one_run sh -c "cat '$work'/plain/s.* > /dev/null"); c_cat+=("$dt")
  done
  can_drop=0
  p_cj=$(printf '%s\n' "${c_kj[@]}" | sort -n | sed -n "$(( (rounds + 1) / 2 ))p")
  p_ccat=$(printf '%s\n' "${c_cat[@]}" | sort -n | sed -n "$(( (rounds + 1) / 2 ))p")
else
  cold_row="cannot drop the page cache here (needs root and a writable /proc/sys/vm/drop_caches): cold row skipped"
fi
# table WORK KELMORA PEER RATIO TARGET
table() { printf '%-58s %8s %8s %8s  %s\n' "$1" "$2" "$3" "$4" "$5"; }
div() { printf '%.2fx' "$(echo "$1 / $2" | bc -l)"; }
s3() { printf '%.3f' "$1"; }
echo "targets (fastest of $rounds runs each, taking turns; seconds):"
table "work, $size_mib MiB" "kelmora" "peer" "ratio" "target"
table "plain split: GNU split -b 100M / kelmora --no-crc" "$(s3 "$p_ks")" "$(s3 "$p_gnu")" "$(div "$p_gnu" "$p_ks")" ">= 1.3"
table "default split (checksum on) / --no-crc" "$(s3 "$p_kd")" "$(s3 "$p_kp")" "$(div "$p_kd" "$p_kp")" "<= 1.05"
table "compressed split: zstd -1 -T0 / kelmora, all cores" "$(s3 "$p_kc")" "$(s3 "$p_zstd")" "$(div "$p_zstd" "$p_kc")" ">= 1.2"
table "compressed join / plain join" "$(s3 "$p_kjp")" "$(s3 "$p_kj")" "$(div "$p_kjp" "$p_kj")" "<= 1.1"
table "compressed join, 1 thread / all cores" "$(s3 "$p_kjp1")" "$(s3 "$p_kjpn")" "$(div "$p_kjp1" "$p_kjpn")" ">= 4"
if [ -z "$cold_row" ]; then
  table "cold read side: join --stdout / cat, > /dev/null (median)" "$(s3 "$p_cj")" "$(s3 "$p_ccat")" "$(div "$p_cj" "$p_ccat")" "<= 1.1"
else
  echo "  $cold_row"
fi
table "strong split / plain split, less the key derivation" "$(s3 "$p_ss")" "$(s3 "$p_ps")" \
  "$(div "$(echo "$p_ss - $p_kdf" | bc -l)" "$p_ps")" "<= 1.3 (key derivation $(s3 "$p_kdf") s)"
echo

read -r t_gnu m_gnu < <(best_of split -b 100M "$src" "$work/out/x.")
read -r t_gnus m_gnus < <(best_of sh -c "split -b 100M '$src' '$work/out/x.' && sync '$work'/out/x.* '$work/out'")
read -r t_ks m_ks < <(best_of "$kelmora" split "$src" --size 100M --no-crc --dest "$work/out" --base s)
read -r t_ksc m_ksc < <(best_of "$kelmora" split "$src" --size 100M --crc --dest "$work/out" --base s)
read -r t_lzop m_lzop < <(best_of sh -c "lzop -1 -c '$src' > '$work/out/s.lzo'")
read -r t_kc m_kc < <(best_of "$kelmora" split "$src" --size 100M --no-crc --compress --dest "$work/out" --base s)
read -r t_kc1 m_kc1 < <(best_of "$kelmora" split "$src" --size 100M --no-crc --compress --threads 1 --dest "$work/out" --base s)
read -r t_zstd m_zstd < <(best_of sh -c "zstd -q -1 -T0 -c '$src' > '$work/out/s.zst'")

# Sets to join, made once.
mkdir -p "$work/crc" "$work/packedcrc"
"$kelmora" split "$src" --size 100M --crc --dest "$work/crc" --base s >/dev/null
"$kelmora" split "$src" --size 100M --crc --compress --dest "$work/packedcrc" --base s >/dev/null
lzop -1 -c "$src" > "$work/sample.lzo"
read -r t_cat m_cat < <(best_of sh -c "cat '$work'/plain/s.* > '$work/out/sample.bin'")
read -r t_cats m_cats < <(best_of sh -c "cat '$work'/plain/s.* > '$work/out/sample.bin' && sync '$work/out/sample.bin' '$work/out'")
read -r t_kj m_kj < <(best_of "$kelmora" join "$work/plain/s.000" --dest "$work/out")
read -r t_kjc m_kjc < <(best_of "$kelmora" join "$work/crc/s.000" --dest "$work/out")
read -r t_lzopd m_lzopd < <(best_of sh -c "lzop -d -c '$work/sample.lzo' > '$work/out/sample.bin'")
read -r t_kjp m_kjp < <(best_of "$kelmora" join "$work/packed/s.000" --dest "$work/out")
read -r t_kjp1 m_kjp1 < <(best_of "$kelmora" join "$work/packed/s.000" --dest "$work/out" --threads 1)
read -r t_kjpc m_kjpc < <(best_of "$kelmora" join "$work/packedcrc/s.000" --dest "$work/out")
read -r t_kv m_kv < <(best_of "$kelmora" verify "$work/packedcrc/s.000")
s_ks=$(end_sync "$kelmora" split "$src" --size 100M --no-crc --dest "$work/out" --base s)
s_kj=$(end_sync "$kelmora" join "$work/plain/s.000" --dest "$work/out")

row "GNU split -b 100M" "$t_gnu" "$m_gnu"
row "GNU split -b 100M + sync of its pieces" "$t_gnus" "$m_gnus"
row "kelmora split --size 100M --no-crc" "$t_ks" "$m_ks"
row "kelmora split --size 100M --crc" "$t_ksc" "$m_ksc"
row "lzop -1" "$t_lzop" "$m_lzop"
row "zstd -1 -T0" "$t_zstd" "$m_zstd"
row "kelmora split --compress --no-crc" "$t_kc" "$m_kc"
row "kelmora split --compress --threads 1" "$t_kc1" "$m_kc1"
row "cat pieces > file" "$t_cat" "$m_cat"
row "cat pieces > file + sync of it" "$t_cats" "$m_cats"
row "kelmora join (no CRC in set)" "$t_kj" "$m_kj"
row "kelmora join (CRC in set)" "$t_kjc" "$m_kjc"
row "lzop -d" "$t_lzopd" "$m_lzopd"
row "kelmora join compressed (no CRC)" "$t_kjp" "$m_kjp"
row "kelmora join compressed --threads 1" "$t_kjp1" "$m_kjp1"
row "kelmora join compressed (CRC in set)" "$t_kjpc" "$m_kjpc"
row "kelmora verify compressed (CRC in set)" "$t_kv" "$m_kv"
echo
echo "  end syncs (time in fsync, one traced run): split $s_ks s, join $s_kj s"
echo
ratio "GNU split / kelmora split (>= 1.3 aim)" "$t_gnu" "$t_ks"
ratio "GNU split+sync / kelmora split (>= 1.2)" "$t_gnus" "$t_ks"
ratio "kelmora join / cat (<= 1.05)" "$t_kj" "$t_cat"
ratio "kelmora join / cat+sync (<= 1.1)" "$t_kj" "$t_cats"
ratio "lzop -1 / kelmora --compress (>= 3)" "$t_lzop" "$t_kc"
ratio "zstd -1 -T0 / kelmora --compress (>= 1)" "$t_zstd" "$t_kc"
ratio "split --crc / --no-crc (<= 1.05)" "$t_ksc" "$t_ks"
ratio "join CRC / no CRC (<= 1.25)" "$t_kjc" "$t_kj"
ratio "compressed join 1 thread / default (>= 3)" "$t_kjp1" "$t_kjp"
ratio "compressed join / plain join (<= 1.5)" "$t_kjp" "$t_kj"
ratio "lzop -d / kelmora compressed join" "$t_lzopd" "$t_kjp"
ratio "verify / join of the same set (<= 1)" "$t_kv" "$t_kjpc"
bound=$(( (8 + workers) * 1024 ))
printf '  peak memory: compressed split %s KiB, compressed join %s KiB, verify %s KiB (bound %s KiB)\n' \
  "$m_kc" "$m_kjp" "$m_kv" "$bound"
