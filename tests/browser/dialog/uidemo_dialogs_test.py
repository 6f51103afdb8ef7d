#!/usr/bin/env python3
"""uidemo_dialogs_test.py UIDEMO SKIN_BMP: key sessions through "uidemo dialogs" on the fake
clock, frames read with PIL and compared with colours taken from the built-in skin's picture:
the notice and its timeout, the progress dialog's bar, the radio group's digit keys and the
grid picker's wrapping walk."""
import os
import subprocess
import sys
import tempfile

from PIL import Image


def run(uidemo, script, out):
    path = os.path.join(out, "keys.txt")
    with open(path, "w") as f:
        f.write(script)
    p = subprocess.run([uidemo, "dialogs", "--keys", path, "--out", out],
                       capture_output=True, text=True, timeout=120)
    return p.returncode, [l for l in p.stdout.splitlines() if " repaint " not in l], p.stderr


def widened(rgb):
    """A colour as the 565 frame buffer keeps it, widened back to 8 bits as uidemo writes."""
    r, g, b = rgb[0] >> 3, rgb[1] >> 2, rgb[2] >> 3
    return (r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2)


def reports(lines, kind):
    """(time, words after the kind) of each report of one kind."""
    out = []
    for l in lines:
        w = l.split()
        if len(w) >= 2 and w[1] == kind:
            out.append((int(w[0]), w[2:]))
    return out


