#!/usr/bin/env python3
"""uiscene_boot_test.py BUILD: the booted system image started with `--ui-scene views` runs the
browser suite, which shows the views scene in place of the browser. The screenshots the control
socket takes (decoded with PIL) hold the five coloured boxes at their places on white, the focus
frame on box0; after the keypad's down key the frame is on box1 and box0 is plain. A scene name
the launcher cannot pass is refused before the boot."""
import os
import subprocess
import sys
import time

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "support"))
from booted_handset import BootedHandset, verdict  # noqa: E402

BUILD = sys.argv[1]
BOXES = [(8, 8 + 40 * i, 160, 32) for i in range(5)]
COLOURS = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0), (0, 255, 255)]
WHITE, BLACK = (255, 255, 255), (0, 0, 0)
DOWN = "0xE0B3"


def screenshot(h, name):
    path = os.path.join(h.work, name + ".png")
    for _ in range(10):
        h.control(f"lcd screenshot {path}")
        if os.path.exists(path):
            return np.asarray(Image.open(path).convert("RGB"), dtype=np.int32)
        time.sleep(0.3)
    return None


def misses(img, focus):
    """What of the scene the image does not show, with the focus frame on box focus."""
    found = []

    def want(what, region, colour):
        got = img[region].reshape(-1, 3)
        bad = np.count_nonzero((got != colour).any(axis=1))
        if bad:
            found.append(f"{what}: {bad} of {len(got)} pixels not {colour}")

    for i, (x, y, w, h) in enumerate(BOXES):
        want(f"box{i} inside", np.s_[y + 2:y + h - 2, x + 2:x + w - 2], COLOURS[i])
        edge = BLACK if i == focus else COLOURS[i]
        want(f"box{i} top edge", np.s_[y:y + 2, x:x + w], edge)
        want(f"box{i} bottom edge", np.s_[y + h - 2:y + h, x:x + w], edge)
        want(f"box{i} left edge", np.s_[y:y + h, x:x + 2], edge)
        want(f"box{i} right edge", np.s_[y:y + h, x + w - 2:x + w], edge)
        want(f"gap below box{i}", np.s_[y + h:y + 40, :], WHITE)
    want("left margin", np.s_[0:200, 0:8], WHITE)
    want("right margin", np.s_[0:200, 168:176], WHITE)
    return found


def shown(h, name, focus, seconds=60):
    """Screenshots until one shows the scene with the focus frame on box focus, or seconds have
    passed: the last image (None when there was none) and what it missed."""
    end = time.time() + seconds
    for attempt in range(100000):
        img = screenshot(h, f"{name}{attempt}")
        missing = misses(img, focus) if img is not None else ["no screenshot"]
        if not missing or time.time() >= end:
            return img, missing
        time.sleep(0.2)


def main():
    transcript, failure = [], None
    jcrvl = os.path.join(BUILD, "bin", "jcrvl")
    refused = subprocess.run([jcrvl, "--ui-scene", "views;x", "--limit", "1"],
                             capture_output=True, text=True, timeout=30)
    transcript.append(f"--ui-scene 'views;x' -> exit {refused.returncode}")
    if refused.returncode != 2:
        failure = "a scene name with ';' was not refused"
    h = BootedHandset(BUILD, "uiscene-boot-")
    try:
        if not failure:
            h.start(300, ["--ui-scene", "views"])
            if not h.wait_log(b"uiscene: views shown", 200):
                failure = "the suite did not show the scene"
        if not failure:
            # The screen is taken again until it shows the scene (up to a deadline).
            first, missing = shown(h, "first", 0)
            if first is None or first.shape != (220, 176, 3):
                failure = "no screenshot of 176x220"
            else:
                transcript.append("first screen: " + ("as drawn" if not missing else "; ".join(missing)))
                if missing:
                    failure = "the first screen is not the views scene with box0 focused"
        if not failure:
            transcript.append(f"key {DOWN} -> " + h.control(f"key {DOWN} 100").strip())
            after, missing = shown(h, "after", 1)
            transcript.append("after down: " + ("focus on box1" if not missing else "; ".join(missing)))
            if missing:
                failure = "down did not move the focus frame from box0 to box1"
    finally:
        h.stop(failure)
    return verdict("uiscene_boot_test", failure, transcript)


if __name__ == "__main__":
    sys.exit(main())
