#!/usr/bin/env python3
"""Writes the seeds of fuzz_dev_fonts: small TrueType faces made here table by table (head,
hhea, maxp, OS/2, name, cmap format 4, post, glyf with simple and composite glyphs, loca, hmtx,
and for one seed an embedded bitmap strike in EBLC/EBDT), each after a control byte of the
target.

usage: make_font_seeds.py OUT_DIR
"""
import os
import struct
import sys


def table_checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def font(tables):
    tags = sorted(tables)
    n = len(tags)
    entry = 1
    while entry * 2 <= n:
        entry *= 2
    header = struct.pack(">IHHHH", 0x00010000, n, entry * 16, entry.bit_length() - 1,
                         n * 16 - entry * 16)
    offset = 12 + 16 * n
    directory, body = b"", b""
    for tag in tags:
        data = tables[tag]
        directory += struct.pack(">4sIII", tag.encode(), table_checksum(data), offset, len(data))
        padded = data + b"\0" * (-len(data) % 4)
        body += padded
        offset += len(padded)
    return header + directory + body


def glyph_simple(contours):
    """Quadratic contours of (x, y, on) points."""
    xs = [p[0] for c in contours for p in c]
    ys = [p[1] for c in contours for p in c]
    out = struct.pack(">hhhhh", len(contours), min(xs), min(ys), max(xs), max(ys))
    end = -1
    for c in contours:
        end += len(c)
        out += struct.pack(">H", end)
    out += struct.pack(">H", 0)  # no instructions
    points = [p for c in contours for p in c]
    out += bytes(1 if p[2] else 0 for p in points)  # flags: on curve, 16-bit deltas
    x = y = 0
    for p in points:
        out += struct.pack(">h", p[0] - x)
        x = p[0]
    for p in points:
        out += struct.pack(">h", p[1] - y)
        y = p[1]
    return out


def glyph_composite(parts):
    out = struct.pack(">hhhhh", -1, 0, 0, 1000, 1000)
    for i, (index, dx, dy) in enumerate(parts):
        flags = 0x0001 | 0x0002  # word arguments that are x and y offsets
        if i + 1 < len(parts):
            flags |= 0x0020  # more components
        out += struct.pack(">HHhh", flags, index, dx, dy)
    return out