def main():
    if len(sys.argv) != 3 or sys.argv[1] in ("-h", "--help"):
        print(__doc__)
        return 0 if len(sys.argv) == 3 else 2
    uidemo, skin_bmp = sys.argv[1], sys.argv[2]
    skin = Image.open(skin_bmp).convert("RGB")
    frame_edge = widened(skin.getpixel((0, 0)))   # the dialog frame's outer pixels
    frame_fill = widened(skin.getpixel((4, 4)))   # the frame's inside, the dialog colour
    bar_full = widened(skin.getpixel((40, 4)))    # the progress line's full state
    bar_empty = widened(skin.getpixel((16, 6)))   # and its empty state
    failures = []

    def check(ok, what):
        if not ok:
            failures.append(what)
            print("FAIL:", what)

    with tempfile.TemporaryDirectory() as d:
        # The notice: shown, dismissed by its timeout with the dismiss action sent.
        rc, out, err = run(uidemo, "wait 10\nframe f0\nkey 1\nwait 200\nframe f1\n"
                                   "wait 3100\nframe f2\n", d)
        check(rc == 0, f"notice run: {rc} {err}")
        shows, dismissals = reports(out, "dialog"), []
        shows = [(t, w) for t, w in reports(out, "dialog") if w[1:] == ["show"]]
        dismissals = [(t, w) for t, w in reports(out, "dialog") if w[1:] == ["dismiss"]]
        check(len(shows) == 1 and len(dismissals) == 1, f"one show, one dismissal: {out}")
        if shows and dismissals:
            late = dismissals[0][0] - shows[0][0] - 3000
            check(0 <= late <= 33, f"timeout {late} ms after 3000")
            check(shows[0][1][0] == dismissals[0][1][0], "the same dialog id")
        labels = [w for _, w in reports(out, "label")]
        check(["0", "OK"] in labels and ["1", "Cancel"] in labels, f"labels {labels}")
        f0, f1, f2 = (Image.open(os.path.join(d, n + ".png")).convert("RGB")
                      for n in ("f0", "f1", "f2"))
        check(list(f0.getdata()) == list(f2.getdata()), "after the dialog the first frame again")
        # The dialog covers the content area between the title and soft-key bars (16 px).
        check(f1.getpixel((0, 16)) == frame_edge and f1.getpixel((175, 191)) == frame_edge,
              f"frame corners {f1.getpixel((0, 16))} {f1.getpixel((175, 191))} want {frame_edge}")
        check(f1.getpixel((88, 120)) == frame_fill,
              f"dialog inside {f1.getpixel((88, 120))} want {frame_fill}")
        check(f0.getpixel((88, 120)) == (255, 255, 255), "the application is white")

        # OK on the notice: its action event arrives, the dialog goes, and a dismissing action
        # never sends the dismiss action, not even at the timeout's time.
        rc, out, err = run(uidemo, "wait 10\nkey 1\nwait 200\nkey soft1\nwait 3500\nframe f3\n", d)
        check(rc == 0, f"OK run: {rc} {err}")
        events = [w[1:] for _, w in reports(out, "dialog")]
        check(events == [["show"], ["action", "OK"]], f"OK events {events}")
        f3 = Image.open(os.path.join(d, "f3.png")).convert("RGB")
        check(list(f3.getdata()) == list(f0.getdata()), "after OK the first frame again")

        # The progress dialog: two frames 1500 ms apart differ in one band, whose full part
        # grows with the values the worker sent.
        rc, out, err = run(uidemo, "wait 10\nkey 2\nwait 1290\nframe p1\nwait 1500\n"
                                   "frame p2\nwait 4000\n", d)
        check(rc == 0, f"progress run: {rc} {err}")
        shows = [t for t, w in reports(out, "dialog") if w[1:] == ["show"]]
        dismissals = [t for t, w in reports(out, "dialog") if w[1:] == ["dismiss"]]
        check(len(shows) == 1 and len(dismissals) == 1, f"progress show and dismiss: {out}")
        p1, p2 = (Image.open(os.path.join(d, n + ".png")).convert("RGB") for n in ("p1", "p2"))
        rows = [y for y in range(208)
                if any(p1.getpixel((x, y)) != p2.getpixel((x, y)) for x in range(176))]
        check(rows and rows[-1] - rows[0] + 1 <= 40, f"changed rows {rows[:1]}..{rows[-1:]}")
        if shows and rows:
            # The bar's row with the most bar pixels: one the percentage text leaves alone.
            y = max(rows, key=lambda r: sum(1 for x in range(176)
                                            if p1.getpixel((x, r)) in (bar_full, bar_empty)))
            for img, t in ((p1, 1410), (p2, 2910)):
                value = min(100, 10 * ((t - shows[0]) // 500))
                full = sum(1 for x in range(176) if img.getpixel((x, y)) == bar_full)
                empty = sum(1 for x in range(176) if img.getpixel((x, y)) == bar_empty)
                width = full + empty
                want = width * value / 100
                check(width > 100 and abs(full - want) <= 1.5,
                      f"at {t} ms value {value}: {full} full of {width}, want {want:.1f}")

        # The radio group: 3 shows it, 3 again checks the third radio.
        rc, out, err = run(uidemo, "wait 10\nkey 3\nwait 10\nkey 3\nwait 10\nkey 0\nwait 10\n", d)
        check(rc == 0, f"radio run: {rc} {err}")
        widgets = [w for _, w in reports(out, "widget")]
        check(widgets == [["radiogroup", "0", "2"]], f"radio events {widgets}")

        # The grid picker over "abcdefghij" in four columns: left from a goes to j (column 1,
        # row 2), right from j back to a, select picks it; Cancel answers -1.
        rc, out, err = run(uidemo, "wait 10\nkey 4\nwait 10\nkey left\nwait 10\nframe g1\n"
                                   "key right\nwait 10\nframe g0\nkey select\nwait 50\n"
                                   "key 4\nwait 10\nkey soft2\nwait 50\n", d)
        check(rc == 0, f"picker run: {rc} {err}")
        picks = [w for _, w in reports(out, "pick")]
        check(picks == [["a"], ["-1"]], f"picks {picks}")
        g0, g1 = (Image.open(os.path.join(d, n + ".png")).convert("RGB") for n in ("g0", "g1"))
        # The focus cell is filled with yellow at alpha 128 over the dialog colour.
        want = widened(tuple((c + 255 * w) // 2 for c, w in zip(skin.getpixel((4, 4)), (1, 1, 0))))
        # A corner of each cell, clear of its letter, which is drawn in the middle.
        cell_a, cell_j = (4 + 2, 20 + 2), (4 + 18 + 2, 20 + 36 + 2)
        def near(p, q):
            return all(abs(x - y) <= 8 for x, y in zip(p, q))
        def ink(img, corner):
            x0, y0 = corner[0] - 2, corner[1] - 2
            return sum(1 for y in range(y0, y0 + 18) for x in range(x0, x0 + 18)
                       if sum(img.getpixel((x, y))) < 3 * 96)
        check(ink(g0, cell_a) > 4 and ink(g0, cell_j) > 4,
              f"the cells show their letters: {ink(g0, cell_a)} {ink(g0, cell_j)} dark pixels")
        check(near(g0.getpixel(cell_a), want) and g0.getpixel(cell_j) == frame_fill,
              f"focus on a: {g0.getpixel(cell_a)} {g0.getpixel(cell_j)} want {want}")
        check(near(g1.getpixel(cell_j), want) and g1.getpixel(cell_a) == frame_fill,
              f"focus on j: {g1.getpixel(cell_j)} {g1.getpixel(cell_a)} want {want}")

    if failures:
        print(len(failures), "failures")
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
