#!/usr/bin/env python3
"""Key sessions through `uidemo textview`: where the emoticon of "ok :-) fine" is drawn beside
this test's own FreeType measure of the same face (Python's binding, unhinted DejaVu Sans at
12 pixels), that its rectangle holds the picture, that the title bar shows "Demo" in the
skin's title colours, and that the emoticon picker (5, select) appends one emoticon."""
import os
import re
import subprocess
import sys
import tempfile
import unittest

import freetype
import numpy as np
from PIL import Image

UIDEMO = sys.argv.pop(1)
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
TITLE_BACK = (0x30, 0x60, 0xC8)  # the built-in skin's title colour stack
TITLE_TEXT = (0, 0, 0)           # and its title text colour (the default black)
STANDIN_GREY = (0xC0, 0xC0, 0xC0)
APP_TOP = 16                      # the application below the built-in skin's 16-pixel title


def advance_px(text):
    face = freetype.Face(FONT)
    face.set_char_size(0, 12 * 64, 72, 72)
    total = 0
    for ch in text:
        face.load_char(ch, freetype.FT_LOAD_NO_HINTING)
        total += face.glyph.linearHoriAdvance  # 16.16
    return total / 65536.0


def run(text, script, wrap=0):
    with tempfile.TemporaryDirectory() as d:
        keys = os.path.join(d, "keys")
        with open(keys, "w") as f:
            f.write(script)
        out = subprocess.run([UIDEMO, "textview", "--text", text, "--wrap", str(wrap),
                              "--keys", keys, "--out", d], capture_output=True, text=True,
                             check=True)
        frames = {}
        for name in os.listdir(d):
            if name.endswith(".png"):
                frames[name[:-4]] = np.array(Image.open(os.path.join(d, name)).convert("RGB"),
                                             dtype=np.int32)
        return out.stdout.splitlines(), frames


def emots(lines):
    found = []
    for line in lines:
        m = re.match(r"\d+ emot ([0-9A-F]+) (-?\d+) (-?\d+) (\d+) (\d+)$", line)
        if m:
            found.append(tuple([int(m.group(1), 16)] + [int(v) for v in m.groups()[1:]]))
    return found


def near(pixel, colour, tolerance=12):
    return all(abs(int(a) - b) <= tolerance for a, b in zip(pixel, colour))


class TextView(unittest.TestCase):
    def test_the_emoticon_sits_after_ok_and_shows_its_picture(self):
        lines, frames = run("ok :-) fine", "frame a\n")
        drawn = emots(lines)
        self.assertTrue(drawn, lines)
        # Every paint draws it at the same place, as one emoticon.
        self.assertEqual(len(set(drawn)), 1, drawn)
        code, x, y, w, h = drawn[0]
        self.assertTrue(0xE000 <= code <= 0xF8FF, hex(code))
        self.assertGreaterEqual(x, int(advance_px("ok ")) - 1)
        self.assertLess(x, advance_px("ok :-)"))
        self.assertGreaterEqual(y, APP_TOP + 20)
        self.assertLess(y + h, APP_TOP + 20 + 60)
        img = frames["a"]
        box = img[y:y + h, x:x + w]
        self.assertTrue((np.abs(box - 255).sum(axis=-1) > 60).any(), "the picture is white")

    def test_the_title_bar_shows_demo_in_the_skin_title_colours(self):
        _, frames = run("ok", "frame a\n")
        bar = frames["a"][0:APP_TOP]
        back = sum(near(p, TITLE_BACK) for row in bar for p in row)
        text = sum(near(p, TITLE_TEXT, 40) for row in bar for p in row)
        grey = sum(near(p, STANDIN_GREY, 4) for row in bar for p in row)
        self.assertGreater(back, bar.shape[0] * bar.shape[1] // 2)
        self.assertGreater(text, 10)  # the letters of "Demo"
        self.assertEqual(grey, 0)
        # The letters lie in the middle (the skin centres the title).
        cols = [x for x in range(bar.shape[1]) if any(near(bar[y][x], TITLE_TEXT, 40)
                                                       for y in range(bar.shape[0]))]
        self.assertLess(abs((min(cols) + max(cols)) / 2 - 88), 12)

    def test_the_picker_appends_one_emoticon(self):
        lines, _ = run("ok :-) fine", "key 5\nwait 200\nkey right\nkey select\nwait 200\n")
        self.assertTrue(any(" pick emoticon" in l for l in lines), lines)
        after = emots(lines[next(i for i, l in enumerate(lines) if " pick " in l):])
        codes = sorted(set(e[0] for e in after))
        self.assertEqual(len(codes), 2, after)
        # The new one follows "ok", the first emoticon (12 pixels wide) and " fine".
        first = min(after, key=lambda e: e[1])
        last = max(after, key=lambda e: e[1])
        want = first[1] + first[3] + advance_px(" fine")
        self.assertLess(abs(last[1] - want), 1.5, (after, want))

    def test_without_emoticons_nothing_is_reported(self):
        lines, _ = run("plain text", "frame a\n")
        self.assertEqual(emots(lines), [])


if __name__ == "__main__":
    unittest.main()
