#!/usr/bin/env python3
"""Sprites, images and bitmap shaders of `aglscene render` against a model of their pixel rules
written with Python's integers and numpy: 565, RGB32, ARGB32 and indexed sources at alpha 255 and
0x80 onto 565 and 32-bit canvases over seeded destinations, partly off-canvas sprites, the
transparent index on both depths, integer translations of `image` equal to `sprite`, whole-number
up-scales nearest and bilinear, repeat and mirror bitmap shaders, and masks drawn onto 8-bit alpha
canvases by the opaque, alpha and shader blitters. Every comparison is exact.

usage: image_model.py AGLSCENE"""
import os
import random
import subprocess
import sys
import tempfile

import numpy as np

W, H = 24, 18


def run(tool, scenes):
    """Renders each scene; its canvas as stored (a numpy array of the pixel words)."""
    out = []
    with tempfile.TemporaryDirectory() as tmp:
        args = []
        for i, s in enumerate(scenes):
            name = os.path.join(tmp, "%04d.scene" % i)
            with open(name, "w") as f:
                f.write(s)
            args += [name, name + ".png", "--raw", name + ".raw"]
        r = subprocess.run([tool, "render"] + args, capture_output=True, text=True, check=False)
        if r.returncode != 0:
            raise SystemExit("aglscene render failed: " + r.stderr + r.stdout)
        for i, s in enumerate(scenes):
            fmt = s.split("\n", 1)[0].split()[3]
            data = open(os.path.join(tmp, "%04d.scene.raw" % i), "rb").read()
            if fmt == "565":
                a = np.frombuffer(data, dtype="<u2").reshape(H, -1)[:, :W]
            elif fmt in ("a8", "index8"):
                a = np.frombuffer(data, dtype=np.uint8).reshape(H, -1)[:, :W]
            else:
                a = np.frombuffer(data, dtype="<u4").reshape(H, -1)[:, :W]
            out.append(a.astype(np.int64))
    return out


def bitmap_lines(name, fmt, pix):
    lines = ["bitmap %s %d %d %s" % (name, pix.shape[1], pix.shape[0], fmt)]
    for row in pix:
        lines.append("row %s %s" % (name, " ".join("%X" % int(v) for v in row)))
    return lines


def premul(rng, n):
    out = []
    for _ in range(n):
        a = rng.choice([0, 255, rng.randrange(256), rng.randrange(256)])
        c = [rng.randrange(a + 1) for _ in range(3)]
        out.append(a << 24 | c[2] << 16 | c[1] << 8 | c[0])
    return out


def ch(p, k):
    return (p >> (8 * k)) & 255


def pack(r, g, b, a):
    return (a & 255) << 24 | (b & 255) << 16 | (g & 255) << 8 | (r & 255)


def ex565(p):
    r, g, b = p >> 11, (p >> 5) & 63, p & 31
    return pack(r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2, 255)


def q565(r, g, b):
    return ((r >> 3) & 31) << 11 | ((g >> 2) & 63) << 5 | ((b >> 3) & 31)


def mix(d, c, s):
    return d + ((s * (c - d)) >> 8)


