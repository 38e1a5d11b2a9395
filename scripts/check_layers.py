#!/usr/bin/env python3
"""Checks the include lines of the tree against its layers.

Arrows point down only: platform <- common <- engine <- winui <- dialogs
<- the programs (app, cli, joinstub, shellext), and no program includes
another. Inside the engine, engine/recovery/ is called by the jobs and
includes none of them, and the jobs' insides (join/, split/) include their
contexts, not the entries. A program includes only the engine's public face:
its top-level headers, engine/sfx/ and the self-joining program's walk. Dialog resources (resources/) are for the Windows layers
and programs. The Windows headers belong to winui, dialogs, the programs,
platform/win32, resource scripts and Windows-only test programs.

Usage: check_layers.py [ROOT]   (default: the tree this script lives in)
Prints each offending line and exits 1 when there is one.
"""
import os
import re
import sys

# Longest prefix first; a rank, and for the programs a name of their own.
LAYERS = [
    ("app/", 5, "app"),
    ("cli/", 5, "cli"),
    ("joinstub/", 5, "joinstub"),
    ("shellext/", 5, "shellext"),
    ("dialogs/", 4, None),
    ("winui/", 3, None),
    ("engine/", 2, None),
    ("common/", 1, None),
    ("platform/posix/", 0, "posix"),
    ("platform/win32/", 0, "win32"),
    ("platform/", 0, None),
]
# Rooms inside a layer that the rest of it calls, never the other way:
# a folder, and the files of its layer it may not include.
ONE_WAY = [
    ("engine/recovery/", ("engine/join_job.h", "engine/split_job.h", "engine/join/", "engine/split/")),
    # The jobs' insides read what a front end hands them from
    # engine/job_contexts.h, never from the entries that call them.
    ("engine/join/", ("engine/join_job.h", "engine/split_job.h")),
    ("engine/split/", ("engine/join_job.h", "engine/split_job.h")),
]
# The engine's public face, the only part of it a program includes: its
# top-level headers, the self-joining settings and writer a split is given,
# and the self-joining program's walk.
PROGRAM_RANK = 5
ENGINE = "engine/"
ENGINE_PUBLIC_ROOMS = ("engine/sfx/", "engine/join/stub_join.h")
RESOURCES = "resources/"
RESOURCE_USERS_RANK = 3  # winui and above
UNCHECKED = ("tests/", "bench/")  # they may include any layer
WINDOWS_HEADER_FOLDERS = ("winui/", "dialogs/", "app/", "joinstub/", "shellext/", "platform/win32/", "tests/")
WINDOWS_HEADERS = {
    "windows.h", "windowsx.h", "winbase.h", "winuser.h", "winreg.h", "commctrl.h", "commdlg.h",
    "shlobj.h", "shellapi.h", "shlwapi.h", "objbase.h", "ole2.h", "olectl.h", "unknwn.h",
    "oleauto.h", "intshcut.h", "process.h", "winsock2.h",
}
SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp", ".rc")
SKIPPED_FOLDERS = {".git", ".deps", "build"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def layer_of(path):
    for prefix, rank, own in LAYERS:
        if path.startswith(prefix):
            return prefix, rank, own
    return None


def problems_of(relative, lines):
    found = []
    here = layer_of(relative)
    for number, line in enumerate(lines, 1):
        match = INCLUDE.match(line)
        if not match:
            continue
        quoted, target = match.group(1) == '"', match.group(2)
        where = f"{relative}:{number}: {line.strip()}"
        if not quoted:
            if target.lower() in WINDOWS_HEADERS:
                allowed = relative.startswith(WINDOWS_HEADER_FOLDERS) or (
                    relative.startswith(RESOURCES) and relative.endswith(".rc"))
                if not allowed:
                    found.append(f"{where}  (Windows headers only in the Windows layers)")
            continue
        if relative.startswith(UNCHECKED) or here is None:
            continue
        if target.startswith(RESOURCES):
            if here[1] < RESOURCE_USERS_RANK:
                found.append(f"{where}  (resource identifiers belong to the Windows layers)")
            continue
        if any(relative.startswith(room) and target.startswith(callers) for room, callers in ONE_WAY):
            found.append(f"{where}  (a room the jobs call includes a job)")
            continue
        if here[1] == PROGRAM_RANK and target.startswith(ENGINE) and "/" in target[len(ENGINE):] \
                and not target.startswith(ENGINE_PUBLIC_ROOMS):
            found.append(f"{where}  (a program includes the engine's insides, not its public face)")
            continue
        there = layer_of(target)
        if there is None:
            if target.startswith(UNCHECKED):
                found.append(f"{where}  (test code in a product layer)")
            continue
        if there[1] > here[1]:
            found.append(f"{where}  (includes a layer above its own)")
        elif there[2] is not None and there[2] != here[2] and there[1] == here[1]:
            found.append(f"{where}  (includes another {'program' if there[1] else 'platform'}'s code)")
    return found


def main(argv):
    root = os.path.abspath(argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    problems = []
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = sorted(d for d in subfolders if d not in SKIPPED_FOLDERS)
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, root).replace(os.sep, "/")
            with open(path, encoding="utf-8", errors="replace") as source:
                problems += problems_of(relative, source.read().splitlines())
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} include line(s) break the layering", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
