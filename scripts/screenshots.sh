#!/usr/bin/env bash
# Saves a PNG of every Splitter.exe window, page and kind of message box,
# and of the help page, for a person to look at.
#
#   scripts/screenshots.sh [FOLDER]   (default: build/screenshots)
#
# Works as scripts/stub_screenshots.sh does: builds what it needs, runs on a
# virtual display of its own, in the project's Wine prefix.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/scripts/wine_env.sh"
out=$(realpath -m "${1:-$here/build/screenshots}")
cd "$here"

bash scripts/bootstrap.sh --screenshots
cmake --preset windows >/dev/null
cmake --build --preset windows --target Splitter splitter_screens
KMR_SCREEN=1024x768x24 kmr_use_display --own "$here/scripts/screenshots.sh" "$@"
kmr_wine_prefix "$here/.deps/wineprefix"
mkdir -p "$out"
rm -f "$out"/*.png
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

kmr_shoot "$work" "$out" "" "$here/build/windows/tests/gui/splitter/splitter_screens.exe" "$(kmr_winpath "$work")"
status=0
if [ -s "$work/missing.txt" ]; then
  echo "screenshots.sh: these windows did not appear:" >&2
  sed 's/^/  /' "$work/missing.txt" >&2
  status=1
fi

# The help page as a browser shows it, whole: drawn on a page taller than
# it is (ImageMagick's policy reads pictures up to 16000 pixels high), then
# cut below its last line (a margin kept).
page="file://$here/build/windows/app/KMRHELP.html"
chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --window-size=1000,15000 \
  --screenshot="$work/help-tall.png" "$page" >/dev/null 2>&1 || true
if [ -s "$work/help-tall.png" ]; then
  # The box around everything that is not the page's background: WxH+X+Y.
  box=$(convert "$work/help-tall.png" -format '%@' info:)
  bottom=$(( $(echo "$box" | sed 's/^[0-9]*x\([0-9]*\)+[0-9]*+\([0-9]*\)$/\1 + \2/') + 24 ))
  if [ "$bottom" -ge 15000 ]; then
    echo "screenshots.sh: the help page is taller than its picture" >&2
    status=1
  fi
  convert "$work/help-tall.png" -crop "1000x${bottom}+0+0" +repage "$out/help.png"
else
  echo "screenshots.sh: the help page was not drawn" >&2
  status=1
fi
ls -1 "$out"
exit $status
