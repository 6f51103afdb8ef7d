#!/usr/bin/env python3
"""The JPEG and PNG decoder natives under jrun (DecodeCheck), against independent software.

JPEG: pictures made by cjpeg (baseline, progressive, grey) fed in chunks of 1 to 4096 bytes
decode to the pixels djpeg gives (as RGB565, widened back to bytes); scaled requests decode at
the scale denominator the requested size picks (djpeg -scale) and are stepped down to the
target; EXIF text written by exiftool in both byte orders is read back, a block with neither byte
order mark is skipped, and an entry whose count runs past the block is error 1.
JPEGImageDecoder: rows equal to djpeg's, progressive passes, a false answer, a cut and a damaged
stream.
PNG: every colour type and depth, interlaced or not, written here with Python's zlib and
checked by pngcheck, decodes to the pixels computed here; a file that is not a PNG is code 9."""
import os
import struct
import subprocess
import sys
import tempfile
import zlib


def widen565(r, g, b):
    r, g, b = r >> 3, g >> 2, b >> 3
    return bytes([r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2])


def read_pnm(data):
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    at += 1
    w, h = int(fields[1]), int(fields[2])
    pix = data[at:]
    if fields[0] == b"P5":
        pix = bytes(v for g in pix for v in (g, g, g))
    return w, h, pix


def stepped(w, h, rgb, tw, th):
    """The target rows and columns the 16.16 stepping takes from a w x h picture."""
    sx, sy = (w << 16) // tw, (h << 16) // th
    acc, rows = 0, []
    for n in range(h):
        while n >= acc >> 16 and len(rows) < th:
            rows.append(n)
            acc += sy
    out = bytearray()
    for n in rows:
        for x in range(tw):
            i = 3 * (n * w + ((x * sx) >> 16))
            out += rgb[i:i + 3]
    return bytes(out), len(rows)


class Run:
    def __init__(self, jrun, card, classes):
        self.jrun, self.card, self.classes, self.failures, self.checks = jrun, card, classes, 0, 0

    def awt(self, name, *args):
        p = subprocess.run([self.jrun, "--sd", self.card, "-cp", self.classes, "AwtJpegCheck",
                            "/sd/" + name] + [str(a) for a in args],
                           capture_output=True, text=True, timeout=600)
        return p.returncode, p.stdout.strip().splitlines()

    def decode(self, name, *args):
        p = subprocess.run([self.jrun, "--sd", self.card, "com.veltra.awt.image.DecodeCheck",
                            "/sd/" + name] + [str(a) for a in args],
                           capture_output=True, text=True, timeout=600)
        return p.returncode, p.stdout.strip().splitlines()

    def check(self, what, ok, detail=""):
        self.checks += 1
        if not ok:
            self.failures += 1
            print("FAIL", what, detail)


