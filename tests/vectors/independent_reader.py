#!/usr/bin/env python3
"""A reader of piece sets written from docs/FORMAT.md alone, as a check that
the document says enough: it joins every test vector (or refuses it) and
compares with the expected files.

    independent_reader.py join FIRST_PIECE OUT_FOLDER [PASSWORD]
    independent_reader.py check VECTORS_FOLDER

Needs python3-nacl (Argon2id, XChaCha20-Poly1305), python3-lzo and
python3-cryptography (Blowfish); `check` exits 77 (skipped) without them.
"""
import hashlib
import os
import struct
import sys
import tempfile
import warnings
import zlib

SKIP = 77
try:
    import lzo
    import nacl.bindings
    import nacl.pwhash
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
except ImportError as missing:  # the modules are optional for the test run
    MISSING = str(missing)
else:
    MISSING = None


class Refused(Exception):
    pass


SIGNATURE = b"KMR-Splitter-Quil's-Tools\0"
EMPTY_RECORD = 644
MAX_TEXT = 16 * 1024 * 1024
BLOCK_MAX = 409600
PACKED_MAX = 435267
HEADER = 60
MAGIC = b"KMRAEAD\x01"


# --- the record (section 2) -------------------------------------------------

def parse_record(data, start, end):
    """The record stored at data[start:end]; its length in bytes."""
    pos = start

    def take(n):
        nonlocal pos
        if pos + n > end:
            raise Refused("record cut short")
        chunk = data[pos:pos + n]
        pos += n
        return chunk

    r = {}
    r["versionMajor"], r["versionMinor"] = take(1)[0], take(1)[0]
    r["baseName"] = take(261)
    r["pieceCount"], r["dataStart"], r["originalSize"] = struct.unpack("<iQQ", take(20))
    r["encrypted"] = take(1)[0]
    if take(50)[:26] != SIGNATURE:
        raise Refused("not a first piece (signature)")
    r["originalName"] = take(261)
    (r["originalCrc"],) = struct.unpack("<I", take(4))
    r["crcEnabled"], r["cipherKind"], _reserved, r["overwriteExisting"], r["compressed"] = take(5)

    def text():
        (n,) = struct.unpack("<I", take(4))
        if n > MAX_TEXT:
            raise Refused("text too long")
        return take(n)

    (r["licenseEnabled"],) = struct.unpack("<i", take(4))
    r["licenseText"], r["licenseTitle"] = text(), text()
    (r["commentEnabled"],) = struct.unpack("<i", take(4))
    r["commentText"], r["commentTitle"] = text(), text()
    r["silentJoin"], r["autorunEnabled"] = struct.unpack("<ii", take(8))
    r["autorunCommand"] = text()
    (r["recordLength"],) = struct.unpack("<I", take(4))
    if r["pieceCount"] < 1:
        raise Refused("pieceCount below 1")
    return r, pos - start


def fixed_text(field):
    return field.split(b"\0", 1)[0]


# --- texts (section 3) -------------------------------------------------------

def text_from_stored(stored):
    if any(b > 0x7F for b in stored):
        try:
            return stored.decode("utf-8")
        except UnicodeDecodeError:
            pass
    out = []
    for b in stored:
        try:
            out.append(bytes([b]).decode("cp1252"))
        except UnicodeDecodeError:
            out.append("_")
    return "".join(out)


def stored_password(password):
    try:
        stored = password.encode("cp1252")
        if stored.decode("cp1252") == password:
            return stored
    except UnicodeError:
        pass
    return password.encode("utf-8")


def output_name(recorded):
    name = recorded.rsplit("/", 1)[-1]
    name = "".join("_" if ord(c) < 0x20 or ord(c) == 0x7F else c for c in name)
    if name and set(name) == {"."}:
        name = "_" * len(name)
    return name or "unnamed"


# --- piece names (sections 4, 5) ---------------------------------------------

