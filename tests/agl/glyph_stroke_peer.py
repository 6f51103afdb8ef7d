#!/usr/bin/python3
"""Prints the stroke band of one glyph as the font rasterizer of Pillow draws it.

Usage: glyph_stroke_peer.py FONT SIZE_PX RADIUS_PX CHAR
Output: "W H INK CENTRE" - the ink bounds' size, the sum of the 8-bit coverage and the
coverage at the centre of the ink bounds. Pillow strokes with round joins and caps at the
radius on both sides of the contour and returns the band alone from getmask2.
"""
import sys

from PIL import ImageFont


def main():
    if len(sys.argv) != 5 or sys.argv[1] in ("-h", "--help"):
        print(__doc__)
        return 0 if len(sys.argv) > 1 and sys.argv[1] in ("-h", "--help") else 2
    font = ImageFont.truetype(sys.argv[1], int(sys.argv[2]))
    mask, _ = font.getmask2(sys.argv[4], "L", stroke_width=int(sys.argv[3]))
    w, h = mask.size
    data = bytes(mask)
    xs = [x for y in range(h) for x in range(w) if data[y * w + x]]
    ys = [y for y in range(h) for x in range(w) if data[y * w + x]]
    if not xs:
        print("0 0 0 0")
        return 0
    left, right, top, bottom = min(xs), max(xs) + 1, min(ys), max(ys) + 1
    centre = data[((top + bottom) // 2) * w + (left + right) // 2]
    print(right - left, bottom - top, sum(data), centre)
    return 0


if __name__ == "__main__":
    sys.exit(main())
