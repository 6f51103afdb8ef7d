#!/usr/bin/env python3
"""Renders the LCD console's expected screen on its own (the 7 x 8 font read from its data
table, cells of 7 x 9 pixels, black on white, glyph rows MSB leftmost, baseline on the cell's
last line) and compares it with the screenshot that console_test left."""
import re
import struct
import sys
import zlib


def read_png(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour == 2, "expected 8-bit RGB"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw, stride, rows, prev = zlib.decompress(idat), width * 3, [], bytearray(width * 3)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b, c = prev[i], prev[i - 3] if i >= 3 else 0
            if kind == 1: line[i] = (line[i] + a) & 255
            elif kind == 2: line[i] = (line[i] + b) & 255
            elif kind == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return width, height, rows


def font(path):
    text = open(path).read()
    body = text[text.index("{") + 1:text.rindex("}")]
    body = re.sub(r"//[^\n]*", "", body)
    values = [int(v, 0) for v in re.findall(r"0x[0-9A-Fa-f]+|\d+", body)]
    return values[4:]


def expected_lines():
    lines = ["line %d" % i for i in range(7, 30)]
    return lines + ["Hello, handset!"]


def main():
    png, font_source = sys.argv[1], sys.argv[2]
    width, height, rows = read_png(png)
    assert (width, height) == (176, 220), (width, height)
    glyphs = font(font_source)
    want = [[(255, 255, 255)] * width for _ in range(height)]
    for row, text in enumerate(expected_lines()):
        for col, ch in enumerate(text):
            for gy in range(8):
                bits = glyphs[ord(ch) * 8 + gy]
                for gx in range(7):
                    if bits & (0x80 >> gx):
                        want[row * 9 + 1 + gy][col * 7 + gx] = (0, 0, 0)
    bad = 0
    for y in range(height):
        for x in range(width):
            got = tuple(rows[y][x * 3:x * 3 + 3])
            if got != want[y][x]:
                if bad < 10:
                    print("pixel (%d, %d): %s, expected %s" % (x, y, got, want[y][x]))
                bad += 1
    if bad:
        print("%d pixels differ" % bad)
        return 1
    print("the screenshot matches the model")
    return 0


if __name__ == "__main__":
    sys.exit(main())


def read_ppm(path):
    """A binary PPM (P6, 255): width, height and its RGB bytes row by row."""
    data = open(path, "rb").read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    assert fields[0] == b"P6" and fields[3] == b"255"
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[pos + 1:pos + 1 + width * height * 3]
