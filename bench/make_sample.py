#!/usr/bin/env python3
"""Writes the benchmarks' sample file: half random bytes, half text-like
lines, interleaved in 1 MiB runs (so compression has work of both kinds).

    make_sample.py PATH SIZE_MIB
"""
import os
import random
import sys

path, mib = sys.argv[1], int(sys.argv[2])
words = b"pieces join split volume disk archive record header block stream the of and to in".split()
rnd = random.Random(7)
line_pool = [b" ".join(rnd.choice(words) for _ in range(rnd.randint(4, 14))) + b"\n" for _ in range(4096)]
with open(path, "wb") as f:
    for i in range(mib):
        if i % 2 == 0:
            f.write(os.urandom(1 << 20))
        else:
            buf = bytearray()
            while len(buf) < (1 << 20):
                buf += line_pool[rnd.randrange(4096)]
            f.write(bytes(buf[: 1 << 20]))
