#!/usr/bin/env python3
"""Key sessions through `uidemo image`: a two-frame GIF made by ImageMagick shows its red frame at
100 ms and its blue one at 300 ms and logs "frame 1" at 200 ms; a PNG is stretched to the screen
with --fit 1 and shown at its own size, centred on white, with --fit 0; bytes of no picture
format show nothing but white and are told as "no picture".

usage: uidemo_image_test.py UIDEMO CONVERT"""
import os
import subprocess
import sys
import tempfile
import unittest

import numpy as np
from PIL import Image

UIDEMO = sys.argv.pop(1)
CONVERT = sys.argv.pop(1)
RED, BLUE, WHITE = np.array([255, 0, 0]), np.array([0, 0, 255]), np.array([255, 255, 255])


def session(picture_args, keys, *extra):
    """The log lines and the frames named in the key script, for a picture made by convert."""
    with tempfile.TemporaryDirectory() as d:
        picture = os.path.join(d, "picture")
        if isinstance(picture_args, bytes):
            with open(picture, "wb") as f:
                f.write(picture_args)
        else:
            ext = picture_args[-1]
            picture += ext
            subprocess.run([CONVERT, *picture_args[:-1], picture], check=True, timeout=60)
        script = os.path.join(d, "keys")
        with open(script, "w") as f:
            f.write(keys)
        p = subprocess.run([UIDEMO, "image", "--file", picture, *extra, "--keys", script,
                            "--out", d], capture_output=True, text=True, timeout=60)
        if p.returncode != 0:
            raise AssertionError("uidemo exited with %d: %s" % (p.returncode, p.stderr))
        names = [line.split()[1] for line in keys.splitlines() if line.startswith("frame ")]
        frames = {n: np.asarray(Image.open(os.path.join(d, n + ".png")).convert("RGB"),
                                dtype=np.int32) for n in names}
        return [l for l in p.stdout.splitlines() if " repaint " not in l], frames


def share(frame, colour):
    return np.mean(np.all(frame == colour, axis=-1))


class ImageScene(unittest.TestCase):
    def test_two_frame_gif_plays_on_the_clock(self):
        log, frames = session(["-delay", "20", "-size", "176x208", "xc:red", "xc:blue",
                               "-loop", "0", ".gif"],
                              "wait 100\nframe early\nwait 200\nframe late\n")
        self.assertGreater(share(frames["early"], RED), 0.95)
        self.assertGreater(share(frames["late"], BLUE), 0.95)
        self.assertIn("200 frame 1", log)
        self.assertNotIn("no picture", " ".join(log))
        # The frame changes come on the GIF's 200 ms clock, looping.
        log, _ = session(["-delay", "20", "-size", "176x208", "xc:red", "xc:blue",
                          "-loop", "0", ".gif"], "wait 900\n")
        self.assertEqual([l for l in log if " frame " in l],
                         ["200 frame 1", "400 frame 0", "600 frame 1", "800 frame 0"])

    def test_png_stretched_with_fit_1_and_centred_with_fit_0(self):
        halves = ["-size", "11x26", "xc:red", "xc:blue", "+append", ".png"]
        _, frames = session(halves, "frame shown\n", "--fit", "1")
        f = frames["shown"]
        self.assertTrue(np.all(f[:, :84] == RED), "left of the screen not red")
        self.assertTrue(np.all(f[:, 92:] == BLUE), "right of the screen not blue")
        _, frames = session(halves, "frame shown\n", "--fit", "0")
        f = frames["shown"]
        left, top = (176 - 22) // 2, (208 - 26) // 2
        self.assertTrue(np.all(f[top:top + 26, left:left + 11] == RED))
        self.assertTrue(np.all(f[top:top + 26, left + 11:left + 22] == BLUE))
        rest = f.copy()
        rest[top:top + 26, left:left + 22] = WHITE
        self.assertTrue(np.all(rest == WHITE))

    def test_bytes_of_no_picture_show_white(self):
        log, frames = session(b"hello, world\n", "frame shown\n")
        self.assertIn("0 no picture", log)
        self.assertTrue(np.all(frames["shown"] == WHITE))


if __name__ == "__main__":
    unittest.main()