def derive_piece_name(first, k):
    dot = first.rfind(".")
    if dot < 0:
        return "%s.%03d" % (first, k)
    if first[dot + 1:] == "000":
        return "%s.%03d" % (first[:dot], k)
    return "%s-%03d%s" % (first[:max(dot - 4, 0)], k, first[dot:])


# --- CRC-32 (section 11) -----------------------------------------------------

def crc32(data):
    return zlib.crc32(data) & 0xFFFFFFFF


# --- XChaCha20 key stream (section 10.3) --------------------------------------

def _rotl(v, n):
    return ((v << n) & 0xFFFFFFFF) | (v >> (32 - n))


def _rounds(state):
    x = list(state)

    def qr(a, b, c, d):
        x[a] = (x[a] + x[b]) & 0xFFFFFFFF; x[d] = _rotl(x[d] ^ x[a], 16)
        x[c] = (x[c] + x[d]) & 0xFFFFFFFF; x[b] = _rotl(x[b] ^ x[c], 12)
        x[a] = (x[a] + x[b]) & 0xFFFFFFFF; x[d] = _rotl(x[d] ^ x[a], 8)
        x[c] = (x[c] + x[d]) & 0xFFFFFFFF; x[b] = _rotl(x[b] ^ x[c], 7)

    for _ in range(10):
        qr(0, 4, 8, 12); qr(1, 5, 9, 13); qr(2, 6, 10, 14); qr(3, 7, 11, 15)
        qr(0, 5, 10, 15); qr(1, 6, 11, 12); qr(2, 7, 8, 13); qr(3, 4, 9, 14)
    return x


CONSTANTS = struct.unpack("<4I", b"expand 32-byte k")


def hchacha20(key, nonce16):
    x = _rounds(list(CONSTANTS) + list(struct.unpack("<8I", key)) + list(struct.unpack("<4I", nonce16)))
    return struct.pack("<8I", *(x[0:4] + x[12:16]))


def xchacha20_first_block(key, nonce24):
    sub = hchacha20(key, nonce24[:16])
    state = list(CONSTANTS) + list(struct.unpack("<8I", sub)) + [0, 0] + list(struct.unpack("<2I", nonce24[16:24]))
    x = _rounds(state)
    return struct.pack("<16I", *[(a + b) & 0xFFFFFFFF for a, b in zip(x, state)])


def nonce(index, role):
    return struct.pack("<Q", index) + bytes([role]) + bytes(15)


# --- the strong cipher (section 10) -------------------------------------------

def header_valid(h):
    return len(h) == HEADER and struct.unpack("<I", h[56:60])[0] == crc32(h[:56]) and h[:8] == MAGIC


def strong_key(h, password):
    if not header_valid(h) or h[8] != 2:
        raise Refused("strong header damaged")
    passes, memory, chunk = struct.unpack("<III", h[12:24])
    if chunk != 65536 or not 1 <= passes <= 64 or not 8 <= memory <= 1024 * 1024:
        raise Refused("strong header out of bounds")
    key = nacl.pwhash.argon2id.kdf(32, password, h[24:40], opslimit=passes, memlimit=memory * 1024)
    if hashlib.blake2b(h[:40], key=key, digest_size=16).digest() != h[40:56]:
        raise Refused("wrong password")
    return key


def associated_data(h, r, end):
    ad = h + bytes([r["encrypted"], r["compressed"], r["crcEnabled"], r["cipherKind"]]) + r["originalName"]
    if end:
        ad += struct.pack("<QiI", r["originalSize"], r["pieceCount"], r["originalCrc"])
    return ad


# --- decoding -----------------------------------------------------------------

def lzo_block(packed, unpacked_hint):
    if not 0 < len(packed) <= PACKED_MAX:
        raise Refused("packed length out of range")
    try:
        out = lzo.decompress(packed, False, BLOCK_MAX)
    except lzo.error as e:
        raise Refused("block does not decompress: %s" % e)
    if len(out) > BLOCK_MAX:
        raise Refused("block too long")
    return out


