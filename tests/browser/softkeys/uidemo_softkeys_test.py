#!/usr/bin/env python3
"""uidemo_softkeys_test.py UIDEMO FIXTURE_SCRIPT: the soft keys and their popup through
"uidemo softkeys" with a skin that skin_fixture.py writes, frames read with PIL; and
"uidemo skin" on that skin and on a variant it must refuse."""
import os
import subprocess
import sys
import tempfile

from PIL import Image


def run(uidemo, args, script=None, out=None):
    cmd = [uidemo] + args
    if script is not None:
        path = os.path.join(out, "keys.txt")
        with open(path, "w") as f:
            f.write(script)
        cmd += ["--keys", path, "--out", out]
    p = subprocess.run(cmd, capture_output=True, text=True, timeout=120)
    return p.returncode, p.stdout.splitlines(), p.stderr


def reports(lines, kind):
    """The report lines of one kind, without their times."""
    return [l.split(" ", 1)[1] for l in lines if l.split(" ")[1:2] == [kind]]


def expected(folder):
    out = {}
    with open(os.path.join(folder, "expected.txt")) as f:
        for line in f:
            w = line.split()
            out[w[0]] = w[1:]
    return out


def rgb565(r, g, b):
    """The 565 value of a colour, widened back to 8 bits as uidemo writes its frames."""
    r5, g6, b5 = r >> 3, g >> 2, b >> 3
    return (r5 << 3 | r5 >> 2, g6 << 2 | g6 >> 4, b5 << 3 | b5 >> 2)


def top_row_of(image, colour):
    """The first row holding the colour, or None."""
    w, h = image.size
    px = image.load()
    for y in range(h):
        for x in range(w):
            if px[x, y] == colour:
                return y
    return None


def main():
    if len(sys.argv) != 3 or sys.argv[1] in ("-h", "--help"):
        print(__doc__)
        return 0 if len(sys.argv) == 3 else 2
    uidemo, fixture = sys.argv[1], sys.argv[2]
    failures = []

    def check(ok, what):
        if not ok:
            failures.append(what)
            print("FAIL:", what)

    with tempfile.TemporaryDirectory() as d:
        subprocess.run([sys.executable, fixture, d], check=True)
        skin = os.path.join(d, "ok.xml")
        want = expected(d)

        rc, out, err = run(uidemo, ["skin", skin])
        check(rc == 0 and out == ["skin ok fixture"], f"uidemo skin ok.xml: {rc} {out} {err}")
        rc, out, err = run(uidemo, ["skin", os.path.join(d, "without-title.xml")])
        check(rc == 1 and out == ["skin refused"], f"uidemo skin without-title.xml: {rc} {out}")

        # The keys before and after 3.
        rc, out, err = run(uidemo, ["softkeys", "--skin", skin], "wait 10\nkey 3\nwait 10\n", d)
        check(rc == 0, f"softkeys run: {rc} {err}")
        labels = reports(out, "label")
        check(labels[:2] == ["label 0 OK", "label 1 Cancel"], f"first labels {labels}")
        after = labels[-2:]
        check("label 0 OK" in after and "label 1 Options" in after, f"labels after 3: {after}")
        options_key = "soft1" if "label 0 Options" in after else "soft2"

        # OK carried out by its soft key.
        rc, out, err = run(uidemo, ["softkeys", "--skin", skin], "key soft1\nwait 10\n", d)
        check(reports(out, "softkey") == ["softkey OK"], f"soft1: {reports(out, 'softkey')}")

        # The popup slides up, then "left" closes it with reason 2.
        script = (f"wait 10\nkey 3\nwait 10\npress {options_key}\nwait 150\nframe at150\n"
                  f"wait 250\nframe at400\nrelease {options_key}\nkey left\nwait 500\nframe closed\n")
        rc, out, err = run(uidemo, ["softkeys", "--skin", skin], script, d)
        check(rc == 0, f"popup run: {rc} {err}")
        popup = reports(out, "popup")
        check(popup == ["popup open", "popup close 2"], f"popup reports {popup}")
        bg = rgb565(*[int(v) for v in want["dialogbg"]])
        at150 = Image.open(os.path.join(d, "at150.png")).convert("RGB")
        at400 = Image.open(os.path.join(d, "at400.png")).convert("RGB")
        closed = Image.open(os.path.join(d, "closed.png")).convert("RGB")
        top150, top400 = top_row_of(at150, bg), top_row_of(at400, bg)
        check(top400 is not None and top400 > at400.size[1] // 2,
              f"the frame's colour in the lower screen at 400 ms: row {top400}")
        check(top150 is not None and top400 is not None and top150 > top400,
              f"the frame rises: row {top150} at 150 ms, {top400} at 400 ms")
        check(top_row_of(closed, bg) is None, "the frame is gone after the close")

        # A dialog fill at half alpha lets the application through, while the popup slides
        # and at rest: its pixels are the fill over white, never over an earlier frame.
        script = (f"wait 10\nkey 3\nwait 10\npress {options_key}\nwait 250\nframe clear250\n"
                  f"wait 150\nframe clear400\nrelease {options_key}\n")
        rc, out, err = run(uidemo, ["softkeys", "--skin", os.path.join(d, "dialog-clear.xml")],
                           script, d)
        check(rc == 0, f"translucent popup run: {rc} {err}")
        half = rgb565(*[(c * 128 + 255 * 127) // 255 for c in (int(v) for v in want["dialogbg"])])
        highlight = rgb565(*[int(v) for v in want["highlight"]])
        bottom = rgb565(0, 255, 255)  # the frame's bottom edge
        for name in ("clear250", "clear400"):
            image = Image.open(os.path.join(d, name + ".png")).convert("RGB")
            px = image.load()
            column = [px[150, y] for y in range(image.size[1])]
            bar = column[-1]  # the soft-key bar, over the popup's lower part while it slides
            below = [y for y in range(1, len(column))
                     if column[y - 1] == highlight and column[y] != highlight]
            ends = [y for y in range(below[0] if below else 0, len(column))
                    if column[y] in (bottom, bar)]
            check(below and ends and ends[0] > below[0] + 8, f"{name}: list rows and their end")
            if below and ends and ends[0] > below[0]:
                wrong = [(x, y) for y in range(below[0], ends[0]) for x in range(120, 166)
                         if any(abs(a - b) > 8 for a, b in zip(px[x, y], half))]
                check(not wrong, f"{name}: fill not over white at {wrong[:3]} ({len(wrong)})")

    if failures:
        print(f"{len(failures)} check(s) failed")
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
