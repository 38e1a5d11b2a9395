#!/usr/bin/env bash
# Saves a PNG of every Splitter.exe window, page and kind of message box,
# and of the help page, for a person to look at.
#
#   scripts/screenshots.sh [FOLDER]   (default: build/screenshots)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$here/build/screenshots}")
cd "$here"

bash scripts/bootstrap.sh --screenshots
cmake --preset windows >/dev/null
cmake --build --preset windows --target Splitter splitter_screens
mkdir -p "$out"
rm -f "$out"/*.bmp "$out"/*.png

export WINEPREFIX="$here/.deps/wineprefix"
screens="$here/build/windows/tests/gui/splitter/splitter_screens.exe"
# A Wine desktop of its own draws the window frames as Windows does.
shoot=("$here/scripts/wine-run.sh" explorer /desktop=kmrshots,1024x768 "$screens" "$(winepath -w "$out")")
if [ -n "${DISPLAY:-}" ]; then
  "${shoot[@]}"
else
  xvfb-run -a -s "-screen 0 1024x768x24" "${shoot[@]}"
fi
wineserver -w

for bmp in "$out"/*.bmp; do
  [ -e "$bmp" ] || continue
  convert "$bmp" "${bmp%.bmp}.png" && rm "$bmp"
done

# The help page as a browser shows it.
chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --window-size=1000,3400 \
  --screenshot="$out/help.png" "file://$here/app/help/KMRHELP.html" >/dev/null 2>&1
ls -1 "$out"
