#!/usr/bin/env python3
"""Colour blitters and transfer modes of `aglscene render` against a model of their formulas,
exactly: every mode a scene can set (the Porter-Duff table with its source, the source-over
mode, saturation, XOR, invert; the source mode's 565 dithering serves only shaders and is a unit
test) on 32-bit, 565 and 8-bit canvases, with full coverage (fillrect) and
with the border coverage of a rectangle with fractional edges (antirect, whose coverage the
model computes from the same rounding rules), over a striped destination read back first.

usage: blend_model.py AGLSCENE"""
import os
import struct
import subprocess
import sys
import tempfile

W, H = 24, 8
STRIPES = [0xFFFF0000, 0x8000FF00, 0xFF0000FF, 0x40FFFFFF, 0xFFFFFF00, 0xC0804020, 0xFF000000, 0x20FF00FF]
COLOURS = [0xFF40C080, 0x80FF4020, 0x20A0A0FF]
MODES = ["none", "clear", "src", "dstover", "srcin", "dstin", "srcout", "dstout", "srcover",
         "saturation 0", "saturation 128", "xor 0x123456", "invert"]
ANTI = (0x4000, 0xC000, (W << 16) - 0x6666, (H << 16) - 0x3333)  # 16.16 edges


def premul(c):
    a = c >> 24
    r, g, b = (c >> 16) & 255, (c >> 8) & 255, c & 255
    return [((a + 1) * r) >> 8, ((a + 1) * g) >> 8, ((a + 1) * b) >> 8, a]


def lerp(d, s, c):
    return d + (((s - d) * (c + 1)) >> 8)


def pd(n, s, d):
    """Porter-Duff on four bytes [r, g, b, a]."""
    sA, dA = s[3], d[3]
    f = [lambda a, b: 0, lambda a, b: a, lambda a, b: a + ((b * (256 - sA)) >> 8),
         lambda a, b: b + ((a * (256 - dA)) >> 8), lambda a, b: (a * (dA + 1)) >> 8,
         lambda a, b: (b * (sA + 1)) >> 8, lambda a, b: (a * (256 - dA)) >> 8,
         lambda a, b: (b * (256 - sA)) >> 8][n]
    return [f(a, b) & 255 for a, b in zip(s, d)]


def pd8(n, s, d):
    return [0, s, s + ((d * (256 - s)) >> 8), d + ((s * (256 - d)) >> 8), (s * (d + 1)) >> 8,
            (d * (s + 1)) >> 8, (s * (256 - d)) >> 8, (d * (256 - s)) >> 8][n] & 255


def saturate(s, amount):
    a = amount + 1
    grey = (77 * s[0] + 151 * s[1] + 28 * s[2]) >> 8
    return [grey + ((a * (v - grey)) >> 8) for v in s[:3]]


PD_NAMES = ["clear", "src", "srcover", "dstover", "srcin", "dstin", "srcout", "dstout"]


def xfer32(mode, s, d, c, opaque):
    """One 32-bit pixel; c None for no coverage."""
    if mode == "invert":
        return [255 - v for v in d]
    if mode.startswith("xor"):
        x = int(mode.split()[1], 16)
        xs = [(x >> 16) & 255, (x >> 8) & 255, x & 255]
        if c == 0:
            return d
        return [d[i] ^ s[i] ^ xs[i] for i in range(3)] + [d[3]]
    if mode.startswith("saturation"):
        r, g, b = saturate(s, int(mode.split()[1]))
        if opaque and c is None:
            return [r & 255, g & 255, b & 255, 255]
        e = s[3]
        if c is not None:
            r, g, b, e = ((v * (c + 1)) >> 8 for v in (r, g, b, e))
        m = e + 1
        return [(d[i] + ((m * ([r, g, b][i] - d[i])) >> 8)) & 255 for i in range(3)] + [(d[3] * m) >> 8]
    if mode == "srcover":
        sA = s[3]
        if c is None:
            if sA == 0:
                return d
            return s if sA == 255 else pd(2, s, d)
        if c == 0 or sA == 0:
            return d
        if c == 255 and sA == 255:
            return s
        h = c + 1
        l = (h * sA) >> 8
        m = 256 - l
        return [(((h * s[i]) >> 8) + ((m * d[i]) >> 8)) & 255 for i in range(3)] + [(l + ((m * d[3]) >> 8)) & 255]
    n = PD_NAMES.index(mode)
    if c == 0:
        return d
    r = pd(n, s, d)
    if c is None or c == 255:
        return r
    return [lerp(d[i], r[i], c) & 255 for i in range(4)]


