#!/usr/bin/env bash
# Recovery data against Debian's par2 on the same pieces, with the same
# slice size and the same number of recovery slices, in one run: creation
# and repair of one lost piece on all cores and on four (taskset -c 0-3),
# with CPU seconds per GiB of set and peak memory; kelmora's split with 10 %
# recovery data against its plain split; repair of sets of many small
# slices; peak memory of creation over sets of growing size (bounded: flat
# once the outputs' window is full).
# Run by hand: bench/recovery.sh [SIZE_MIB]   (default 1024, 100 MiB pieces)
# ROUNDS (default 3) alternating rounds on a warm cache; medians count.
# MANY_TIMEOUT (default 120) seconds bound each many-slices repair.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
size_mib=${1:-1024}
rounds=${ROUNDS:-3}
many_timeout=${MANY_TIMEOUT:-120}
kelmora=${KELMORA:-"$here/build/native/cli/kelmora"}
tool=${PAR2_TOOL:-"$here/build/native/bench/par2_tool"}
for program in "$kelmora" "$tool"; do
  [ -x "$program" ] || { echo "$program not found: build the native preset first"; exit 1; }
done
command -v par2 >/dev/null || { echo "par2 is needed (scripts/bootstrap.sh installs it)"; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed (scripts/bootstrap.sh installs it)"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/var/tmp}/kmr-recovery-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
python3 "$here/bench/make_sample.py" "$work/sample.bin" "$size_mib"

# measure NAME PREPARE CMD...: runs PREPARE (a shell snippet) in the set's
# folder, then CMD there; appends "seconds cpu_seconds peak_kib" to the
# file NAME.
measure() {
  local name=$1 prepare=$2; shift 2
  (cd "$work/set" && sh -c "$prepare")
  sync
  (cd "$work/set" && /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$@" >/dev/null 2>&1) || { echo "failed: $*" >&2; exit 1; }
  tail -n 1 "$work/time" | awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' >> "$work/$name"
}
# median NAME COLUMN
median() { cut -d' ' -f"$2" "$work/$1" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# The pieces, and the slice size and count kelmora chooses for 10 %.
mkdir -p "$work/set"
"$kelmora" split "$work/sample.bin" --size 100M --no-crc --dest "$work/set" --base s --recovery 10 >/dev/null
read -r slice count < <(python3 - "$work/set" <<'PY'
import os, struct, sys
folder = sys.argv[1]
data = open(os.path.join(folder, "s.par2"), "rb").read()
at = 0
while at < len(data):
    length = struct.unpack_from("<Q", data, at + 8)[0]
    if data[at + 48:at + 64].startswith(b"PAR 2.0\0Main"):
        slice_size = struct.unpack_from("<Q", data, at + 64)[0]
    at += length
count = 0
for name in os.listdir(folder):
    if ".vol" in name and name.endswith(".par2"):
        count += int(name.split("+")[1].split(".")[0])
print(slice_size, count)
PY
)
pieces=$(cd "$work/set" && ls s.0* | tr '\n' ' ')
npieces=$(echo $pieces | wc -w)
set_bytes=$(cd "$work/set" && cat $pieces | wc -c)
echo "sample: $size_mib MiB in $npieces pieces of 100 MiB; slice $slice bytes, $count recovery slices;" \
     "$(nproc) cores; $rounds rounds; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
clean='rm -f *.par2'
lost_index=$(( npieces / 2 ))
lost=$(printf 's.%03d' "$lost_index")
four="taskset -c 0-3"
# Both repair from our files (par2 verifies them first): the same slices.
for _ in $(seq "$rounds"); do
  for cores in all 4; do
    pin=""; [ "$cores" = 4 ] && pin=$four
    measure "par2c$cores" "$clean" $pin par2 create -q -q -s"$slice" -c"$count" s.par2 $pieces
    measure "ourc$cores" "$clean" $pin "$tool" create s "$slice" "$count" $pieces
    measure "par2r$cores" "rm -f $lost $lost.1" $pin par2 repair -q -q s.par2
    measure "ourr$cores" "rm -f $lost" $pin "$tool" repair .
  done
done
cmp -s "$work/set/$lost" <(tail -c +$(( lost_index * 104857600 + 1 )) "$work/sample.bin" | head -c 104857600) \
  || { echo "the repaired piece differs" >&2; exit 1; }

# The split writes the pieces again (into the set's folder), alone and with
# its recovery data.
for _ in $(seq "$rounds"); do
  measure split "rm -f s.*" "$kelmora" split "$work/sample.bin" --size 100M --no-crc --dest . --base s
  measure splitr "rm -f s.*" "$kelmora" split "$work/sample.bin" --size 100M --no-crc --dest . --base s --recovery 10
done

gib=$(echo "$set_bytes / 1073741824" | bc -l)
printf '\n%-34s %9s %6s %9s %8s %12s %15s\n' "median of $rounds" "par2 s" "CPU%" "ours s" "CPU%" "par2 / ours" "ours CPU-s/GiB"
for what in c r; do
  for cores in all 4; do
    name="create"; [ "$what" = r ] && name="repair one lost piece"
    tp=$(median "par2$what$cores" 1); cp=$(median "par2$what$cores" 2)
    to=$(median "our$what$cores" 1); co=$(median "our$what$cores" 2)
    printf '%-34s %9.2f %5.0f%% %9.2f %7.0f%% %11.2fx %15.2f\n' "$name, $cores cores" "$tp" \
      "$(echo "100 * $cp / $tp" | bc -l)" "$to" "$(echo "100 * $co / $to" | bc -l)" \
      "$(echo "$tp / $to" | bc -l)" "$(echo "$co / $gib" | bc -l)"
  done
done
printf '%-34s %9s %6s %9s\n' "peak memory (KiB)" "par2" "" "ours"
printf '%-34s %9s %6s %9s\n' "  create, all cores" "$(median par2call 3)" "" "$(median ourcall 3)"
printf '%-34s %9s %6s %9s\n' "  repair, all cores" "$(median par2rall 3)" "" "$(median ourrall 3)"
ts=$(median split 1); tr=$(median splitr 1)
printf '%-34s %9.2f s, with --recovery 10 %.2f s: %.2fx\n' "kelmora split --size 100M" "$ts" "$tr" "$(echo "$tr / $ts" | bc -l)"
echo "targets at 4 cores: par2 / ours >= 10; ours <= 4.5 CPU-s/GiB to create, <= 4.3 to repair"

# Many small slices: repair cost must grow with the data, not with the
# square of the slice count. Each case: FILES files of FILE_BYTES, slice
# SLICE bytes, COUNT recovery slices, one file lost, on THREADS threads.
many() {
  local label=$1 files=$2 file_bytes=$3 slice=$4 count=$5 threads=$6 maker=$7
  local dir="$work/many" t
  rm -rf "$dir"; mkdir -p "$dir"
  python3 - "$dir" "$files" "$file_bytes" <<'PY'
import os, random, sys
folder, files, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rnd = random.Random(11)
for i in range(files):
    with open(os.path.join(folder, "m%02d" % i), "wb") as f:
        f.write(rnd.randbytes(size))
PY
  local names; names=$(cd "$dir" && ls m* | tr '\n' ' ')
  if [ "$maker" = par2 ]; then
    (cd "$dir" && par2 create -q -q -s"$slice" -c"$count" m.par2 $names >/dev/null)
  else
    (cd "$dir" && "$tool" create m "$slice" "$count" $names)
  fi
  cp "$dir/m00" "$work/m00.orig"
  run_many() {
    local who=$1; shift
    rm -f "$dir/m00" "$dir"/m00.*
    /usr/bin/time -f '%e %U %S' -o "$work/time" timeout "$many_timeout" "$@" >/dev/null 2>&1 || true
    if cmp -s "$dir/m00" "$work/m00.orig"; then
      t=$(tail -n 1 "$work/time" | awk '{ printf "%.2f s (%.0f%% CPU)", $1, 100 * ($2 + $3) / ($1 > 0 ? $1 : 1) }')
    else
      t="not repaired in ${many_timeout} s"
    fi
    printf '  %-62s %s\n' "$who" "$t"
  }
  echo "$label"
  run_many "par2 repair, $threads thread(s)" par2 repair -q -q -t"$threads" "$dir/m.par2"
  run_many "kelmora's repair, $threads thread(s)" env KMR_PAR2_THREADS="$threads" "$tool" repair "$dir"
}
echo
many "10,000 slices of 4 bytes (par2 -s4, 15 %), 1,000 lost:" 10 4000 4 1500 1 par2
many "31,270 slices of 32 bytes, 3,300 recovery (ours), 3,127 lost:" 10 100064 32 3300 "$(nproc)" ours

# Peak memory of creation with 30 % over a quarter, half and all of the
# sample's pieces: it grows with the set until the outputs' window (128 MiB)
# is full, then stays.
echo
for n in $(( (npieces + 3) / 4 )) $(( (npieces + 1) / 2 )) "$npieces"; do
  subset=$(echo $pieces | cut -d' ' -f1-"$n")
  rm -f "$work/set"/*.par2
  total=$(cd "$work/set" && cat $subset | wc -c)
  c30=$(( (total / slice + n) * 30 / 100 ))
  (cd "$work/set" && /usr/bin/time -f '%M' -o "$work/mem" "$tool" create s "$slice" "$c30" $subset >/dev/null 2>&1)
  printf '  peak memory, 30 %% of %5d MiB: %8s KiB\n' $(( total / 1048576 )) "$(tail -n 1 "$work/mem")"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
