#!/usr/bin/env python3
"""The graphics library against an independent per-pixel model.

1. grl_probe prints every converter of the format matrix on a table of colours, blends of ARGB
   pixels through the 16-bit, ARGB and xRGB renderers and YUV conversions; each is recomputed here
   with numpy from the rules of the pixel formats and the renderers.
2. Every scene in SCENES is rendered by grlscene; the PNG read back must equal the golden PNG
   beside the scene (NAME.png), and scenes with an "# expect X Y VALUE" line must hold VALUE
   (the raw pixel word) at (X, Y).

usage: model_test.py GRL_PROBE GRLSCENE SCENES OUTDIR [--update]
"""
import os
import struct
import subprocess
import sys
import zlib

import numpy as np

U32 = np.uint64  # room for the products before masking

# Pixel formats: kind, masks, shifts, widths (channels 0..3), as the format table gives them.
FORMATS = {
    1: ([2, 0, 0, 0], [0, 0, 0, 0], [0, 0, 0, 0]),
    2: ([1, 0, 0, 0], [0, 0, 0, 0], [1, 0, 0, 0]),
    3: ([0x100, 0, 0, 0], [0, 0, 0, 0], [0, 0, 0, 0]),
    4: ([0xFF, 0, 0, 0], [0, 0, 0, 0], [8, 0, 0, 0]),
    5: ([0, 0x07, 0x38, 0xC0], [0, 0, 3, 6], [0, 3, 3, 2]),
    6: ([0, 0xF800, 0x07E0, 0x001F], [0, 11, 5, 0], [0, 5, 6, 5]),
    7: ([0xFFFF, 0, 0, 0], [0, 0, 0, 0], [16, 0, 0, 0]),
    8: ([0, 0xF000, 0x0780, 0x001E], [0, 12, 7, 1], [0, 4, 4, 4]),
    9: ([0, 0xF800, 0x07E0, 0x001F], [0, 11, 5, 0], [0, 5, 6, 5]),
    10: ([0, 0xFF0000, 0xFF00, 0xFF], [0, 16, 8, 0], [0, 8, 8, 8]),
    11: ([0xFF000000, 0xFF0000, 0xFF00, 0xFF], [24, 16, 8, 0], [8, 8, 8, 8]),
    12: ([0, 0xFF0000, 0xFF00, 0xFF], [0, 16, 8, 0], [0, 8, 8, 8]),
    14: ([0, 0xFF, 0xFF, 0xFF], [0, 0, 8, 16], [0, 8, 8, 8]),
}
NONE = ([0] * 4, [0] * 4, [0] * 4)


def shl(v, n):
    """A 32-bit left shift; counts of 32 or more (or below 0, as unsigned) give 0."""
    return np.zeros_like(v) if n < 0 or n >= 32 else (v << U32(n)) & U32(0xFFFFFFFF)


def shr(v, n):
    return np.zeros_like(v) if n < 0 or n >= 32 else v >> U32(n)


def convert(s, d, v):
    sm, ss, sw = FORMATS.get(s, NONE)
    dm, ds, dw = FORMATS.get(d, NONE)
    out = np.zeros_like(v)
    for i in range(4):
        if sw[i] == 0 or dw[i] == 0:  # an absent channel contributes 0
            continue
        c = (v & U32(sm[i])) >> U32(ss[i])
        e = shl(c, 8 - sw[i])
        e = e | shr(e, sw[i])
        n = shr(e, 8 - dw[i])
        out |= shl(n, ds[i]) & U32(dm[i])
    return out


def widen565(p):
    r = ((p >> U32(13)) | ((p >> U32(11)) << U32(3))) & U32(0xFF)
    g = (((p >> U32(5)) << U32(2)) & U32(0xFF)) | ((p >> U32(9)) & U32(3))
    b = ((p << U32(3)) & U32(0xFF)) | ((p >> U32(2)) & U32(7))
    return r, g, b


def comps(c):
    return (c >> U32(16)) & U32(0xFF), (c >> U32(8)) & U32(0xFF), c & U32(0xFF)


def weight(s, al):
    a_s = s >> U32(24)
    full = (a_s == 255) & (al == 255)
    w = (a_s * (al + U32(1))) >> U32(8)
    return a_s, full, w