def xfer16_row(mode, s, row, covs, opaque):
    """A row of 565 pixels (r5, g6, b5) with one source colour; covs entries None or 0..255."""
    out = []
    for d, c in zip(row, covs):
        r5, g6, b5 = d
        if mode == "invert":
            out.append((31 - r5, 63 - g6, 31 - b5))
        elif mode.startswith("xor"):
            x = int(mode.split()[1], 16)
            if c == 0:
                out.append(d)
                continue
            sx = ((s[0] >> 3) ^ (x >> 19), (s[1] >> 2) ^ ((x >> 10) & 63), (s[2] >> 3) ^ ((x & 255) >> 3))
            out.append((r5 ^ sx[0], g6 ^ sx[1], b5 ^ sx[2]))
        elif mode.startswith("saturation"):
            r, g, b = saturate(s, int(mode.split()[1]))
            r, g, b, k = r >> 3, g >> 2, b >> 3, s[3] + 1
            if c is not None:
                r, g, b, k = ((v * (c + 1)) >> 8 for v in (r, g, b, k))
            out.append(((r5 + ((k * (r - r5)) >> 8)) & 31, (g6 + ((k * (g - g6)) >> 8)) & 63,
                        (b5 + ((k * (b - b5)) >> 8)) & 31))
        elif mode == "srcover":
            sA = s[3]
            if c is None:
                k = 256 - sA
                out.append(((((r5 * k) >> 8) + (s[0] >> 3)) & 31, (((g6 * k) >> 8) + (s[1] >> 2)) & 63,
                            (((b5 * k) >> 8) + (s[2] >> 3)) & 31))
            elif c == 255 and sA == 255:
                out.append((s[0] >> 3, s[1] >> 2, s[2] >> 3))
            else:
                h = c + 1
                m = 256 - ((h * sA) >> 8)
                out.append(((((h * s[0]) >> 11) + ((r5 * m) >> 8)) & 31, (((h * s[1]) >> 10) + ((g6 * m) >> 8)) & 63,
                            (((h * s[2]) >> 11) + ((b5 * m) >> 8)) & 31))
        else:
            out.append(d)  # the Porter-Duff family draws nothing on 565
    return out


def xfer8(mode, s, d, c):
    if mode == "invert":
        return 255 - d
    if mode.startswith("xor"):
        return d ^ s ^ 255
    if mode == "clear":
        return ((256 - c) * d) >> 8 if c is not None else 0
    n = PD_NAMES.index(mode)
    r = pd8(n, s, d)
    if mode == "srcover":  # the source-over mode: lerped by any coverage
        return r if c is None else lerp(d, r, c) & 255
    if c == 0:
        return d
    return r if c is None or c == 255 else lerp(d, r, c) & 255


def alpha_of(x):
    return x - (x >> 7)


def anti_coverage(l, t, r, b):
    """(x, y) -> coverage byte, or None where the inside is filled without coverage."""
    l8, t8, r8, b8 = ((v + 128) >> 8 for v in (l, t, r, b))
    F, L = t8 >> 8, b8 >> 8
    n = L - ((t8 + 255) >> 8)
    first, last = 255 - alpha_of(t8 & 255) if alpha_of(t8 & 255) else 0, alpha_of(b8 & 255)
    lc, rc = l8 >> 8, r8 >> 8
    m = rc - ((l8 + 255) >> 8)
    la = 255 - alpha_of(l8 & 255) if alpha_of(l8 & 255) else 0
    ra = alpha_of(r8 & 255)
    full_left = lc + 1 if la else lc
    cov = {}

    def partial(y, A):
        x = lc if la else full_left
        if la:
            cov[(x, y)] = (A * (la + 1)) >> 8
            x += 1
        for k in range(m):
            cov[(x + k, y)] = A
        x += m
        if ra:
            cov[(x, y)] = (A * (ra + 1)) >> 8

    top = F
    if first:
        partial(F, first)
        top = F + 1
    for y in range(top, top + max(n, 0)):
        if la:
            cov[(lc, y)] = la
        if ra:
            cov[(full_left + m, y)] = ra
        for x in range(full_left, full_left + m):
            cov[(x, y)] = None
    if last:
        partial(L, last)
    return cov


def unpack(fmt, data):
    rb = {"565": (2 * W + 3) & ~3, "a8": (W + 3) & ~3}.get(fmt, 4 * W)
    px = {}
    for y in range(H):
        for x in range(W):
            if fmt == "565":
                v = struct.unpack_from("<H", data, y * rb + 2 * x)[0]
                px[(x, y)] = (v >> 11, (v >> 5) & 63, v & 31)
            elif fmt == "a8":
                px[(x, y)] = data[y * rb + x]
            else:
                px[(x, y)] = list(data[y * rb + 4 * x:y * rb + 4 * x + 4])
    return px


