#!/usr/bin/env python3
"""Key sessions through `uidemo animate`: the red box's frames at 500 and 1100 ms against the
positions and blends the animations should give, and the steps' log."""
import os
import subprocess
import sys
import tempfile
import unittest

import numpy as np
from PIL import Image

UIDEMO = sys.argv.pop(1)
RED = np.array([255, 0, 0])
WHITE = np.array([255, 255, 255])


def session(kind, *extra):
    """The log lines and the frames "half" (500 ms) and "end" (1100 ms) of one run."""
    with tempfile.TemporaryDirectory() as d:
        keys = os.path.join(d, "keys")
        with open(keys, "w") as f:
            f.write("wait 500\nframe half\nwait 600\nframe end\n")
        p = subprocess.run([UIDEMO, "animate", "--kind", kind, *extra, "--keys", keys, "--out", d],
                           capture_output=True, text=True, timeout=60)
        if p.returncode != 0:
            raise AssertionError("uidemo exited with %d: %s" % (p.returncode, p.stderr))
        frames = {n: np.asarray(Image.open(os.path.join(d, n + ".png")).convert("RGB"), dtype=np.int32)
                  for n in ("half", "end")}
        return p.stdout.splitlines(), frames


def red_box(frame):
    """(left, top, right, bottom) of the pure red pixels; None when there are none."""
    mask = np.all(frame == RED, axis=-1)
    ys, xs = np.nonzero(mask)
    if len(xs) == 0:
        return None
    return xs.min(), ys.min(), xs.max() + 1, ys.max() + 1


class Animate(unittest.TestCase):
    def test_move(self):
        log, frames = session("move")
        box = red_box(frames["half"])
        self.assertIsNotNone(box)
        self.assertLessEqual(abs(box[0] - 68), 4, box)
        self.assertLessEqual(abs(box[1] - 84), 4, box)
        self.assertEqual((box[2] - box[0], box[3] - box[1]), (40, 40))
        # Everything but the box is white.
        rest = frames["half"].copy()
        rest[box[1]:box[3], box[0]:box[2]] = WHITE
        self.assertTrue(np.all(rest == WHITE))
        self.assertEqual(red_box(frames["end"]), (136, 168, 176, 208))
        self.assertTrue(any(line.endswith(" done") for line in log), log[-3:])
        steps = [line.split() for line in log if " apply " in line]
        self.assertGreaterEqual(len(steps), 20)
        last = steps[-1]
        self.assertEqual(last[2:8], ["1000", "136", "168", "40", "40", "255"])

    def test_fade(self):
        log, frames = session("fade")
        px = frames["half"][20, 20]
        self.assertEqual(px[0], 255)
        for channel in px[1:]:
            self.assertTrue(0x60 <= 255 - channel <= 0xA0, px)
        self.assertTrue(np.all(frames["end"][0:40, 0:40] == RED))

    def test_bounds_and_wipe(self):
        _, frames = session("bounds")
        box = red_box(frames["half"])
        self.assertEqual(box[:2], (0, 0))
        self.assertLessEqual(abs(box[2] - 108), 2, box)
        self.assertEqual(red_box(frames["end"]), (0, 0, 176, 208))
        _, frames = session("wipe")
        box = red_box(frames["half"])
        self.assertEqual(box[:2], (0, 0))
        self.assertLessEqual(abs(box[2] - 20), 2, box)
        self.assertEqual(box[3], 40)
        self.assertEqual(red_box(frames["end"]), (0, 0, 40, 40))

    def test_eases_and_bad_words(self):
        def half_x(ease):
            _, frames = session("move", "--ease", ease)
            return red_box(frames["half"])[0]
        self.assertLess(half_x("in"), 68 - 4)
        self.assertGreater(half_x("out"), 68 + 4)
        for args in (["--kind", "spin"], ["--kind", "move", "--ease", "fast"]):
            p = subprocess.run([UIDEMO, "animate", *args], capture_output=True, text=True, timeout=60)
            self.assertEqual(p.returncode, 2, args)


if __name__ == "__main__":
    unittest.main()
