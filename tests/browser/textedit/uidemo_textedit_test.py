#!/usr/bin/env python3
"""Key sessions through `uidemo textedit`: the text and selection each change event reports after
each press, on the fake clock; and the pixels of the two fields read with PIL: the password field
looks the same whatever three letters were typed, the plain field does not."""
import os
import subprocess
import sys
import tempfile
import unittest

import numpy as np
from PIL import Image

UIDEMO = sys.argv.pop(1)
# The fields' rectangles (x, y, w, h) as the scene places them.
EDIT, PW = (8, 40, 160, 24), (8, 80, 160, 24)


class Session:
    def __init__(self, script, options=()):
        self.dir = tempfile.TemporaryDirectory()
        path = os.path.join(self.dir.name, "keys")
        with open(path, "w") as f:
            f.write(script)
        p = subprocess.run([UIDEMO, "textedit", *options, "--keys", path, "--out", self.dir.name],
                           capture_output=True, text=True, timeout=60)
        self.status, self.err = p.returncode, p.stderr
        self.lines = p.stdout.splitlines()

    def texts(self, view):
        """(time, text, start, count) of each change event of the view."""
        out = []
        for line in self.lines:
            parts = line.split(" ")
            if len(parts) >= 6 and parts[1] == "text" and parts[2] == view:
                text = " ".join(parts[3:-2])
                out.append((int(parts[0]), text[1:-1], int(parts[-2]), int(parts[-1])))
        return out

    def carets(self, view):
        """(offset, line) of each caret report of the view."""
        return [(int(p[3]), int(p[4])) for p in (l.split(" ") for l in self.lines)
                if len(p) == 5 and p[1] == "caret" and p[2] == view]

    def at(self, view, time):
        """The view's last reported state at or before a time."""
        last = None
        for t, text, start, count in self.texts(view):
            if t <= time:
                last = (text, start, count)
        return last

    def region(self, frame, rect):
        img = np.asarray(Image.open(os.path.join(self.dir.name, frame + ".png")).convert("RGB"))
        x, y, w, h = rect
        return img[y:y + h, x:x + w]


def taps(keys, gap=200):
    """Presses of the keys, gap ms apart (press, 100 ms, release, then the rest of the gap)."""
    return "".join(f"key {k}\nwait {gap - 100}\n" for k in keys)