def model(fmt, mode, colour, shape, before):
    s = premul(colour)
    opaque = s[3] == 255
    out = dict(before)
    if shape == "fillrect":
        cov = {(x, y): None for y in range(H) for x in range(W)}
    else:
        cov = anti_coverage(*ANTI)
    if mode == "none":
        if shape != "fillrect":
            return None
        a = colour >> 24
        for p in cov:
            d = before[p]
            if fmt == "565":
                if a == 255:
                    out[p] = (((colour >> 16) & 255) >> 3, ((colour >> 8) & 255) >> 2, (colour & 255) >> 3)
                elif a >= 7:
                    h = (a + 1) >> 3
                    src = (((colour >> 16) & 255) >> 3, ((colour >> 8) & 255) >> 2, (colour & 255) >> 3)
                    out[p] = tuple(((d[i] * (32 - h) + src[i] * h) >> 5) for i in range(3))
            elif fmt in ("argb32", "rgb32"):
                if a == 255:
                    out[p] = s[:3] + [255]
                else:
                    out[p] = [(s[i] + ((d[i] * (256 - a)) >> 8)) & 255 for i in range(4)]
            else:
                return None
        return out
    if fmt == "a8":
        if mode.startswith("saturation"):
            return "fails"
        for p, c in cov.items():
            out[p] = xfer8(mode, s[3], before[p], c)
        return out
    if fmt == "565":
        if mode.startswith("xor") and opaque:
            # The XOR blitter serves the rows without coverage: the same XOR per pixel.
            pass
        for y in range(H):
            xs = [x for x in range(W) if (x, y) in cov]
            if not xs:
                continue
            # Rows reach the mode in runs: whole rows for fillrect; for antirect the runs of
            # one coverage kind (the bordered columns, then the inside).
            runs, cur = [], [xs[0]]
            for x in xs[1:]:
                if (cov[(x, y)] is None) == (cov[(cur[-1], y)] is None) and x == cur[-1] + 1:
                    cur.append(x)
                else:
                    runs.append(cur)
                    cur = [x]
            runs.append(cur)
            for run in runs:
                res = xfer16_row(mode, s, [before[(x, y)] for x in run], [cov[(x, y)] for x in run], opaque)
                for x, v in zip(run, res):
                    out[(x, y)] = v
        return out
    for p, c in cov.items():
        out[p] = xfer32(mode, s, before[p], c, opaque)
    return out


def main():
    aglscene = sys.argv[1]
    errors = []
    with tempfile.TemporaryDirectory() as tmp:
        jobs, args = [], [aglscene, "render"]
        for fmt in ("argb32", "rgb32", "565", "a8"):
            bg = ["canvas %d %d %s 0xFF202020" % (W, H, fmt)]
            for i, c in enumerate(STRIPES):
                bg += ["colour 0x%08X" % c, "fillrect %d 0 %d %d" % (3 * i, 3 * i + 3, H)]
            base = os.path.join(tmp, "bg_%s" % fmt)
            open(base + ".txt", "w").write("\n".join(bg) + "\n")
            args += [base + ".txt", base + ".png", "--raw", base + ".bin"]
            for mode in MODES:
                for colour in COLOURS:
                    for shape in ("fillrect", "antirect"):
                        name = os.path.join(tmp, "%s_%s_%08X_%s" % (fmt, mode.replace(" ", "_"), colour, shape))
                        draw = "fillrect 0 0 %d %d" % (W, H) if shape == "fillrect" else \
                            "antirect %du %du %du %du" % ANTI
                        text = bg + ["xfer " + mode, "colour 0x%08X" % colour, draw]
                        open(name + ".txt", "w").write("\n".join(text) + "\n")
                        jobs.append((fmt, mode, colour, shape, base, name))
        p = subprocess.run(args, capture_output=True, text=True)
        if p.returncode != 0:
            print("background scenes failed: " + p.stderr)
            return 1
        befores = {fmt: unpack(fmt, open(os.path.join(tmp, "bg_%s.bin" % fmt), "rb").read())
                   for fmt in ("argb32", "rgb32", "565", "a8")}
        ok, fails = [], []
        for j in jobs:
            want = model(j[0], j[1], j[2], j[3], befores[j[0]])
            if want == "fails":
                fails.append(j)
            elif want is not None:
                ok.append((j, want))
        for start in range(0, len(ok), 150):
            a = [aglscene, "render"]
            for j, _ in ok[start:start + 150]:
                a += [j[5] + ".txt", j[5] + ".png", "--raw", j[5] + ".bin"]
            p = subprocess.run(a, capture_output=True, text=True)
            if p.returncode != 0:
                print("aglscene failed: " + p.stderr)
                return 1
        for (fmt, mode, colour, shape, base, f), want in ok:
            got = unpack(fmt, open(f + ".bin", "rb").read())
            norm = lambda v: v if isinstance(v, int) else tuple(v)
            bad = [q for q in want if norm(want[q]) != norm(got[q])]
            if bad:
                q = bad[0]
                errors.append("%s %s 0x%08X %s: %d pixels differ, first %s: got %s, model %s (was %s)" % (
                    fmt, mode, colour, shape, len(bad), q, norm(got[q]), norm(want[q]), norm(befores[fmt][q])))
        for fmt, mode, colour, shape, base, f in fails:
            p = subprocess.run([aglscene, "render", f + ".txt", f + ".png"], capture_output=True, text=True)
            if p.returncode == 0 or "(S32, 5000)" not in p.stderr:
                errors.append("%s %s: expected the engine's failure 5000, got %r" % (fmt, mode, p.stderr))
        count = len(ok) + len(fails)
    for e in errors[:40]:
        print(e)
    print("blend model: %d drawings, %d differ" % (count, len(errors)))
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