class Joiner:
    def __init__(self, record, password):
        self.r = record
        self.kind = record["cipherKind"] if record["encrypted"] else None
        if record["encrypted"] and self.kind not in (0, 1, 2):
            raise Refused("unknown cipher kind")
        self.key = stored_password(password) if password is not None else b""
        if record["encrypted"] and not self.key:
            raise Refused("a password is needed")
        self.xor_at = 0
        self.out = bytearray()
        self.chunk = 0
        self.ended = False
        self.strong = None
        if self.kind == 0:
            with warnings.catch_warnings():
                warnings.simplefilter("ignore")
                digest = hashlib.md5(self.key).digest()
                self.blowfish = Cipher(algorithms.Blowfish(digest), modes.ECB())

    def unxor(self, data):
        if self.kind != 1:
            return data
        k, n = self.key, len(self.key)
        out = bytes(b ^ k[(self.xor_at + i) % n] for i, b in enumerate(data))
        self.xor_at = (self.xor_at + len(data)) % n
        return out

    def unblowfish(self, data):
        if self.kind != 0 or not data:
            return data
        padded = data + bytes(-len(data) % 8)
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            d = self.blowfish.decryptor()
            return d.update(padded) + d.finalize()

    def emit(self, data):
        left = self.r["originalSize"] - len(self.out)
        if self.strong is not None and len(data) > left:
            raise Refused("more than originalSize")
        self.out += data[:left]

    def done(self):
        if self.strong is not None:
            return self.ended
        return len(self.out) >= self.r["originalSize"]

    def part(self, data):
        """One piece's stream part."""
        if self.strong is not None:
            return self.sealed_part(data)
        if not self.r["compressed"]:
            self.emit(self.unxor(self.unblowfish(data)))
            return
        pos = 0
        while pos < len(data) and not self.done():
            if pos + 8 > len(data):
                raise Refused("block header cut short")
            packed, unpacked = struct.unpack("<II", data[pos:pos + 8])
            if packed == 0 or packed > PACKED_MAX or pos + 8 + packed > len(data):
                raise Refused("block length out of range")
            block = lzo_block(data[pos + 8:pos + 8 + packed], unpacked)
            self.emit(self.unxor(self.unblowfish(block)))
            pos += 8 + packed

    def sealed_part(self, data):
        pos = 0
        limit = 435291 if self.r["compressed"] else 65552
        while pos < len(data):
            if self.ended:
                raise Refused("bytes after the end chunk")
            if pos + 4 > len(data):
                raise Refused("chunk length cut short")
            key, h = self.strong
            mask = struct.unpack("<I", xchacha20_first_block(key, nonce(self.chunk, 2))[:4])[0]
            field = struct.unpack("<I", data[pos:pos + 4])[0] ^ mask
            end = bool(field & 0x80000000)
            sealed = field & 0x7FFFFFFF
            if sealed < 16 or sealed > limit or pos + 4 + sealed > len(data):
                raise Refused("chunk length out of range")
            body = data[pos + 4:pos + 4 + sealed]
            try:
                plain = nacl.bindings.crypto_aead_xchacha20poly1305_ietf_decrypt(
                    body, associated_data(h, self.r, end), nonce(self.chunk, 1 if end else 0), key)
            except Exception:
                raise Refused("chunk %d does not open" % self.chunk)
            pos += 4 + sealed
            self.chunk += 1
            if end:
                if plain:
                    raise Refused("end chunk not empty")
                self.ended = True
                if len(self.out) != self.r["originalSize"]:
                    raise Refused("end chunk before originalSize")
                continue
            if self.r["compressed"]:
                if len(plain) < 8:
                    raise Refused("block header cut short")
                packed, unpacked = struct.unpack("<II", plain[:8])
                if packed != len(plain) - 8:
                    raise Refused("block length does not match its chunk")
                plain = lzo_block(plain[8:], unpacked)
                if len(plain) != unpacked:
                    raise Refused("block length does not match")
            self.emit(plain)


