#!/usr/bin/env python3
"""A marquee of the defaults on the screen, through browse page --out on the fake clock.

An XHTML page holding one marquee with no speed settings is shown by browse page on the
suite's 176x208 screen; the key script waits until the text has come in from the right and
takes frames 0, 200 and 400 ms apart. The marquee's rows are those of the rectangle its steps
repaint (the T repaint line repeated once a step); in each frame the column of
the first dark pixel in those rows, read from the PNG by the display tests' reader, must lie 6 pixels
further left than in the frame before. A second marquee in a block with side margins shows its
text only inside its own box: no dark pixel of its rows lies outside the repainted rectangle,
in a frame where the text is coming in over the box's right edge and in one where it is inside.
A third marquee above a tall block stands still while the page is scrolled down past it: two
seconds below it and back at the top, its text lies at most a few steps left of where it was
before the scroll (it would be 60 pixels and more further on had it moved out of the view).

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
BOXED = """<?xml version="1.0"?>
<html xmlns="http://www.w3.org/1999/xhtml"><body>
<div style="margin-left: 40px; margin-right: 40px"><marquee>MMMM</marquee></div></body></html>
"""

TALL = """<?xml version="1.0"?>
<html xmlns="http://www.w3.org/1999/xhtml"><body><marquee>MMMM</marquee>
<div style="height: 800px">x</div><p>end</p></body></html>
"""
SCROLLS = 12  # down-key presses that take the marquee out of the view


def dark_columns(path, top, bottom):
    width, _, rows = read_png(path)
    return [x for y in range(top, bottom) for x in range(width) if sum(rows[y][3 * x:3 * x + 3]) < 200]


def first_dark(path, top, bottom):
    cols = dark_columns(path, top, bottom)
    return min(cols) if cols else None


def repaints(work, name, markup, script, failures):
    """browse page of the markup with the key script: how often each rectangle was repainted."""
    page, keys = os.path.join(work, name + ".html"), os.path.join(work, name + ".keys")
    with open(page, "w") as f:
        f.write(markup)
    with open(keys, "w") as f:
        f.write(script)
    out = subprocess.run([BROWSE, "page", page, "--out", work, "--keys", keys],
                         capture_output=True, text=True, timeout=120)
    if out.returncode != 0 or "AddressSanitizer" in out.stderr or "runtime error" in out.stderr:
        failures.append(f"browse page {name}: exit {out.returncode}: {out.stderr[:300]}")
        raise SystemExit
    return collections.Counter(tuple(int(v) for v in line.split()[2:6])
                               for line in out.stdout.splitlines() if line.startswith("T repaint "))


def shown(work, name, markup, script, failures):
    """browse page of the markup with the key script: the marquee's rectangle (x, y, w, h)."""
    # The rectangle of the marquee's steps: repainted once a step, far more often than the
    # screen's start-up rectangles.
    rects = repaints(work, name, markup, script, failures)
    (x, y, w, h), n = rects.most_common(1)[0]
    if n < 2 or h >= 100:
        failures.append(f"the marquee's repaints of {name}: {rects}")
        raise SystemExit
    return x, y, w, h, n


def marquee_rows(work, name, markup, script, failures):
    """browse page of a page that also scrolls: the rectangle its marquee's steps repaint (the
    most repainted one lower than a screen; the scrolls repaint the whole page view)."""
    rects = repaints(work, name, markup, script, failures)
    steps = [(r, n) for r, n in rects.most_common() if r[3] < 100]
    if not steps or steps[0][1] < 2:
        failures.append(f"the marquee's repaints of {name}: {rects}")
        raise SystemExit
    return steps[0][0]


def main():
    work = tempfile.mkdtemp()
    failures = []
    try:
        x, y, w, h, n = shown(work, "m", PAGE, "wait 3000\nframe f0\nwait 200\nframe f1\nwait 200\nframe f2\n",
                              failures)
        if n < 15:
            failures.append(f"the marquee repainted {n} times in 3.4 s")
        cols = [first_dark(os.path.join(work, f"f{k}.png"), y, y + h) for k in range(3)]
        if None in cols:
            failures.append(f"no text in the marquee's rows {y}..{y + h}: {cols}")
        elif [cols[0] - cols[1], cols[1] - cols[2]] != [6, 6]:
            failures.append(f"first dark columns {cols}: not 6 pixels per 200 ms")
        # The boxed marquee: its text coming in over the box's right edge, then inside it.
        x, y, w, h, n = shown(work, "b", BOXED, "wait 400\nframe b0\nwait 2600\nframe b1\n", failures)
        if x <= 0 or x + w >= 176:
            failures.append(f"the boxed marquee's rectangle {x, y, w, h} fills the width")
        for k in range(2):
            cols = dark_columns(os.path.join(work, f"b{k}.png"), y, y + h)
            if not cols:
                failures.append(f"frame b{k}: no text in the boxed marquee's rows")
            elif min(cols) < x or max(cols) >= x + w:
                failures.append(f"frame b{k}: text at columns {min(cols)}..{max(cols)} outside "
                                f"the marquee's box {x}..{x + w - 1}")
        # The tall page: scrolled down past the marquee for two seconds, then back up.
        script = "wait 1000\nframe s0\n" + "key down\n" * SCROLLS + "wait 2000\n" + "key up\n" * SCROLLS + "frame s1\n"
        x, y, w, h = marquee_rows(work, "s", TALL, script, failures)
        cols = [first_dark(os.path.join(work, f"s{k}.png"), y, y + h) for k in range(2)]
        if None in cols:
            failures.append(f"no text in the tall page's marquee rows {y}..{y + h}: {cols}")
        elif not 0 <= cols[0] - cols[1] <= 3 * 6:
            failures.append(f"first dark columns {cols} before and after the scroll: it moved "
                            f"{cols[0] - cols[1]} pixels while out of the view")
    except SystemExit:
        pass
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
