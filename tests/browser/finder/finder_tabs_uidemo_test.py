#!/usr/bin/env python3
"""finder_tabs_uidemo_test.py UIDEMO CONVERT: the unnamed category ("cat:") through `uidemo
finder --add-image red.png`: the categories are a row of tabs over the first one's rows (the
picture category, red.png with its type icon); right moves to the second tab (the sound
category, empty: no icon, the tab row's selection one tab further), and left back shows the
picture's row again. Exit 77 without ImageMagick or PIL."""
import os
import sys
import tempfile

import finder_scene as scene


def main():
    uidemo, convert = scene.tools(sys.argv)
    failures = []
    with tempfile.TemporaryDirectory() as d:
        red = scene.picture(convert, os.path.join(d, "in", "red.png"), "40x30", "#FF0000")
        lines = scene.session(uidemo, d,
                              "wait 1000\nframe first\nkey right\nwait 1000\nframe second\n"
                              "key left\nwait 1000\nframe back\n",
                              ["--url", "cat:", "--add-image", red])
        if lines[:2] != ["layer push view cat:", "rows red"]:
            failures.append("first lines: %r" % lines[:2])

        def look(name):
            im = scene.frame(d, name)
            blue = [x for x in range(176)
                    if im.getpixel((x, 25))[2] > 200 and max(im.getpixel((x, 25))[:2]) < 60]
            icon = scene.count(im, range(0, 22), range(36, 58), scene.near(scene.PICTURE_ICON, 8))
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
    return scene.report(failures)


if __name__ == "__main__":
    sys.exit(main())
