#!/usr/bin/env python3
"""finder_tabs_uidemo_test.py UIDEMO CONVERT: the unnamed category ("cat:") through `uidemo
finder --add-image red.png`: the categories are a row of tabs over the first one's rows (the
picture category, red.png with its type icon); right moves to the second tab (the sound
category, empty: no icon, the tab row's selection one tab further), and left back shows the
picture's row again. Exit 77 without ImageMagick or PIL."""
import os
import shutil
import subprocess
import sys
import tempfile


def main():
    uidemo, convert = sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else "convert"
    try:
        from PIL import Image
    except ImportError:
        print("skipped: no PIL")
        return 77
    if not shutil.which(convert):
        print("skipped: no ImageMagick")
        return 77
    failures = []
    with tempfile.TemporaryDirectory() as d:
        red = os.path.join(d, "in", "red.png")
        os.makedirs(os.path.dirname(red))
        subprocess.run([convert, "-size", "40x30", "xc:#FF0000", red], check=True)
        keys = os.path.join(d, "keys")
        with open(keys, "w") as f:
            f.write("wait 1000\nframe first\nkey right\nwait 1000\nframe second\n"
                    "key left\nwait 1000\nframe back\n")
        out = subprocess.run([uidemo, "finder", "--url", "cat:", "--add-image", red, "--keys",
                              keys, "--out", d], capture_output=True, text=True, timeout=120)
        if out.returncode != 0:
            sys.exit("uidemo: exit %d: %s" % (out.returncode, out.stderr))
        lines = [l.split(" ", 1)[1] for l in out.stdout.splitlines() if " repaint " not in l]
        if lines[:2] != ["layer push view cat:", "rows red"]:
            failures.append("first lines: %r" % lines[:2])

        def look(name):
            im = Image.open(os.path.join(d, name + ".png")).convert("RGB")
            blue = [x for x in range(176)
                    if im.getpixel((x, 25))[2] > 200 and max(im.getpixel((x, 25))[:2]) < 60]
            icon = sum(1 for x in range(0, 22) for y in range(36, 58)
                       if all(abs(a - b) <= 8 for a, b in zip(im.getpixel((x, y)),
                                                               (0x30, 0x90, 0x30))))
            return (min(blue), max(blue)) if blue else None, icon

        first, second, back = look("first"), look("second"), look("back")
        # Six tabs across 176 pixels: the selected one is blue in the row at y 25.
        if not first[0] or first[0][0] > 2 or not (20 < first[0][1] < 40):
            failures.append("the first tab is not selected: %r" % (first,))
        if not second[0] or not (first[0] and second[0][0] > first[0][1]):
            failures.append("right did not select the second tab: %r" % (second,))
        if first[1] < 120 or back[1] < 120:
            failures.append("no picture row under the picture tab: %r %r" % (first, back))
        if second[1] > 0:
            failures.append("the sound tab shows the picture's row: %r" % (second,))
        if back[0] != first[0]:
            failures.append("left did not return to the first tab: %r" % (back,))
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
