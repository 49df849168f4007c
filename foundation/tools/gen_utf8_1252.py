#!/usr/bin/env python3
"""Generates foundation/utf8_1252_table.cc: the table that turns Unicode characters into
Windows-1252 bytes for texts that must be single-byte (the bitmap font of the views, the
utf8to1252 script function).

Rows, by group:
  ASCII           U+0001-U+007F: the same byte.
  Windows-1252    every character of the code page's upper half: its byte.
  undefined bytes the five bytes the code page leaves undefined, as the control characters of
                  the same number: the same byte.
  canonical       listed ranges: the canonical decomposition (NFD) without combining marks.
  compatibility   listed ranges: the compatibility decomposition (NFKD) without combining marks.
  special         hand-picked replacements.

Run from the checkout root:  python3 foundation/tools/gen_utf8_1252.py
The output depends on the Unicode data of the Python used; the script checks every group's
row count, so a change shows up as an error rather than as a different table.
"""

import sys
import unicodedata

OUTPUT = "foundation/utf8_1252_table.cc"

UNDEFINED_1252 = [0x81, 0x8D, 0x8F, 0x90, 0x9D]

CANONICAL_RANGES = """
0100-010F 0112-0125 0128-0130 0134-0137 0139-013E 0143-0148 014C-0151 0154-015F 0162-0165
0168-0177 0179-017C 01A0-01A1 01AF-01B0 01CD-01DC 01DE-01E1 01E6-01ED 01F0 01F4-01F5
01F8-01FB 01FE-021B 021E-021F 0226-0233 0385 0387 1E00-1E99 1EA0-1EF9 1FC1 1FED-1FEF 1FFD
212A-212B
"""

COMPATIBILITY_RANGES = """
0132-0133 01C4-01CC 01F1-01F3 32CC 32CE 3372-3373 3375-3377 337A 3380-3381 3383-3387
338A-338B 338E-3390 3399-339A 339C-339E 33A9 33B0-33B1 33B3-33B5 33B7-33BB 33BD-33BF
33C3-33C5 33C8-33D1 33D3-33D4 33D7 33DA-33DD FB00-FB04 FB06
"""

# Replacement bytes; B2 and B3 are the code page's superscript two and three.
SPECIAL = [
    (0x013F, b"L"), (0x0140, b"l"), (0x0141, b"L"), (0x0142, b"l"), (0x01E2, b"AE"),
    (0x01E3, b"ae"), (0x01FC, b"AE"), (0x01FD, b"ae"), (0x0238, b"Db"), (0x0239, b"Qp"),
    (0x02A9, b"fn"), (0x02AA, b"ls"), (0x02AB, b"lz"), (0x1D01, b"AE"), (0x1D02, b"ae"),
    (0x1D2D, b"AE"), (0x1D46, b"ae"), (0x3378, b"dm\xB2"), (0x3379, b"dm\xB3"),
    (0x3382, b"A"), (0x338C, b"F"), (0x338D, b"g"), (0x3396, b"m"), (0x3397, b"d"),
    (0x3398, b"k"), (0x339B, b"m"), (0x339F, b"m"), (0x33A0, b"cm\xB2"), (0x33A1, b"m\xB2"),
    (0x33A2, b"k"), (0x33A3, b"m"), (0x33A4, b"cm\xB3"), (0x33A5, b"m\xB3"), (0x33A6, b"k"),
    (0x33B2, b"us"), (0x33B6, b"uV"), (0x33BC, b"uW"), (0x33C0, b"k"), (0x33C1, b"M"),
    (0xFB05, b"t"),
]

EXPECTED_COUNTS = {
    "ascii": 127, "windows-1252": 123, "undefined": 5, "canonical": 441,
    "compatibility": 79, "special": 40,
}
EXPECTED_TOTAL = 815


def code_points(ranges):
    for item in ranges.split():
        first, _, last = item.partition("-")
        yield from range(int(first, 16), int(last or first, 16) + 1)


def without_marks(text):
    return "".join(c for c in text if unicodedata.combining(c) == 0)


def to_1252(cp, text):
    try:
        data = text.encode("cp1252")
    except UnicodeEncodeError:
        sys.exit("U+%04X: %r has no Windows-1252 form" % (cp, text))
    if not 1 <= len(data) <= 3:
        sys.exit("U+%04X: replacement %r is not 1 to 3 bytes" % (cp, data))
    return data


def build_groups():
    groups = {
        "ascii": [(cp, bytes([cp])) for cp in range(0x01, 0x80)],
        "windows-1252": [],
        "undefined": [(b, bytes([b])) for b in UNDEFINED_1252],
        "canonical": [],
        "compatibility": [],
        "special": SPECIAL,
    }
    for b in range(0x80, 0x100):
        if b in UNDEFINED_1252:
            continue
        groups["windows-1252"].append((ord(bytes([b]).decode("cp1252")), bytes([b])))
    for cp in code_points(CANONICAL_RANGES):
        text = without_marks(unicodedata.normalize("NFD", chr(cp)))
        groups["canonical"].append((cp, to_1252(cp, text)))
    for cp in code_points(COMPATIBILITY_RANGES):
        text = without_marks(unicodedata.normalize("NFKD", chr(cp)))
        groups["compatibility"].append((cp, to_1252(cp, text)))
    return groups


def check(groups):
    for name, rows in groups.items():
        if len(rows) != EXPECTED_COUNTS[name]:
            sys.exit("group %s has %d rows, expected %d" % (name, len(rows), EXPECTED_COUNTS[name]))
    rows = sorted(row for group in groups.values() for row in group)
    codes = [cp for cp, _ in rows]
    if len(set(codes)) != len(codes):
        sys.exit("a code point appears in two groups")
    if len(rows) != EXPECTED_TOTAL:
        sys.exit("%d rows, expected %d" % (len(rows), EXPECTED_TOTAL))
    return rows


def c_string(data):
    out = []
    after_hex = False
    for b in data:
        if b == ord('"') or b == ord("\\"):
            out.append("\\" + chr(b))
            after_hex = False
        elif 0x20 <= b < 0x7F:
            # A hex escape swallows the hex digits after it; end the literal there.
            if after_hex and chr(b) in "0123456789abcdefABCDEF":
                out.append('" "')
            out.append(chr(b))
            after_hex = False
        else:
            out.append("\\x%02X" % b)
            after_hex = True
    return '"' + "".join(out) + '"'


def main():
    rows = check(build_groups())
    lines = [
        "// Generated by foundation/tools/gen_utf8_1252.py (Unicode %s); do not edit."
        % unicodedata.unidata_version,
        '#include "foundation/utf8_1252_table.h"',
        "",
        "namespace molt {",
        "",
        "const CharMapEntry Utf8To1252Table[kUtf8To1252Rows] = {",
    ]
    for cp, data in rows:
        name = unicodedata.name(chr(cp), "<control>")
        lines.append("    {0x%04X, %s},  // %s" % (cp, c_string(data), name))
    lines += ["};", "", "}  // namespace molt", ""]
    with open(OUTPUT, "w", encoding="ascii") as f:
        f.write("\n".join(lines))
    print("%s: %d rows" % (OUTPUT, len(rows)))


if __name__ == "__main__":
    main()
