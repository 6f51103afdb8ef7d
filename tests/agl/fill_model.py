#!/usr/bin/env python3
"""Path fills of `aglscene render` (no anti-aliasing) against two independent rasterisers: a
numpy model that samples pixel centres with the non-zero or even-odd winding rule, and cairo's
mono rasteriser (ANTIALIAS_NONE, calibrated on a rectangle first). Shapes: a pentagram and
nested squares under both rules (where the rules differ), triangles, stars, ovals and seeded
random polygons, into 565, ARGB32 and A8 canvases read back from the PNG files. Every pixel
that differs must lie next to a crossing of the outline with its row (at most one per crossing),
so interiors are equal; the pentagram's and the squares' holes must differ between the rules.

usage: fill_model.py AGLSCENE"""
import math
import os
import random
import subprocess
import sys
import tempfile

import cairo
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from aglpng import read_png  # noqa: E402

W, H = 64, 48
FORMATS = ["565", "argb32", "a8"]


def star(cx, cy, r_out, r_in, n, phase=0.0):
    pts = []
    for k in range(2 * n):
        r = r_out if k % 2 == 0 else r_in
        a = phase + math.pi * k / n
        pts.append((cx + r * math.sin(a), cy - r * math.cos(a)))
    return [pts]


def pentagram(cx, cy, r):
    p = [(cx + r * math.sin(2 * math.pi * k / 5), cy - r * math.cos(2 * math.pi * k / 5)) for k in range(5)]
    return [[p[0], p[2], p[4], p[1], p[3]]]


def square(l, t, s):
    return [(l, t), (l + s, t), (l + s, t + s), (l, t + s)]


def q(v):
    return round(v * 1024) / 1024  # exact in 16.16 and in the scene's decimal numbers


def contours_text(contours):
    lines = []
    for c in contours:
        lines.append("poly " + " ".join("%.10g %.10g" % (q(x), q(y)) for x, y in c) + " close")
    return lines


def winding(contours, xs, ys):
    """Winding numbers at the points (xs, ys) (numpy arrays)."""
    w = np.zeros(xs.shape, dtype=np.int32)
    for c in contours:
        c = [(q(x), q(y)) for x, y in c]
        for i in range(len(c)):
            (x0, y0), (x1, y1) = c[i], c[(i + 1) % len(c)]
            cross = (x1 - x0) * (ys - y0) - (xs - x0) * (y1 - y0)
            up = (y0 <= ys) & (ys < y1) & (cross > 0)
            down = (y1 <= ys) & (ys < y0) & (cross < 0)
            w += up.astype(np.int32) - down.astype(np.int32)
    return w


def crossings_poly(contours, y):
    xs = []
    for c in contours:
        c = [(q(x), q(y_)) for x, y_ in c]
        for i in range(len(c)):
            (x0, y0), (x1, y1) = c[i], c[(i + 1) % len(c)]
            if min(y0, y1) <= y < max(y0, y1):
                xs.append(x0 + (y - y0) * (x1 - x0) / (y1 - y0))
    return xs


class Poly:
    def __init__(self, name, contours, evenodd):
        self.name, self.contours, self.evenodd = name, contours, evenodd

    def scene_lines(self):
        return contours_text(self.contours)

    def model(self):
        ys, xs = np.mgrid[0:H, 0:W]
        w = winding(self.contours, xs + 0.5, ys + 0.5)
        return (w & 1) != 0 if self.evenodd else w != 0

    def crossings(self, y):
        return crossings_poly(self.contours, y)

    def cairo_path(self, ctx):
        for c in self.contours:
            c = [(q(x), q(y)) for x, y in c]
            ctx.move_to(*c[0])
            for p in c[1:]:
                ctx.line_to(*p)
            ctx.close_path()


