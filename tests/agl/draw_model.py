#!/usr/bin/env python3
"""Anti-aliased drawing of `aglscene render` through the raster device against cairo (Debian's
python3-cairo, default antialias), on the same curves: `aglscene path` prints the scene's path
and cairo fills or strokes exactly those curves into an A8 surface. Our canvas is white ARGB32
drawn in opaque black, so coverage = 255 - red.

Fills (circles of radius 3.3, 10.7 and 50, ovals, round rectangles, arcs, slivers, a
pentagram): pixels that cairo covers fully or not at all, together with their neighbours, must
be 255 or 0 exactly; every other pixel within 48/255; the total coverage within 0.5% plus 8
per edge pixel. A path reaching x = 9000 is filled without anti-aliasing (only 0 and 255).
Strokes: a zig-zag for every join and cap at widths 1, 2 and 5, right-angle miters at limits 4
and 1, a closed square, with cairo's cap, join and limit set the same; axis-aligned strokes
with whole-pixel edges exactly. Dashes (10, 10) on a circle at phases 0 and 5: every ring pixel
farther than 1.5 px of arc length from cairo's dash ends (set_dash) within the tolerance.

usage: draw_model.py AGLSCENE"""
import math
import os
import subprocess
import sys
import tempfile

import cairo
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from aglpng import read_png  # noqa: E402
from path_model import cairo_path, parse_output, run_scenes  # noqa: E402

W, H = 128, 112
EDGE_TOL = 48


def render(tool, scenes):
    """Each scene (after the canvas lines) rendered; coverage arrays."""
    out = []
    with tempfile.TemporaryDirectory() as tmp:
        args = []
        for i, s in enumerate(scenes):
            name = os.path.join(tmp, "%04d.scene" % i)
            with open(name, "w") as f:
                f.write("canvas %d %d argb32 0xFFFFFFFF\ncolour 0xFF000000\naa on\n%s" % (W, H, s))
            args += [name, name + ".png"]
        r = subprocess.run([tool, "render"] + args, capture_output=True, text=True, check=False)
        if r.returncode != 0:
            raise SystemExit("aglscene render failed: " + r.stderr)
        for i in range(len(scenes)):
            w, h, ch, rows = read_png(args[2 * i + 1])
            out.append(np.array([[255 - px[0] for px in row] for row in rows], dtype=np.int32))
    return out


def cairo_draw(verbs, stroke=None, dash=None):
    surf = cairo.ImageSurface(cairo.FORMAT_A8, W, H)
    ctx = cairo.Context(surf)
    cairo_path(ctx, verbs)
    if stroke is None:
        ctx.set_fill_rule(cairo.FILL_RULE_WINDING)
        ctx.fill()
    else:
        width, cap, join, limit = stroke
        ctx.set_line_width(width)
        ctx.set_line_cap({"butt": cairo.LINE_CAP_BUTT, "round": cairo.LINE_CAP_ROUND,
                          "square": cairo.LINE_CAP_SQUARE}[cap])
        ctx.set_line_join({"miter": cairo.LINE_JOIN_MITER, "round": cairo.LINE_JOIN_ROUND,
                           "bevel": cairo.LINE_JOIN_BEVEL}[join])
        ctx.set_miter_limit(limit)
        if dash:
            ctx.set_dash(*dash)
        ctx.stroke()
    surf.flush()
    stride = surf.get_stride()
    a = np.frombuffer(surf.get_data(), dtype=np.uint8).reshape(H, stride)[:, :W]
    return a.astype(np.int32)


def neighbourhood_all(mask):
    """Pixels whose 3x3 neighbourhood is all true."""
    m = np.pad(mask, 1, constant_values=False)
    out = np.ones_like(mask)
    for dy in (0, 1, 2):
        for dx in (0, 1, 2):
            out &= m[dy:dy + H, dx:dx + W]
    return out


