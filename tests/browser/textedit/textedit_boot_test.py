#!/usr/bin/env python3
"""textedit_boot_test.py BUILD: the booted system image started with `--ui-scene textedit` shows
the two text fields, and keys pressed with `./handset key` type into them; screenshots taken with
`./handset screenshot` (decoded with PIL) are compared region by region. In `edit` at (8, 40):
after `2` dark text appears inside the field and nowhere else; after `2` `3` the text is wider than
after `2` alone, and two clears empty it. In the password field `pw` at (8, 80), reached with `down`: once a letter is
committed (the cycle time runs out) it shows the mask, and "abc" and "tuv" leave the same pixels,
while the two texts in `edit` do not."""
import os
import subprocess
import sys
import time

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..", "..")
sys.path.insert(0, os.path.join(HERE, "..", "..", "support"))
from booted_handset import BootedHandset, verdict  # noqa: E402

BUILD = sys.argv[1]
EDIT = np.s_[40:64, 8:168]
PW = np.s_[80:104, 8:168]
DOWN = "0xE0B3"
CLEAR = "0x08"  # the keypad's clear key


def handset(h, *args):
    """./handset with args against the booted handset h; its output."""
    env = dict(os.environ, HANDSET_CONTROL=h.sock, HANDSET_CONTROL_WAIT="30", HANDSET_BUILD=BUILD)
    r = subprocess.run([os.path.join(ROOT, "handset")] + list(args), env=env,
                       capture_output=True, text=True, timeout=60)
    return (r.stdout + r.stderr).strip() + ("" if r.returncode == 0 else f" (exit {r.returncode})")


def screenshot(h, name):
    path = os.path.join(h.work, name + ".png")
    for _ in range(10):
        handset(h, "screenshot", path)
        if os.path.exists(path):
            return np.asarray(Image.open(path).convert("RGB"), dtype=np.int32)
        time.sleep(0.3)
    return None


def dark(img, region):
    """The columns and rows of the region whose pixels are dark (text), as a bounding box."""
    part = img[region].sum(axis=2) < 3 * 96
    ys, xs = np.nonzero(part)
    if len(xs) == 0:
        return None
    return (int(xs.min()), int(ys.min()), int(xs.max()) + 1, int(ys.max()) + 1)


def typed(h, transcript, keys):
    """Presses the keys 0.3 s apart; "." waits until the multi-tap cycle (2 s) has ended."""
    for k in keys:
        if k == ".":
            time.sleep(2.4)
            continue
        transcript.append(f"./handset key {k} -> " + (handset(h, "key", k) or "ok"))
        time.sleep(0.3)


def main():
    transcript, failure = [], None
    h = BootedHandset(BUILD, "textedit-boot-")
    try:
        h.start(300, ["--ui-scene", "textedit"])
        if not h.wait_log(b"uiscene: textedit shown", 200):
            failure = "the suite did not show the scene"
        shots = {}
        if not failure:
            time.sleep(1)
            shots["first"] = screenshot(h, "first")
            if shots["first"] is None or shots["first"].shape != (220, 176, 3):
                failure = "no screenshot of 176x220"
            elif dark(shots["first"], EDIT) or dark(shots["first"], PW):
                failure = "the fields hold text before any key"
        abc = ["2", ".", "2", "2", ".", "2", "2", "2", "."]
        tuv = ["8", ".", "8", "8", ".", "8", "8", "8", "."]
        steps = [("a", ["2", "."]), ("ad", ["3", "."]), ("clear", [CLEAR, CLEAR, "."]),
                 ("tuv", tuv), ("pw", [DOWN, "."]), ("pw-abc", abc),
                 ("pw-clear", [CLEAR, CLEAR, CLEAR, "."]), ("pw-tuv", tuv)]
        for name, keys in steps:
            if failure:
                break
            typed(h, transcript, keys)
            shots[name] = screenshot(h, name)
            if shots[name] is None:
                failure = f"no screenshot after {name}"
                break
            transcript.append(f"{name}: edit ink {dark(shots[name], EDIT)}, "
                              f"pw ink {dark(shots[name], PW)}")
        if not failure:
            a, ad, clear = dark(shots["a"], EDIT), dark(shots["ad"], EDIT), dark(shots["clear"], EDIT)
            rest_a = shots["a"].copy()
            rest_a[EDIT] = shots["first"][EDIT]
            if a is None:
                failure = "'2' drew no text in edit"
            elif np.count_nonzero((rest_a != shots["first"]).any(axis=2)):
                failure = "'2' changed the screen outside edit"
            elif ad is None or ad[2] - ad[0] <= a[2] - a[0]:
                failure = "'2' '3' did not draw wider text than '2'"
            elif clear is not None:
                failure = "two clears left text in edit"
        if not failure:
            same_pw = np.array_equal(shots["pw-abc"][PW], shots["pw-tuv"][PW])
            if dark(shots["pw-abc"], PW) is None:
                failure = "the password field shows nothing after abc"
            elif not same_pw:
                failure = "the password field's pixels differ between abc and tuv"
            elif np.array_equal(shots["a"][EDIT], shots["tuv"][EDIT]):
                failure = "edit shows the same pixels for a and tuv"
    finally:
        h.stop(failure)
    return verdict("textedit_boot_test", failure, transcript)


if __name__ == "__main__":
    sys.exit(main())
