#!/usr/bin/env python3
"""Key sessions through `uidemo menu`: the selection reports, and in every frame the selected row
(y = 20 x (index - top)) mostly blue and the other visible rows mostly white, with the regions
computed here from the reports; repaints stay inside the menu's 176x80."""
import os
import subprocess
import sys
import tempfile
import unittest

import numpy as np
from PIL import Image

UIDEMO = sys.argv.pop(1)
BLUE, WHITE = (0, 0, 255), (255, 255, 255)
ROWS, ROW_H, MENU_W = 4, 20, 176


class Session:
    def __init__(self, style, items, script):
        self.dir = tempfile.TemporaryDirectory()
        path = os.path.join(self.dir.name, "keys")
        with open(path, "w") as f:
            f.write(script)
        p = subprocess.run([UIDEMO, "menu", "--items", str(items), "--style", style, "--keys",
                            path, "--out", self.dir.name],
                           capture_output=True, text=True, timeout=60)
        self.status, self.err = p.returncode, p.stderr
        self.lines = [line.split() for line in p.stdout.splitlines()]

    def selects(self):
        return [(int(l[3]), int(l[4])) for l in self.lines if l[1] == "select"]

    def repaints(self, after=0):
        return [tuple(map(int, l[2:6])) for l in self.lines
                if l[1] == "repaint" and int(l[0]) > after]

    def frame(self, name):
        return np.asarray(Image.open(os.path.join(self.dir.name, name + ".png")).convert("RGB"),
                          dtype=np.int32)


def share(region, colour):
    """The part of a region's pixels that have the colour (within one 565 step)."""
    return float(np.mean(np.all(np.abs(region - np.array(colour)) <= 8, axis=-1)))


class MenuSceneTest(unittest.TestCase):
    def check_rows(self, img, index, top, items):
        for row in range(ROWS):
            region = img[row * ROW_H:(row + 1) * ROW_H, 0:MENU_W]
            item = top + row
            if item == index:
                self.assertGreater(share(region, BLUE), 0.7, (row, index, top))
            elif item < items:
                self.assertGreater(share(region, WHITE), 0.7, (row, index, top))
                self.assertLess(share(region, BLUE), 0.01, (row, index, top))
        # Below the menu the application stays white.
        self.assertEqual(share(img[80:208, :], WHITE), 1.0)

    def test_wrap_up_and_down(self):
        s = Session("wrap", 10,
                    "wait 10\nframe start\nkey up\nframe up\nkey down\nframe down\n")
        self.assertEqual(s.status, 0, s.err)
        self.assertEqual(s.selects(), [(9, 6), (0, 0)])
        self.check_rows(s.frame("start"), 0, 0, 10)
        self.check_rows(s.frame("up"), 9, 6, 10)
        self.check_rows(s.frame("down"), 0, 0, 10)
        # After the first drawing, every repaint lies inside the menu.
        self.assertEqual(len(s.repaints(after=5)), 2)
        for x, y, w, h in s.repaints(after=5):
            self.assertTrue(x >= 0 and y >= 0 and x + w <= MENU_W and y + h <= 80, (x, y, w, h))

    def test_step_without_scrolling_repaints_its_two_rows(self):
        s = Session("wrap", 10, "wait 10\nkey down\n")
        self.assertEqual(s.status, 0, s.err)
        self.assertEqual(s.selects(), [(1, 0)])
        rects = s.repaints(after=5)
        self.assertTrue(rects)
        top = min(y for _, y, _, _ in rects)
        bottom = max(y + h for _, y, _, h in rects)
        self.assertEqual((top, bottom), (0, 2 * ROW_H), rects)

    def test_none_stops_at_the_end(self):
        script = "".join("key down\n" for _ in range(9)) + "frame last\nkey down\nframe after\n"
        s = Session("none", 10, script)
        self.assertEqual(s.status, 0, s.err)
        sel = s.selects()
        self.assertEqual(len(sel), 9)
        self.assertEqual(sel[-1], (9, 6))
        self.check_rows(s.frame("last"), 9, 6, 10)
        self.assertTrue(np.array_equal(s.frame("last"), s.frame("after")))

    def test_every_style_keeps_the_selection_on_screen(self):
        # Three steps down and one up in each style: every reported selection lies on a
        # visible row of its top, and the frame shows it there.
        for style in ["none", "wrap", "oem4", "roll", "oem2", "dial", "oem1", "oem1a", "oem3"]:
            with self.subTest(style=style):
                s = Session(style, 10, "key down\nkey down\nkey down\nkey up\nframe end\n")
                self.assertEqual(s.status, 0, s.err)
                sel = s.selects()
                self.assertEqual([i for i, _ in sel], [1, 2, 3, 2])
                for index, top in sel:
                    self.assertTrue(0 <= (index - top) % 10 < ROWS, (style, index, top))
                index, top = sel[-1]
                row = (index - top) % 10
                img = s.frame("end")
                self.assertGreater(share(img[row * ROW_H:(row + 1) * ROW_H, :MENU_W], BLUE), 0.7)

    def test_insert_and_remove_keep_the_item(self):
        # * inserts above the selection: the same row stays selected one index lower down;
        # # removes it and the next row takes its place.
        s = Session("wrap", 10, "key down\nkey 42\nframe inserted\nkey 35\nframe removed\n")
        self.assertEqual(s.status, 0, s.err)
        self.assertEqual(s.selects(), [(1, 0), (2, 0), (2, 0)])
        self.check_rows(s.frame("inserted"), 2, 0, 11)
        self.check_rows(s.frame("removed"), 2, 0, 10)

    def test_bad_options(self):
        for args in (["--style", "sideways"], ["--items", "-1"], ["--items", "x"]):
            p = subprocess.run([UIDEMO, "menu"] + args, capture_output=True, text=True,
                               timeout=60)
            self.assertEqual(p.returncode, 2, args)


if __name__ == "__main__":
    unittest.main(warnings="ignore")