class TextEditSceneTest(unittest.TestCase):
    def run_session(self, script, options=()):
        s = Session(script, options)
        self.assertEqual(s.status, 0, s.err)
        return s

    def test_phone_mask_fills_its_literal_and_ends(self):
        s = self.run_session(taps("1234567") + "wait 500\n" + taps("89"), ["--mask", "NNN\\-NNNN"])
        texts = [t for _, t, _, _ in s.texts("edit")]
        self.assertIn("123-", texts)
        self.assertEqual(s.at("edit", 7 * 200), ("123-4567", 8, 0))
        self.assertEqual(texts[-1], "123-4567", "further digits change nothing")
        self.assertNotIn("123-45678", texts)
        self.assertEqual(s.carets("edit")[-1], (8, 0))

    def test_four_lines_wrap_the_text(self):
        # 60 characters of two keys in turn, each key once: no cycling between them.
        s = self.run_session(taps("92" * 30, 120) + "wait 2500\nframe lines\n", ["--lines", "4"])
        self.assertEqual(len(s.at("edit", 10 ** 9)[0]), 60)
        self.assertEqual(sorted({line for _, line in s.carets("edit")}), [0, 1, 2, 3])
        # The rows of the field that hold dark (text) pixels form four bands.
        img = np.asarray(Image.open(os.path.join(s.dir.name, "lines.png")).convert("RGB"))
        field = img[40:200, 12:164].astype(int)
        inked = (field.max(axis=2) < 100).any(axis=1)
        bands = sum(1 for i in range(len(inked)) if inked[i] and (i == 0 or not inked[i - 1]))
        self.assertEqual(bands, 4)

    def test_cycles_within_the_cycle_time(self):
        s = self.run_session(taps("222") + "wait 2000\n")
        # Each press is released at 100 ms into its 200 ms step.
        self.assertEqual(s.at("edit", 150), ("a", 0, 1))
        self.assertEqual(s.at("edit", 350), ("b", 0, 1))
        self.assertEqual(s.at("edit", 550), ("c", 0, 1))
        self.assertEqual(s.at("edit", 2400), ("c", 0, 1))  # 2000 ms after the last press: not yet
        self.assertEqual(s.at("edit", 2700), ("c", 1, 0))

    def test_another_key_commits(self):
        s = self.run_session(taps("23"))
        self.assertEqual(s.at("edit", 150), ("a", 0, 1))
        self.assertEqual(s.at("edit", 350), ("ad", 1, 1))

    def test_five_presses(self):
        s = self.run_session(taps("22222"))
        got = [s.at("edit", 150 + 200 * i) for i in range(5)]
        self.assertEqual(got, [(c, 0, 1) for c in "abc2a"])

    def test_long_press(self):
        hold = "press 2\nwait 1500\nrelease 2\nwait 100\n"
        s = self.run_session(hold + "key down\nwait 300\n" + hold + "wait 2100\n")
        self.assertEqual(s.at("edit", 1700), ("2", 1, 0))  # final at once
        pw = s.texts("pw")
        self.assertTrue(pw, s.lines)
        first = [e for e in pw if e[1] == "2"][0][0]
        self.assertEqual(s.at("pw", first + 100), ("2", 0, 1))  # stays selected in a password
        self.assertEqual(s.at("pw", first + 2200), ("2", 1, 0))

    def test_password_pixels_hide_the_letters(self):
        def session(word_keys):
            # word_keys: a list of key runs ("2", "22", "222") with the cycle time between them.
            runs = "".join(taps(run) + "wait 2100\n" for run in word_keys)
            script = runs + "frame edit\nkey down\nwait 300\n" + runs + "frame pw\n"
            return self.run_session(script)

        abc = session(["2", "22", "222"])
        tuv = session(["8", "88", "888"])
        self.assertEqual(abc.at("edit", 10 ** 9)[0], "abc")
        self.assertEqual(tuv.at("edit", 10 ** 9)[0], "tuv")
        self.assertEqual(abc.at("pw", 10 ** 9)[0], "abc")
        self.assertEqual(tuv.at("pw", 10 ** 9)[0], "tuv")
        # The plain field shows the letters; the password field only stars.
        self.assertFalse(np.array_equal(abc.region("edit", EDIT), tuv.region("edit", EDIT)))
        self.assertTrue(np.array_equal(abc.region("pw", PW), tuv.region("pw", PW)))
        # And the stars are drawn: the field is not blank inside its halo.
        inner = abc.region("pw", PW)[4:-4, 4:-4]
        self.assertGreater(len(np.unique(inner.reshape(-1, 3), axis=0)), 1)

    def test_down_before_any_key_action_moves_on(self):
        # A field that has seen no key action yet lets "down" through at 100 ms on the clock:
        # focus moves on and the letters land, masked, in the password field.
        def session(run):
            return self.run_session("wait 100\nkey down\nwait 300\n" + taps(run) +
                                    "wait 2100\nframe pw\n")

        abc, tuv = session("2"), session("8")
        self.assertEqual({t for _, t, _, _ in abc.texts("edit")}, {""}, abc.lines)
        self.assertEqual(abc.at("pw", 10 ** 9)[0], "a", abc.lines)
        self.assertEqual(tuv.at("pw", 10 ** 9)[0], "t", tuv.lines)
        self.assertTrue(np.array_equal(abc.region("pw", PW), tuv.region("pw", PW)))
        inner = abc.region("pw", PW)[4:-4, 4:-4]
        self.assertGreater(len(np.unique(inner.reshape(-1, 3), axis=0)), 1)


if __name__ == "__main__":
    unittest.main()