def alpha16(s, d, al):
    a_s, full, w = weight(s, al)
    sr, sg, sb = comps(s)
    dr, dg, db = widen565(d)
    nw = U32(255) - w
    tr = w * sr + nw * dr + U32(255)
    tg = w * sg + nw * dg + U32(255)
    tb = w * sb + nw * db + U32(255)
    blend = (tr & U32(0xF800)) | ((tg >> U32(5)) & U32(0x07E0)) | ((tb >> U32(11)) & U32(0x1F))
    store = ((s >> U32(8)) & U32(0xF800)) | ((s >> U32(5)) & U32(0x07E0)) | ((s >> U32(3)) & U32(0x1F))
    out = np.where(full, store, blend)
    return np.where((a_s == 0) | (~full & (w == 0)), d, out)


def alpha32(s, d, al):
    a_s, full, l = weight(s, al)
    ad = d >> U32(24)
    A = (l + (((U32(255) - l) * ad) >> U32(8))) & U32(0xFF)
    out = A << U32(24)
    for sh in (16, 8, 0):
        cs = (s >> U32(sh)) & U32(0xFF)
        cd = (d >> U32(sh)) & U32(0xFF)
        x = (l * cs + (U32(255) - l) * cd + U32(255)) >> U32(8)
        c = np.where(x > A, U32(255), (x * U32(256)) // (A + U32(1)))
        out |= (c & U32(0xFF)) << U32(sh)
    out = np.where(full, s, out)
    return np.where((a_s == 0) | (~full & (l == 0)), d, out)


def alpha_rgb(s, d, al):
    a_s, full, l = weight(s, al)
    out = np.zeros_like(s)
    for sh in (16, 8, 0):
        cs = (s >> U32(sh)) & U32(0xFF)
        cd = (d >> U32(sh)) & U32(0xFF)
        out |= (((l * cs + (U32(255) - l) * cd + U32(255)) >> U32(8)) & U32(0xFF)) << U32(sh)
    out = np.where(full, s, out)
    return np.where((a_s == 0) | (~full & (l == 0)), d, out)


def yuv(Y, U, V):
    Y, U, V = (x.astype(np.int64) for x in (Y, U, V))
    y = 9576 * Y
    r = y + 13123 * V - 1832960
    g = y - 3218 * U - 6686 * V + 1114496
    b = y + 16591 * U - 2276864

    def field(v, shift, mx):
        return np.where(v < 0, 0, np.where(v > 0x1FFFFF, mx, v >> shift))

    return (field(r, 16, 31) << 11) | (field(g, 15, 63) << 5) | field(b, 16, 31)


def check_probe(probe):
    out = subprocess.run([probe], check=True, capture_output=True, text=True).stdout
    rows = {}
    for line in out.splitlines():
        f = line.split()
        rows.setdefault(f[0], []).append([int(x) for x in f[1:]])
    failures = 0
    conv = np.array(rows["convert"], dtype=U32)
    for s in range(18):
        for d in range(18):
            sel = conv[(conv[:, 0] == s) & (conv[:, 1] == d)]
            want = convert(s, d, sel[:, 2])
            bad = np.nonzero(want != sel[:, 3])[0]
            for i in bad[:3]:
                print(f"convert {s}->{d} of {sel[i, 2]:#x}: library {sel[i, 3]:#x}, model {want[i]:#x}")
            failures += len(bad)
    for name, model in (("alpha16", alpha16), ("alpha32", alpha32), ("alphaRGB", alpha_rgb)):
        t = np.array(rows[name], dtype=U32)
        want = model(t[:, 0], t[:, 1], t[:, 2])
        bad = np.nonzero(want != t[:, 3])[0]
        for i in bad[:5]:
            print(f"{name} src {t[i, 0]:#x} dst {t[i, 1]:#x} alpha {t[i, 2]}: library {t[i, 3]:#x}, model {want[i]:#x}")
        failures += len(bad)
    t = np.array(rows["yuv"], dtype=np.int64)
    want = yuv(t[:, 0], t[:, 1], t[:, 2])
    bad = np.nonzero(want != t[:, 3])[0]
    for i in bad[:5]:
        print(f"yuv {t[i, :3]}: library {t[i, 3]:#x}, model {want[i]:#x}")
    failures += len(bad)
    # The table's own examples, as a check of the model itself.
    v = lambda x: np.array([x], dtype=U32)
    assert alpha16(v(0xFFFFFFFF), v(0), v(128))[0] == 0x8410
    assert alpha16(v(0x80FFFFFF), v(0), v(255))[0] == 0x8410
    assert alpha32(v(0x80FF0000), v(0xFF000000), v(255))[0] == 0xFE800000
    assert alpha_rgb(v(0x80FF0000), v(0), v(255))[0] == 0x00800000
    assert convert(6, 8, v(0xFFFF))[0] == 0xF79E and convert(14, 11, v(0x123456))[0] == 0x560000
    assert yuv(np.array([235]), np.array([128]), np.array([128]))[0] == 0xFFFF
    print(f"probe: {len(conv)} conversions, {3 * len(rows['alpha16'])} blends, {len(t)} YUV values")
    return failures


def read_png(path):
    """Width, height, channels and the pixel rows of a non-interlaced 8-bit RGB(A) PNG."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat, w = 8, b"", 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6)
            ch = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    raw = zlib.decompress(idat)
    stride = w * ch
    img = np.zeros((h, stride), dtype=np.int32)
    prev = np.zeros(stride, dtype=np.int32)
    for y in range(h):
        f = raw[y * (stride + 1)]
        line = np.frombuffer(raw, dtype=np.uint8, count=stride, offset=y * (stride + 1) + 1).astype(np.int32)
        if f == 0:
            img[y] = prev = line
            continue
        out = np.zeros(stride, dtype=np.int32)
        for x in range(stride):
            a = out[x - ch] if x >= ch else 0
            b = prev[x]
            c = prev[x - ch] if x >= ch else 0
            if f == 0:
                p = 0
            elif f == 1:
                p = a
            elif f == 2:
                p = b
            elif f == 3:
                p = (a + b) // 2
            else:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                p = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
            out[x] = (line[x] + p) & 0xFF
        img[y] = out
        prev = out
    return img.reshape(h, w, ch)


def check_scenes(grlscene, scenes, outdir, update):
    os.makedirs(outdir, exist_ok=True)
    failures = 0
    names = sorted(n[:-6] for n in os.listdir(scenes) if n.endswith(".scene"))
    for name in names:
        scene = os.path.join(scenes, name + ".scene")
        png = os.path.join(outdir, name + ".png")
        raw = os.path.join(outdir, name + ".raw")
        r = subprocess.run([grlscene, scene, png, "--raw", raw], capture_output=True, text=True)
        if r.returncode != 0:
            print(f"{name}: grlscene failed: {r.stderr.strip()}")
            failures += 1
            continue
        golden = os.path.join(scenes, name + ".png")
        if update:
            with open(png, "rb") as a, open(golden, "wb") as b:
                b.write(a.read())
        got = read_png(png)
        want = read_png(golden) if os.path.exists(golden) else None
        if want is None or got.shape != want.shape or (got != want).any():
            diff = "missing" if want is None else (
                "shape" if got.shape != want.shape else f"{int((got != want).any(axis=2).sum())} pixels")
            print(f"{name}: differs from its golden picture ({diff})")
            failures += 1
        lines = open(scene).read().splitlines()
        canvas = next(l for l in lines if l.startswith("canvas"))
        w, h, fmt = canvas.split()[1:4]
        words = np.fromfile(raw, dtype=np.uint16 if fmt == "565" else np.uint32).reshape(int(h), int(w))
        for line in lines:
            if line.startswith("# expect "):
                x, y, value = (int(t, 0) for t in line.split()[2:5])
                if int(words[y, x]) != value:
                    print(f"{name}: pixel {x},{y} is {int(words[y, x]):#x}, expected {value:#x}")
                    failures += 1
    print(f"scenes: {len(names)} rendered")
    return failures


def main():
    args = [a for a in sys.argv[1:] if a != "--update"]
    probe, grlscene, scenes, outdir = args
    failures = check_probe(probe) + check_scenes(grlscene, scenes, outdir, "--update" in sys.argv)
    print("FAILED" if failures else "ok")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
