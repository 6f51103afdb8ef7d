#!/usr/bin/env python3
"""The image service's sniffing and registry through `browse image --sniff` over files made by
Debian's tools: a picture drawn here as PPM becomes PNG, BMP and GIF (ImageMagick), an
optimised GIF (gifsicle), JPEG (cjpeg) and WBMP (netpbm's pbmtowbmp). Each file's type must
come from its first bytes alone, and the pixels decoded through the decoder the registry gives
must be the PPM's (JPEG within 8 a channel of djpeg's decoding). Files cut short or with a
broken signature give a clear error, never a crash: too few bytes to tell, no known format, or
a known type whose decoder answers bad data.

usage: sniff_peer_test.py BROWSE CONVERT GIFSICLE CJPEG DJPEG PBMTOWBMP
(exit 77 when a peer is missing)"""
import os
import subprocess
import sys
import tempfile


def ppm(w, h, colour):
    out = bytearray(b"P6\n%d %d\n255\n" % (w, h))
    for y in range(h):
        for x in range(w):
            out += bytes(colour(x, y))
    return bytes(out)


def read_pnm_rgb(data):
    """(w, h, rgb bytes) of a P6 file with maxval 255."""
    fields, pos = [], 2
    while len(fields) < 3:
        while data[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(int(data[pos:end]))
        pos = end
    w, h, _ = fields
    return w, h, data[pos + 1:pos + 1 + w * h * 3]


def read_pam(path):
    data = open(path, "rb").read()
    head, body = data.split(b"ENDHDR\n", 1)
    info = dict(line.split(b" ", 1) for line in head.split(b"\n")[1:] if b" " in line)
    return int(info[b"WIDTH"]), int(info[b"HEIGHT"]), body


def main():
    if len(sys.argv) != 7:
        print(__doc__)
        return 2
    browse, convert, gifsicle, cjpeg, djpeg, pbmtowbmp = sys.argv[1:]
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
        return subprocess.run(args, capture_output=True, timeout=60, **kw)

    with tempfile.TemporaryDirectory() as d:
        def path(name):
            return os.path.join(d, name)

        w, h = 21, 13
        palette = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0), (0, 0, 0),
                   (255, 255, 255), (128, 64, 0)]
        src = ppm(w, h, lambda x, y: palette[(x // 3 + y // 2) % len(palette)])
        open(path("src.ppm"), "wb").write(src)
        _, _, src_rgb = read_pnm_rgb(src)

        made = {
            "png": [convert, path("src.ppm"), path("pic.png")],
            "bmp": [convert, path("src.ppm"), "BMP3:" + path("pic.bmp")],
            "gif": [convert, path("src.ppm"), path("pic.gif")],
        }
        for kind, args in made.items():
            r = run(args)
            check(r.returncode == 0, f"{kind}: {args[0]} failed: {r.stderr[-200:]}")
        r = run([gifsicle, "-O2", path("pic.gif"), "-o", path("opt.gif")])
        check(r.returncode == 0, f"gifsicle: {r.stderr[-200:]}")
        with open(path("pic.jpg"), "wb") as f:
            r = run([cjpeg, "-quality", "95", path("src.ppm")])
            f.write(r.stdout)
        pbm = b"P4\n16 4\n" + bytes([0xF0, 0x0F] * 4)
        r = run([pbmtowbmp], input=pbm)
        open(path("pic.wbmp"), "wb").write(r.stdout)
        r = run([djpeg, "-dct", "fast", "-nosmooth", "-ppm", path("pic.jpg")])
        _, _, jpeg_rgb = read_pnm_rgb(r.stdout)

        png = open(path("pic.png"), "rb").read()
        gif = open(path("pic.gif"), "rb").read()
        jpg = open(path("pic.jpg"), "rb").read()
        broken = {
            "gi.gif": gif[:2],
            "png7.png": png[:7],
            "jpeg2.jpg": jpg[:2],
            "badsig.png": png[:7] + b"X" + png[8:],
            "badjpeg.jpg": b"\xff\xd8\xfe" + jpg[3:],
            "half.png": png[:len(png) // 2],
            "head.gif": gif[:13],
            "text.txt": b"hello, world\n",
        }
        for name, data in broken.items():
            open(path(name), "wb").write(data)

        # (file, type printed, reference pixels or None, tolerance, exit status, error text)
        cases = [
            ("pic.png", "image/png", src_rgb, 0, 0, None),
            ("pic.bmp", "image/bmp", src_rgb, 0, 0, None),
            ("pic.gif", "image/gif", src_rgb, 0, 0, None),
            ("opt.gif", "image/gif", src_rgb, 0, 0, None),
            ("pic.jpg", "image/jpeg", jpeg_rgb, 8, 0, None),
            ("pic.wbmp", None, None, 0, 1, "not a picture format"),
            ("gi.gif", None, None, 0, 1, "too few bytes"),
            ("png7.png", None, None, 0, 1, "too few bytes"),
            ("jpeg2.jpg", None, None, 0, 1, "too few bytes"),
            ("badsig.png", None, None, 0, 1, "not a picture format"),
            ("badjpeg.jpg", None, None, 0, 1, "not a picture format"),
            ("text.txt", None, None, 0, 1, "not a picture format"),
            ("half.png", "image/png", None, 0, 1, None),
            ("head.gif", "image/gif", None, 0, 1, None),
        ]
        for name, kind, ref, tolerance, status, error in cases:
            pam = path(name + ".pam")
            r = run([browse, "image", "--sniff", path(name), "--out", pam], text=True)
            what = f"{name}"
            if not check(r.returncode == status,
                         f"{what}: exit {r.returncode}, not {status}: {r.stderr.strip()}"):
                continue
            lines = r.stdout.splitlines()
            if kind:
                check(f"type {kind}" in lines, f"{what}: no 'type {kind}' in {lines[:2]}")
            else:
                check(not any(l.startswith("type ") for l in lines), f"{what}: typed {lines[:1]}")
            if error:
                check(error in r.stderr, f"{what}: error {r.stderr.strip()!r} lacks {error!r}")
            if status != 0 and kind:
                check("result 3" in lines or "result 2" in lines,
                      f"{what}: result not bad or missing data: {lines}")
            if ref is None:
                continue
            pw, ph, body = read_pam(pam)
            if not check((pw, ph) == (w, h), f"{what}: size {pw} x {ph}"):
                continue
            wrong = [i for i in range(w * h)
                     if body[i * 4 + 3] != 255 or
                     any(abs(body[i * 4 + c] - ref[i * 3 + c]) > tolerance for c in range(3))]
            check(not wrong, f"{what}: {len(wrong)} pixels differ, first at {wrong[:3]}")
    if failures:
        print(f"{len(failures)} failures")
        return 1
    print(f"{len(cases)} files sniffed and decoded as their makers wrote them")
    return 0


if __name__ == "__main__":
    sys.exit(main())
