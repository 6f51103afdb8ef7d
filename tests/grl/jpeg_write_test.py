#!/usr/bin/env python3
"""The image I/O JPEG writer under jrun (JpegWriteCheck), against independent software: what it
writes in baseline and progressive form, colour and grey, decodes with djpeg to the picture that
was written (a peak signal-to-noise ratio of at least 30 dB), with the frame marker of its form;
exiftool reads the make, model and three dates written into the EXIF segment; an EXIF segment
without make and model has two entries in each IFD and the TIFF header "II", 42, 8; a write
aborted from the output stream ends without the end-of-image marker; a writer used after
dispose raises IllegalStateException with its message.

usage: jpeg_write_test.py JRUN CLASSES"""
import json
import math
import os
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from decode_test import read_pnm  # noqa: E402

JRUN, CLASSES = sys.argv[1], sys.argv[2]
failures = []


def check(what, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + what + ("" if ok else ": " + detail))
    if not ok:
        failures.append(what)


def run(*args):
    r = subprocess.run([JRUN, "-cp", CLASSES, "JpegWriteCheck"] + list(args), capture_output=True,
                       text=True, timeout=300)
    if r.returncode != 0:
        raise SystemExit("jrun failed: %s %s" % (r.stdout[-2000:], r.stderr[-2000:]))
    return r.stdout.splitlines()


def bytes_of(lines, tag):
    return bytes.fromhex("".join(l.split(" ", 1)[1] for l in lines if l.startswith(tag + " ")))


def gradient(w, h, grey):
    out = bytearray()
    for y in range(h):
        for x in range(w):
            r, g, b = x * 255 // (w - 1), y * 255 // (h - 1), (x + y) * 255 // (w + h - 2)
            if grey:
                out.append((r * 77 + g * 150 + b * 29 + 128) >> 8)
            else:
                out += bytes([r, g, b])
    return bytes(out)


def psnr(a, b):
    err = sum((x - y) ** 2 for x, y in zip(a, b)) / len(a)
    return 99.0 if err == 0 else 10 * math.log10(255 * 255 / err)


def markers(jpeg):
    """The marker codes up to the start of the scan data."""
    out, at = [], 2
    while at + 4 <= len(jpeg) and jpeg[at] == 0xFF:
        code = jpeg[at + 1]
        out.append(code)
        if code == 0xDA:
            break
        at += 2 + struct.unpack(">H", jpeg[at + 2:at + 4])[0]
    return out


def app1(jpeg):
    at = 2
    while at + 4 <= len(jpeg) and jpeg[at] == 0xFF:
        n = struct.unpack(">H", jpeg[at + 2:at + 4])[0]
        if jpeg[at + 1] == 0xE1:
            return jpeg[at + 4:at + 2 + n]
        at += 2 + n
    return b""


def main():
    work = tempfile.mkdtemp(prefix="jpegwrite-")
    cases = [("rgb", "baseline", 75, 0xC0), ("rgb", "progressive", 90, 0xC2),
             ("grey", "baseline", 50, 0xC0)]
    for kind, form, q, sof in cases:
        w, h = 64, 48
        lines = run("write", str(w), str(h), str(q), kind, form)
        jpeg = bytes_of(lines, "jpeg")
        name = "%s %s q%d" % (kind, form, q)
        if kind == "rgb" and form == "baseline":
            check("ImageIO.write knows jpeg, not gif", "imageio true false" in lines, repr(lines[:1]))
        check(name + ": starts and ends as a JPEG", jpeg[:2] == b"\xff\xd8" and jpeg[-2:] == b"\xff\xd9")
        check(name + ": frame marker", sof in markers(jpeg), repr(markers(jpeg)))
        path = os.path.join(work, "out.jpg")
        open(path, "wb").write(jpeg)
        d = subprocess.run(["djpeg", "-pnm", path], capture_output=True)
        check(name + ": djpeg decodes it", d.returncode == 0, d.stderr.decode())
        if d.returncode:
            continue
        dw, dh, pix = read_pnm(d.stdout)
        want = gradient(w, h, kind == "grey")
        if kind == "grey":  # read_pnm widens grey to RGB
            want = bytes(v for g in want for v in (g, g, g))
        check(name + ": size", (dw, dh) == (w, h), "%dx%d" % (dw, dh))
        p = psnr(pix, want)
        check(name + ": pixels (PSNR %.1f dB)" % p, p >= 30, "%.1f dB" % p)
    # EXIF read back by exiftool.
    lines = run("write", "32", "24", "80", "rgb", "baseline", "exif")
    path = os.path.join(work, "exif.jpg")
    open(path, "wb").write(bytes_of(lines, "jpeg"))
    e = subprocess.run(["exiftool", "-j", "-Make", "-Model", "-ModifyDate", "-DateTimeOriginal",
                        "-CreateDate", path], capture_output=True, text=True)
    tags = json.loads(e.stdout)[0] if e.returncode == 0 else {}
    want = {"Make": "Veltra", "Model": "Handset V1", "ModifyDate": "2026:12:19 10:11:12",
            "DateTimeOriginal": "2026:12:18 09:08:07", "CreateDate": "2026:12:17 06:05:04"}
    for k, v in want.items():
        check("exiftool reads " + k, tags.get(k) == v, repr(tags.get(k)))
    d = subprocess.run(["djpeg", "-pnm", path], capture_output=True)
    check("the picture with EXIF decodes", d.returncode == 0, d.stderr.decode())
    # The edge cases.
    lines = run("edges")
    check("a writer used after dispose",
          "after dispose: Attempting to use writer after dispose()" in lines, repr(lines))
    seg = app1(bytes_of(lines, "nomake"))
    ok = len(seg) > 140 and seg[:6] == b"Exif\0\0" and seg[6:14] == b"II*\0\x08\0\0\0"
    check("EXIF without make and model: TIFF header", ok, seg[:14].hex())
    if ok:
        n0 = struct.unpack("<H", seg[14:16])[0]
        tags0 = [struct.unpack("<H", seg[16 + 12 * i:18 + 12 * i])[0] for i in range(n0)]
        n1 = struct.unpack("<H", seg[128:130])[0]
        tags1 = [struct.unpack("<H", seg[130 + 12 * i:132 + 12 * i])[0] for i in range(n1)]
        check("EXIF without make and model: IFD0 entries", tags0 == [306, 34665], repr(tags0))
        check("EXIF without make and model: Exif IFD entries", tags1 == [36867, 36868], repr(tags1))
        ptr = struct.unpack("<I", seg[16 + 12 * 1 + 8:16 + 12 * 1 + 12])[0]
        check("the Exif IFD pointer", ptr == 122, str(ptr))
    aborted = [l for l in lines if l.startswith("aborted: ")]
    check("an aborted write has no end marker",
          len(aborted) == 1 and aborted[0].endswith("end marker false")
          and int(aborted[0].split()[1]) >= 4096, repr(aborted))
    check("a 1x1 picture", "1x1: ok" in lines, repr(lines[-1:]))
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
