#!/usr/bin/env python3
"""Where the self-joining program's bytes go: its size against the 128 KiB
ceiling, then the bytes each library and object puts into the image, from
the linker's map (build/windows/joinstub/JoinStub.map).

bench/stub_size.py [MAP [EXE]]"""
import collections
import os
import re
import sys

here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CEILING = int(re.search(r"set\(KMR_STUB_CEILING (\d+)\)",
                        open(os.path.join(here, "cmake/stub_ceiling.cmake")).read()).group(1))
map_path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "build/windows/joinstub/JoinStub.map")
exe_path = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(map_path), "JoinStub.exe")

entry = re.compile(r"^ (\.\S+)\s+(0x[0-9a-f]+)\s+(0x[0-9a-f]+)\s+(\S.*)$")
continued = re.compile(r"^\s+(0x[0-9a-f]+)\s+(0x[0-9a-f]+)\s+(\S.*)$")
by_library = collections.Counter()
by_object = collections.Counter()
lines = open(map_path, encoding="utf-8", errors="replace").read().splitlines()
start = next(i for i, line in enumerate(lines) if line.startswith("Linker script and memory map"))
i = start
while i < len(lines):
    line = lines[i]
    i += 1
    m = entry.match(line)
    if m:
        section, size, origin = m.group(1), int(m.group(3), 16), m.group(4)
    else:
        # A long section name puts its address, size and file on the next line.
        named = re.match(r"^ (\.\S+)\s*$", line)
        m = continued.match(lines[i]) if named and i < len(lines) else None
        if not m:
            continue
        i += 1
        section, size, origin = named.group(1), int(m.group(2), 16), m.group(3)
    # No file bytes: uninitialised data and what is stripped.
    if size == 0 or section.startswith((".bss", ".debug", ".stab")):
        continue
    origin = origin.strip()
    member = re.match(r".*?([^/]+\.a)\((.*)\)$", origin)
    library = member.group(1) if member else os.path.basename(origin)
    if ".ltrans" in library:
        library = "this project's code (one link-time unit)"
    by_library[library] += size
    by_object[member.group(1) + ":" + member.group(2) if member else library] += size

size = os.path.getsize(exe_path)
print(f"JoinStub.exe: {size} bytes ({size / 1024:.0f} KiB), {size / CEILING:.2f}x the 128 KiB ceiling")
print("by library (bytes in sections; the PE headers, alignment and relocations come on top):")
for name, count in by_library.most_common(15):
    print(f"  {count:8d}  {name}")
print("largest objects:")
for name, count in by_object.most_common(15):
    print(f"  {count:8d}  {name}")
