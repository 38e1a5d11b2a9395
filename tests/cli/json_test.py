#!/usr/bin/env python3
"""kelmora info --json and verify --json, read back with a strict JSON parser.

Each run must print exactly one JSON object on standard output, whatever the
set holds (hostile names included), with the record's fields as the text
view shows them, the set's state as the files on disk are, and for verify the
result and exit status the plain command has.

Usage: json_test.py KELMORA
"""
import json
import os
import struct
import subprocess
import sys
import tempfile

KELMORA = os.path.abspath(sys.argv[1])
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL: " + what, file=sys.stderr)


def run(*args, cwd):
    done = subprocess.run([KELMORA, *args], cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True)
    return done.returncode, done.stdout, done.stderr


def run_json(*args, cwd):
    status, out, err = run(*args, cwd=cwd)
    text = out.decode("utf-8")  # JSON is UTF-8, or this fails
    lines = text.splitlines()
    check(len(lines) == 1, f"{args}: one line on stdout, got {len(lines)}: {text!r}")
    try:
        value = json.loads(text)  # strict: no raw control characters, no stray bytes
    except ValueError as error:
        check(False, f"{args}: not JSON ({error}): {text!r}")
        return status, {}, err
    check(isinstance(value, dict), f"{args}: not one object")
    check(value.get("exitStatus") == status, f"{args}: exitStatus {value.get('exitStatus')} but exit {status}")
    return status, value, err


def info_lines(folder, first):
    """The text view's values by label."""
    _, out, _ = run("info", first, cwd=folder)
    values = {}
    for line in out.decode("latin-1").splitlines():
        label, _, value = line.partition("\t")
        values[label.rstrip(":")] = value.strip("\t")
    return values


def first_piece(path, name_bytes, data, crc=False):
    """A one-piece set written here, with `name_bytes` as its recorded name."""
    record = bytearray(644)
    record[0], record[1] = 3, 1
    record[2:2 + 4] = b"base"
    struct.pack_into("<i", record, 263, 1)
    struct.pack_into("<Q", record, 275, len(data))
    sig = b"KMR-Splitter-Quil's-Tools"
    record[284:284 + len(sig)] = sig
    record[334:334 + len(name_bytes)] = name_bytes
    record[600] = 1  # the simple cipher's kind
    struct.pack_into("<I", record, 640, 644)
    with open(path, "wb") as f:
        f.write(bytes(record) + data)


