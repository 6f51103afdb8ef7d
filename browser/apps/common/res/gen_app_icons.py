#!/usr/bin/env python3
"""gen_app_icons.py OUTDIR: writes the applications' content icons icon_20001.bmp to
icon_20012.bmp and the file manager's 20031 and 20032 (16 x 16 pixels, 24-bit BMP): a coloured page per kind of content (folder,
animation, text, image, sound, plain file; the second set framed), which the build lays into
the applications' resources under their numbers."""
import os
import struct
import sys

SIDE = 16
# number: (fill colour, framed)
ICONS = {
    20001: ((0xE8, 0xB0, 0x30), False),  # folder
    20002: ((0x80, 0x40, 0xC0), False),  # animation and video
    20003: ((0x40, 0x40, 0x40), False),  # text
    20004: ((0x30, 0x90, 0x30), False),  # image
    20005: ((0x30, 0x60, 0xD0), False),  # sound
    20006: ((0x90, 0x90, 0x90), False),  # spare
    20007: ((0xB0, 0xB0, 0xB0), False),  # any file
    20008: ((0x30, 0x90, 0x30), True),
    20009: ((0x30, 0x60, 0xD0), True),
    20010: ((0xB0, 0xB0, 0xB0), True),
    20011: ((0x80, 0x40, 0xC0), True),
    20012: ((0x40, 0x40, 0x40), True),
    20031: ((0xD0, 0xD0, 0xD0), True),  # file manager: a file
    20032: ((0xE8, 0xB0, 0x30), True),  # file manager: a folder
}


def bmp(colour, framed):
    rows = []
    for y in range(SIDE):
        row = b""
        for x in range(SIDE):
            edge = x in (0, SIDE - 1) or y in (0, SIDE - 1)
            page = 2 <= x <= 13 and 1 <= y <= 14
            if framed and edge:
                r, g, b = 0, 0, 0
            elif page:
                r, g, b = colour
            else:
                r, g, b = 0xFF, 0xFF, 0xFF
            row += bytes((b, g, r))
        rows.append(row)
    pixels = b"".join(reversed(rows))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, SIDE, SIDE, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + pixels


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for number, (colour, framed) in ICONS.items():
        with open(os.path.join(out, "icon_%d.bmp" % number), "wb") as f:
            f.write(bmp(colour, framed))


if __name__ == "__main__":
    main()
