#!/usr/bin/python3
"""A fixed 176 x 208 565 scene drawn by `aglscene render` (shapes, a saved layer, a gradient,
and text through the toolkit's canvas and paint: anchors, paint layers, an ellipsis, opacity)
beside cairo drawing the same items from the same numbers.

cairo places each glyph at the pen rounded to whole pixels, as the canvas does; text anchors
use the face's ascent and descent rounded outward to whole pixels, as FreeType reports them for these
faces. Every pixel must lie within the anti-aliasing tolerance, each text item's ink within 10%,
and the ellipsis must keep the characters cairo's advances say fit. The PNG is kept.
"""
import math
import os
import subprocess
import sys

import cairo
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from aglpng import read_png  # noqa: E402
from text_model import FAMILIES, escape  # noqa: E402

W, H = 176, 208
EDGE_TOL = 56  # the text test's 48, plus a 565 step
GREY = 0xFF909090

# Text items: family, size, x, y, anchor (h, v), text, extras. The centred text's x puts its
# left edge on a whole pixel, so that both sides round every pen alike.
TEXTS = [
    ("sans", 12, 8, 84, ("left", "baseline"), "Plain text at 12", {}),
    ("sans", 12, 168, 92, ("right", "top"), "Right, top", {}),
    ("serif", 16, 87.625, 122, ("centre", "centre"), "Centred 16", {}),
    ("serif", 16, 8, 150, ("left", "baseline"), "Layers", {"layers": [(2, 2, GREY), (0, 0, 0xFF000000)]}),
    ("sans", 12, 8, 172, ("left", "baseline"), "An ellipsis cuts this long line", {"ellipsis": 110}),
    ("mono", 12, 8, 196, ("left", "baseline"), "Half opacity", {"opacity": 128}),
]


def options():
    o = cairo.FontOptions()
    o.set_hint_metrics(cairo.HINT_METRICS_OFF)
    o.set_hint_style(cairo.HINT_STYLE_NONE)
    o.set_antialias(cairo.ANTIALIAS_GRAY)
    return o