def compare(name, ours, ref, failures, exact_only=False):
    full = neighbourhood_all(ref == 255)
    empty = neighbourhood_all(ref == 0)
    bad_in = np.argwhere(full & (ours != 255))
    bad_out = np.argwhere(empty & (ours != 0))
    edge = ~(full | empty)
    diff = np.abs(ours - ref)
    bad_edge = np.argwhere(edge & (diff > EDGE_TOL))
    total_ours, total_ref = ours.sum(), ref.sum()
    n_edge = int(edge.sum())
    ok = True
    for kind, bad in (("interior", bad_in), ("outside", bad_out), ("edge", bad_edge)):
        if len(bad):
            y, x = bad[0]
            failures.append("%s: %d %s pixels differ, first (%d, %d): ours %d cairo %d" %
                            (name, len(bad), kind, x, y, ours[y, x], ref[y, x]))
            ok = False
    if not exact_only and abs(total_ours - total_ref) > 0.005 * total_ref + 8 * n_edge:
        failures.append("%s: total coverage %d against cairo's %d" % (name, total_ours, total_ref))
        ok = False
    return ok, int(diff.max())


def pentagram(cx, cy, r):
    p = [(cx + r * math.sin(2 * math.pi * k / 5), cy - r * math.cos(2 * math.pi * k / 5)) for k in range(5)]
    order = [p[0], p[2], p[4], p[1], p[3]]
    return "poly " + " ".join("%.4f %.4f" % q for q in order) + " close\n"


def fill_cases():
    return [
        ("circle 3.3", "circle 20.4 20.7 3.3\n"),
        ("circle 10.7", "circle 40.25 30.5 10.7\n"),
        ("circle 50", "circle 60.3 55.6 50\n"),
        ("oval", "oval 5.5 10.25 120.75 60.6\n"),
        ("thin oval", "oval 10 40 118 43.3\n"),
        ("rotated oval", "oval 20 20 100 60\nrotate 30 60 40\n"),
        ("round rectangle", "roundrect 8.3 12.6 110.2 90.9 14 9\n"),
        ("arc", "arc 10 10 100 100 20 250 centre\n"),
        ("sliver", "rect 10 0.4 110 0.6\n"),
        ("sliver sloped", "poly 5 20.4 120 30.4 120 30.6 5 20.6 close\n"),
        ("pentagram", pentagram(64, 56, 50)),
        ("quad curve", "move 10 100\nquad 64 -40 118 100\nclose\n"),
    ]


def zigzag():
    pts = [(10, 80), (30, 30), (50, 80), (62, 40), (80, 80), (100, 20), (118, 60)]
    return "move %d %d\n" % pts[0] + "".join("line %d %d\n" % p for p in pts[1:])


def stroke_cases():
    cases = []
    for width in (1, 2, 5):
        for cap in ("butt", "round", "square"):
            for join in ("miter", "round", "bevel"):
                cases.append(("zigzag w%d %s %s" % (width, cap, join), zigzag(), (width, cap, join, 4)))
    corner = "move 20 90\nline 20 20\nline 100 20\n"
    cases.append(("right angle limit 4", corner, (8, "butt", "miter", 4)))
    cases.append(("right angle limit 1", corner, (8, "butt", "miter", 1)))
    cases.append(("closed square", "rect 20.5 20.5 100.5 90.5\n", (6, "butt", "miter", 4)))
    cases.append(("curve", "move 10 100\ncubic 30 -20 90 130 118 10\n", (4, "round", "round", 4)))
    return cases


def stroke_scene(path, s):
    width, cap, join, limit = s
    return "%sstroke %s\ncap %s\njoin %s\nmiter %s\ndraw\n" % (path, width, cap, join, limit)


