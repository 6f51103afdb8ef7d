#!/usr/bin/python3
"""Breaks a text into lines at a width and measures each line's ink as FreeType renders it,
driven on its own through Python's freetype binding (unhinted outlines, 8-bit coverage).

usage: text_lines_peer.py FONT SIZE_PX WIDTH_PX TEXT
Prints "metrics ASCENT DESCENT" (whole pixels above and below the baseline), then a line
"line LEFT TOP RIGHT BOTTOM ADVANCE TEXT" per line: the ink bounds in whole pixels relative to
the line's origin on its baseline (TOP negative above it) and the advance in 1/64 pixels.
Lines break greedily between words at the blanks; a word wider than the width stands alone."""
import math
import sys

import freetype

RENDER, NO_HINTING = 4, 2


def main():
    if len(sys.argv) != 5 or sys.argv[1] in ("-h", "--help"):
        print(__doc__)
        return 0 if len(sys.argv) > 1 and sys.argv[1] in ("-h", "--help") else 2
    face = freetype.Face(sys.argv[1])
    face.set_char_size(0, int(sys.argv[2]) * 64, 72, 72)
    limit = int(sys.argv[3]) * 64

    def advance(text):
        total = 0
        for ch in text:
            face.load_char(ch, NO_HINTING)
            total += face.glyph.linearHoriAdvance >> 10  # 16.16 to 26.6
        return total

    m = face.size
    print("metrics", m.ascender // 64, (-m.descender + 63) // 64)
    lines, line = [], ""
    for word in sys.argv[4].split(" "):
        candidate = word if not line else line + " " + word
        if line and advance(candidate) > limit:
            lines.append(line)
            line = word
        else:
            line = candidate
    lines.append(line)
    for text in lines:
        pen, left, top, right, bottom = 0, math.inf, math.inf, -math.inf, -math.inf
        for ch in text:
            face.load_char(ch, RENDER | NO_HINTING)
            g = face.glyph
            b = g.bitmap
            rows = [bytes(b.buffer[r * b.pitch:r * b.pitch + b.width]) for r in range(b.rows)]
            for y, row in enumerate(rows):
                for x, v in enumerate(row):
                    if v > 64:
                        px = pen / 64 + g.bitmap_left + x
                        left, right = min(left, px), max(right, px + 1)
                        top, bottom = min(top, y - g.bitmap_top), max(bottom, y - g.bitmap_top + 1)
            pen += g.linearHoriAdvance >> 10
        print("line", math.floor(left), top, math.ceil(right), bottom, pen, text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
