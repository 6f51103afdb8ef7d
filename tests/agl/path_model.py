#!/usr/bin/env python3
"""Paths of `aglscene path` against a model of the engine's ovals, circles, rounded rectangles
and arcs (written from their definitions over aglmodel's arithmetic), and against cairo: the
on-curve points of ovals (within 0.05 px) and arcs (0.1 px, their angles come from the
sine table) lie on cairo's curve of the same oval, and the exact bounds
equal cairo's path extents of the same curves.

usage: path_model.py AGLSCENE"""
import math
import os
import subprocess
import sys
import tempfile

import cairo

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from aglmodel import fixed_div, fixed_mul, fract_mul, s32, sincos  # noqa: E402

K360 = 0x1680000


def half_sum(a, b):
    return (a + b) >> 1


def ctrunc(a, b):
    q = abs(a) // abs(b)
    return q if (a < 0) == (b < 0) else -q


def oval(l, t, r, b, ccw=False):
    w, h = s32(r - l), s32(b - t)
    cx, cy = half_sum(l, r), half_sum(t, b)
    e, g = fixed_mul(w, 23170), fixed_mul(h, 23170)
    hx, k = fixed_mul(w, 13573), fixed_mul(h, 13573)
    up = -1 if not ccw else 1  # y of "towards the first extreme" relative to the centre
    first, second = (t, b) if not ccw else (b, t)
    y1 = lambda d: cy + up * d
    y2 = lambda d: cy - up * d
    return [("move", [(l, cy)]),
            ("quad", [(l, y1(k)), (cx - e, y1(g))]),
            ("quad", [(cx - hx, first), (cx, first)]),
            ("quad", [(cx + hx, first), (cx + e, y1(g))]),
            ("quad", [(r, y1(k)), (r, cy)]),
            ("quad", [(r, y2(k)), (cx + e, y2(g))]),
            ("quad", [(cx + hx, second), (cx, second)]),
            ("quad", [(cx - hx, second), (cx - e, y2(g))]),
            ("quad", [(l, y2(k)), (l, cy)]),
            ("close", [])]


def rect(l, t, r, b):
    return [("move", [(l, t)]), ("line", [(r, t)]), ("line", [(r, b)]), ("line", [(l, b)]),
            ("close", [])]


def circle(cx, cy, radius):
    r = abs(radius)
    if r <= 8:
        return []
    return oval(cx - r, cy - r, cx + r, cy + r)


def roundrect(l, t, r, b, rx, ry):
    rx, ry = max(rx, 0), max(ry, 0)
    a, bb = 2 * rx, 2 * ry
    w, h = r - l, b - t
    if a >= w and bb >= h:
        return oval(l, t, r, b)
    if a <= 8 or bb <= 8:
        return rect(l, t, r, b)
    c, d = ctrunc(min(w, a), 2), ctrunc(min(h, bb), 2)
    cc, dd = c - fixed_mul(c, 36194), d - fixed_mul(d, 36194)
    return [("move", [(r - c, t)]),
            ("cubic", [(r - cc, t), (r, t + dd), (r, t + d)]),
            ("line", [(r, b - d)]),
            ("cubic", [(r, b - dd), (r - cc, b), (r - c, b)]),
            ("line", [(l + c, b)]),
            ("cubic", [(l + cc, b), (l, b - dd), (l, b - d)]),
            ("line", [(l, t + d)]),
            ("cubic", [(l, t + dd), (l + cc, t), (l + c, t)]),
            ("line", [(r - c, t)]),
            ("close", [])]


