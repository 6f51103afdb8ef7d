#!/usr/bin/env python3
"""PNG decoding beside Debian's own readers: fixtures of every colour type and depth, tRNS and
Adam7 interlacing made by ImageMagick's convert, decoded by `browse image` at scales 1, 2, 4 and 8
and compared with netpbm's pngtopam of the same file: pixel (x, y) of scale N is the reference's
(N x, N y); opaque pixels are exact, translucent ones after the decoder's premultiplying (each
colour times alpha + 1, shifted by 8, stored with alpha + 1) and browse's un-premultiplying.

usage: png_peer_test.py BROWSE CONVERT PNGTOPAM (exit 77 when a peer is missing)
       png_peer_test.py --make CONVERT DIR: only writes the fixtures (NAME.png) into DIR"""
import os
import struct
import subprocess
import sys
import tempfile

W, H = 37, 29  # odd sizes: the last column and row of each scale are the floor's


def source_images(d):
    rgba, rgb = bytearray(), bytearray()
    for y in range(H):
        for x in range(W):
            a = 255 if x < 20 else (x * 13 + y * 5) & 255
            rgba += bytes(((x * 7) & 255, (y * 9) & 255, (x * y) & 255, a))
            if 5 <= x < 9 and 5 <= y < 9:
                rgb += bytes((255, 0, 0))  # the block that tRNS makes transparent
            else:
                rgb += bytes(((x * 7) & 255, (y * 9) & 255, max(1, (x * y) & 255)))
    with open(os.path.join(d, "src.pam"), "wb") as f:
        f.write(b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" % (W, H))
        f.write(rgba)
    with open(os.path.join(d, "rgb.ppm"), "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (W, H) + rgb)


GREY = ["-colorspace", "gray"]
# name, source, convert arguments, (colour type, depth, tRNS) the file must have
FIXTURES = [
    ("g1", "rgb.ppm", GREY + ["-threshold", "50%", "-depth", "1", "-define", "png:color-type=0",
                              "-define", "png:bit-depth=1"], (0, 1, False)),
    ("g2", "rgb.ppm", GREY + ["-depth", "2", "-define", "png:color-type=0", "-define", "png:bit-depth=2"], (0, 2, False)),
    ("g4", "rgb.ppm", GREY + ["-depth", "4", "-define", "png:color-type=0", "-define", "png:bit-depth=4"], (0, 4, False)),
    ("g8", "rgb.ppm", GREY + ["-depth", "8", "-define", "png:color-type=0"], (0, 8, False)),
    ("g16", "rgb.ppm", GREY + ["-depth", "16", "-define", "png:color-type=0", "-define", "png:bit-depth=16"], (0, 16, False)),
    ("gtrns", "rgb.ppm", GREY + ["-depth", "8", "-transparent", "black", "-define", "png:color-type=0"], (0, 8, True)),
    ("ga8", "src.pam", GREY + ["-define", "png:color-type=4"], (4, 8, False)),
    ("ga16", "src.pam", GREY + ["-depth", "16", "-define", "png:color-type=4", "-define", "png:bit-depth=16"], (4, 16, False)),
    ("rgb8", "rgb.ppm", ["PNG24:"], (2, 8, False)),
    ("rgb16", "rgb.ppm", ["-depth", "16", "PNG48:"], (2, 16, False)),
    ("rgbtrns", "rgb.ppm", ["-transparent", "#FF0000", "-define", "png:color-type=2"], (2, 8, True)),
    ("rgba8", "src.pam", ["PNG32:"], (6, 8, False)),
    ("rgba16", "src.pam", ["-depth", "16", "PNG64:"], (6, 16, False)),
    ("p2", "rgb.ppm", ["-colors", "4", "PNG8:"], (3, None, False)),
    ("p8", "rgb.ppm", ["-colors", "200", "PNG8:"], (3, 8, False)),
    ("p8trns", "src.pam", ["-colors", "60", "PNG8:"], (3, 8, True)),
    ("rgba8i", "src.pam", ["-interlace", "PNG", "PNG32:"], (6, 8, False)),
    ("g16i", "rgb.ppm", GREY + ["-depth", "16", "-define", "png:color-type=0", "-define", "png:bit-depth=16",
                                "-interlace", "PNG"], (0, 16, False)),
    ("p8i", "rgb.ppm", ["-colors", "200", "-interlace", "PNG", "PNG8:"], (3, 8, False)),
    ("rgbtrnsi", "rgb.ppm", ["-transparent", "#FF0000", "-define", "png:color-type=2", "-interlace", "PNG"], (2, 8, True)),
]


def header(path):
    d = open(path, "rb").read()
    i, chunks, ihdr = 8, [], None
    while i + 8 <= len(d):
        n, = struct.unpack(">I", d[i:i + 4])
        t = d[i + 4:i + 8]
        chunks.append(t)
        if t == b"IHDR":
            ihdr = struct.unpack(">IIBBBBB", d[i + 8:i + 21])
        i += 12 + n
    return ihdr, b"tRNS" in chunks


def read_pnm(data):
    """(width, height, rows of (r, g, b, a) 8-bit tuples) of a P5, P6 or P7 file."""
    fields, pos = [], 0
    magic = data[:2]
    if magic == b"P7":
        end = data.index(b"ENDHDR\n") + 7
        head = dict(line.split(None, 1) for line in data[3:end - 7].decode().splitlines() if " " in line)
        w, h, depth, maxval = int(head["WIDTH"]), int(head["HEIGHT"]), int(head["DEPTH"]), int(head["MAXVAL"])
        pos = end
    else:
        depth = 1 if magic == b"P5" else 3
        pos = 2
        while len(fields) < 3:
            while data[pos:pos + 1].isspace():
                pos += 1
            start = pos
            while not data[pos:pos + 1].isspace():
                pos += 1
            fields.append(int(data[start:pos]))
        pos += 1
        w, h, maxval = fields
    size = 2 if maxval > 255 else 1
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            at = pos + ((y * w + x) * depth) * size
            s = [int.from_bytes(data[at + k * size:at + (k + 1) * size], "big") for k in range(depth)]
            # 16-bit samples as the decoder strips them (the high byte); small maxvals widened.
            s = [v >> 8 if maxval == 65535 else v * 255 // maxval for v in s]
            if depth == 1:
                s = [s[0]] * 3 + [255]
            elif depth == 2:
                s = [s[0]] * 3 + [s[1]]
            elif depth == 3:
                s = s + [255]
            row.append(tuple(s))
        rows.append(row)
    return w, h, rows


def through_decoder(p):
    """What browse prints for a reference pixel: premultiplied as the decoder does, then back."""
    r, g, b, a = p
    if a == 255:
        return p
    if a == 0:
        return (0, 0, 0, 0)
    s = a + 1
    out = []
    for c in (r, g, b):
        pc = (c * s) >> 8
        out.append(min(255, (pc * 255 + s // 2) // s))
    return tuple(out) + (s,)


def make(convert, d):
    """Writes the fixtures into d; their names."""
    source_images(d)
    made = []
    for name, src, args, want in FIXTURES:
        png = os.path.join(d, name + ".png")
        fmt = [a for a in args if a.endswith(":")]
        opts = [a for a in args if not a.endswith(":")]
        subprocess.run([convert, "-quiet", os.path.join(d, src)] + opts + [(fmt[0] if fmt else "") + png],
                       capture_output=True)
        if os.path.exists(png):
            made.append(name)
    return made


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--make":
        if not os.access(sys.argv[2], os.X_OK):
            return 77
        made = make(sys.argv[2], sys.argv[3])
        return 0 if len(made) == len(FIXTURES) else 1
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    browse, convert, pngtopam = sys.argv[1:]
    for tool in (convert, pngtopam):
        if not os.access(tool, os.X_OK):
            print(f"skipped: {tool} is missing")
            return 77
    failures = []

    def check(ok, what):
        if not ok:
            failures.append(what)
            print("FAIL:", what)

    with tempfile.TemporaryDirectory() as d:
        made = make(convert, d)
        for name, src, args, want in FIXTURES:
            png = os.path.join(d, name + ".png")
            check(name in made, f"{name}: convert made no file")
            if name not in made:
                continue
            ihdr, trns = header(png)
            check(ihdr[3] == want[0] and (want[1] is None or ihdr[2] == want[1]) and trns == want[2] and
                  (ihdr[6] == 1) == name.endswith("i"),
                  f"{name}: the fixture is colour type {ihdr[3]} depth {ihdr[2]} tRNS {trns} interlace {ihdr[6]}")
            ref = subprocess.run([pngtopam, "-alphapam", png], capture_output=True)
            check(ref.returncode == 0, f"{name}: pngtopam {ref.stderr[-200:]}")
            rw, rh, rrows = read_pnm(ref.stdout)
            for scale in (1, 2, 4, 8):
                pam = os.path.join(d, f"{name}-{scale}.pam")
                r = subprocess.run([browse, "image", "--scale", str(scale), png, "--out", pam],
                                   capture_output=True, text=True)
                check(r.returncode == 0, f"{name} scale {scale}: exit {r.returncode} {r.stdout} {r.stderr[-300:]}")
                if r.returncode != 0:
                    continue
                lines = dict(line.split(None, 1) for line in r.stdout.splitlines())
                translucent = any(p[3] != 255 for row in rrows for p in row)
                # Opaque: palette and RGB files without tRNS (grey ones are 32-bit images that may
                # carry alpha, and count as not opaque).
                opaque = ihdr[3] in (2, 3) and not trns
                check(lines.get("opaque") == ("1" if opaque else "0"),
                      f"{name}: opaque {lines.get('opaque')}, colour type {ihdr[3]} tRNS {trns}")
                check(opaque or translucent or ihdr[3] in (0, 4), f"{name}: a translucent fixture")
                check(lines.get("size") == f"{rw} {rh}", f"{name}: size {lines.get('size')}")
                if ihdr[3] == 3 and not trns:
                    check(lines.get("config") == "index8", f"{name}: config {lines.get('config')}")
                w, h, rows = read_pnm(open(pam, "rb").read())
                check((w, h) == (max(1, rw // scale), max(1, rh // scale)), f"{name} scale {scale}: {w} x {h}")
                wrong = [(x, y, rows[y][x], through_decoder(rrows[y * scale][x * scale]))
                         for y in range(min(h, rh // scale)) for x in range(min(w, rw // scale))
                         if rows[y][x] != through_decoder(rrows[y * scale][x * scale])]
                check(not wrong, f"{name} scale {scale}: {len(wrong)} pixels differ, first {wrong[:3]}")
    if failures:
        print(f"{len(failures)} check(s) failed")
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