def main():
    tool = sys.argv[1]
    failures = []
    fills, strokes = fill_cases(), stroke_cases()
    exact = [("horizontal w2", "move 10 20\nline 100 20\n", (2, "butt", "miter", 4)),
             ("vertical w4 square", "move 30 10\nline 30 90\n", (4, "square", "miter", 4)),
             ("frame w2", "rect 20 30 90 80\n", (2, "butt", "miter", 4))]
    far = "poly 10 10 9000 60 10 100 close\n"
    near = "poly 10 10 300 60 10 100 close\n"
    dashes = [("dash phase 0", "circle 64 56 40\n", 0, 0), ("dash phase 5", "circle 64 56 40\n", 5, 15),
              ("dash phase 5 ellipse", "oval 14 26 114 86\n", 5, 15)]
    paths, err = run_scenes(tool, [s for _, s in fills] + [p for _, p, _ in strokes] +
                            [p for _, p, _ in exact] + [d[1] for d in dashes])
    if any(p is None for p in paths):
        raise SystemExit("aglscene path refused a scene: " + err)
    verbs = [parse_output(p)[0] for p in paths]
    scenes = [s + "draw\n" for _, s in fills] + [stroke_scene(p, s) for _, p, s in strokes]
    scenes += [stroke_scene(p, s) for _, p, s in exact]
    scenes += [far + "draw\n", near + "draw\n"]
    scenes += [d[1] + "stroke 3\ndash 10 10 phase %d\ndraw\n" % d[2] for d in dashes]
    images = render(tool, scenes)
    k = 0
    worst = 0
    for name, _ in fills:
        ok, d = compare(name, images[k], cairo_draw(verbs[k]), failures)
        worst = max(worst, d)
        k += 1
    for name, _, s in strokes:
        ok, d = compare(name, images[k], cairo_draw(verbs[k], s), failures)
        worst = max(worst, d)
        k += 1
    for name, _, s in exact:
        ref = cairo_draw(verbs[k], s)
        if not np.array_equal(images[k], ref):
            bad = np.argwhere(images[k] != ref)
            y, x = bad[0]
            failures.append("%s: %d pixels differ, first (%d, %d): ours %d cairo %d" %
                            (name, len(bad), x, y, images[k][y, x], ref[y, x]))
        k += 1
    far_img, near_img = images[k - 0 + 0], images[k + 1]
    partial = lambda img: int(((img > 0) & (img < 255)).sum())  # noqa: E731
    if partial(far_img) != 0:
        failures.append("x = 9000: %d partly covered pixels, the fill must be aliased" % partial(far_img))
    if partial(near_img) == 0:
        failures.append("x = 300: no partly covered pixels, the fill must be anti-aliased")
    k += 2
    for name, _, phase, offset in dashes:
        v = verbs[k - len(exact) - 0]
        k += 1
    # The dashed shapes' paths follow the exact strokes in `verbs`.
    base = len(fills) + len(strokes) + len(exact)
    for j, (name, _, phase, offset) in enumerate(dashes):
        ours = images[len(images) - len(dashes) + j]
        ref = cairo_draw(verbs[base + j], (3, "butt", "miter", 4), ([10.0, 10.0], float(offset)))
        bad = check_dash(verbs[base + j], ours, ref, offset)
        if bad:
            failures.append("%s: %s" % (name, bad))
    for f in failures:
        print(f)
    print("%d fills, %d strokes, %d exact strokes, %d dashes; largest edge difference %d" %
          (len(fills), len(strokes), len(exact), len(dashes), worst))
    return 1 if failures else 0


def check_dash(v, ours, ref, offset):
    """Pixels of the ring whose arc-length position is 1.5 px or more from a dash end of cairo's
    pattern must agree within the tolerance."""
    surf = cairo.ImageSurface(cairo.FORMAT_A8, W, H)
    ctx = cairo.Context(surf)
    cairo_path(ctx, v)
    ctx.set_tolerance(0.01)
    flat = []
    for kind, pts in ctx.copy_path_flat():
        if pts:
            flat.append(pts)
    # Arc length along the flattened outline.
    s = [0.0]
    for i in range(1, len(flat)):
        s.append(s[-1] + math.dist(flat[i - 1], flat[i]))
    pts = np.array(flat)
    bad = 0
    checked = 0
    for y in range(H):
        for x in range(W):
            c = np.array([x + 0.5, y + 0.5])
            d2 = ((pts - c) ** 2).sum(axis=1)
            i = int(d2.argmin())
            if d2[i] > 1.0:
                continue
            pos = (s[i] + offset) % 20.0
            ends = min(pos, abs(pos - 10.0), 20.0 - pos)
            if ends < 1.5:
                continue
            checked += 1
            if abs(int(ours[y, x]) - int(ref[y, x])) > EDGE_TOL:
                bad += 1
    if checked < 100:
        return "only %d pixels checked" % checked
    return "%d of %d ring pixels differ" % (bad, checked) if bad else None


if __name__ == "__main__":
    sys.exit(main())