def rgba(c):
    return ((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0, (c >> 24) / 255.0


def scene_lines():
    s = ["canvas %d %d 565 0xFFFFFFFF" % (W, H), "aa on",
         "colour 0xFF3060C0", "fillrect 8 8 60 40",
         "colour 0x80FF0000", "savelayer 70 8 168 40", "drawrect 80 12 160 36", "restore",
         "colour 0xFF000000", "gradient 8 0 168 0 clamp 0xFF000000 0xFFFFFFFF", "drawrect 8 48 168 64", "shader none"]
    for family, size, x, y, (h, v), text, extra in TEXTS:
        s += ["layer none", "opacity %d" % extra.get("opacity", 255), "colour 0xFF000000",
              "font " + family, "textsize %d" % size, "anchor %s %s" % (h, v)]
        for dx, dy, c in extra.get("layers", []):
            s += ["colour 0x%08X" % c, "layer %d %d" % (dx, dy)]
        if "ellipsis" in extra:
            s.append('textellipsis %d %d %d "%s"' % (x, y, extra["ellipsis"], escape(text)))
        else:
            s.append('text %g %g "%s"' % (x, y, escape(text)))
    return s


def face(ctx, family, size):
    ctx.select_font_face(FAMILIES[family], cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_NORMAL)
    ctx.set_font_size(size)
    ctx.set_font_options(options())


def advances(ctx, text):
    return [ctx.text_extents(c).x_advance for c in text]


def show(ctx, text, x, y):
    """The glyphs of text from pen (x, y), each at its pen rounded to whole pixels."""
    glyphs = ctx.get_scaled_font().text_to_glyphs(0, 0, text, False)
    pen, out = x, []
    for g, adv in zip(glyphs, advances(ctx, text)):
        out.append((g[0], math.floor(pen + 0.5), math.floor(y + 0.5)))
        pen += adv
    ctx.show_glyphs(out)


def ellipsis_fit(ctx, text, width):
    adv = advances(ctx, text)
    total, n = 0.0, 0
    while n < len(text) and total + adv[n] <= width:
        total += adv[n]
        n += 1
    if n == len(text):
        return text, None
    dots = sum(advances(ctx, "..."))
    while n > 0 and total + dots > width:
        n -= 1
        total -= adv[n]
    while n > 0 and text[n - 1] == " ":
        n -= 1
        total -= adv[n]
    return text[:n], total


def cairo_scene():
    surf = cairo.ImageSurface(cairo.FORMAT_RGB24, W, H)
    ctx = cairo.Context(surf)
    ctx.set_source_rgb(1, 1, 1)
    ctx.paint()
    ctx.set_source_rgba(*rgba(0xFF3060C0))
    ctx.rectangle(8, 8, 52, 32)
    ctx.fill()
    # Drawn at alpha 0x80 into the layer, which is composited at the same alpha.
    ctx.set_source_rgba(1, 0, 0, (0x80 / 255.0) ** 2)
    ctx.rectangle(80, 12, 80, 24)
    ctx.fill()
    g = cairo.LinearGradient(8.5, 0, 168.5, 0)  # the engine samples pixel centres
    g.add_color_stop_rgb(0, 0, 0, 0)
    g.add_color_stop_rgb(1, 1, 1, 1)
    ctx.set_source(g)
    ctx.rectangle(8, 48, 160, 16)
    ctx.fill()
    boxes = []
    for family, size, x, y, (h, v), text, extra in TEXTS:
        face(ctx, family, size)
        fe = ctx.font_extents()
        ascent, descent = -math.ceil(fe[0]), math.ceil(fe[1])
        shown, offset = text, None
        if "ellipsis" in extra:
            shown, offset = ellipsis_fit(ctx, text, extra["ellipsis"])
        width = sum(advances(ctx, shown))
        px, py = float(x), float(y)
        if h == "right":
            px -= width
        elif h == "centre":
            px -= width / 2
        py -= {"baseline": 0, "top": ascent, "bottom": descent, "centre": (ascent + descent) / 2}[v]
        alpha = extra.get("opacity", 255) / 255.0
        layers = extra.get("layers", [(0, 0, 0xFF000000)])
        for dx, dy, c in layers:
            r, gg, b, a = rgba(c)
            ctx.set_source_rgba(r, gg, b, a * alpha)
            show(ctx, shown, px + dx, py + dy)
            if offset is not None:
                show(ctx, "...", px + dx + offset, py + dy)
        boxes.append((text, int(py) - size - 1, int(py) + size // 2 + 3, max(0, int(px) - 2),
                      min(W, int(px + width + sum(advances(ctx, "...")) + 4))))
    surf.flush()
    a = np.frombuffer(surf.get_data(), dtype=np.uint8).reshape(H, surf.get_stride() // 4, 4)[:, :W]
    rgb = a[:, :, [2, 1, 0]].astype(np.int32)
    # The same 565 quantisation and widening as the PNG writer.
    q = np.empty_like(rgb)
    for ch, bits in ((0, 5), (1, 6), (2, 5)):
        v = rgb[:, :, ch] >> (8 - bits)
        q[:, :, ch] = (v << (8 - bits)) | (v >> (2 * bits - 8))
    return q, boxes


def main():
    tool, out_dir = sys.argv[1], sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    scene = os.path.join(out_dir, "canvas_scene.scene")
    with open(scene, "w") as f:
        f.write("\n".join(scene_lines()) + "\n")
    png = os.path.join(out_dir, "canvas_scene.png")
    subprocess.run([tool, "render", scene, png], check=True)
    w, h, ch, rows = read_png(png)
    mine = np.array(rows, dtype=np.int32).reshape(h, w, ch)[:, :, :3]
    theirs, boxes = cairo_scene()
    failures = 0
    diff = np.abs(mine - theirs).max(axis=2)
    worst = int(diff.max())
    if worst > EDGE_TOL:
        ys, xs = np.nonzero(diff > EDGE_TOL)
        print("%d pixels differ by more than %d (worst %d, first at %d, %d)" % (len(xs), EDGE_TOL, worst, xs[0], ys[0]))
        failures += 1
    for text, t, b, l, r in boxes:
        ink_a = (255 - mine[t:b, l:r]).sum()
        ink_b = (255 - theirs[t:b, l:r]).sum()
        if abs(ink_a - ink_b) > 0.1 * max(ink_b, 255):
            print("text %r: ink %d, cairo %d" % (text, ink_a, ink_b))
            failures += 1
    print("%d text items compared, worst pixel difference %d, %d failures; %s kept" % (len(boxes), worst, failures, png))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
