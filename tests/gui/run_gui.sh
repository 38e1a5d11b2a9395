#!/usr/bin/env bash
# Runs a Windows test program under Wine, on a display of its own, in a
# Wine prefix kept for GUI tests (made on first use): the drivers bring
# windows to the front and type into them, which a window of another
# prefix on the same display would take from them; and a Wine server
# started by console tests without a display would leave the windows
# nowhere to go. The callers of one prefix run one at a time (their CTest
# lock, named for the prefix), so that prefix's server is ours to end.
#
# run_gui.sh PREFIX PROGRAM [ARGUMENTS...]
. "$(dirname "$0")/../../scripts/wine_env.sh"
kmr_use_display --own "$0" "$@"
kmr_wine_prefix "$1"
shift
wineserver -k 2>/dev/null
wine "$@"
status=$?
wineserver -k 2>/dev/null
exit $status
