#!/usr/bin/env bash
# Runs a Windows test program under Wine on the run's display, or on a
# display of its own when there is none.
here=$(cd "$(dirname "$0")/../.." && pwd)
if [ -n "${DISPLAY:-}" ]; then
  exec "$here/scripts/wine-run.sh" "$@"
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$here/scripts/wine-run.sh" "$@"
