#!/usr/bin/python3
"""Text drawn by `aglscene render` beside cairo's rendering of the same DejaVu faces.

Both place each glyph at its pen rounded to whole pixels and render FreeType's unhinted
outlines to 8-bit coverage. For every glyph, the ink (summed coverage) of its advance box must
agree within 10%, and no pixel may differ by more than the anti-aliasing tolerance.
"""
import os
import subprocess
import sys
import tempfile

import cairo
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from aglpng import read_png  # noqa: E402
from text_model import FAMILIES, escape  # noqa: E402

W, H = 240, 150
EDGE_TOL = 48
LINES = [  # family, size, baseline x, y, text
    ("sans", 12, 4, 16, "Hello, World! The quick brown fox."),
    ("serif", 12, 4, 34, "Jumps over the lazy dog 0123456789"),
    ("mono", 12, 4, 52, "mono {x: 1, y: [2, 3]} #@%&*"),
    ("sans", 16, 4, 76, "Sixteen pixels: AVAWAY"),
    ("serif", 16, 4, 100, "Caf\u00e9 \u00fcber \u20ac 42 \u03a9"),
    ("mono", 16, 4, 124, "fn main() -> i32"),
    ("sans", 12, 7, 143, "ijl|!.,:;'\" mmm www"),
]


def options():
    o = cairo.FontOptions()
    o.set_hint_metrics(cairo.HINT_METRICS_OFF)
    o.set_hint_style(cairo.HINT_STYLE_NONE)
    o.set_antialias(cairo.ANTIALIAS_GRAY)
    return o


def cairo_render():
    surf = cairo.ImageSurface(cairo.FORMAT_A8, W, H)
    ctx = cairo.Context(surf)
    ctx.set_font_options(options())
    for family, size, x, y, text in LINES:
        ctx.select_font_face(FAMILIES[family], cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_NORMAL)
        ctx.set_font_size(size)
        ctx.move_to(x, y)
        ctx.show_text(text)
    surf.flush()
    stride = surf.get_stride()
    return np.frombuffer(surf.get_data(), dtype=np.uint8).reshape(H, stride)[:, :W].astype(np.int32)


def ours(tool, tmp):
    scene = ["canvas %d %d argb32 0xFFFFFFFF" % (W, H), "colour 0xFF000000", "aa on"]
    for family, size, x, y, text in LINES:
        scene += ["font " + family, "textsize %d" % size, 'text %d %d "%s"' % (x, y, escape(text))]
    name = os.path.join(tmp, "text.scene")
    with open(name, "w") as f:
        f.write("\n".join(scene) + "\n")
    png = os.path.join(tmp, "text.png")
    subprocess.run([tool, "render", name, png], check=True)
    w, h, ch, rows = read_png(png)
    return np.array([[255 - px[0] for px in row] for row in rows], dtype=np.int32)


def glyph_boxes():
    """Each glyph's advance box: x from its rounded pen to the next one's, the line's rows."""
    surf = cairo.ImageSurface(cairo.FORMAT_A8, 8, 8)
    ctx = cairo.Context(surf)
    ctx.set_font_options(options())
    for family, size, x, y, text in LINES:
        ctx.select_font_face(FAMILIES[family], cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_NORMAL)
        ctx.set_font_size(size)
        pen = float(x)
        for c in text:
            adv = ctx.text_extents(c).x_advance
            left, right = int(np.floor(pen + 0.5)), int(np.floor(pen + adv + 0.5))
            if c != " " and right > left:
                yield c, (max(0, y - size), min(H, y + size // 3 + 1), left, right)
            pen += adv


def main():
    with tempfile.TemporaryDirectory() as tmp:
        mine = ours(sys.argv[1], tmp)
    theirs = cairo_render()
    failures = 0
    worst = int(np.abs(mine - theirs).max())
    if worst > EDGE_TOL:
        ys, xs = np.nonzero(np.abs(mine - theirs) > EDGE_TOL)
        print("%d pixels differ by more than %d (worst %d, first at %d, %d)" % (len(xs), EDGE_TOL, worst, xs[0], ys[0]))
        failures += 1
    glyphs = 0
    for c, (t, b, l, r) in glyph_boxes():
        a, z = mine[t:b, l:r].sum(), theirs[t:b, l:r].sum()
        glyphs += 1
        if abs(a - z) > 0.1 * max(z, 255):
            print("glyph %r at %d, %d: ink %d, cairo %d" % (c, l, t, a, z))
            failures += 1
    total_ink = theirs.sum()
    if total_ink < 50 * 255 or mine.sum() < 50 * 255:
        print("too little ink drawn: %d, cairo %d" % (mine.sum(), total_ink))
        failures += 1
    print("%d glyphs compared, worst pixel difference %d, %d failures" % (glyphs, worst, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
