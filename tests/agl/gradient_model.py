#!/usr/bin/env python3
"""Linear gradients of `aglscene render` against cairo's linear patterns (Debian's python3-cairo)
with the extends PAD, REPEAT, REFLECT and NONE for clamp, repeat, mirror and decal. The engine
samples pixel corners and cairo pixel centres, so cairo's points are moved by half a pixel. Both
paint an opaque white canvas; on ARGB32 every channel agrees within 2; on 565 (the table
blitter for clamp, the shader rows otherwise) within one table step (1/32 of the largest stop
difference) plus the 565 rounding. Pixels whose parameter lies within a pixel's step of a tile
seam (t a whole number) are left out for the tiled modes, where the two sample the seam
differently.

usage: gradient_model.py AGLSCENE"""
import os
import subprocess
import sys
import tempfile

import cairo
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from aglpng import read_png  # noqa: E402

W, H = 160, 48
EXTENDS = {"clamp": cairo.EXTEND_PAD, "repeat": cairo.EXTEND_REPEAT, "mirror": cairo.EXTEND_REFLECT,
           "decal": cairo.EXTEND_NONE}


def render(tool, scenes):
    out = []
    with tempfile.TemporaryDirectory() as tmp:
        args = []
        for i, (fmt, s) in enumerate(scenes):
            name = os.path.join(tmp, "%04d.scene" % i)
            with open(name, "w") as f:
                f.write("canvas %d %d %s 0xFFFFFFFF\nrect 0 0 %d %d\n%s\ndraw\n" % (W, H, fmt, W, H, s))
            args += [name, name + ".png"]
        r = subprocess.run([tool, "render"] + args, capture_output=True, text=True, check=False)
        if r.returncode != 0:
            raise SystemExit("aglscene render failed: " + r.stderr + r.stdout)
        for i in range(len(scenes)):
            w, h, ch, rows = read_png(args[2 * i + 1])
            out.append(np.array([[px[:3] for px in row] for row in rows], dtype=np.int32))
    return out


def cairo_gradient(p0, p1, tile, stops):
    surf = cairo.ImageSurface(cairo.FORMAT_RGB24, W, H)
    ctx = cairo.Context(surf)
    ctx.set_source_rgb(1, 1, 1)
    ctx.paint()
    g = cairo.LinearGradient(p0[0] + 0.5, p0[1] + 0.5, p1[0] + 0.5, p1[1] + 0.5)
    for pos, c in stops:
        g.add_color_stop_rgb(pos, ((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0)
    g.set_extend(EXTENDS[tile])
    ctx.set_source(g)
    ctx.paint()
    surf.flush()
    a = np.ndarray((H, surf.get_stride() // 4), dtype=np.uint32, buffer=surf.get_data())[:, :W]
    return np.stack([(a >> 16) & 255, (a >> 8) & 255, a & 255], axis=-1).astype(np.int32)


def seam_mask(p0, p1):
    """Pixels whose corner parameter is within one pixel step of a whole number."""
    dx, dy = p1[0] - p0[0], p1[1] - p0[1]
    l2 = dx * dx + dy * dy
    ys, xs = np.mgrid[0:H, 0:W]
    t = ((xs - p0[0]) * dx + (ys - p0[1]) * dy) / l2
    step = (abs(dx) + abs(dy)) / l2
    return np.abs(t - np.round(t)) <= step * 1.01


def main():
    tool = sys.argv[1]
    cases = []
    bw = [(0.0, 0x000000), (1.0, 0xFFFFFF)]
    rgb = [(0.0, 0xFF0000), (0.3, 0x00FF00), (1.0, 0x0000FF)]
    for tile in ("clamp", "repeat", "mirror", "decal"):
        cases.append(("argb32", "2 stops " + tile, (20, 0), (120, 0), tile, bw, False))
        cases.append(("argb32", "3 stops " + tile, (30, 0), (90, 0), tile, rgb, True))
    cases.append(("argb32", "diagonal repeat", (10, 5), (50, 35), "repeat", rgb, True))
    cases.append(("argb32", "backwards mirror", (130, 40), (60, 10), "mirror", bw, False))
    cases.append(("565", "565 table clamp", (20, 0), (140, 0), "clamp", rgb, True))
    cases.append(("565", "565 clamp backwards", (140, 0), (20, 0), "clamp", rgb, True))
    cases.append(("565", "565 repeat", (20, 3), (70, 40), "repeat", bw, False))
    scenes = []
    for fmt, name, p0, p1, tile, stops, at in cases:
        s = "gradient %g %g %g %g %s %s" % (p0[0], p0[1], p1[0], p1[1], tile,
                                            " ".join("0x%08X" % (0xFF000000 | c) for _, c in stops))
        if at:
            s += " at " + " ".join("%g" % p for p, _ in stops)
        scenes.append((fmt, s))
    images = render(tool, scenes)
    failures = []
    worst = 0
    for (fmt, name, p0, p1, tile, stops, _), ours in zip(cases, images):
        ref = cairo_gradient(p0, p1, tile, stops)
        diff = np.abs(ours - ref).max(axis=-1)
        if tile != "clamp":
            diff[seam_mask(p0, p1)] = 0
        if fmt == "565":
            cs = [c for _, c in stops]
            span = max(max(abs(((a >> s) & 255) - ((b >> s) & 255)) for s in (0, 8, 16)) for a, b in zip(cs, cs[1:]))
            tol = span // 32 + 8 + 2
        else:
            tol = 2
        worst = max(worst, int(diff.max()) if fmt != "565" else 0)
        if diff.max() > tol:
            y, x = np.unravel_index(int(diff.argmax()), diff.shape)
            failures.append("%s: (%d, %d) ours %s cairo %s (tolerance %d)" %
                            (name, x, y, list(ours[y, x]), list(ref[y, x]), tol))
    # The Part's values: black to white over (0, 0)-(100, 0): x = 50 gives 127; decal x = 150 is
    # transparent (the white canvas shows).
    part = render(tool, [("argb32", "gradient 0 0 100 0 clamp 0xFF000000 0xFFFFFFFF"),
                         ("argb32", "gradient 0 0 100 0 decal 0xFF000000 0xFFFFFFFF")])
    if list(part[0][5, 50]) != [127, 127, 127]:
        failures.append("x = 50: %s, not 127" % list(part[0][5, 50]))
    if list(part[1][5, 150]) != [255, 255, 255] or list(part[1][5, 99]) == [255, 255, 255]:
        failures.append("decal: x = 150 %s, x = 99 %s" % (list(part[1][5, 150]), list(part[1][5, 99])))
    # Bad gradients are scene errors, not crashes.
    for bad in ("gradient 0 0 10 0 clamp 0xFF000000 0xFFFFFFFF 0xFF00FF00",
                "gradient 0 0 10 0 sideways 0xFF000000 0xFFFFFFFF",
                "gradient 0 0 10 0 clamp 0xFF000000 0xFFFFFFFF at 0"):
        with tempfile.TemporaryDirectory() as tmp:
            name = os.path.join(tmp, "bad.scene")
            with open(name, "w") as f:
                f.write("canvas 8 8 argb32\n%s\n" % bad)
            r = subprocess.run([tool, "render", name, name + ".png"], capture_output=True, text=True, check=False)
            if r.returncode == 0 or r.returncode >= 128:
                failures.append("%r: status %d" % (bad, r.returncode))
    for f in failures:
        print(f)
    print("%d gradients; largest ARGB32 difference %d" % (len(cases), worst))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