class Oval(Poly):
    def __init__(self, name, l, t, r, b):
        super().__init__(name, [], False)
        self.l, self.t, self.r, self.b = q(l), q(t), q(r), q(b)

    def scene_lines(self):
        return ["oval %.10g %.10g %.10g %.10g" % (self.l, self.t, self.r, self.b)]

    def model(self):
        ys, xs = np.mgrid[0:H, 0:W]
        cx, cy = (self.l + self.r) / 2, (self.t + self.b) / 2
        rx, ry = (self.r - self.l) / 2, (self.b - self.t) / 2
        return ((xs + 0.5 - cx) / rx) ** 2 + ((ys + 0.5 - cy) / ry) ** 2 < 1

    def crossings(self, y):
        cx, cy = (self.l + self.r) / 2, (self.t + self.b) / 2
        rx, ry = (self.r - self.l) / 2, (self.b - self.t) / 2
        d = 1 - ((y - cy) / ry) ** 2
        if d < 0:
            return [cx]  # the top or bottom: the row's nearest approach
        return [cx - rx * math.sqrt(d), cx + rx * math.sqrt(d)]

    def distance(self, x, y):
        """The normal distance (approximately) of a point from the ellipse."""
        cx, cy = (self.l + self.r) / 2, (self.t + self.b) / 2
        rx, ry = (self.r - self.l) / 2, (self.b - self.t) / 2
        f = ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 - 1
        g = math.hypot(2 * (x - cx) / rx ** 2, 2 * (y - cy) / ry ** 2)
        return abs(f) / g

    def cairo_path(self, ctx):
        ctx.save()
        ctx.translate((self.l + self.r) / 2, (self.t + self.b) / 2)
        ctx.scale((self.r - self.l) / 2, (self.b - self.t) / 2)
        ctx.arc(0, 0, 1, 0, 2 * math.pi)
        ctx.restore()


def cairo_fill(shape):
    surf = cairo.ImageSurface(cairo.FORMAT_A8, W, H)
    ctx = cairo.Context(surf)
    ctx.set_antialias(cairo.ANTIALIAS_NONE)
    ctx.set_fill_rule(cairo.FILL_RULE_EVEN_ODD if shape.evenodd else cairo.FILL_RULE_WINDING)
    shape.cairo_path(ctx)
    ctx.fill()
    surf.flush()
    stride = surf.get_stride()
    data = np.frombuffer(surf.get_data(), dtype=np.uint8).reshape(H, stride)[:, :W]
    return data != 0


def shapes():
    rng = random.Random(81)
    out = [Poly("calibration rectangle", [square(1.3, 1.3, 40.4)], False)]
    for rule in (False, True):
        tag = "even-odd" if rule else "non-zero"
        out.append(Poly("pentagram " + tag, pentagram(31.7, 24.2, 21.3), rule))
        out.append(Poly("nested squares " + tag, [square(4.3, 3.2, 40.1), square(14.2, 13.1, 18.3)], rule))
    out.append(Poly("triangle", [[(3.1, 2.2), (60.3, 9.7), (20.4, 45.6)]], False))
    out.append(Poly("thin triangle", [[(2.2, 5.1), (61.7, 7.3), (3.3, 6.9)]], False))
    out.append(Poly("star 7", star(32.2, 24.1, 22.6, 9.3, 7, 0.1), False))
    out.append(Poly("star 7 even-odd", star(32.2, 24.1, 22.6, 9.3, 7, 0.1), True))
    out.append(Oval("oval", 5.3, 4.1, 58.7, 43.3))
    out.append(Oval("small oval", 20.2, 20.1, 29.9, 26.3))
    for n in range(12):
        pts = [(rng.uniform(-6, W + 6), rng.uniform(-6, H + 6)) for _ in range(rng.randint(3, 9))]
        out.append(Poly("random polygon %d" % n, [pts], n % 2 == 1))
    return out


def near_crossing(x, xs):
    return any(abs((x + 0.5) - c) <= 1.0 for c in xs)