def join(first_piece, out_folder, password=None):
    """Joins the set; returns the output's path. Raises Refused."""
    with open(first_piece, "rb") as f:
        data = f.read()
    self_joining = False
    try:
        record, length = parse_record(data, 0, len(data))
        part0 = data[length:]
    except Refused:
        if len(data) < 4:
            raise
        (length,) = struct.unpack("<I", data[-4:])
        if length < EMPTY_RECORD or length > len(data):
            raise Refused("not a first piece")
        record, used = parse_record(data, len(data) - length, len(data))
        texts = used - EMPTY_RECORD
        if used != length or record["recordLength"] != length or length != EMPTY_RECORD + texts:
            raise Refused("record length does not match")
        if record["dataStart"] > len(data) - length:
            raise Refused("dataStart past the record")
        base = fixed_text(record["baseName"])
        if any(c in base for c in b"/\\:"):
            raise Refused("baseName with a folder")
        part0 = data[record["dataStart"]:len(data) - length]
        self_joining = True

    joiner = Joiner(record, password)
    strong_header = part0[:HEADER]
    if record["cipherKind"] == 2:
        if len(part0) < HEADER:
            raise Refused("strong header cut short")
        joiner.strong = (strong_key(strong_header, joiner.key), strong_header)
        part0 = part0[HEADER:]
    elif header_valid(strong_header):
        raise Refused("a strong stream behind a record of another kind")

    folder = os.path.dirname(first_piece)
    if self_joining:
        base = text_from_stored(fixed_text(record["baseName"]))
        name_of = lambda k: os.path.join(folder, "%s.%03d" % (base, k))
    else:
        name_of = lambda k: derive_piece_name(first_piece, k)

    k = 0
    part = part0
    while True:
        if not joiner.done():
            joiner.part(part)
        if joiner.done() or (joiner.strong is None and record["originalSize"] == 0):
            break
        k += 1
        try:
            with open(name_of(k), "rb") as f:
                part = f.read()
        except FileNotFoundError:
            raise Refused("piece %s missing: the set ends early" % name_of(k))

    out = bytes(joiner.out)
    if len(out) != record["originalSize"]:
        raise Refused("set ended early")
    if joiner.strong is None and record["crcEnabled"] and crc32(out) != record["originalCrc"]:
        raise Refused("Failure: checksum mismatch")
    path = os.path.join(out_folder, output_name(text_from_stored(fixed_text(record["originalName"]))))
    with open(path, "xb") as f:
        f.write(out)
    return path


def check(vectors):
    if MISSING:
        print("skipped: " + MISSING)
        return SKIP
    failures = 0
    with open(os.path.join(vectors, "MANIFEST"), encoding="utf-8") as f:
        lines = [l.rstrip("\n").split("\t") for l in f if l.strip() and not l.startswith("#")]
    for name, first, password, expect, outname, _about in lines:
        with tempfile.TemporaryDirectory() as out:
            try:
                path = join(os.path.join(vectors, "sets", name, first), out, None if password == "-" else password)
            except Refused as e:
                ok = expect == "refuse"
                print("%-26s refused: %s%s" % (name, e, "" if ok else "  <-- expected to join"))
                failures += not ok
                continue
            with open(os.path.join(vectors, "expected", name), "rb") as f:
                expected = f.read()
            with open(path, "rb") as f:
                got = f.read()
            ok = expect == "join" and os.path.basename(path) == outname and got == expected
            print("%-26s joined %s%s" % (name, os.path.basename(path), "" if ok else "  <-- WRONG"))
            failures += not ok
    print("%d of %d vectors as expected" % (len(lines) - failures, len(lines)))
    return 1 if failures else 0


def main(argv):
    if len(argv) >= 3 and argv[1] == "check":
        return check(argv[2])
    if len(argv) in (4, 5) and argv[1] == "join":
        if MISSING:
            print("missing module: " + MISSING, file=sys.stderr)
            return 2
        try:
            print(join(argv[2], argv[3], argv[4] if len(argv) == 5 else None))
        except Refused as e:
            print("refused: %s" % e, file=sys.stderr)
            return 1
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