def arc(l, t, r, b, start, sweep, centre=False):
    reverse = False
    if sweep < 0:
        sweep = -sweep
        start -= sweep
        reverse = True
    if sweep >= K360:
        return oval(l, t, r, b)
    start = start - ctrunc(start, K360) * K360
    n = ((sweep + 0x2CFFFF) >> 16) // 45
    if n < 1:
        return []
    start_r, sweep_r = fract_mul(start, 18740330), fract_mul(sweep, 18740330)
    step = sweep_r // n
    radius = fixed_div(0x10000, sincos(step // 2)[1])
    s, c = sincos(start_r)
    pts = [(s, -c)]
    for k in range(1, n + 1):
        s, c = sincos(start_r + step // 2 + (k - 1) * step)
        pts.append((fixed_mul(s, radius), -fixed_mul(c, radius)))
    s, c = sincos(start_r + sweep_r)
    pts.append((s, -c))
    if reverse:
        pts.reverse()
    if centre:
        pts.append((0, 0))
    hw, hh = (r - l) >> 1, (b - t) >> 1
    tx, ty = l + hw, t + hh
    scaled = hw != 0x10000 or hh != 0x10000
    pts = [((tx + fixed_mul(hw, x), ty + fixed_mul(hh, y)) if scaled else (x + tx, y + ty))
           for x, y in pts]
    out = [("move", [pts[0]])]
    for k in range(1, n + 1):
        end = pts[n + 1] if k == n else (half_sum(pts[k][0], pts[k + 1][0]),
                                         half_sum(pts[k][1], pts[k + 1][1]))
        out.append(("quad", [pts[k], end]))
    if centre:
        out += [("line", [pts[n + 2]]), ("close", [])]
    return out


def px(v):
    return int(round(v * 65536))


def deg(v):
    return int(round(v * 65536))


def text_of(verbs):
    return ["%s%s" % (v, "".join(" %d %d" % p for p in pts)) for v, pts in verbs]


def run_scenes(tool, scenes):
    """Each scene's output text, or None when the tool refused it (one run for all)."""
    with tempfile.TemporaryDirectory() as tmp:
        names = []
        for i, scene in enumerate(scenes):
            names.append(os.path.join(tmp, "%04d.scene" % i))
            with open(names[-1], "w") as f:
                f.write(scene)
        out = subprocess.run([tool, "path"] + names + ([names[0]] if len(names) == 1 else []),
                             capture_output=True, text=True, check=False)
    texts, current = {}, None
    for line in out.stdout.split("\n"):
        if line.startswith("scene "):
            current = line[6:]
            texts[current] = []
        elif current is not None:
            texts[current].append(line)
    refused = {line.split(":")[0] for line in out.stderr.split("\n") if line}
    return [None if n in refused else "\n".join(texts.get(n, [])) for n in names], out.stderr


def parse_output(text):
    verbs, bounds = [], None
    for line in text.strip().split("\n"):
        w = line.split()
        if not w:
            continue
        if w[0] == "bounds":
            bounds = [int(v) / 65536.0 for v in w[1:]]
            continue
        nums = [int(v) for v in w[1:]]
        verbs.append((w[0], [(nums[i], nums[i + 1]) for i in range(0, len(nums), 2)]))
    return verbs, bounds


def cairo_path(ctx, verbs):
    ctx.new_path()
    last = (0.0, 0.0)
    for v, pts in verbs:
        p = [(x / 65536.0, y / 65536.0) for x, y in pts]
        if v == "move":
            ctx.move_to(*p[0])
        elif v == "line":
            ctx.line_to(*p[0])
        elif v == "quad":
            (cx, cy), (ex, ey) = p
            ctx.curve_to(last[0] + 2 / 3 * (cx - last[0]), last[1] + 2 / 3 * (cy - last[1]),
                         ex + 2 / 3 * (cx - ex), ey + 2 / 3 * (cy - ey), ex, ey)
        elif v == "cubic":
            ctx.curve_to(*p[0], *p[1], *p[2])
        elif v == "close":
            ctx.close_path()
        if p:
            last = p[-1]


def distance_to_polyline(point, poly):
    best = float("inf")
    for (ax, ay), (bx, by) in zip(poly, poly[1:]):
        dx, dy = bx - ax, by - ay
        n = dx * dx + dy * dy
        u = 0.0 if n == 0 else max(0.0, min(1.0, ((point[0] - ax) * dx + (point[1] - ay) * dy) / n))
        best = min(best, math.hypot(point[0] - ax - u * dx, point[1] - ay - u * dy))
    return best


def cairo_oval(ctx, l, t, r, b):
    """cairo's flattened whole oval (fine tolerance), as a closed polyline in pixels."""
    ctx.new_path()
    ctx.save()
    ctx.translate((l + r) / 2.0, (t + b) / 2.0)
    ctx.scale((r - l) / 2.0, (b - t) / 2.0)
    ctx.arc(0, 0, 1, 0, 2 * math.pi)
    ctx.restore()
    poly = [pts for kind, pts in ctx.copy_path_flat() if kind in (cairo.PATH_MOVE_TO,
                                                                   cairo.PATH_LINE_TO)]
    return poly + poly[:1]


def main():
    tool = sys.argv[1]
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, 4, 4)
    ctx = cairo.Context(surface)
    ctx.set_tolerance(0.0005)
    failures = 0

    ovals = [(10, 20, 110, 70), (0, 0, 1, 1), (-40.25, -10.5, 33.75, 90), (3, 3, 203.5, 4.5),
             (100, 100, 100.5, 300)]
    cases = []
    for o in ovals:
        fx = [px(v) for v in o]
        for ccw in (False, True):
            cases.append(("oval %s %s" % (" ".join(map(str, o)), "ccw" if ccw else ""),
                          oval(*fx, ccw), o))
        for start in (0, 30, -45, 400, 179.5):
            for sweep in (45, 45.5, 90, -90, 0, 0.5, 360, 200, -333):
                for centre in (False, True):
                    cases.append(("arc %s %s %s %s" % (" ".join(map(str, o)), start, sweep,
                                                       "centre" if centre else ""),
                                  arc(*fx, deg(start), deg(sweep), centre), o))
    for c in [("10", "10", "8u"), ("10", "10", "9u"), ("10", "10", "-9u"), ("50", "50", "20"),
              ("0", "0", "0.25"), ("-7.5", "3", "100")]:
        v = [int(x[:-1]) if x.endswith("u") else px(float(x)) for x in c]
        r = abs(v[2]) / 65536.0
        geom = (v[0] / 65536.0 - r, v[1] / 65536.0 - r, v[0] / 65536.0 + r, v[1] / 65536.0 + r)
        cases.append(("circle %s" % " ".join(c), circle(*v), geom if r > 8 / 65536 else None))
    for rr in [(0, 0, 40, 20, 5, 3), (0, 0, 40, 20, 20, 10), (0, 0, 40, 20, 30, 4),
               (0, 0, 40, 20, 0.0001, 5), (-5, -5, 5, 5, -1, 2), (1.5, 2.5, 91, 33, 7.25, 7.25)]:
        cases.append(("roundrect %s" % " ".join(map(str, rr)),
                      roundrect(*[px(v) for v in rr]), None))

    outputs, errors = run_scenes(tool, [c[0] + "\n" for c in cases])
    for (scene, want, geom), text in zip(cases, outputs):
        if text is None:
            print("%s: aglscene failed: %s" % (scene, errors))
            failures += 1
            continue
        got, bounds = parse_output(text)
        if text_of(got) != text_of(want):
            failures += 1
            print("%s: engine and model differ\n  engine %s\n  model  %s" %
                  (scene, text_of(got), text_of(want)))
            continue
        if not got:
            if bounds != [0, 0, 0, 0]:
                failures += 1
                print("%s: empty path with bounds %s" % (scene, bounds))
            continue
        # The exact bounds are cairo's extents of the same curves.
        cairo_path(ctx, got)
        ext = ctx.path_extents()
        if max(abs(a - b) for a, b in zip(ext, bounds)) > 1 / 64:
            failures += 1
            print("%s: bounds %s, cairo %s" % (scene, bounds, ext))
        # On-curve points of ovals and arcs lie on cairo's oval.
        if geom and (geom[2] - geom[0]) > 0.5 and (geom[3] - geom[1]) > 0.5:
            poly = cairo_oval(ctx, *geom)
            centre_pt = ((geom[0] + geom[2]) / 2, (geom[1] + geom[3]) / 2)
            for v, pts in got:
                if v in ("move", "quad"):
                    p = (pts[-1][0] / 65536.0, pts[-1][1] / 65536.0)
                    if math.hypot(p[0] - centre_pt[0], p[1] - centre_pt[1]) < 1e-3:
                        continue
                    d = distance_to_polyline(p, poly)
                    # An arc's points come from angles on the sine table's 1020 steps; an
                    # oval's from its exact eighths.
                    if d > (0.1 if scene.startswith("arc") else 0.05):
                        failures += 1
                        print("%s: point %s is %.4f px off cairo's oval" % (scene, p, d))
    print("%d scenes checked" % len(cases))

    # Transformed paths: their exact bounds against cairo's extents of the printed curves.
    transformed = ["oval 0 0 40 20\nrotate 30\n", "roundrect 0 0 50 30 8 6\nskew 0.25 0\n"
                   "translate 3 -4\n", "arc 0 0 40 40 10 250 centre\nscale 2 0.5\nrotate -70 20 20\n",
                   "circle 10 10 5\ncubic 40 -30 60 50 0 30\nrotate 45\n"]
    outputs, errors = run_scenes(tool, transformed)
    for scene, text in zip(transformed, outputs):
        if text is None:
            failures += 1
            print("%r: aglscene failed: %s" % (scene, errors))
            continue
        got, bounds = parse_output(text)
        cairo_path(ctx, got)
        ext = ctx.path_extents()
        if max(abs(a - b) for a, b in zip(ext, bounds)) > 1 / 64:
            failures += 1
            print("%r: bounds %s, cairo %s" % (scene, bounds, ext))
    # Bad scenes: "LINE: message" on standard error, exit status 1, nothing printed.
    bad = [("oval 0 0 10 10\n# fine\nsquare 1 2\n", "3: unknown command"),
           ("move 1 2\nline 1\n", "2: wrong arguments"),
           ("\n\ncircle 1 2 32768\n", "3: number out of range"),
           ("rect 0 0 1 1 cw\n", "1: wrong arguments"),
           ("line 1 2.5.5\n", "1: number out of range or malformed")]
    for scene, message in bad:
        with tempfile.NamedTemporaryFile("w", suffix=".scene", delete=False) as f:
            f.write(scene)
        out = subprocess.run([tool, "path", f.name], capture_output=True, text=True, check=False)
        os.unlink(f.name)
        if out.returncode != 1 or not out.stderr.startswith(message) or out.stdout:
            failures += 1
            print("%r: exit %d, stderr %r, stdout %r" % (scene, out.returncode, out.stderr,
                                                        out.stdout))
    if failures:
        sys.exit("%d failures" % failures)
    print("all equal")


if __name__ == "__main__":
    main()
