#!/usr/bin/env python3
"""A marquee of the defaults on the screen, through browse page --out on the fake clock.

An XHTML page holding one marquee with no speed settings is shown by browse page on the
suite's 176x208 screen; the key script waits until the text has come in from the right and
takes frames 0, 200 and 400 ms apart. The marquee's rows are those of the rectangle its steps
repaint (the T repaint line repeated once a step); in each frame the column of
the first dark pixel in those rows, read from the PNG by the display tests' reader, must lie 6 pixels
further left than in the frame before.

usage: marquee_screen_test.py BROWSE"""
import collections
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "display"))
from console_model import read_png  # noqa: E402

BROWSE = sys.argv[1]
PAGE = """<?xml version="1.0"?>
<html xmlns="http://www.w3.org/1999/xhtml"><body><marquee>MMMM</marquee></body></html>
"""


def first_dark(path, top, bottom):
    width, _, rows = read_png(path)
    cols = [x for y in range(top, bottom) for x in range(width) if sum(rows[y][3 * x:3 * x + 3]) < 200]
    return min(cols) if cols else None


def main():
    work = tempfile.mkdtemp()
    failures = []
    try:
        page, keys = os.path.join(work, "m.html"), os.path.join(work, "keys")
        with open(page, "w") as f:
            f.write(PAGE)
        with open(keys, "w") as f:
            f.write("wait 3000\nframe f0\nwait 200\nframe f1\nwait 200\nframe f2\n")
        out = subprocess.run([BROWSE, "page", page, "--out", work, "--keys", keys],
                             capture_output=True, text=True, timeout=120)
        if out.returncode != 0 or "AddressSanitizer" in out.stderr or "runtime error" in out.stderr:
            failures.append(f"browse page: exit {out.returncode}: {out.stderr[:300]}")
            raise SystemExit
        # The rectangle of the marquee's steps: repainted once a step, far more often than the
        # screen's start-up rectangles.
        rects = collections.Counter(tuple(int(v) for v in line.split()[2:6])
                                    for line in out.stdout.splitlines() if line.startswith("T repaint "))
        (x, y, w, h), n = rects.most_common(1)[0]
        if n < 15 or h >= 100:
            failures.append(f"the marquee's repaints: {rects}")
            raise SystemExit
        cols = [first_dark(os.path.join(work, f"f{k}.png"), y, y + h) for k in range(3)]
        if None in cols:
            failures.append(f"no text in the marquee's rows {y}..{y + h}: {cols}")
        elif [cols[0] - cols[1], cols[1] - cols[2]] != [6, 6]:
            failures.append(f"first dark columns {cols}: not 6 pixels per 200 ms")
    except SystemExit:
        pass
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
