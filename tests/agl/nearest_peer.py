#!/usr/bin/env python3
"""Bitmaps enlarged and reduced with nearest sampling by `aglscene render`, compared whole with
Pillow's nearest-neighbour resize of the same picture: an RGB32 bitmap of odd size (so that no
device pixel's centre falls on a source pixel's edge) drawn scaled by the bitmap blitters onto
ARGB32 (pixel walk) and 565 (row runs) canvases, and through a clamped bitmap shader. Every
pixel of the scaled picture must be Pillow's, and nothing may be drawn outside it.

usage: nearest_peer.py AGLSCENE"""
import random
import sys

import numpy as np
from PIL import Image

import image_model
from image_model import H, W, bitmap_lines, ch, pack, q565, random_source, run

SW, SH = 7, 5
# Device sizes of the scaled picture: 2x, 3x, uneven factors, the whole canvas, a reduction.
SIZES = [(14, 10), (21, 15), (17, 13), (10, 18), (24, 18), (3, 2), (5, 4)]


def pillow(src, w, h):
    """Pillow's nearest resize of the source, as RGB32 words with alpha 255."""
    rgb = np.zeros((SH, SW, 3), dtype=np.uint8)
    for y in range(SH):
        for x in range(SW):
            p = int(src[y, x])
            rgb[y, x] = (ch(p, 0), ch(p, 1), ch(p, 2))
    out = np.asarray(Image.fromarray(rgb, "RGB").resize((w, h), Image.NEAREST))
    return [[pack(int(out[y, x, 0]), int(out[y, x, 1]), int(out[y, x, 2]), 255) for x in range(w)]
            for y in range(h)]


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    rng = random.Random(86)
    src = random_source(rng, "rgb32", SW, SH)
    scenes, models = [], []
    for w, h in SIZES:
        scale = "scale %.10f %.10f" % (w / SW, h / SH)
        want = pillow(src, w, h)
        for dev, route in (("argb32", "image"), ("565", "image"), ("argb32", "shader")):
            lines = ["canvas %d %d %s 0xFF000000" % (W, H, dev)] + bitmap_lines("s", "rgb32", src)
            lines += ["filter off"]
            if route == "image":
                lines += [scale, "image s 0 0"]
            else:
                lines += ["shader bitmap s clamp", scale, "rect 0 0 %d %d" % (SW, SH), "draw"]
            scenes.append("\n".join(lines) + "\n")
            black = 0xFF000000 if dev == "argb32" else 0
            grid = np.full((H, W), black, dtype=np.int64)
            for y in range(h):
                for x in range(w):
                    p = want[y][x]
                    grid[y, x] = p if dev == "argb32" else q565(ch(p, 0), ch(p, 1), ch(p, 2))
            models.append(("%s to %dx%d on %s" % (route, w, h, dev), grid))
    failures = []
    for (name, want), got in zip(models, run(sys.argv[1], scenes)):
        bad = np.argwhere(got != want)
        if len(bad):
            y, x = bad[0]
            failures.append("%s: %d pixels differ from Pillow's, first (%d, %d) ours %X Pillow %X" %
                            (name, len(bad), x, y, int(got[y, x]), int(want[y, x])))
    for f in failures:
        print(f)
    print("%d scaled pictures compared with Pillow's nearest resize" % len(models))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
