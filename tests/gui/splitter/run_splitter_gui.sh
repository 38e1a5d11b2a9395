#!/usr/bin/env bash
# Runs the Splitter scenarios under Wine (on the run's display, or one of
# their own when there is none) in the prefix given, made on first use with
# Wine's fonts.
set -euo pipefail
here=$(cd "$(dirname "$0")/../../.." && pwd)
prefix=$(realpath -m "$1")
shift
export WINEPREFIX=$prefix
if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$prefix"
  WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wineboot --init >/dev/null 2>&1 || true
  wineserver -w 2>/dev/null || true
fi
fonts="$prefix/drive_c/windows/Fonts"
if [ -d /usr/share/wine/fonts ] && [ -d "$fonts" ] && [ ! -e "$fonts/tahoma.ttf" ]; then
  for f in /usr/share/wine/fonts/*.ttf; do ln -sf "$f" "$fonts/"; done
fi
status=0
if [ -n "${DISPLAY:-}" ]; then
  "$here/scripts/wine-run.sh" "$@" || status=$?
else
  xvfb-run -a -s "-screen 0 1280x1024x24" "$here/scripts/wine-run.sh" "$@" || status=$?
fi
wineserver -k 2>/dev/null || true
exit "$status"
