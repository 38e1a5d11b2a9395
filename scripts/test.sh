#!/usr/bin/env bash
# Installs what is missing, builds the native and the Windows programs, and
# runs every test: natively, under Wine, with sanitizers, and a short fuzz
# run of each fuzz target. Exits non-zero when anything fails.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

fuzz_seconds="${KMR_FUZZ_SECONDS:-60}"
# KMR_JOBS caps the parallel builds and tests of each lane on a shared machine.
jobs=${KMR_JOBS:-$(nproc)}
# The two sanitizer lanes build beside the Windows build: half as many jobs
# each, so that three builds at once stay within the machine's memory.
lane_jobs=$(( (jobs + 1) / 2 ))
# The steps' outcomes, written by lanes that run in the background.
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

# Each step says when it starts, in seconds since the run began.
step() { printf '\n==== %s (at %ds)\n' "$*" "$SECONDS"; }
fail() { echo "$1" >>"$results/failed"; }
pass() { echo "$1" >>"$results/passed"; }

# Runs ctest in a build folder; its exit status decides. A build folder
# without any test is a failure too, not a pass.
run_ctest() {
  local name=$1 dir=$2
  shift 2
  if ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$jobs" "$@"; then
    pass "$name"
  else
    fail "$name"
  fi
}

# lane NAME FUNCTION: runs FUNCTION in the background, its output kept
# apart until show_lane prints it. The lanes share no build folder and no
# Wine prefix.
lane_pids=()
lane() {
  "$2" >"$results/lane-$1.log" 2>&1 &
  lane_pids+=("$1:$!")
}
show_lanes() {
  local entry
  for entry in "${lane_pids[@]}"; do
    wait "${entry#*:}"
    cat "$results/lane-${entry%%:*}.log"
    printf '==== lane %s done (at %ds)\n' "${entry%%:*}" "$SECONDS"
  done
  lane_pids=()
}

step "bootstrap"
bash scripts/bootstrap.sh || { echo "bootstrap failed"; exit 1; }
# One X display for every Wine process of the run that has none of its own.
# Wine gives a prefix one desktop, made by the first program that starts
# while its server runs; a console test started without a display would
# leave the windows of a GUI test started next with nowhere to go.
. scripts/wine_env.sh
kmr_use_display "$here/scripts/test.sh" "$@"
export WINEPREFIX="$here/.deps/wineprefix"

# The sanitizer builds and their tests, and the fuzzing: nothing here runs
# under Wine, so they go beside the Windows and native builds and tests, in
# two lanes (the address sanitizer's tests leave most cores idle).
address_sanitizer() {
  step "sanitizer build and tests"
  if cmake --preset native-asan >/dev/null && cmake --build --preset native-asan -j "$lane_jobs"; then
    ASAN_OPTIONS=detect_leaks=1 run_ctest sanitizers build/native-asan
  else
    fail "build native-asan"
  fi
}
thread_sanitizer_and_fuzzing() {
  step "thread sanitizer build and the tests that run threads"
  if cmake --preset native-tsan >/dev/null && cmake --build --preset native-tsan -j "$lane_jobs" --target engine_tests; then
    TSAN_OPTIONS=halt_on_error=1 run_ctest thread-sanitizer build/native-tsan -R '^engine_thread_tests$'
  else
    fail "build native-tsan"
  fi

  step "fuzzing (${fuzz_seconds}s a target, the targets at once)"
  if cmake --preset fuzz >/dev/null && cmake --build --preset fuzz -j "$lane_jobs"; then
    local target name corpus work pids=() names=() works=() i
    for target in build/fuzz/tests/fuzz/fuzz_*; do
      [ -x "$target" ] || continue
      name=$(basename "$target")
      corpus="tests/fuzz/corpus/${name#fuzz_}"
      work=$(mktemp -d)
      "$target" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=0 "$work" "$corpus" >"$work.log" 2>&1 &
      pids+=($!) names+=("$name") works+=("$work")
    done
    for i in "${!pids[@]}"; do
      if wait "${pids[$i]}"; then
        echo "${names[$i]}: no crash in ${fuzz_seconds}s"
        pass "${names[$i]}"
      else
        echo "${names[$i]}: FAILED"; tail -n 40 "${works[$i]}.log"
        fail "${names[$i]}"
      fi
      rm -rf "${works[$i]}" "${works[$i]}.log"
    done
  else
    fail "build fuzz"
  fi
}
lane address-sanitizer address_sanitizer
lane thread-sanitizer-and-fuzzing thread_sanitizer_and_fuzzing

step "Windows build"
if cmake --preset windows >/dev/null && cmake --build --preset windows -j "$jobs"; then
  win_ok=1
else
  win_ok=0; fail "build windows"
fi

step "native build"
cross_args=()
if [ "$win_ok" -eq 1 ] && [ -f build/windows/cli/kelmora.exe ]; then
  cross_args=(-DKMR_WINDOWS_KELMORA="$here/build/windows/cli/kelmora.exe" -DKMR_REQUIRE_CROSS=ON)
fi
native_tests() {
  step "native tests"
  run_ctest native build/native
}
windows_tests() {
  step "Windows tests (under Wine)"
  run_ctest windows build/windows
}
# The native tests that run Windows programs and the Windows tests use
# prefixes of their own (scripts/wine_env.sh), so the two runs go together.
if cmake --preset native "${cross_args[@]}" >/dev/null && cmake --build --preset native -j "$jobs"; then
  lane native native_tests
else
  fail "build native"
fi
[ "$win_ok" -eq 1 ] && lane windows windows_tests
show_lanes

echo
passed_steps=$(cat "$results/passed" 2>/dev/null | tr '\n' ' ')
failed_steps=$(cat "$results/failed" 2>/dev/null | tr '\n' ' ')
[ -z "$passed_steps" ] || echo "Passed: $passed_steps"
if [ -n "$failed_steps" ]; then
  echo "Failed: $failed_steps"
  exit 1
fi
echo "All steps passed."
