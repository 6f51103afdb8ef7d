#!/usr/bin/env python3
"""textedit_boot_test.py BUILD: the booted system image started with `--ui-scene textedit` shows
the two text fields, and keys pressed with `./handset key` type into them; screenshots taken with
`./handset screenshot` (decoded with PIL) are compared region by region. In `edit` at (8, 40):
after `2` dark text appears inside the field and nowhere else; after `2` `3` ("ad") the text is
wider and its two letters differ. In the password field `pw` at (8, 80), reached with `down` and
left with `up` so that no cursor shows, "abc" typed with the multi-tap cycle shows three marks
with the same pixels."""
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
# The fields' insides, within their two halo rings.
EDIT = np.s_[43:61, 11:165]
PW = np.s_[83:101, 11:165]
UP = "0xE0B2"
DOWN = "0xE0B3"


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
    """The bounding box of the region's text: its dark pixels, when they take more than the two
    columns of the blinking cursor; None for no text."""
    part = img[region].sum(axis=2) < 3 * 96
    columns = np.nonzero(part.any(axis=0))[0]
    if len(columns) <= 2:
        return None
    ys, xs = np.nonzero(part)
    return (int(xs.min()), int(ys.min()), int(xs.max()) + 1, int(ys.max()) + 1)


def glyphs(img, region):
    """The region's dark pixels split into runs of inked columns: one mask per run, its rows
    trimmed to the run's own ink."""
    part = img[region].sum(axis=2) < 3 * 96
    inked = part.any(axis=0)
    runs, x = [], 0
    while x < len(inked):
        if not inked[x]:
            x += 1
            continue
        start = x
        while x < len(inked) and inked[x]:
            x += 1
        mask = part[:, start:x]
        rows = np.nonzero(mask.any(axis=1))[0]
        runs.append(mask[rows.min():rows.max() + 1])
    return runs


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
        # The password field is looked at unfocused (no cursor): up after typing.
        steps = [("a", ["2", "."]), ("ad", ["3", "."]), ("pw-abc", [DOWN] + abc + [UP, "."])]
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
            a, ad = dark(shots["a"], EDIT), dark(shots["ad"], EDIT)
            rest_a = shots["a"].copy()
            rest_a[EDIT] = shots["first"][EDIT]
            letters = glyphs(shots["ad"], EDIT)
            if a is None:
                failure = "'2' drew no text in edit"
            elif np.count_nonzero((rest_a != shots["first"]).any(axis=2)):
                failure = "'2' changed the screen outside edit"
            elif ad is None or ad[2] - ad[0] <= a[2] - a[0]:
                failure = "'2' '3' did not draw wider text than '2'"
            elif len(letters) < 2 or np.array_equal(letters[0], letters[1]):
                failure = f"edit does not show two different letters for ad ({len(letters)} found)"
        if not failure:
            marks = glyphs(shots["pw-abc"], PW)
            transcript.append(f"pw after abc: {len(marks)} marks")
            if len(marks) != 3:
                failure = f"the password field shows {len(marks)} marks for abc"
            elif not all(np.array_equal(marks[0], m) for m in marks[1:]):
                failure = "the password field's marks differ"
    finally:
        h.stop(failure)
    return verdict("textedit_boot_test", failure, transcript)


if __name__ == "__main__":
    sys.exit(main())
