#!/usr/bin/env python3
"""The booted handset's expected screen, rendered on its own: the splash picture (decoded apart
from the handset, PPM) centred on the 176 x 220 screen, stored as RGB565 and widened as the LCD
screenshot widens it, and over it the console rows that hold text: white cells across the whole
row with the 7 x 8 glyphs in black. Compares it with a screenshot; a LINE of "*" is a row that
is not compared.

usage: boot_screen_model.py SCREENSHOT.png FONT_SOURCE SPLASH.ppm LINE..."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from console_model import font, read_png, read_ppm  # noqa: E402

W, H, CELL_W, ROW_H = 176, 220, 7, 9


def read_ppm_pixels(path):
    w, h, pixels = read_ppm(path)
    return w, h, [tuple(pixels[i * 3:i * 3 + 3]) for i in range(w * h)]

def widen565(rgb):
    r, g, b = rgb[0] >> 3, rgb[1] >> 2, rgb[2] >> 3
    return (r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2)


def expected(glyphs, splash, lines):
    sw, sh, spx = splash
    want = [[(255, 255, 255)] * W for _ in range(H)]
    left, top = max(0, W // 2 - sw // 2), max(0, H // 2 - sh // 2)
    for y in range(sh):
        for x in range(sw):
            if top + y < H and left + x < W:
                want[top + y][left + x] = widen565(spx[y * sw + x])
    for row, text in enumerate(lines):
        if not text or text == "*":
            continue
        for y in range(row * ROW_H, row * ROW_H + ROW_H):
            want[y] = [(255, 255, 255)] * W
        for col, ch in enumerate(text):
            for gy in range(8):
                bits = glyphs[ord(ch) * 8 + gy]
                for gx in range(7):
                    if bits & (0x80 >> gx):
                        want[row * ROW_H + 1 + gy][col * CELL_W + gx] = (0, 0, 0)
    return want


def main():
    png, font_source, splash_ppm, lines = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    width, height, rows = read_png(png)
    if (width, height) != (W, H):
        print("screenshot is %dx%d" % (width, height))
        return 1
    want = expected(font(font_source), read_ppm_pixels(splash_ppm), lines)
    skip = set()
    for row, text in enumerate(lines):
        if text == "*":
            skip.update(range(row * ROW_H, row * ROW_H + ROW_H))
    bad = 0
    for y in range(H):
        if y in skip:
            continue
        for x in range(W):
            got = tuple(rows[y][x * 3:x * 3 + 3])
            if got != want[y][x]:
                if bad < 10:
                    print("pixel (%d, %d): %s, expected %s" % (x, y, got, want[y][x]))
                bad += 1
    if bad:
        print("%d pixels differ" % bad)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
