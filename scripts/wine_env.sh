# Sourced, not run: the one way the scripts set up Wine and a display.
#
#   . scripts/wine_env.sh
#   kmr_use_display [--own] "$0" "$@"     runs the script again on a virtual display when it has none
#   kmr_wine_prefix PREFIX [--fresh]      WINEPREFIX and quiet settings; the prefix made if missing
#   kmr_wine_prefix_copy MODEL PREFIX     the same, PREFIX made as a copy of MODEL that links its files
#   kmr_wine PROGRAM ARGS...              wine without the noise about the missing 32-bit half
#   kmr_winpath PATH                      the Z:\... name Wine gives a Linux path
#   kmr_shoot SHOTS OUT PREFIX PROGRAM... the pictures a program takes, as PNG files
#
# The prefixes and what each serves:
#   .deps/wineprefix                             the project's own, made by scripts/bootstrap.sh: the
#                                                Windows tests CTest runs through scripts/wine-run.sh
#                                                (console programs, many at once), scripts/run.sh --gui,
#                                                both screenshot scripts
#   build/windows/gui-wineprefix                 the password prompt's and the self-joining program's
#                                                GUI tests (tests/gui/run_gui.sh), bench/stub_join.sh
#   build/windows/tests/gui/splitter/wineprefix-N
#                                                one for each shard of the Splitter scenarios: they
#                                                register shell handlers that no other test may meet
#   build/windows/tests/shellext/prefix          COM registration, made afresh for each run
#   build/windows/tests/installer/prefix         install and uninstall, made afresh for each run
#   build/native/tests/cli/stub-cross-wineprefix the cross-build joins of self-joining sets
#   build/native/tests/cli/text-rule-wineprefixes/worker-N
#                                                one for each worker of the table of writers and
#                                                readers (tests/cli/text_rule_cross_test.sh), copies
#                                                of .../model there (kmr_wine_prefix_copy)
# A prefix has one Wine server and one desktop: the tests that share one take
# turns (their CTest lock), and a script that is done with a prefix ends its
# server. A test that brings windows to the front or types into them has a
# display of its own (kmr_use_display --own), so the tests of different
# prefixes run at once.

kmr_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# kmr_use_display [--own] SCRIPT "$@": with a display (and without --own),
# nothing; else runs SCRIPT (the caller's own path, "$0" while it has not
# changed folders) again on a virtual display of its own and exits with its
# status. --own is for scripts that photograph the screen or would disturb
# a desktop. KMR_SCREEN sets the virtual display's size (1280x1024x24).
kmr_use_display() {
  local own=0
  if [ "${1:-}" = --own ]; then own=1; shift; fi
  # The run again, on the display made for it.
  [ "${KMR_DISPLAY_MADE_BY:-}" = "$PPID" ] && return 0
  [ "$own" -eq 0 ] && [ -n "${DISPLAY:-}" ] && return 0
  local script=$1 number_file xvfb status=0
  shift
  number_file=$(mktemp)
  # Xvfb picks a free display number and writes it once it serves.
  Xvfb -displayfd 3 -screen 0 "${KMR_SCREEN:-1280x1024x24}" -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$number_file" ] && break; sleep 0.1; done
  if [ ! -s "$number_file" ]; then
    echo "$(basename "$script"): Xvfb did not start" >&2
    kill "$xvfb" 2>/dev/null || true
    rm -f "$number_file"
    exit 1
  fi
  DISPLAY=":$(head -n 1 "$number_file")" KMR_DISPLAY_MADE_BY=$$ bash "$script" "$@" || status=$?
  # The callers may run under set -e: the server's end is no failure.
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  rm -f "$number_file"
  exit "$status"
}