def compare(name, got, want, shape):
    """An error text, or ''."""
    for y in range(H):
        diff = np.nonzero(got[y] != want[y])[0]
        if len(diff) == 0:
            continue
        if isinstance(shape, Oval):
            # The oval is eight quadratics, each cut into 2^shift lines by the flatness
            # estimate (a chord strays up to a sixth of a pixel here): a pixel may differ where
            # its centre lies within a quarter pixel of the true ellipse (rows near the top and
            # bottom are flat, so one row may hold several).
            for x in diff:
                if shape.distance(x + 0.5, y + 0.5) > 0.25:
                    return "%s: pixel (%d, %d) differs %.3f px off the outline" % (
                        name, x, y, shape.distance(x + 0.5, y + 0.5))
            continue
        xs = shape.crossings(y + 0.5)
        if len(diff) > max(len(xs), 1):
            return "%s: row %d has %d differing pixels for %d crossings" % (name, y, len(diff), len(xs))
        for x in diff:
            if not near_crossing(int(x), xs):
                return "%s: pixel (%d, %d) differs away from the outline" % (name, x, y)
    return ""


def coverage(png, fmt):
    w, h, ch, rows = read_png(png)
    assert (w, h) == (W, H)
    a = np.array(rows, dtype=np.int32)
    if fmt == "565":
        inside = np.all(a == 255, axis=2)
        outside = np.all(a == 0, axis=2)
    elif fmt == "argb32":
        inside = np.all(a == 255, axis=2)
        outside = np.all(a == [0, 0, 0, 255], axis=2)
    else:
        inside, outside = a[:, :, 0] == 255, a[:, :, 0] == 0
    if not np.all(inside | outside):
        raise AssertionError("%s: pixels that are neither the colour nor the background" % fmt)
    return inside


def main():
    aglscene = sys.argv[1]
    errors = []
    all_shapes = shapes()
    with tempfile.TemporaryDirectory() as tmp:
        args, jobs = [aglscene, "render"], []
        for i, s in enumerate(all_shapes):
            for fmt in FORMATS:
                scene = os.path.join(tmp, "f%d_%s.txt" % (i, fmt))
                png = os.path.join(tmp, "f%d_%s.png" % (i, fmt))
                background = "0x00000000" if fmt == "a8" else "0xFF000000"
                text = ["canvas %d %d %s %s" % (W, H, fmt, background), "colour 0xFFFFFFFF",
                        "fillrule " + ("evenodd" if s.evenodd else "nonzero")] + s.scene_lines() + ["fill"]
                open(scene, "w").write("\n".join(text) + "\n")
                args += [scene, png]
                jobs.append((s, fmt, png))
        p = subprocess.run(args, capture_output=True, text=True)
        if p.returncode != 0:
            print("aglscene failed: " + p.stderr)
            return 1
        results = {}
        for s, fmt, png in jobs:
            try:
                got = coverage(png, fmt)
            except AssertionError as e:
                errors.append("%s: %s" % (s.name, e))
                continue
            results[(s.name, fmt)] = got
            model, mono = s.model(), cairo_fill(s)
            if s.name == "calibration rectangle":
                if not (np.array_equal(got, model) and np.array_equal(got, mono)):
                    errors.append("the calibration rectangle differs from a model")
                continue
            for peer, want in (("numpy", model), ("cairo", mono)):
                e = compare("%s (%s) vs %s" % (s.name, fmt, peer), got, want, s)
                if e:
                    errors.append(e)
        # The rules differ where they should: the holes.
        for name in ("pentagram", "nested squares"):
            nz, eo = results.get((name + " non-zero", "a8")), results.get((name + " even-odd", "a8"))
            if nz is None or eo is None or np.count_nonzero(nz & ~eo) < 50:
                errors.append("%s: non-zero and even-odd do not differ by the hole" % name)
    for e in errors:
        print(e)
    print("fill model: %d shapes x %d formats, %d errors" % (len(all_shapes), len(FORMATS), len(errors)))
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
