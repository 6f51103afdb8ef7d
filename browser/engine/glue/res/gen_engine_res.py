#!/usr/bin/env python3
"""Writes the browser engine's resource listing into OUT_DIR: the engine's texts (copied from
TEXTS), its built-in icons, each drawn here as a 12 x 12 24-bit BMP named by its icon number
(1-175 and 500-561; the icon number is its resource id), and the page view's splash picture
(resource 1041, a 176 x 208 BMP)."""
import os
import struct
import sys

SIDE = 12
NUMBERS = list(range(1, 176)) + list(range(500, 562))
FRAME = (0x40, 0x40, 0x40)
FILL = (0xE0, 0xE0, 0xE0)
MARK = (0x20, 0x20, 0x20)
SPLASH_ID = 1041
SPLASH_W, SPLASH_H = 176, 208
SPLASH_FIELD = (0x20, 0x40, 0x80)
SPLASH_BAND = (0xFF, 0xFF, 0xFF)


def pixel(number, x, y):
    """A framed light square; the inside carries a mark that differs from icon to icon (the
    bits of the icon number as dots), so that two icons never look alike."""
    if x in (0, SIDE - 1) or y in (0, SIDE - 1):
        return FRAME
    cell = (y - 2) // 3 * 3 + (x - 2) // 3
    if 2 <= x < SIDE - 1 and 2 <= y < SIDE - 1 and (x - 2) % 3 < 2 and (y - 2) % 3 < 2:
        if cell < 10 and number >> cell & 1:
            return MARK
    return FILL


def bmp_of(width, height, colour):
    """A 24-bit BMP of width x height whose pixel (x, y) is colour(x, y)."""
    row = (width * 3 + 3) & ~3
    data = bytearray()
    for y in range(height - 1, -1, -1):  # bottom row first
        line = bytearray()
        for x in range(width):
            r, g, b = colour(x, y)
            line += bytes((b, g, r))
        data += line + bytes(row - len(line))
    header = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return header + info + bytes(data)


def bmp(number):
    return bmp_of(SIDE, SIDE, lambda x, y: pixel(number, x, y))


def splash_pixel(x, y):
    """The splash: a dark blue field with a white band across its middle third."""
    return SPLASH_BAND if SPLASH_H // 3 <= y < 2 * SPLASH_H // 3 else SPLASH_FIELD


def main():
    if len(sys.argv) != 3:
        sys.exit('usage: gen_engine_res.py TEXTS OUT_DIR')
    texts, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    lines = [line.rstrip('\n') for line in open(texts, encoding='utf-8')]
    for n in NUMBERS:
        name = 'icon_%d.bmp' % n
        with open(os.path.join(out, name), 'wb') as f:
            f.write(bmp(n))
        lines.append('%d image/bmp %s' % (n, name))
    with open(os.path.join(out, 'splash.bmp'), 'wb') as f:
        f.write(bmp_of(SPLASH_W, SPLASH_H, splash_pixel))
    lines.append('%d image/bmp splash.bmp' % SPLASH_ID)
    listing = os.path.join(out, 'engine_res.txt')
    text = '\n'.join(lines) + '\n'
    old = open(listing, encoding='utf-8').read() if os.path.exists(listing) else None
    if old != text:
        with open(listing, 'w', encoding='utf-8') as f:
            f.write(text)


if __name__ == '__main__':
    main()