# kmr_wine_prefix PREFIX [--fresh]: exports WINEPREFIX (absolute) with the
# quiet settings; makes the prefix when it has none (--fresh: always, over
# whatever was there) and gives it Wine's own fonts. Under a lock beside the
# prefix: tests that start at once make it once.
kmr_wine_prefix() {
  WINEPREFIX=$(realpath -m "$1")
  export WINEPREFIX WINEARCH=win64
  export WINEDEBUG="${WINEDEBUG:--all}"
  export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
  mkdir -p "$(dirname "$WINEPREFIX")"
  {
    flock 9
    if [ "${2:-}" = --fresh ] || kmr_prefix_lacks_32_bit_half; then
      wineserver -k 2>/dev/null || true
      rm -rf "$WINEPREFIX"
    fi
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      mkdir -p "$WINEPREFIX"
      wineboot --init >/dev/null 2>&1 || true
      wineserver -w 2>/dev/null || true
    fi
    # Wine's fonts (Tahoma for "MS Shell Dlg") where this Wine build looks
    # for them: the prefix's font folder. Without them dialogs fall back to
    # a font of other widths.
    local fonts="$WINEPREFIX/drive_c/windows/Fonts" font
    if [ -d /usr/share/wine/fonts ] && [ -d "$fonts" ] && [ ! -e "$fonts/tahoma.ttf" ]; then
      for font in /usr/share/wine/fonts/*.ttf; do ln -sf "$font" "$fonts/"; done
    fi
  } 9>"$WINEPREFIX.lock"
}

# kmr_wine_prefix_copy MODEL PREFIX: makes PREFIX, when it has none, a copy
# of the prefix MODEL (made by kmr_wine_prefix) whose files are hard links to
# MODEL's (a prefix is over a gigabyte of Wine's own libraries): a prefix for
# each of several workers at the disk cost of one. The registry and the .ini
# files are copies of their own, as Wine rewrites them. Then as
# kmr_wine_prefix PREFIX.
kmr_wine_prefix_copy() {
  local model prefix file
  model=$(realpath -m "$1") prefix=$(realpath -m "$2")
  mkdir -p "$(dirname "$prefix")"
  {
    flock 9
    if [ ! -f "$prefix/system.reg" ]; then
      rm -rf "$prefix"
      cp -al "$model" "$prefix"
      for file in "$prefix"/*.reg "$prefix"/drive_c/windows/*.ini; do
        [ -f "$file" ] && cp --remove-destination "$model/${file#"$prefix"/}" "$file"
      done
    fi
  } 9>"$prefix.lock"
  kmr_wine_prefix "$prefix"
}

# Once Wine's 32-bit half is installed, its launcher starts every program
# with the 32-bit loader, which needs the prefix's 32-bit system folder; a
# prefix made before then has it empty and starts nothing.
kmr_prefix_lacks_32_bit_half() {
  [ -x /usr/lib/wine/wine ] && [ -f "$WINEPREFIX/system.reg" ] &&
    [ ! -e "$WINEPREFIX/drive_c/windows/syswow64/kernel32.dll" ]
}

# kmr_wine PROGRAM ARGS...: wine, without the lines about the 32-bit half
# that this machine does not have.
kmr_wine() {
  wine "$@" 2> >(grep -v -e 'wine32 is missing' -e 'multiarch needs' -e 'dpkg --add-architecture' \
                         -e 'apt-get install wine32' >&2)
}

kmr_winpath() {
  local p=${1//\//\\}
  printf 'Z:%s' "$p"
}

# kmr_shoot SHOTS OUT PREFIX PROGRAM ARGS...: runs PROGRAM in a Wine desktop
# window of its own (which draws the frames as Windows does); PROGRAM saves
# .bmp pictures into the folder SHOTS (named in ARGS as it wants it), which
# become OUT/PREFIXNAME.png.
kmr_shoot() {
  local shots=$1 out=$2 prefix=$3 bmp
  shift 3
  mkdir -p "$shots" "$out"
  kmr_wine explorer /desktop=kmrshots,1024x768 "$@" >/dev/null || true
  wineserver -w
  for bmp in "$shots"/*.bmp; do
    [ -f "$bmp" ] || continue
    convert "$bmp" "$out/$prefix$(basename "${bmp%.bmp}").png" && rm "$bmp"
  done
}
