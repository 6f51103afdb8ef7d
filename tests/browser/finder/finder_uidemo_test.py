"""Key sessions through `uidemo finder`: a 400 x 300 red PNG made by ImageMagick opened as a
"file:" URL is pushed as an image layer, fitted to the screen (the frame is red inside the
fitted rectangle and not outside it), zoomed in with * to a larger scale that covers more of
the screen, and back leaves the finder; a "file:" URL that climbs out of the suite's files
pushes nothing."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import numpy as np
from PIL import Image

# usage: finder_uidemo_test.py UIDEMO CONVERT (exit 77 when ImageMagick's convert is missing)
UIDEMO = sys.argv.pop(1) if len(sys.argv) > 1 else "uidemo"
CONVERT = sys.argv.pop(1) if len(sys.argv) > 1 else "/usr/bin/convert"


def run(args, script):
    with tempfile.TemporaryDirectory() as d:
        keys = os.path.join(d, "keys")
        with open(keys, "w") as f:
            f.write(script)
        out = subprocess.run([UIDEMO, "finder", "--keys", keys, "--out", d] + args,
                             capture_output=True, text=True, timeout=120)
        frames = {}
        for name in os.listdir(d):
            if name.endswith(".png"):
                frames[name[:-4]] = np.asarray(Image.open(os.path.join(d, name)).convert("RGB"))
        lines = [l.split(" ", 1)[1] for l in out.stdout.splitlines() if " " in l]
        return out.returncode, [l for l in lines if not l.startswith("repaint")], frames


def red_share(frame):
    r, g, b = frame[..., 0].astype(int), frame[..., 1].astype(int), frame[..., 2].astype(int)
    return float(((r > 200) & (g < 60) & (b < 60)).mean())


class FinderScene(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp()
        cls.red = os.path.join(cls.dir, "red.png")
        subprocess.run([CONVERT, "-size", "400x300", "xc:#FF0000", cls.red], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def test_picture_is_fitted_zoomed_and_closed(self):
        rc, lines, frames = run(["--file", self.red],
                                "frame fit\nkey *\nwait 400\nframe zoomed\nkey clear\nwait 400\n")
        self.assertEqual(rc, 0, lines)
        self.assertEqual(lines[0], "layer push image file:/sys/scene-picture.png")
        zooms = [l for l in lines if l.startswith("zoom ")]
        self.assertGreaterEqual(len(zooms), 2, lines)
        (fit_index, fit_scale), (zoom_index, zoom_scale) = [
            (int(z.split()[1]), float(z.split()[2])) for z in zooms[:2]]
        # 400 x 300 in the finder's 176 x 176 area: (176 - 16) / 400 = 0.4 -> the level 1/3.
        self.assertEqual((fit_index, round(fit_scale, 3)), (10, 0.333))
        self.assertEqual(zoom_index, fit_index - 1)
        self.assertGreater(zoom_scale, fit_scale)
        fit = frames["fit"]
        mask = (fit[..., 0] > 200) & (fit[..., 1] < 60) & (fit[..., 2] < 60)
        ys, xs = np.nonzero(mask)
        self.assertTrue(len(xs), "no red on the screen")
        w, h = xs.max() - xs.min() + 1, ys.max() - ys.min() + 1
        self.assertAlmostEqual(w, 400 / 3, delta=2)
        self.assertAlmostEqual(h, 300 / 3, delta=2)
        inside = fit[ys.min():ys.max() + 1, xs.min():xs.max() + 1]
        self.assertGreater(red_share(inside), 0.99, "the fitted rectangle is red")
        self.assertGreater(red_share(frames["zoomed"]), red_share(fit) * 1.5)
        self.assertNotIn("layer pop", lines, "back at the bottom closes the finder")

    def test_a_path_outside_the_suites_files_opens_nothing(self):
        rc, lines, _ = run(["--url", "file:/sys/../../etc/passwd"], "wait 100\n")
        self.assertEqual(rc, 0)
        self.assertFalse([l for l in lines if l.startswith("layer push")], lines)


if __name__ == "__main__":
    if not os.access(CONVERT, os.X_OK):
        print(f"skipped: {CONVERT} (ImageMagick) is not installed")
        sys.exit(77)
    unittest.main()
