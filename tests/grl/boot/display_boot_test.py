#!/usr/bin/env python3
"""The display natives on the booted system image: an application archive with the one
application DisplayOnImage replaces the default one on a copy of the flash image; its lines must
be the expected ones. Then CodecsOnImage decodes a JPEG made by cjpeg and a PNG written with
zlib from a card made by mkfs.fat through DecodeCheck (whose pixels the decoder test checks
against djpeg and its own model) and JPEGImageDecoder (its rows must be djpeg's), and calls a
pixel store, a font native, the 32-bit renderers and an image operation: the booted image
must give the lines jrun gives for the same program on the same card, and FontCheck on the
image's own font the lines jrun gives over the same flash image.

usage: display_boot_test.py BUILD CLASSES_DIR"""
import os
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from booted_handset import BootedHandset  # noqa: E402

BUILD, CLASSES = sys.argv[1], sys.argv[2]
WANT = ["display: mode 176x220 format 6",
        "display: shorts 38720",
        "display: same array true",
        "display: ints 19360",
        "display: drawn f800 f800 below unchanged true",
        "display: mode past the table java.lang.IllegalArgumentException",
        "display: mode -1 java.lang.IllegalArgumentException",
        "display: null mode java.lang.NullPointerException",
        "display: object word of null 0",
        "display: done"]


def codecs(jrun):
    """Boots with the card; the decoder lines of the booted image and of jrun on the same card."""
    h = BootedHandset(BUILD, "codecs-boot-")
    try:
        tmp = h.work
        ppm = os.path.join(tmp, "pic.ppm")
        w, ht = 61, 37
        open(ppm, "wb").write(b"P6 %d %d 255\n" % (w, ht) + bytes(
            v for y in range(ht) for x in range(w) for v in ((x * 4) % 256, (y * 7) % 256, x ^ y)))
        with open(os.path.join(tmp, "pic.jpg"), "wb") as f:
            subprocess.run(["cjpeg", "-progressive", ppm], stdout=f, check=True)
        sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
        import decode_test
        decode_test.write_png(os.path.join(tmp, "pic.png"), w, ht, 6, 8,
                              [[(x * 4 % 256, y * 7 % 256, x ^ y, (x * y) % 256) for x in range(w)]
                               for y in range(ht)], True)
        os.remove(h.sd)
        subprocess.run(["mkfs.fat", "-C", h.sd, "8192"], check=True, capture_output=True)
        with open(os.path.join(tmp, "base.jpg"), "wb") as f:
            subprocess.run(["cjpeg", ppm], stdout=f, check=True)
        pnm = subprocess.run(["djpeg", "-pnm", os.path.join(tmp, "base.jpg")], capture_output=True,
                             check=True).stdout
        awt_crc = zlib.crc32(decode_test.read_pnm(pnm)[2])
        for name in ("pic.jpg", "pic.png", "base.jpg"):
            subprocess.run(["mcopy", "-i", h.sd, os.path.join(tmp, name), "::/" + name], check=True)
        # The same program under jrun on the same card: the lines the booted image must give.
        out = subprocess.run([jrun, "--sd", h.sd, "-cp", CLASSES, "CodecsOnImage"],
                             capture_output=True, text=True, check=True).stdout
        want = [l for l in out.splitlines() if l.startswith(("jpeg ", "png ", "make ", "codecs: "))]
        # Two JPEG results (each with its EXIF line), one PNG result, and JPEGImageDecoder's
        # rows equal to djpeg's.
        decoded = [l for l in want if not l.startswith("codecs: ")]
        if (len(decoded) != 5 or not decoded[4].startswith("png 61 37 format 11") or
                "codecs: awt rows %d crc32 %x" % (ht, awt_crc) not in want or
                "codecs: icm 4321" not in want or "codecs: font Sans-1-12" not in want or
                "codecs: convolve 1" not in want):
            return ["jrun's lines are not the expected ones: %s" % want]
        h.put_app("codecs", CLASSES, "CodecsOnImage")
        log = h.run(60, virtual=True)
        lines = [l.strip() for l in log.splitlines()]
        if "codecs: start" not in lines or "codecs: done" not in lines:
            print(log[-3000:])
            return ["the codec application did not run to its end"]
        got = [l for l in lines[lines.index("codecs: start"):lines.index("codecs: done") + 1]
               if l.startswith(("jpeg ", "png ", "make ", "codecs: "))]
        if got != want:
            return ["booted lines differ: got %s, want %s" % (got, want)]
        # FontCheck on the image's font: what jrun prints over the same flash image.
        if "fontcheck: start" not in lines or "fontcheck: end" not in lines:
            return ["FontCheck did not run on the booted image"]
        booted = [l for l in lines[lines.index("fontcheck: start") + 1:lines.index("fontcheck: end")]
                  if l]
        out = subprocess.run([jrun, "--nand", h.nand, "com.veltra.grl.freetype.FontCheck",
                              "/jre/lib/fonts/DejaVuSans.ttf", "14", "Ag\u00e9"],
                             capture_output=True, text=True, check=True).stdout
        ours = [l.strip() for l in out.splitlines() if l.strip()]
        if booted != ours or not any(l.startswith("grey ") for l in ours):
            return ["FontCheck on the booted image differs from jrun's: %s vs %s" % (booted[:6], ours[:6])]
        return []
    finally:
        h.stop(None)


def main():
    failures = codecs(os.path.join(BUILD, "bin", "jrun"))
    if failures:
        print(*failures, sep="\n")
        return 1
    h = BootedHandset(BUILD, "display-boot-")
    try:
        h.put_app("display", CLASSES, "DisplayOnImage")
        log = h.run(40, virtual=True)
        got = [l.strip() for l in log.splitlines() if l.strip().startswith("display: ")]
        if got != WANT:
            print(log[-3000:])
            print("got:", *got, sep="\n  ")
            print("want:", *WANT, sep="\n  ")
            return 1
        print("ok")
        return 0
    finally:
        h.stop(None)


if __name__ == "__main__":
    sys.exit(main())
