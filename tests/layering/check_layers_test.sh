#!/usr/bin/env bash
# The layering check: each bad include of the table is caught in a small
# tree of its own, each good one passes, and the real tree passes.
set -u
here=$(cd "$(dirname "$0")/../.." && pwd)
check="$here/scripts/check_layers.py"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# file | include line | expected exit status
cases=(
  'common/crc.cpp|#include "engine/ui.h"|1'
  'platform/file.cpp|#include "common/paths.h"|1'
  'engine/job.cpp|#include "resources/resource_ids.h"|1'
  'engine/job.cpp|#include <windows.h>|1'
  'common/x.h|#include <Windows.h>|1'
  'platform/posix/a.cpp|#include "platform/win32/b.h"|1'
  'cli/main.cpp|#include "app/main_window.h"|1'
  'engine/job.cpp|#include "tests/support/fake_views.h"|1'
  'engine/job.cpp|#include "engine/sfx/sfx_writer.h"|0'
  'dialogs/prompt.cpp|#include "winui/dialog.h"|0'
  'dialogs/prompt.cpp|#include "resources/resource_ids.h"|0'
  'joinstub/main.cpp|#include <windows.h>|0'
  'joinstub/main.cpp|#include "dialogs/enter_password.h"|0'
  'engine/sfx/icon.cpp|#include <windows.h>|1'
  'platform/win32/a.cpp|#include <windows.h>|0'
  'resources/prompt.rc|#include <windows.h>|0'
  'tests/gui/host.cpp|#include <windows.h>|0'
  'tests/engine/a_test.cpp|#include "cli/commands.h"|0'
  'engine/recovery/steps.cpp|#include "engine/join_job.h"|1'
  'engine/recovery/steps.cpp|#include "engine/join/join_run.h"|1'
  'engine/recovery/steps.cpp|#include "engine/job_report.h"|0'
  'engine/join_job.cpp|#include "engine/recovery/recovery_steps.h"|0'
  'engine/join/join_run.h|#include "engine/join_job.h"|1'
  'engine/split/split_plan.h|#include "engine/split_job.h"|1'
  'engine/split/split_plan.h|#include "engine/job_contexts.h"|0'
  'cli/commands.cpp|#include "engine/join/join_run.h"|1'
  'cli/commands.cpp|#include "engine/split/split_plan.h"|1'
  'cli/commands.cpp|#include "engine/set_survey.h"|0'
  'app/split_page.h|#include "engine/sfx/sfx_writer.h"|0'
  'joinstub/main.cpp|#include "engine/join/stub_join.h"|0'
)
for entry in "${cases[@]}"; do
  IFS='|' read -r file line want <<<"$entry"
  tree="$work/case"
  rm -rf "$tree"
  mkdir -p "$tree/$(dirname "$file")"
  printf '%s\n' "$line" >"$tree/$file"
  output=$(python3 "$check" "$tree" 2>/dev/null)
  got=$?
  if [ "$got" -ne "$want" ]; then
    echo "FAIL: $file with '$line': exit $got, expected $want"; echo "$output"
    failures=$((failures + 1))
  elif [ "$want" -ne 0 ] && ! grep -q "^$file:1:" <<<"$output"; then
    echo "FAIL: $file with '$line': the report does not name the line"; echo "$output"
    failures=$((failures + 1))
  fi
done

if ! python3 "$check" "$here"; then
  echo "FAIL: the tree breaks its layering"
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ]
