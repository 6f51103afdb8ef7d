#!/usr/bin/env python3
"""BMP, GIF and JPEG decoding beside Debian's tools. Pictures are drawn here as PPM, turned
into files by ImageMagick (BMP3, BMP2 (OS/2), 1/4/8-bit palettes, RLE8 and RLE4, 16-bit;
animated GIFs with -delay -loop -dispose, interlaced), gifsicle (optimised frames) and cjpeg;
each is decoded by `browse image` and compared pixel for pixel with bmptopnm and giftopnm
(every frame of a GIF with ImageMagick's coalesced frame), and JPEG with
`djpeg -scale 1/N -dct fast -nosmooth` at every scale within RGB 5-6-5 rounding (each channel
within 8 of the reference).

usage: picture_peer_test.py BROWSE CONVERT BMPTOPNM GIFTOPNM GIFSICLE CJPEG DJPEG
(exit 77 when a peer is missing)"""
import os
import subprocess
import sys
import tempfile


def read_pnm(data):
    """(width, height, maxval, channels, pixel bytes) of a P5/P6 file (maybe several, first)."""
    fields, pos = [], 2
    magic = data[:2]
    if magic not in (b"P4", b"P5", b"P6"):
        raise ValueError(f"not a binary PNM: {data[:2]!r}")
    while len(fields) < (2 if magic == b"P4" else 3):
        if pos >= len(data):
            raise ValueError("short PNM header")
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(int(data[pos:end]))
        pos = end
    pos += 1
    if magic == b"P4":  # bits, 1 black: as grey 0/1 with maxval 1
        w, h = fields
        rb = (w + 7) // 8
        grey = bytes(0 if data[pos + y * rb + x // 8] & (0x80 >> (x % 8)) else 1
                     for y in range(h) for x in range(w))
        return w, h, 1, 1, grey, data[pos + rb * h:]
    w, h, maxval = fields
    ch = 3 if magic == b"P6" else 1
    n = w * h * ch
    return w, h, maxval, ch, data[pos:pos + n], data[pos + n:]


def read_pam(path):
    data = open(path, "rb").read()
    head, body = data.split(b"ENDHDR\n", 1)
    info = dict(line.split(b" ", 1) for line in head.split(b"\n")[1:] if b" " in line)
    return int(info[b"WIDTH"]), int(info[b"HEIGHT"]), body


def ppm(w, h, colour):
    out = bytearray(b"P6\n%d %d\n255\n" % (w, h))
    for y in range(h):
        for x in range(w):
            out += bytes(colour(x, y))
    return bytes(out)


def main():
    if len(sys.argv) != 8:
        print(__doc__)
        return 2
    browse, convert, bmptopnm, giftopnm, gifsicle, cjpeg, djpeg = sys.argv[1:]
    for tool in sys.argv[2:]:
        if not os.access(tool, os.X_OK):
            print(f"skipped: {tool} is missing")
            return 77
    failures = []

    def check(ok, what):
        if not ok:
            failures.append(what)
            print("FAIL:", what)
        return ok

    def run(args, **kw):
        try:
            return subprocess.run(args, capture_output=True, timeout=60, **kw)
        except subprocess.TimeoutExpired:
            check(False, f"{' '.join(args)}: no answer within 60 s")
            return subprocess.CompletedProcess(args, -1, "" if kw.get("text") else b"",
                                               "" if kw.get("text") else b"")

    def decode(path, *extra):
        pam = path + ".pam"
        r = run([browse, "image", path, "--out", pam, *extra], text=True)
        return r, pam

    def same_rgb(what, pam, ref_rgb, w, h, tolerance=0, alpha=None):
        pw, ph, body = read_pam(pam)
        if not check((pw, ph) == (w, h), f"{what}: size {pw} x {ph}, not {w} x {h}"):
            return
        wrong = []
        for i in range(w * h):
            a = body[i * 4 + 3]
            if alpha is not None and alpha[i] == 0:
                if a != 0:
                    wrong.append((i % w, i // w, "alpha"))
                continue
            if a != 255 or any(abs(body[i * 4 + c] - ref_rgb[i * 3 + c]) > tolerance for c in range(3)):
                wrong.append((i % w, i // w, tuple(body[i * 4:i * 4 + 4]), tuple(ref_rgb[i * 3:i * 3 + 3])))
        check(not wrong, f"{what}: {len(wrong)} pixels differ, first {wrong[:3]}")

    with tempfile.TemporaryDirectory() as d:
        src = os.path.join(d, "src.ppm")
        w, h = 37, 23
        with open(src, "wb") as f:
            f.write(ppm(w, h, lambda x, y: ((x * 7) % 256, (y * 11) % 256, ((x + y) * 5) % 256)))
        few = os.path.join(d, "few.ppm")  # 12 colours, for palettes and RLE
        palette = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0), (0, 255, 255),
                   (255, 0, 255), (0, 0, 0), (255, 255, 255), (128, 64, 0), (0, 128, 64),
                   (64, 0, 128), (200, 200, 200)]
        with open(few, "wb") as f:
            f.write(ppm(w, h, lambda x, y: palette[(x // 5 + y // 3) % 12]))
        few38 = os.path.join(d, "few38.ppm")  # (bmptopnm refuses some of ImageMagick's RLE rows)
        with open(few38, "wb") as f:
            f.write(ppm(32, h, lambda x, y: palette[(x // 4 + y // 2) % 12]))
        two = os.path.join(d, "two.ppm")
        with open(two, "wb") as f:
            f.write(ppm(w, h, lambda x, y: (0, 0, 0) if (x + y // 2) % 3 else (255, 255, 255)))

        # --- BMP beside bmptopnm ---------------------------------------------------------------
        bmps = [
            ("bmp3-24", src, ["-type", "TrueColor"], "BMP3"),
            ("bmp-32", src, ["-type", "TrueColorAlpha", "-alpha", "off", "-define", "bmp:format=bmp3", "-depth", "8"], "BMP3"),
            ("bmp2-24 (OS/2)", src, ["-type", "TrueColor"], "BMP2"),
            ("bmp3-8", few, ["-type", "Palette"], "BMP3"),
            ("bmp3-8 rle", few38, ["-type", "Palette", "-compress", "RLE"], "BMP3"),
            ("bmp3-4", few, ["-colors", "12", "-type", "Palette", "-define", "bmp:bits-per-pixel=4"], "BMP3"),
            ("bmp3-1", two, ["-type", "Bilevel"], "BMP3"),
            ("bmp2-8 (OS/2)", few, ["-type", "Palette"], "BMP2"),
            ("bmp3-16", src, ["-define", "bmp:subtype=RGB565"], "BMP3"),
            ("bmp3-555", src, ["-define", "bmp:subtype=RGB555"], "BMP3"),
        ]
        for i, (what, picture, opts, fmt) in enumerate(bmps):
            path = os.path.join(d, f"b{i}.bmp")
            r = run([convert, picture, *opts, f"{fmt}:{path}"])
            if not check(r.returncode == 0, f"{what}: convert {r.stderr[-200:]}"):
                continue
            ref = run([bmptopnm, path])
            if not check(ref.returncode == 0, f"{what}: bmptopnm {ref.stderr[-200:]}"):
                continue
            rw, rh, maxval, ch, pixels, _ = read_pnm(ref.stdout)
            if ch == 1:  # a PGM/PBM answer: grey to RGB
                pixels = bytes(v * 255 // maxval for v in pixels for _ in range(3))
            elif maxval != 255:
                pixels = bytes(v * 255 // maxval for v in pixels)
            r, pam = decode(path)
            if not check(r.returncode == 0, f"{what}: browse {r.returncode} {r.stdout} {r.stderr[-300:]}"):
                continue
            check("opaque 1" in r.stdout, f"{what}: {r.stdout!r}")
            # 16-bit pixels keep 5-6-5 precision; the reference expands the same bits.
            same_rgb(what, pam, pixels, rw, rh, tolerance=7 if "16" in what or "555" in what else 0)

        # --- GIF beside giftopnm and ImageMagick's coalesced frames -----------------------------
        frames = []
        for k in range(4):
            p = os.path.join(d, f"f{k}.ppm")
            with open(p, "wb") as f:
                f.write(ppm(w, h, lambda x, y, k=k: palette[(x // 4 + y // 4 + k * 3) % 12]))
            frames.append(p)
        # A frame smaller than the screen, placed inside it, on a transparent colour.
        small = os.path.join(d, "small.gif")
        run([convert, "-size", "15x9", "xc:#ff00ff", "-fill", "#00ff00", "-draw", "rectangle 3,2 9,6",
             "-transparent", "#ff00ff", "-set", "page", "+11+7", small])
        gifs = [
            ("still", [convert, frames[0], "GIF:{}"], 1, "0"),
            ("interlaced", [convert, frames[1], "-interlace", "GIF", "GIF:{}"], 1, "0"),
            ("delays 0 and 5, loop 0", [convert, "-delay", "0", frames[0], "-delay", "5", frames[1],
                                        "-loop", "0", "GIF:{}"], 2, "4294967294"),
            ("loop 2", [convert, "-delay", "20", *frames[:3], "-loop", "2", "GIF:{}"], 3, None),
            ("dispose 1 with a small frame", [convert, "-delay", "10", "-dispose", "none", frames[0],
                                              small, "-loop", "1", "GIF:{}"], 2, None),
            ("dispose 2", [convert, "-delay", "10", frames[0], "-dispose", "background", small,
                           "-dispose", "none", small, "-loop", "3", "GIF:{}"], 3, None),
            ("dispose 3", [convert, "-delay", "10", frames[0], "-dispose", "previous", small,
                           "-dispose", "none", frames[2], "-loop", "0", "GIF:{}"], 3, None),
        ]
        made = []
        for i, (what, cmd, count, duration) in enumerate(gifs):
            path = os.path.join(d, f"g{i}.gif")
            r = run([c.replace("{}", path) if "{}" in c else c for c in cmd])
            if check(r.returncode == 0, f"{what}: convert {r.stderr[-200:]}"):
                made.append((what, path, count, duration))
        opt = os.path.join(d, "opt.gif")
        r = run([gifsicle, "-O3", "--loopcount=forever", "--delay", "7", *[m[1] for m in made[:1]], made[3][1], "-o", opt])
        if check(r.returncode == 0, f"gifsicle {r.stderr[-200:]}"):
            made.append(("gifsicle -O3", opt, None, None))
        for what, path, count, duration in made:
            r, pam = decode(path, "--frame", "0")
            if not check(r.returncode == 0, f"{what}: browse {r.returncode} {r.stdout} {r.stderr[-300:]}"):
                continue
            lines = r.stdout.split("\n")
            n = int(lines[0].split()[1])
            if count is not None:
                check(n == count, f"{what}: {n} frames, not {count}")
                if duration is None:
                    # The file's own loop count (none, or 0: for ever; else loop time x (n + 1)).
                    data = open(path, "rb").read()
                    at = data.find(b"NETSCAPE2.0\x03\x01")
                    loops = data[at + 13] | data[at + 14] << 8 if at >= 0 else 0
                    delays = [int(l.split()[1]) for l in lines if l.startswith("delay ")]
                    duration = "0" if n < 2 else ("4294967294" if loops == 0 else
                                                  str(sum(delays) * (loops + 1)))
                check(f"duration {duration}" in r.stdout, f"{what}: {r.stdout!r}")
            check(all(int(l.split()[1]) >= 100 for l in lines if l.startswith("delay ")),
                  f"{what}: a delay below 100 ms: {r.stdout!r}")
            # Frame 0 beside giftopnm (the same pixels when the frame fills the screen).
            ref = run([giftopnm, "--alphaout=" + path + ".alpha", path])
            co = run([convert, path, "-coalesce", "+adjoin", "-depth", "8",
                      "RGBA:" + os.path.join(d, "co_%d.rgba")])
            if not check(co.returncode == 0, f"{what}: coalesce {co.stderr[-200:]}"):
                continue
            for k in range(n):
                r, pam = decode(path, "--frame", str(k))
                if not check(r.returncode == 0, f"{what} frame {k}: browse {r.stdout} {r.stderr[-200:]}"):
                    continue
                pw, ph, body = read_pam(pam)
                want = open(os.path.join(d, f"co_{k}.rgba"), "rb").read()
                if not check(len(want) == pw * ph * 4, f"{what} frame {k}: coalesced size {len(want)}"):
                    continue
                wrong = [i for i in range(pw * ph)
                         if (want[i * 4 + 3] == 0) != (body[i * 4 + 3] == 0) or
                         (want[i * 4 + 3] and want[i * 4:i * 4 + 3] != body[i * 4:i * 4 + 3])]
                check(not wrong, f"{what} frame {k}: {len(wrong)} pixels differ, first "
                      f"{[(i % pw, i // pw, tuple(body[i*4:i*4+4]), tuple(want[i*4:i*4+4])) for i in wrong[:3]]}")
            if ref.returncode == 0 and n >= 1:
                rw, rh, maxval, ch, pixels, _ = read_pnm(ref.stdout)
                r, pam = decode(path, "--frame", "0")
                pw, ph, body = read_pam(pam)
                if (rw, rh) == (pw, ph):
                    alpha = open(path + ".alpha", "rb").read()
                    aw, ah, amax, ach, apix, _ = read_pnm(alpha) if alpha else (0, 0, 0, 0, None, b"")
                    same_rgb(what + " frame 0 beside giftopnm", pam, pixels, rw, rh, alpha=apix)
        # Trailer-less: the last byte (0x3B) gone still loads every frame.
        data = open(made[2][1], "rb").read()
        cut = os.path.join(d, "notrailer.gif")
        with open(cut, "wb") as f:
            f.write(data[:-1])
        r, _ = decode(cut, "--frame", "1")
        check(r.returncode == 0 and "frames 2" in r.stdout, f"no trailer: {r.stdout!r}")

        # --- JPEG beside djpeg ------------------------------------------------------------------
        jw, jh = 203, 157
        photo = os.path.join(d, "photo.ppm")
        with open(photo, "wb") as f:
            f.write(ppm(jw, jh, lambda x, y: ((x * 3 + y) % 256, (y * 5) % 256, (x * y // 40) % 256)))
        for what, opts in (("baseline", []), ("progressive", ["-progressive"]),
                           ("grey", ["-grayscale"]), ("restart", ["-restart", "2"])):
            path = os.path.join(d, f"j_{what}.jpg")
            with open(path, "wb") as f:
                r = subprocess.run([cjpeg, "-quality", "85", *opts, photo], stdout=f, stderr=subprocess.PIPE)
            if not check(r.returncode == 0, f"{what}: cjpeg {r.stderr[-200:]}"):
                continue
            for scale in (1, 2, 4, 8):
                ref = run([djpeg, "-scale", f"1/{scale}", "-dct", "fast", "-nosmooth", "-pnm", path])
                if not check(ref.returncode == 0, f"{what} 1/{scale}: djpeg {ref.stderr[-200:]}"):
                    continue
                rw, rh, maxval, ch, pixels, _ = read_pnm(ref.stdout)
                if ch == 1:
                    pixels = bytes(v for v in pixels for _ in range(3))
                r, pam = decode(path, "--scale", str(scale))
                if not check(r.returncode == 0 and "config rgb16" in r.stdout,
                             f"{what} 1/{scale}: browse {r.stdout} {r.stderr[-300:]}"):
                    continue
                same_rgb(f"{what} 1/{scale}", pam, pixels, rw, rh, tolerance=8)
    if failures:
        print(f"{len(failures)} check(s) failed")
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