def sprite_pixel(dev, cfg, src, dst, s, palette, transparent):
    """One pixel of the sprite rules (s = alpha + 1)."""
    opaque = s == 256
    if cfg == "index8":
        if src == transparent:
            return dst
        e = palette[src] if src < len(palette) else 0
        if dev == "565":
            if opaque:
                return q565(ch(e, 0), ch(e, 1), ch(e, 2))
            w = (s * (ch(e, 3) + 1)) >> 8
            return ((mix(dst >> 11, ch(e, 0) >> 3, w) & 31) << 11 | (mix((dst >> 5) & 63, ch(e, 1) >> 2, w) & 63) << 5
                    | (mix(dst & 31, ch(e, 2) >> 3, w) & 31))
        if opaque:
            return e
        c = (s * (ch(e, 3) + 1)) >> 8
        return pack(*[mix(ch(dst, k), ch(e, k), c) for k in range(4)])
    if cfg == "565":
        if dev == "565":
            if opaque:
                return src
            w = s >> 3

            def spread(p):
                return (p & 0xF81F) | (p & 0x07C0) << 15
            t = ((w * spread(src)) >> 5) + (((32 - w) * spread(dst)) >> 5)
            return (t & 0xF81F) | ((t >> 15) & 0x07C0)
        e = ex565(src)
        if opaque:
            return e
        dA = ch(dst, 3)
        return pack(*[mix(ch(dst, k), ch(e, k), s) for k in range(3)], dA + (((255 - dA) * s) >> 8))
    alpha = cfg == "argb32"
    A = ch(src, 3) if alpha else 255
    if dev == "565":
        if alpha and A == 0:
            return dst
        d8 = [ch(ex565(dst), k) for k in range(3)]
        sc = [ch(src, k) for k in range(3)]
        if opaque:
            if not alpha or A == 255:
                return q565(*sc)
            return q565(*[sc[k] + (((256 - A) * d8[k]) >> 8) for k in range(3)])
        if not alpha:
            dq = [dst >> 11, (dst >> 5) & 63, dst & 31]
            sq = [sc[0] >> 3, sc[1] >> 2, sc[2] >> 3]
            o = [mix(dq[k], sq[k], s) for k in range(3)]
            return (o[0] & 31) << 11 | (o[1] & 63) << 5 | (o[2] & 31)
        o = [d8[k] + (((sc[k] + ((d8[k] * (256 - A)) >> 8) - d8[k]) * s) >> 8) for k in range(3)]
        return q565(*o)
    if not alpha:
        if opaque:
            return src | 0xFF000000
        v = s - 1 if s > 128 else s
        dA = ch(dst, 3)
        return pack(*[mix(ch(dst, k), ch(src, k), s) for k in range(3)], v + dA - ((v * (dA + 1)) >> 8))
    if A == 0:
        return dst
    k = 256 - A
    if opaque:
        if A == 255:
            return src
        return pack(*[ch(src, c) + ((ch(dst, c) * k) >> 8) for c in range(4)])
    return pack(*[ch(dst, c) + (((ch(src, c) + ((ch(dst, c) * k) >> 8) - ch(dst, c)) * s) >> 8) for c in range(4)])


def random_source(rng, cfg, w, h):
    if cfg == "565":
        return np.array([[rng.randrange(65536) for _ in range(w)] for _ in range(h)])
    if cfg == "rgb32":
        return np.array([[rng.randrange(1 << 32) for _ in range(w)] for _ in range(h)])
    if cfg == "argb32":
        return np.array([premul(rng, w) for _ in range(h)])
    return np.array([[rng.randrange(6) for _ in range(w)] for _ in range(h)])


def sprite_cases(rng):
    cases = []
    for dev in ("565", "argb32"):
        for cfg in ("565", "rgb32", "argb32", "index8"):
            for a in (255, 0x80):
                for pos in ((3, 2), (-5, -5), (W - 4, H - 3)):
                    cases.append((dev, cfg, a, pos))
    scenes, models = [], []
    for dev, cfg, a, (x, y) in cases:
        bg = random_source(rng, "565" if dev == "565" else "argb32", W, H)
        src = random_source(rng, cfg, 9, 7)
        lines = ["canvas %d %d %s 0x00000000" % (W, H, dev)]
        # The background: copied by the 565 copy member, or through the source mode.
        lines += bitmap_lines("bg", "565" if dev == "565" else "argb32", bg)
        lines += ["sprite bg 0 0"] if dev == "565" else ["xfer src", "sprite bg 0 0", "xfer none"]
        lines += bitmap_lines("s", cfg, src)
        palette, transparent = [], -1
        if cfg == "index8":
            palette = premul(rng, 6)
            transparent = rng.randrange(6)
            lines += ["palette s " + " ".join("%X" % p for p in palette), "transparent s %d" % transparent]
        lines.append("sprite s %d %d %d" % (x, y, a))
        scenes.append("\n".join(lines) + "\n")
        want = bg.copy()
        for sy in range(src.shape[0]):
            for sx in range(src.shape[1]):
                dx, dy = x + sx, y + sy
                if 0 <= dx < W and 0 <= dy < H:
                    want[dy, dx] = sprite_pixel(dev, cfg, int(src[sy, sx]), int(bg[dy, dx]), a + 1, palette,
                                                transparent)
        models.append(("sprite %s on %s alpha %d at (%d, %d)" % (cfg, dev, a, x, y), want))
    return scenes, models


