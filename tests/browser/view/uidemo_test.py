#!/usr/bin/env python3
"""Key sessions through `uidemo views`: the log of keys, focus and repainted rectangles, and the
frames compared with images this test composes itself with numpy (boxes, the focus frame, the
dimmer and dialog, the buffered box at alpha 128)."""
import os
import subprocess
import sys
import tempfile
import unittest

import numpy as np
from PIL import Image

UIDEMO = sys.argv.pop(1)
W, H = 176, 208
BOXES = [(8, 8 + 40 * i, 160, 32) for i in range(5)]
COLOURS = [0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF]
DIALOG = (28, 74, 120, 60)
# One step of the 5-bit fields, the coarser step of 565, in 8-bit units: the 565 blends weigh
# with 5-bit alpha, so green may miss by more than one of its own 6-bit steps.
STEP = 255.0 / 31


def rgb(c):
    return np.array([(c >> 16) & 255, (c >> 8) & 255, c & 255], dtype=np.float64)


def widen565(img):
    """What a 565 frame buffer keeps of 8-bit channels, widened again by bit replication."""
    i = np.rint(img).astype(np.int32)
    r, g, b = i[..., 0] >> 3, i[..., 1] >> 2, i[..., 2] >> 3
    return np.stack([r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2], axis=-1)


def base(focus=0):
    img = np.full((H, W, 3), 255.0)
    for i, (x, y, w, h) in enumerate(BOXES):
        img[y:y + h, x:x + w] = rgb(COLOURS[i])
        if i == focus:
            img[y:y + 2, x:x + w] = 0
            img[y + h - 2:y + h, x:x + w] = 0
            img[y:y + h, x:x + 2] = 0
            img[y:y + h, x + w - 2:x + w] = 0
    return img


def over(dst, colour, alpha):
    a = alpha / 255.0
    return dst * (1 - a) + rgb(colour) * a


class Session:
    def __init__(self, script):
        self.dir = tempfile.TemporaryDirectory()
        path = os.path.join(self.dir.name, "keys")
        with open(path, "w") as f:
            f.write(script)
        p = subprocess.run([UIDEMO, "views", "--keys", path, "--out", self.dir.name],
                           capture_output=True, text=True, timeout=60)
        self.status, self.err = p.returncode, p.stderr
        self.lines = [line.split() for line in p.stdout.splitlines()]

    def frame(self, name):
        return np.asarray(Image.open(os.path.join(self.dir.name, name + ".png")).convert("RGB"),
                          dtype=np.int32)

    def events(self, kind):
        return [l for l in self.lines if l[1] == kind]

    def repaints(self, after=0):
        return [tuple(map(int, l[2:6])) for l in self.lines if l[1] == "repaint" and int(l[0]) > after]


def inside(r, box):
    x, y, w, h = r
    bx, by, bw, bh = box
    return x >= bx and y >= by and x + w <= bx + bw and y + h <= by + bh


