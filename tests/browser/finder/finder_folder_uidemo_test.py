#!/usr/bin/env python3
"""finder_folder_uidemo_test.py UIDEMO: the folder service through `uidemo finder --url app:`:
the suite's application folder is pushed as a folder layer whose rows (`T rows`) are the
table's applications, the frame shows them as rows of text with the first one selected (blue),
and the down key moves the selection to the second row. Read with PIL."""
import os
import subprocess
import sys
import tempfile


def main():
    try:
        from PIL import Image
    except ImportError:
        print("skipped: no PIL")
        return 77
    uidemo = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as d:
        keys = os.path.join(d, "keys")
        with open(keys, "w") as f:
            f.write("wait 300\nframe first\nkey down\nwait 100\nframe second\n")
        out = subprocess.run([uidemo, "finder", "--url", "app:", "--keys", keys, "--out", d],
                             capture_output=True, text=True, timeout=120)
        if out.returncode != 0:
            sys.exit("uidemo: exit %d: %s" % (out.returncode, out.stderr))
        lines = [l.split(" ", 1)[1] for l in out.stdout.splitlines() if " repaint " not in l]
        rows = [l for l in lines if l.startswith("rows ")]
        if not any(l.startswith("layer push view") for l in lines):
            failures.append("no folder layer: %r" % lines)
        if len(rows) != 1 or "NqFinder|NqFinderPicker" not in rows[0]:
            failures.append("rows: %r" % rows)
        first = Image.open(os.path.join(d, "first.png")).convert("RGB")
        second = Image.open(os.path.join(d, "second.png")).convert("RGB")

        def blue(im, y):
            return sum(1 for x in range(0, 176, 4) if im.getpixel((x, y)) == (0, 0, 255))

        def dark(im, y0, y1):
            return sum(1 for y in range(y0, y1) for x in range(176) if sum(im.getpixel((x, y))) < 150)

        # Rows of 20 pixels below the 16-pixel title, the first one selected.
        if blue(first, 18) < 30 or blue(first, 40) > 0:
            failures.append("first row not selected: %d %d" % (blue(first, 18), blue(first, 40)))
        if blue(second, 40) < 30 or blue(second, 18) > 0:
            failures.append("down did not select the second row")
        if dark(first, 57, 76) < 40:
            failures.append("no text in the third row")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