with tempfile.TemporaryDirectory() as work:
    sample = os.urandom(1500000) + bytes(range(256)) * 5859 + b"tail"
    with open(os.path.join(work, "x.bin"), "wb") as f:
        f.write(sample)
    size = len(sample)

    # A plain set of three pieces: the record as the text view has it, all
    # pieces present, the whole file in them.
    status, _, err = run("split", "x.bin", "--size", "1M", "--dest", "plain", "--yes", cwd=work)
    check(status == 0, f"plain split: {err!r}")
    status, info, _ = run_json("info", "plain/S_x.000", "--json", cwd=work)
    record, state = info.get("record") or {}, info.get("set") or {}
    check(status == 0, "info of a plain set")
    lines = info_lines(work, "plain/S_x.000")
    check(record.get("baseName") == lines.get("Base filename"), f"baseName {record.get('baseName')}")
    check(record.get("originalName") == lines.get("Output filename") == "x.bin", "originalName")
    check(record.get("originalSize") == size and record.get("pieceCount") == 3, "size and count")
    for key, label in (("encrypted", "Encrypted?"), ("compressed", "Compressed?"), ("crcEnabled", "CRC check?")):
        check(record.get(key) == (lines.get(label) == "Yes"), f"{key} against '{label}'")
    check(isinstance(record.get("originalCrc"), str) and len(record["originalCrc"]) == 8, "originalCrc in hex")
    check(record.get("contentCheck") == "crc32", f"contentCheck {record.get('contentCheck')}")
    check(record.get("recordLength") == 644 and record.get("outputName") == "x.bin", "record length, output name")
    check([p["path"] for p in state.get("pieces", [])] == ["plain/S_x.000", "plain/S_x.001", "plain/S_x.002"],
          f"pieces {state.get('pieces')}")
    sizes = [os.path.getsize(os.path.join(work, "plain", n)) for n in ("S_x.000", "S_x.001", "S_x.002")]
    check([p.get("size") for p in state.get("pieces", [])] == sizes, "piece sizes")
    check(state.get("bytesFound") == size and state.get("complete") is True, f"state {state}")

    # A strong set (the default cipher): its recorded checksum is a decoy,
    # the chunks are the check, as the text view says.
    with open(os.path.join(work, "pw"), "w") as f:
        f.write("sesame\n")
    status, _, err = run("split", "x.bin", "--encrypt", "--password-file", "pw", "--dest", "strong", "--yes",
                         cwd=work)
    check(status == 0, f"strong split: {err!r}")
    _, info, _ = run_json("info", "strong/S_x.000", "--json", cwd=work)
    record = info.get("record") or {}
    check(record.get("contentCheck") == "authenticated", f"strong contentCheck {record.get('contentCheck')}")
    check(info_lines(work, "strong/S_x.000").get("CRC check?") == "Yes (authenticated)", "strong text view")

    # A piece gone: counted up to the gap, the rest still listed.
    os.rename(os.path.join(work, "plain", "S_x.001"), os.path.join(work, "away"))
    _, info, _ = run_json("info", "plain/S_x.000", "--json", cwd=work)
    state = info.get("set") or {}
    check([p["present"] for p in state.get("pieces", [])] == [True, False, True], f"gap {state.get('pieces')}")
    check(state.get("bytesFound") == sizes[0] - 644 and state.get("complete") is False, f"gap state {state}")
    status, verify, _ = run_json("verify", "plain/S_x.000", "--json", cwd=work)
    check(status == 3 and verify.get("result") == "aborted", f"verify with a gap: {status} {verify.get('result')}")
    os.rename(os.path.join(work, "away"), os.path.join(work, "plain", "S_x.001"))

    # Compressed: the unpacked bytes come from the block headers; a piece
    # cut inside a block cannot be counted.
    run("split", "x.bin", "--size", "1M", "--compress", "--no-crc", "--dest", "packed", "--yes", cwd=work)
    _, info, _ = run_json("info", "packed/S_x.000", "--json", cwd=work)
    state = info.get("set") or {}
    check(state.get("bytesFound") == size and state.get("complete") is True, f"compressed state {state}")
    last = os.path.join(work, "packed", sorted(os.listdir(os.path.join(work, "packed")))[-1])
    os.truncate(last, os.path.getsize(last) - 10)
    _, info, _ = run_json("info", "packed/S_x.000", "--json", cwd=work)
    state = info.get("set") or {}
    check(state.get("bytesFound") is None and state.get("complete") is None, f"cut block state {state}")

    # Names as hostile as a record can hold: quotes, backslashes, control
    # characters, bytes that are no UTF-8.
    for name in (b'q"uote\\back.bin', b"esc\x1b]0;t\x07\x01.bin", b"caf\xe9 \x80.bin", b"caf\xc3\xa9.bin"):
        first_piece(os.path.join(work, "odd.000"), name, b"0123456789")
        status, info, _ = run_json("info", "odd.000", "--json", cwd=work)
        expected = name.decode("utf-8") if name == b"caf\xc3\xa9.bin" else name.decode("cp1252")
        check(status == 0 and (info.get("record") or {}).get("originalName") == expected,
              f"name {name!r}: {info.get('record')}")

    # verify: each end with the plain command's exit status.
    run("split", "x.bin", "--size", "1M", "--no-crc", "--dest", "bare", "--yes", cwd=work)
    cases = [("plain/S_x.000", 0, "verified"), ("bare/S_x.000", 5, "unverified")]
    data = bytearray(open(os.path.join(work, "plain", "S_x.001"), "rb").read())
    data[1000] ^= 1
    os.makedirs(os.path.join(work, "bad"))
    for n in ("S_x.000", "S_x.002"):
        with open(os.path.join(work, "plain", n), "rb") as src, open(os.path.join(work, "bad", n), "wb") as dst:
            dst.write(src.read())
    with open(os.path.join(work, "bad", "S_x.001"), "wb") as f:
        f.write(data)
    cases.append(("bad/S_x.000", 4, "mismatch"))
    for first, want_status, want_result in cases:
        status, verify, err = run_json("verify", first, "--json", cwd=work)
        plain_status, _, _ = run("verify", first, cwd=work)
        check(status == want_status == plain_status and verify.get("result") == want_result,
              f"verify {first}: {status} {verify.get('result')} (plain {plain_status})")
        check((verify.get("record") or {}).get("originalName") == "x.bin", f"verify {first}: record")
        check(len(verify.get("messages", [])) >= 1, f"verify {first}: messages")

    # Errors are objects too.
    for args, error in ((("info", "missing.000", "--json"), "Source files not found! Aborting"),
                        (("info", "plain/S_x.001", "--json"), "File info could not be retrieved!")):
        status, value, _ = run_json(*args, cwd=work)
        check(status == 1 and value.get("error") == error and value.get("record") is None, f"{args}: {value}")

if failures:
    print(f"json test: {len(failures)} failure(s)", file=sys.stderr)
    sys.exit(1)
print("json test: every object parsed and matched the set")