class UidemoTest(unittest.TestCase):
    def assertNear(self, got, want):
        """Each channel of the frame within one 565 step of the exact colour."""
        diff = np.abs(got - want)
        self.assertTrue((diff <= STEP).all(), "worst %s at %s" % (
            diff.max(axis=(0, 1)), np.unravel_index(np.argmax(diff.sum(-1)), diff.shape[:2])))

    def test_held_key_repeats_then_long_presses(self):
        s = Session("press 2\nwait 1550\nrelease 2\n")
        self.assertEqual(s.status, 0, s.err)
        keys = [(int(l[0]), l[2], int(l[3]), int(l[4]), int(l[5])) for l in s.events("key")]
        want = [(0, "box0", 50, 0, 0)] + [(700 + 100 * n, "box0", 50, n, 1 if n >= 6 else 0)
                                          for n in range(1, 9)]
        self.assertEqual(keys, want)
        self.assertEqual([(int(l[0]), l[2], int(l[3])) for l in s.events("keyup")], [(1550, "box0", 50)])

    def test_short_press_has_one_key_up_and_no_repeat(self):
        s = Session("press 3\nwait 50\nrelease 3\n")
        self.assertEqual([int(l[4]) for l in s.events("key")], [0])
        self.assertEqual(len(s.events("keyup")), 1)

    def test_down_moves_the_frame_and_repaints_only_the_two_boxes(self):
        s = Session("frame before\nwait 10\nkey down\nframe after\n")
        self.assertEqual(s.status, 0, s.err)
        self.assertEqual([l[2] for l in s.events("focus")], ["box0", "box1"])
        np.testing.assert_array_equal(s.frame("before"), widen565(base(0)))
        np.testing.assert_array_equal(s.frame("after"), widen565(base(1)))
        rects = s.repaints(after=5)
        self.assertTrue(rects)
        for r in rects:
            self.assertTrue(inside(r, BOXES[0]) or inside(r, BOXES[1]), r)
        covered = np.zeros((H, W), bool)
        for x, y, w, h in rects:
            covered[y:y + h, x:x + w] = True
        changed = (s.frame("before") != s.frame("after")).any(-1)
        self.assertTrue((covered | ~changed).all(), "a changed pixel was not repainted")

    def test_dialog_over_the_dimmer_and_back(self):
        s = Session("key 5\nframe dialog\nkey back\nframe popped\n")
        self.assertEqual(s.status, 0, s.err)
        want = over(base(0), 0x000000, 0x66)
        x, y, w, h = DIALOG
        want[y:y + h, x:x + w] = rgb(0x808080)
        got = s.frame("dialog")
        self.assertNear(got, want)
        # White under 0x66000000 keeps 0x99 of each channel, within the 565 step.
        self.assertNear(got[:1, :1], np.full((1, 1, 3), 153.0))
        np.testing.assert_array_equal(s.frame("popped"), widen565(base(0)))

    def test_buffered_box_at_half_alpha(self):
        s = Session("frame a\nwait 10\nkey 8\nframe buffered\nkey 8\nframe plain\n")
        self.assertEqual(s.status, 0, s.err)
        want = base(0)
        x, y, w, h = BOXES[2]
        want[y:y + h, x:x + w] = over(np.full((h, w, 3), 255.0), COLOURS[2], 128)
        self.assertNear(s.frame("buffered"), want)
        np.testing.assert_array_equal(s.frame("plain"), widen565(base(0)))
        rects = s.repaints(after=5)
        self.assertTrue(rects)
        for r in rects:
            self.assertTrue(inside(r, BOXES[2]), r)

    def test_pen_on_a_box_without_a_clickable_view_is_harmless(self):
        s = Session("pen up 20 20\npen down 20 20\npen move 30 30\npen up 30 30\nframe f\n")
        self.assertEqual(s.status, 0, s.err)
        np.testing.assert_array_equal(s.frame("f"), widen565(base(0)))

    def test_bad_steps_give_their_line_and_status_2(self):
        cases = ["press", "press nokey", "press 70000", "wait -1", "wait x", "pen sideways 1 2",
                 "pen down 1", "frame a/b", "jump 3", "key 2 3"]
        for step in cases:
            with self.subTest(step=step):
                s = Session("# a comment\n\n%s\nframe never\n" % step)
                self.assertEqual(s.status, 2)
                self.assertIn(":3:", s.err)
                self.assertFalse(os.path.exists(os.path.join(s.dir.name, "never.png")))

    def test_help_and_list(self):
        p = subprocess.run([UIDEMO, "--help"], capture_output=True, text=True)
        self.assertEqual(p.returncode, 0)
        self.assertIn("--keys", p.stdout)
        p = subprocess.run([UIDEMO, "--list"], capture_output=True, text=True)
        self.assertEqual(p.stdout.split()[0], "views")
        p = subprocess.run([UIDEMO, "nosuchscene"], capture_output=True, text=True)
        self.assertEqual(p.returncode, 2)


if __name__ == "__main__":
    unittest.main()