def make(family, style, with_strike):
    square = glyph_simple([[(100, 0, 1), (900, 0, 1), (900, 800, 1), (100, 800, 1)]])
    curve = glyph_simple([[(100, 0, 1), (500, 900, 0), (900, 0, 1)],
                          [(300, 100, 1), (700, 100, 1), (500, 500, 1)]])
    bar = glyph_simple([[(450, -200, 1), (550, -200, 1), (550, 1000, 1), (450, 1000, 1)]])
    glyphs = [square, curve, bar, glyph_composite([(1, 0, 0), (2, 200, 0)]), b""]
    # Character codes: A-Z alternately, digits, punctuation the handset draws itself, CJK (the
    # icons map to some of them) and a private-use code.
    cmap_codes = {}
    for i, c in enumerate(range(0x41, 0x5B)):
        cmap_codes[c] = 1 + i % 3
    for c in range(0x30, 0x3A):
        cmap_codes[c] = 3
    cmap_codes[0x20] = 4
    for c in (0x3001, 0x3002, 0x300C, 0x4E00, 0x4E2D, 0x5341, 0x5382, 0x53E3):
        cmap_codes[c] = 3
    loca, glyf = [], b""
    for g in glyphs:
        loca.append(len(glyf))
        glyf += g + b"\0" * (len(g) % 2)
    loca.append(len(glyf))
    tables = {}
    tables["head"] = struct.pack(">IIIIHHqqhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5,
                                 0x000B, 1000, 0, 0, -200, -200, 1000, 1000, 0, 8, 2, 1, 0)
    tables["hhea"] = struct.pack(">IhhhHhhhhhhhhhhhH", 0x00010000, 800, -200, 0, 1000, 0, 0,
                                 1000, 1, 0, 0, 0, 0, 0, 0, 0, len(glyphs))
    tables["maxp"] = struct.pack(">IHHHHHHHHHHHHHH", 0x00010000, len(glyphs), 8, 2, 16, 2, 2, 0,
                                 0, 0, 0, 0, 0, 2, 1)
    tables["hmtx"] = b"".join(struct.pack(">Hh", 1000, 100) for _ in glyphs)
    tables["loca"] = b"".join(struct.pack(">I", o) for o in loca)
    tables["glyf"] = glyf
    tables["post"] = struct.pack(">IIhhIIIII", 0x00030000, 0, -100, 50, 0, 0, 0, 0, 0)
    tables["OS/2"] = struct.pack(">HhHHHhhhhhhhhhhh", 1, 500, 400, 5, 0, 650, 700, 0, 140, 650,
                                 700, 0, 480, 50, 259, 0) + b"\0" * 10 + b"\0" * 16 + b"none" + \
        struct.pack(">HHHhhhHHII", 0x40, 0x20, 0xFFFF, 800, -200, 0, 1000, 200, 1, 0)
    names = [(1, family), (2, style), (4, family + " " + style)]
    strings = b""
    records = b""
    for nid, text in names:
        data = text.encode("utf-16-be")
        records += struct.pack(">HHHHHH", 3, 1, 0x409, nid, len(data), len(strings))
        strings += data
    tables["name"] = struct.pack(">HHH", 0, len(names), 6 + 12 * len(names)) + records + strings
    # cmap format 4: one segment a code, then the end segment.
    codes = sorted(cmap_codes)
    seg = len(codes) + 1
    ends = codes + [0xFFFF]
    starts = codes + [0xFFFF]
    deltas = [(cmap_codes[c] - c) & 0xFFFF for c in codes] + [1]
    sub = struct.pack(">HHH", 4, 0, 0)  # format, length (patched), language
    entry = 1
    while entry * 2 <= seg:
        entry *= 2
    sub += struct.pack(">HHHH", seg * 2, entry * 2, entry.bit_length() - 1, seg * 2 - entry * 2)
    sub += b"".join(struct.pack(">H", e) for e in ends) + b"\0\0"
    sub += b"".join(struct.pack(">H", s) for s in starts)
    sub += b"".join(struct.pack(">H", d) for d in deltas)
    sub += b"\0\0" * seg  # no range offsets
    sub = sub[:2] + struct.pack(">H", len(sub)) + sub[4:]
    tables["cmap"] = struct.pack(">HHHHI", 0, 1, 3, 1, 12) + sub
    if with_strike:
        # One strike of 12 pixels for glyphs 1-3: byte-aligned images with small metrics.
        ppem = 12
        images = b""
        offsets = []
        for g in range(1, 4):
            offsets.append(len(images) + 4)
            rows = [0xFF if r in (0, ppem - 1) else 0x81 for r in range(ppem)]
            images += struct.pack(">BBbbB", ppem, 8, 0, ppem - 2, 10) + bytes(rows)
        offsets.append(len(images) + 4)
        tables["EBDT"] = struct.pack(">I", 0x00020000) + images
        subtable = struct.pack(">HHI", 1, 1, 4) + b"".join(struct.pack(">I", o - 4) for o in offsets)
        array = struct.pack(">HHI", 1, 3, 8)
        metrics = struct.pack(">bbBbbbbbbbbb", 10, -2, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0)
        size = struct.pack(">IIII", 8 + 48, len(array) + len(subtable), 1, 0) + metrics + \
            metrics + struct.pack(">HHBBBb", 1, 3, ppem, ppem, 1, 1)
        tables["EBLC"] = struct.pack(">II", 0x00020000, 1) + size + array + subtable
    return font(tables)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    seeds = {
        # Control byte (see fuzz_dev_fonts.cpp) then the face.
        "outlines": (0x00, make("Seed Sans", "Regular", False)),
        "typewriter_bold_punctuation": (0x19, make("Lucida Sans Typewriter", "Bold", False)),
        "chinese_strike_cn": (0x42, make("Seed Ming", "Regular", True)),
        "chinese_strike_tw_turned": (0x8B, make("Seed Ming", "Regular", True)),
    }
    for name, (control, data) in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(bytes([control]) + data)


if __name__ == "__main__":
    main()
