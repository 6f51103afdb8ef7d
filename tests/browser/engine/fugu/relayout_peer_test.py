#!/usr/bin/env python3
"""A picture that arrives late, through browse page --boxes --late-images.

An XHTML page of text blocks with one picture in the middle is served with a PNG that Debian's
ImageMagick makes (40 x 70; `identify` reads its size back) by a Python http.server on
127.0.0.1. The first layout shows the picture's placeholder; the second, made once the picture
has arrived, must print T relayout with every text block reused (the two above the picture and
the two below) and the body and the picture's block laid out afresh, every text box above the
picture exactly where it was and every one below moved down by the growth of the picture's
box, which must now have the picture's size.

usage: relayout_peer_test.py BROWSE   (run inside a network namespace of the test's own)"""
import os
import shutil
import subprocess
import sys
import tempfile

import peer_support
from peer_support import check, failures

BROWSE = sys.argv[1]
CONVERT = "/usr/bin/convert"
IDENTIFY = "/usr/bin/identify"
TEXT, IMG = 23, 24

PAGE = """<?xml version="1.0"?>
<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML Basic 1.0//EN" "http://www.w3.org/TR/xhtml-basic/xhtml-basic10.dtd">
<html xmlns="http://www.w3.org/1999/xhtml"><body>
<p>first block of text</p><div>second block</div>
<p><img src="late.png" alt="late"/></p>
<p>third block</p><div>fourth <b>bold</b> block</div>
</body></html>
"""

def layouts(out):
    """The boxes (index, kind, x, y, w, h, flags) printed before and after the T relayout line,
    and the T relayout lines (reused, fresh)."""
    first, second, relayouts = [], [], []
    for line in out.splitlines():
        f = line.split()
        if f[:2] == ["T", "relayout"]:
            relayouts.append((int(f[2]), int(f[3])))
        elif f[:2] == ["T", "box"]:
            (second if relayouts else first).append(tuple(int(x) for x in f[2:]))
    return first, second, relayouts


def main():
    for tool in (CONVERT, IDENTIFY):
        if not os.path.exists(tool):
            print(f"skipped: {tool} missing (imagemagick)")
            return 77
    subprocess.run(["ip", "link", "set", "lo", "up"], check=False)
    work = tempfile.mkdtemp()
    try:
        png = os.path.join(work, "late.png")
        subprocess.run([CONVERT, "-size", "40x70", "xc:black", png], check=True)
        size = subprocess.run([IDENTIFY, "-format", "%w %h", png], capture_output=True, text=True,
                              check=True).stdout.split()
        pw, ph = int(size[0]), int(size[1])
        with open(os.path.join(work, "page.html"), "w") as f:
            f.write(PAGE)

        with peer_support.serve(work) as base:
            url = base + "page.html"
            out = subprocess.run([BROWSE, "page", url, "--boxes", "--late-images"], capture_output=True,
                                 text=True, timeout=120)
        check(out.returncode == 0, f"browse page: exit {out.returncode}: {out.stderr.strip()}")
        check("AddressSanitizer" not in out.stderr and "runtime error" not in out.stderr,
              f"sanitizer: {out.stderr[:300]}")
        first, second, relayouts = layouts(out.stdout)
        check(relayouts == [(4, 2)], f"T relayout {relayouts}, wanted reused 4 fresh 2")
        check(len(first) == len(second) and first, f"boxes {len(first)} then {len(second)}")
        img1 = [b for b in first if b[1] == IMG]
        img2 = [b for b in second if b[1] == IMG]
        check(len(img1) == 1 and len(img2) == 1, f"pictures {img1} {img2}")
        if failures or not img1 or not img2:
            raise SystemExit
        check((img2[0][4], img2[0][5]) == (pw, ph), f"the picture's box {img2[0][4:6]}, not {pw} x {ph}")
        grown = img2[0][5] - img1[0][5]
        check(grown > 0, f"the picture's box did not grow: {img1[0]} {img2[0]}")
        texts = 0
        for a, b in zip(first, second):
            if a[1] != TEXT:
                continue
            texts += 1
            moved = b[3] - a[3]
            want = grown if a[0] > img1[0][0] else 0
            check(b[1] == TEXT and b[2] == a[2] and moved == want,
                  f"text box {a[0]}: {a} then {b}, wanted moved by {want}")
        check(texts >= 5, f"only {texts} text boxes")
    except SystemExit:
        pass
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
