#!/usr/bin/env bash
# Runs a Windows test program under Wine on a display of its own.
here=$(cd "$(dirname "$0")/../.." && pwd)
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$here/scripts/wine-run.sh" "$@"