def scale_cases(rng):
    """Up-scales of an RGB32 bitmap by (2, 4) through the bitmap blitters and a bitmap shader,
    nearest and filtered; the model maps each device pixel's centre (nearest) or corner
    (filtered) through the exact inverse."""
    scenes, models = [], []
    src = random_source(rng, "rgb32", 5, 4)
    sw, sh = 5, 4

    def sample(fx, fy, filt, tile):
        if not filt:
            ix, iy = fx >> 16, fy >> 16  # the pixel under the mapped centre
        else:
            ix, iy = fx >> 16, fy >> 16
        ix, iy = tile(ix, sw), tile(iy, sh)
        if not filt:
            return int(src[iy, ix]) | 0xFF000000
        u, v = (fx >> 14) & 3, (fy >> 14) & 3
        ix1 = ix + 1 if ix + 1 < sw else ix
        iy1 = iy + 1 if iy + 1 < sh else iy
        p = [int(src[iy, ix]), int(src[iy, ix1]), int(src[iy1, ix]), int(src[iy1, ix1])]
        wt = [(4 - u) * (4 - v), u * (4 - v), (4 - u) * v, u * v]
        return pack(*[sum(ch(p[i], k) * wt[i] for i in range(4)) >> 4 for k in range(3)], 255)

    def clamp(v, n):
        return min(max(v, 0), n - 1)

    def repeat(v, n):
        return v % n

    def mirror(v, n):
        r = v % (2 * n) if v >= 0 else -((-v) % (2 * n))
        if r < 0:
            r = -r - 1
        return 2 * n - 1 - r if r >= n else r

    for filt in (False, True):
        # The image: nearest members clamp, the filtered RGB32 member leaves pixels outside.
        lines = ["canvas %d %d argb32 0xFF000000" % (W, H)] + bitmap_lines("s", "rgb32", src)
        lines += ["filter %s" % ("on" if filt else "off"), "scale 2 4", "image s 1 0"]
        scenes.append("\n".join(lines) + "\n")
        want = np.full((H, W), 0xFF000000, dtype=np.int64)
        for y in range(H):
            for x in range(W):
                fx, fy = ((x - 2) * 0x8000, y * 0x4000) if filt else ((2 * x - 3) * 0x4000, (2 * y + 1) * 0x2000)
                if 2 <= x < 2 + 2 * sw and y < 4 * sh:
                    want[y, x] = sample(fx, fy, filt, clamp)
        models.append(("image x2 x4 %s" % ("filtered" if filt else "nearest"), want))
        for name, tile in (("repeat", repeat), ("mirror", mirror)):
            lines = ["canvas %d %d argb32 0xFF000000" % (W, H)] + bitmap_lines("s", "rgb32", src)
            lines += ["filter %s" % ("on" if filt else "off"), "shader bitmap s " + name, "scale 2 2",
                      "rect -20 -20 40 40", "draw"]
            scenes.append("\n".join(lines) + "\n")
            want = np.zeros((H, W), dtype=np.int64)
            for y in range(H):
                for x in range(W):
                    c = 0 if filt else 0x4000  # nearest samples at the pixel's centre
                    want[y, x] = sample(x * 0x8000 + c, y * 0x8000 + c, filt, tile)
            models.append(("shader %s x2 %s" % (name, "filtered" if filt else "nearest"), want))
    return scenes, models


def a8_cases(rng):
    """Masks onto 8-bit alpha canvases over a seeded background: the opaque blitter (255), the
    alpha blitter without coverage (alpha 128) and with anti-aliased coverage, the shader
    blitter over an ARGB32 bitmap's alphas (source-over)."""
    scenes, models = [], []
    bg = np.array([[rng.randrange(256) for _ in range(W)] for _ in range(H)])
    base = ["canvas %d %d a8 0x00000000" % (W, H)] + bitmap_lines("bg", "a8", bg) + ["xfer src", "sprite bg 0 0",
                                                                                      "xfer none"]
    # Opaque and alpha 128 rectangles without coverage.
    for colour, name in ((0xFF000000, "opaque"), (0x80000000, "alpha 128")):
        scenes.append("\n".join(base + ["colour 0x%08X" % colour, "fillrect 3 2 15 9"]) + "\n")
        want = bg.copy()
        a = colour >> 24
        for y in range(2, 9):
            for x in range(3, 15):
                want[y, x] = 255 if a == 255 else a + (((256 - a) * int(bg[y, x])) >> 8)
        models.append(("a8 %s rectangle" % name, want))
    # Coverage: the circle's coverage read from an empty canvas, then laid at alpha 128.
    cover = ["canvas %d %d a8 0x00000000" % (W, H), "colour 0xFF000000", "aa on", "circle 11 9 6.3", "draw"]
    scenes.append("\n".join(cover) + "\n")
    models.append(("a8 coverage", None))
    scenes.append("\n".join(base + ["colour 0x80000000", "aa on", "circle 11 9 6.3", "draw"]) + "\n")
    models.append(("a8 alpha 128 with coverage", "cover"))
    # The shader blitter: an ARGB32 bitmap's alphas, source-over onto the background.
    src = np.array([premul(rng, W) for _ in range(H)])
    scenes.append("\n".join(base + bitmap_lines("s", "argb32", src) + ["shader bitmap s clamp",
                                                                      "fillrect 0 0 %d %d" % (W, H)]) + "\n")
    want = bg.copy()
    for y in range(H):
        for x in range(W):
            s, d = int(src[y, x]) >> 24, int(bg[y, x])
            want[y, x] = (s + ((d * (256 - s)) >> 8)) & 255
    models.append(("a8 shader source-over", want))
    return scenes, models, bg