def jpeg_cases(run, tmp, put):
    w, h = 97, 61
    ppm = os.path.join(tmp, "src.ppm")
    pix = bytes(v for y in range(h) for x in range(w)
                for v in ((x * 255) // w, (y * 255) // h, (x * y) % 256))
    open(ppm, "wb").write(b"P6 %d %d 255\n" % (w, h) + pix)
    forms = {"base.jpg": [], "prog.jpg": ["-progressive"], "grey.jpg": ["-grayscale"],
             "rst.jpg": ["-restart", "1"]}
    for name, opts in forms.items():
        path = os.path.join(tmp, name)
        with open(path, "wb") as f:
            subprocess.run(["cjpeg"] + opts + [ppm], stdout=f, check=True)
        put(path)
        ow, oh, rgb = read_pnm(subprocess.run(["djpeg", "-pnm", path], capture_output=True,
                                              check=True).stdout)
        want = zlib.crc32(b"".join(widen565(*rgb[i:i + 3]) for i in range(0, len(rgb), 3)))
        for chunk in (1, 3, 100, 4096):
            rc, out = run.decode(name, 0, 0, chunk)
            line = out[0] if out else ""
            run.check(f"{name} in chunks of {chunk}",
                      rc == 0 and line.endswith("crc32 %08x" % want) and
                      line.startswith(f"jpeg {w} {h} output {ow} {oh}"), f"{rc} {out}")
        # Scaled requests: the ratio picks the denominator, then rows and columns are stepped.
        for rw, rh, denom in ((24, 15, 4), (25, 16, 2), (48, 30, 2), (12, 8, 8), (60, 50, 1),
                              (10, 40, 8)):
            sw, sh, srgb = read_pnm(subprocess.run(
                ["djpeg", "-pnm", "-scale", f"1/{denom}", path], capture_output=True,
                check=True).stdout)
            tw, th = min(rw, sw), min(rh, sh)
            small = b"".join(widen565(*srgb[i:i + 3]) for i in range(0, len(srgb), 3))
            rows, n = stepped(sw, sh, small, tw, th)
            rc, out = run.decode(name, rw, rh, 512)
            want_line = f"jpeg {w} {h} output {sw} {sh} rows {tw} {n} crc32 {zlib.crc32(rows):08x}"
            run.check(f"{name} at {rw}x{rh} (1/{denom})", rc == 0 and out and out[0] == want_line,
                      f"{out} want {want_line}")
    for rw, rh in ((-4, 10), (25, 0), (0, -1)):
        rc, out = run.decode("base.jpg", rw, rh, 512)
        run.check(f"a requested size of {rw}x{rh} is error 3",
                  rc == 1 and out == ["error 3 size 97 61"], out)


def awt_cases(run, tmp, put):
    """JPEGImageDecoder: rows as 0x00RRGGBB equal to djpeg's, progressive pictures in several
    passes, a false answer ending the calls, a cut stream decoded as far as it goes as djpeg does,
    a damaged one raising ImageFormatException."""
    def djpeg_rgb(path):
        w, h, rgb = read_pnm(subprocess.run(["djpeg", "-pnm", path], capture_output=True).stdout)
        return zlib.crc32(rgb)
    for name, prog in (("base.jpg", False), ("prog.jpg", True), ("grey.jpg", False)):
        path = os.path.join(tmp, name)
        for size in (2, 700, 65536):
            rc, out = run.awt(name, size)
            want = f"header 97 61 gray false progressive {str(prog).lower()} "
            ok = rc == 0 and out and out[0].startswith(want) and out[0].endswith(
                "crc32 %08x" % djpeg_rgb(path))
            fields = out[0].split() if out else []
            if ok and prog and size < 65536:
                # Data arriving in pieces: passes over the same rows before the final one.
                ok = int(fields[10]) > 1 and int(fields[8]) > 61
            elif ok and prog:
                # The whole picture in the first read: one final pass.
                ok = fields[8] == "61" and fields[10] == "1"
            elif ok:
                ok = fields[8] == "61" and fields[10] == "1"
            run.check(f"JPEGImageDecoder {name} through a {size}-byte buffer", ok, out)
    rc, out = run.awt("base.jpg", 700, 10)
    run.check("sendPixels answering false at row 10 ends the calls",
              rc == 0 and out and " rows 11 first 1 " in out[0], out)
    data = open(os.path.join(tmp, "base.jpg"), "rb").read()
    cut = os.path.join(tmp, "cut.jpg")
    open(cut, "wb").write(data[:len(data) * 2 // 3])
    put(cut)
    rc, out = run.awt("cut.jpg", 700)
    run.check("a cut stream yields every row as djpeg's, no exception",
              rc == 0 and out and " rows 61 " in out[0] and out[0].endswith("crc32 %08x" % djpeg_rgb(cut)),
              out)
    bad = os.path.join(tmp, "bad.jpg")
    open(bad, "wb").write(b"\xff\xd8\xff\xc0\x00\x03" + bytes(range(200)))
    put(bad)
    rc, out = run.awt("bad.jpg", 700)
    run.check("a damaged picture raises ImageFormatException",
              rc == 0 and out and out[0].startswith("exception sun.awt.image.ImageFormatException: "),
              out)


def exif_cases(run, tmp, put):
    base = os.path.join(tmp, "base.jpg")
    texts = {"Make": "Veltra Optics", "Model": "CX-7 camera", "ModifyDate": "2026:12:19 10:20:30",
             "DateTimeOriginal": "2026:12:18 09:08:07", "CreateDate": "2026:12:17 06:05:04",
             "ImageDescription": "a test picture"}
    for order, tag in (("II", "Little-endian"), ("MM", "Big-endian")):
        name = f"exif{order}.jpg"
        path = os.path.join(tmp, name)
        open(path, "wb").write(open(base, "rb").read())
        subprocess.run(["exiftool", "-q", "-overwrite_original", f"-ExifByteOrder={tag}"] +
                       [f"-{k}={v}" for k, v in texts.items()] + [path], check=True)
        data = open(path, "rb").read()
        run.check(f"exiftool wrote {order}", b"Exif\0\0" + order.encode() in data)
        put(path)
        want = (f"make '{texts['Make']}' model '{texts['Model']}' date '{texts['ModifyDate']}' "
                f"original '{texts['DateTimeOriginal']}' digitized '{texts['CreateDate']}' "
                f"description '{texts['ImageDescription']}'")
        # The APP1 block arriving a byte at a time is saved across the suspensions.
        for size in (1, 777):
            rc, out = run.decode(name, 0, 0, size)
            run.check(f"EXIF in {order} order in chunks of {size}",
                      rc == 0 and len(out) == 2 and out[1] == want, out)
        if order != "II":
            continue
        at = data.index(b"Exif\0\0II")
        # Neither byte order mark: the block is skipped.
        bad = bytearray(data)
        bad[at + 6:at + 8] = b"XI"
        open(os.path.join(tmp, "exifXI.jpg"), "wb").write(bad)
        put(os.path.join(tmp, "exifXI.jpg"))
        rc, out = run.decode("exifXI.jpg", 0, 0, 4096)
        run.check("EXIF with no byte order mark leaves the fields",
                  rc == 0 and out[1] == "make '' model '' date '' original '' digitized '' "
                  "description ''", out)
        # The Make entry's count far past the block: error 1.
        tiff = at + 6
        ifd = tiff + struct.unpack("<I", data[tiff + 4:tiff + 8])[0]
        n = struct.unpack("<H", data[ifd:ifd + 2])[0]
        for i in range(n):
            e = ifd + 2 + 12 * i
            if struct.unpack("<H", data[e:e + 2])[0] == 271:
                bad = bytearray(data)
                bad[e + 4:e + 8] = struct.pack("<I", 0xFFFFFFF0)
                open(os.path.join(tmp, "exifbad.jpg"), "wb").write(bad)
        put(os.path.join(tmp, "exifbad.jpg"))
        rc, out = run.decode("exifbad.jpg", 0, 0, 4096)
        run.check("an EXIF count past the block is error 1", rc == 1 and out[0].startswith("error 1"),
                  out)


ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
         (0, 1, 1, 2)]


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def pack_row(samples, depth):
    if depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    if depth == 8:
        return bytes(samples)
    out, acc, bits = bytearray(), 0, 0
    for s in samples:
        acc = acc << depth | s
        bits += depth
        if bits == 8:
            out.append(acc)
            acc = bits = 0
    if bits:
        out.append(acc << (8 - bits))
    return bytes(out)


def write_png(path, w, h, ctype, depth, pixels, interlace=False, plte=None, trns=None, bkgd=None):
    """pixels[y][x] is a tuple of samples."""
    raw = bytearray()
    passes = ADAM7 if interlace else [(0, 0, 1, 1)]
    for x0, y0, dx, dy in passes:
        for y in range(y0, h, dy):
            xs = range(x0, w, dx)
            if not xs:
                continue
            raw.append(0)
            raw += pack_row([s for x in xs for s in pixels[y][x]], depth)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, depth, ctype, 0, 0,
                                                             1 if interlace else 0))
    if plte:
        png += chunk(b"PLTE", b"".join(bytes(c) for c in plte))
    if trns is not None:
        png += chunk(b"tRNS", trns)
    if bkgd is not None:
        png += chunk(b"bKGD", bkgd)
    png += chunk(b"IDAT", zlib.compress(bytes(raw))) + chunk(b"IEND", b"")
    open(path, "wb").write(png)


def png_cases(run, tmp, put):
    w, h = 23, 13
    cases = []
    for ctype, depths, channels in ((0, (1, 2, 4, 8, 16), 1), (2, (8, 16), 3), (3, (1, 2, 4, 8), 1),
                                    (4, (8, 16), 2), (6, (8, 16), 4)):
        for depth in depths:
            for interlace in (False, True):
                top = (1 << depth) - 1
                px = [[tuple(((x * 7 + y * 3 + c * 5) * 37) % (top + 1) for c in range(channels))
                       for x in range(w)] for y in range(h)]
                plte = trns = bkgd = None
                if ctype == 3:
                    plte = [((i * 40) % 256, (i * 90) % 256, (255 - i * 17) % 256)
                            for i in range(top + 1)]
                    trns = bytes([255, 0] + [128] * min(top - 1, 3))
                    bkgd = bytes([1])
                if ctype == 2 and depth == 8:
                    trns = struct.pack(">HHH", 10, 20, 30)
                    bkgd = struct.pack(">HHH", 200, 100, 50)
                name = f"c{ctype}d{depth}{'i' if interlace else ''}.png"
                path = os.path.join(tmp, name)
                write_png(path, w, h, ctype, depth, px, interlace, plte, trns, bkgd)
                pc = subprocess.run(["pngcheck", "-q", path], capture_output=True, text=True)
                run.check(f"pngcheck accepts {name}", pc.returncode == 0, pc.stdout)
                put(path)
                cases.append((name, ctype, depth, px, plte, trns))
    for name, ctype, depth, px, plte, trns in cases:
        rgb, alpha = bytearray(), bytearray()
        fmt = {0: 6, 2: 6, 3: 3, 4: 11, 6: 11}[ctype]
        for row in px:
            for s in row:
                v = [c >> 8 for c in s] if depth == 16 else list(s)
                if ctype == 0:
                    g = v[0] * (255 // ((1 << depth) - 1)) if depth < 8 else v[0]
                    rgb += widen565(g, g, g)
                elif ctype == 2:
                    rgb += widen565(*v)
                elif ctype == 3:
                    rgb += bytes(plte[v[0]])
                elif ctype == 4:
                    rgb += bytes([v[0]] * 3)
                    alpha.append(v[1])
                else:
                    rgb += bytes(v[:3])
                    alpha.append(v[3])
        want = f"png {w} {h} format {fmt} rows {w} {h} crc32 {zlib.crc32(bytes(rgb)):08x}"
        if fmt == 11:
            want += f" alpha {zlib.crc32(bytes(alpha)):08x}"
        for size in (5, 4096):
            rc, out = run.decode(name, 0, 0, size)
            run.check(f"{name} in chunks of {size}", rc == 0 and out and out[0].startswith(want),
                      f"{out} want {want}")
        if ctype == 3:
            run.check(f"{name}: the entry of alpha 0 is the transparent index",
                      out and " transparent 1 background 1" in out[0], out)
        if ctype == 2 and depth == 8:
            run.check(f"{name}: transparent RGB565 and background ARGB",
                      out and f" transparent {(10 >> 3) << 11 | (20 >> 2) << 5 | 30 >> 3} "
                      f"background {-(0x1000000 - (200 << 16 | 100 << 8 | 50))}" in out[0], out)
    # Stepped down to 11 x 5.
    name, ctype, depth, px, _, _ = next(c for c in cases if c[0] == "c2d8.png")
    full = b"".join(widen565(*s) for row in px for s in row)
    rows, n = stepped(w, h, full, 11, 5)
    rc, out = run.decode(name, 11, 5, 64)
    run.check("PNG stepped to 11x5", rc == 0 and out and
              out[0].startswith(f"png {w} {h} format 6 rows 11 5 crc32 {zlib.crc32(rows):08x}"), out)
    for rw, rh in ((-1, 5), (11, 0)):
        rc, out = run.decode(name, rw, rh, 64)
        run.check(f"PNG requested at {rw}x{rh} is code 4",
                  rc == 1 and out == [f"error 4 size {w} {h}"], out)
    open(os.path.join(tmp, "notpng.png"), "wb").write(b"GIF89a" + bytes(100))
    put(os.path.join(tmp, "notpng.png"))
    rc, out = run.decode("notpng.png", 0, 0, 64)
    run.check("a file that is not a PNG is code 9", rc == 1 and out == ["error 9 size 0 0"], out)
    # A truncated PNG never completes.
    data = open(os.path.join(tmp, "c6d8.png"), "rb").read()
    open(os.path.join(tmp, "cut.png"), "wb").write(data[:len(data) // 2])
    put(os.path.join(tmp, "cut.png"))
    rc, out = run.decode("cut.png", 0, 0, 64)
    run.check("a truncated PNG does not complete", rc == 1 and out[0].startswith("error 0 size 23 13"),
              out)


def main():
    jrun = sys.argv[1]  # then the test programs' classes
    with tempfile.TemporaryDirectory() as tmp:
        card = os.path.join(tmp, "sd.img")
        subprocess.run(["mkfs.fat", "-C", card, "16384"], check=True, capture_output=True)

        def put(path):
            subprocess.run(["mcopy", "-o", "-i", card, path, "::/" + os.path.basename(path)],
                           check=True)
        run = Run(jrun, card, sys.argv[2])
        jpeg_cases(run, tmp, put)
        awt_cases(run, tmp, put)
        exif_cases(run, tmp, put)
        png_cases(run, tmp, put)
    print(f"{run.checks} checks, {run.failures} failed")
    return 1 if run.failures else 0


if __name__ == "__main__":
    sys.exit(main())
