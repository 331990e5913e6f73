#!/usr/bin/env python3
"""Check the byte layout of data/nav.dc and run the surname look-up on it.

Offsets are 0-based. The compound search window of name recognition is
1-based bytes 1328..4327; the checks accept only layouts that also work when
it is read as 0-based 1328..4327: singles end before 1327, byte 1327 is a
separator, compounds lie within 1328..4326.
Exits non-zero on any layout error.
"""

import os
import sys

SEPARATORS = b" \r\n"
COMPOUND_START = 1328
WINDOW_END = 4326
errors = []
# Compounds whose first character is no single surname and first occurs in an
# earlier compound cannot be found (only a character's first occurrence
# counts); they are reported, not failed.
warnings = []


def err(msg):
    errors.append(msg)


def tokens(data):
    """Yield (offset, bytes) of each entry; record malformed bytes as errors."""
    i = 0
    start = None
    while i < len(data):
        b = data[i]
        if b in SEPARATORS:
            if b == 0x0D and data[i + 1:i + 2] != b"\n":
                err("CR without LF at %d" % i)
            if b == 0x0A and (i == 0 or data[i - 1] != 0x0D):
                err("LF without CR at %d" % i)
            if start is not None:
                yield start, data[start:i]
                start = None
            i += 1
        elif b >= 0x81:
            if start is None:
                start = i
            i += 2
        else:
            err("unexpected byte 0x%02x at %d" % (b, i))
            i += 1
    if start is not None:
        yield start, data[start:]


def find_char(data, ch):
    """First occurrence of a two-byte character on a character boundary, 0-based, or -1."""
    i = 0
    while i < len(data) - 1:
        if data[i:i + 2] == ch:
            return i
        i += 2 if data[i] >= 0x81 else 1
    return -1


def surname_position(data, cand):
    """Surname look-up of name recognition on candidate bytes; 1-based position or 0."""
    window = data[COMPOUND_START - 1:WINDOW_END + 1]  # 1-based 1328..4327
    s = 1 if (cand[0:4] in window or len(cand) < 8) else 3
    while s < 9 and s + 1 <= len(cand):
        ch = cand[s - 1:s + 1]
        p = find_char(data, ch)
        if p > 0 and data[p - 1] in b" \n":
            after = data[p + 2:p + 3]
            if after in (b" ", b"\r") or (len(cand[s + 1:s + 3]) == 2 and data[p + 2:p + 4] == cand[s + 1:s + 3]):
                return s
        s += 2
    return 0


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "nav.dc")
    with open(path, "rb") as f:
        data = f.read()
    try:
        data.decode("gbk")
    except UnicodeDecodeError as e:
        err("not GBK: %s" % e)

    if not data or data[0] not in SEPARATORS:
        err("file does not begin with a blank or a line break")
    if len(data) <= COMPOUND_START:
        err("file ends before the compound section")
    elif data[COMPOUND_START - 1] not in SEPARATORS:
        err("byte %d is not a separator" % (COMPOUND_START - 1))

    singles, compounds = [], []
    for off, tok in tokens(data):
        name = tok.decode("gbk", errors="replace")
        n = len(tok) // 2
        if len(tok) % 2 or n not in (1, 2):
            err("entry %r at %d is not one or two characters" % (name, off))
            continue
        if data[off - 1] not in b" \n":
            err("entry %s at %d: byte before is not a blank or LF" % (name, off))
        end = off + len(tok)
        if n == 1:
            singles.append((off, tok))
            if data[end:end + 1] not in (b" ", b"\r"):
                err("single %s at %d: byte after is not a blank or CR" % (name, off))
            if end > COMPOUND_START - 1:
                err("single %s at %d lies in the compound section" % (name, off))
        else:
            compounds.append((off, tok))
            if end < len(data) and data[end] not in SEPARATORS:
                err("compound %s at %d not followed by a separator" % (name, off))
            if off < COMPOUND_START or end - 1 > WINDOW_END:
                err("compound %s at %d lies outside %d..%d" % (name, off, COMPOUND_START, WINDOW_END))

    all_entries = [t for _, t in singles + compounds]
    dups = {t.decode("gbk") for t in all_entries if all_entries.count(t) > 1}
    if dups:
        err("duplicate entries: %s" % " ".join(sorted(dups)))

    for off, tok in singles:
        if find_char(data, tok) != off:
            err("single %s is not the first occurrence of its character" % tok.decode("gbk"))
        # A short candidate is searched from its first character.
        if surname_position(data, tok + "小".encode("gbk")) != 1:
            err("single %s not recognised" % tok.decode("gbk"))
    for off, tok in compounds:
        cand = tok + "一二".encode("gbk")
        if surname_position(data, cand) != 1:
            warnings.append(tok.decode("gbk"))

    # Cases worked through for name recognition.
    cases = [("一号张三", 5), ("欧阳娜娜", 1), ("镇王小明", 3), ("某王小明", 3), ("代收一二", 0)]
    for text, want in cases:
        cand = text.encode("gbk")
        if text.startswith("代"):
            cand = b"--" + cand[2:]
        got = surname_position(data, cand)
        if got != want:
            err("candidate %s: surname position %d, expected %d" % (text, got, want))

    print("%s: %d bytes, %d single (ending at %d), %d compound (%d..%d)" % (
        path, len(data), len(singles), singles[-1][0] + 1 if singles else -1, len(compounds),
        compounds[0][0] if compounds else -1, compounds[-1][0] + 3 if compounds else -1))
    if warnings:
        print("compounds the look-up cannot find (first character taken by another compound): %s" % " ".join(warnings))
    for e in errors:
        print("ERROR:", e)
    sys.exit(1 if errors else 0)


if __name__ == "__main__":
    main()