def translation_cases(rng):
    """`image` at whole-pixel translations draws as `sprite` does."""
    scenes = []
    for cfg in ("565", "argb32", "index8"):
        src = random_source(rng, cfg, 7, 5)
        common = ["canvas %d %d 565 0xFF336699" % (W, H)] + bitmap_lines("s", cfg, src)
        for x, y in ((4, 3), (-2, 6)):
            scenes.append(("image %s at (%d, %d)" % (cfg, x, y), "\n".join(common + ["image s %d %d" % (x, y)]) + "\n",
                           "\n".join(common + ["sprite s %d %d" % (x, y)]) + "\n"))
    return scenes


def main():
    tool = sys.argv[1]
    rng = random.Random(83)
    scenes, models = sprite_cases(rng)
    s2, m2 = scale_cases(rng)
    s3, m3, bg = a8_cases(rng)
    trans = translation_cases(rng)
    all_scenes = scenes + s2 + s3 + [t[1] for t in trans] + [t[2] for t in trans]
    images = run(tool, all_scenes)
    failures = []
    coverage = None
    for (name, want), got in zip(models + m2 + m3, images):
        if want is None:
            coverage = got
            continue
        if isinstance(want, str):
            want = bg.copy()
            for y in range(H):
                for x in range(W):
                    c = int(coverage[y, x])
                    k = (129 * c) >> 8
                    d = int(bg[y, x])
                    want[y, x] = d + k - ((k * (d + 1)) >> 8)
        bad = np.argwhere(got != want)
        if len(bad):
            y, x = bad[0]
            failures.append("%s: %d pixels differ, first (%d, %d) ours %X model %X" %
                            (name, len(bad), x, y, int(got[y, x]), int(want[y, x])))
    n = len(models + m2 + m3)
    for i, (name, _, _) in enumerate(trans):
        a, b = images[n + i], images[n + len(trans) + i]
        if not np.array_equal(a, b):
            failures.append("%s differs from the sprite" % name)
    if coverage is None or coverage.max() != 255 or coverage.min() != 0 or len(np.unique(coverage)) < 5:
        failures.append("the coverage canvas holds no anti-aliased circle")
    # Bitmap data are checked against the declared size.
    for bad in ("bitmap b 3 2 565\nrow b 1 2\n", "bitmap b 3 2 565\nrow b 1 2 3 4\n",
                "bitmap b 2 1 565\nrow b 1 2\nrow b 1 2\n", "bitmap b 2 2 565\nrow b 1 2\nsprite b 0 0\n",
                "bitmap b 2 1 a8\nrow b 100 2\n", "bitmap b 2 1 565\ntransparent b 3\n",
                "bitmap b 2 1 a8\nrow b 1 2\nsprite b 0 0\n", "sprite nothing 0 0\n"):
        with tempfile.TemporaryDirectory() as tmp:
            name = os.path.join(tmp, "bad.scene")
            with open(name, "w") as f:
                f.write("canvas 8 8 565\n" + bad)
            r = subprocess.run([tool, "render", name, name + ".png"], capture_output=True, text=True, check=False)
            if r.returncode != 1 or not r.stderr:
                failures.append("%r: status %d" % (bad, r.returncode))
    for f in failures:
        print(f)
    print("%d image scenes compared with the model, %d translations with sprites" % (n, len(trans)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
