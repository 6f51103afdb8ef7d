#!/usr/bin/env python3
"""The Self Test keyboard screen on the booted system image, driven by keys of the keypad model:
the handset started with the left soft key and '#' held opens the Self Test menu, "Keyboard" is
chosen, and the screenshots (decoded here) show each of the 25 labels in red until its key is
pressed and in green after; the headset's key, which has no label, writes its complaint on the
last text row; the 25th key ends the screen and the menu comes back.

usage: keyboard_boot_test.py BUILD"""
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "display"))
from booted_handset import BootedHandset, build_argument, verdict  # noqa: E402
from console_model import read_png  # noqa: E402

CELL_W, CELL_H = 7, 9
# Label, key code for the keypad model, column, row.
LABELS = [
    ("Pwr", "0xE0AF", 8, 1), ("Camera", "0xE0A0", 1, 2), ("VolUp", "0xE073", 1, 4),
    ("VolDn", "0xE072", 1, 6), ("LSK", "0xE0C1", 1, 8), ("RSK", "0xE0C4", 19, 8),
    ("^", "0xE0B2", 12, 9), ("Send", "0xE0A6", 1, 11), ("<", "0xE0B4", 8, 11),
    ("O", "0xE0A5", 12, 11), (">", "0xE0B5", 16, 11), ("End", "0xE0A7", 19, 11),
    ("V", "0xE0B3", 12, 13), ("1", "1", 6, 16), ("2", "2", 12, 16), ("3", "3", 18, 16),
    ("4", "4", 6, 18), ("5", "5", 12, 18), ("6", "6", 18, 18), ("7", "7", 6, 20),
    ("8", "8", 12, 20), ("9", "9", 18, 20), ("*", "*", 6, 22), ("0", "0", 12, 22),
    ("#", "#", 18, 22),
]


def colours(rows, column, row, width):
    """The set of glyph colours (not white) in the cells."""
    seen = set()
    for y in range(row * CELL_H, row * CELL_H + CELL_H):
        line = rows[y]
        for x in range(column * CELL_W, (column + width) * CELL_W):
            p = tuple(line[3 * x:3 * x + 3])
            if p != (255, 255, 255):
                seen.add("red" if p[0] > 128 and p[1] < 64 else
                         "green" if p[1] > 128 and p[0] < 64 and p[2] < 64 else
                         "black" if max(p) < 64 else "other")
    return seen


def main():
    build = build_argument(__doc__)
    failure, transcript = None, []
    h = BootedHandset(build, "keyboard-")
    def shot():
        return read_png(h.screenshot())[2]

    try:
        h.start(300)
        if not h.hold_keys(("0xE0C1", "#"), b"Starting autotest detect"):
            failure = "the start-up did not reach the factory step"
        for _ in range(6):  # "Keyboard" is the seventh entry
            h.control("key 0xE0B3")
            time.sleep(0.3)
        h.control("key 0xE0B5")
        time.sleep(1.5)
        rows = shot() if not failure else None
        for label, _, column, row in LABELS:
            if failure:
                break
            got = colours(rows, column, row, len(label))
            if got != {"red"}:
                failure = "before any key: %s shows %s" % (label, sorted(got))
        transcript.append("25 labels in red")
        if not failure:
            # The headset's key counts while a headset is in.
            transcript.append("audio headset in -> " + h.control("audio headset in"))
            time.sleep(0.5)
            h.control("key headset")
            time.sleep(1)
            got = colours(shot(), 0, 23, 16)
            transcript.append("headset key: last row %s" % sorted(got))
            if got != {"black"}:
                failure = "a key without a label: the last row shows %s" % sorted(got)
        for label, code, _, _ in LABELS[:-1]:
            if failure:
                break
            transcript.append("key %s -> %s" % (code, h.control("key " + code)))
            time.sleep(0.4)
        if not failure:
            time.sleep(1)
            rows = shot()
            for label, _, column, row in LABELS:
                want = {"red"} if label == "#" else {"green"}
                got = colours(rows, column, row, len(label))
                if got != want:
                    failure = "after 24 keys: %s shows %s, expected %s" % (label, sorted(got),
                                                                          sorted(want))
                    break
            # The last key pressed is named on row 0 at column 25 - 6.
            got = colours(rows, 19, 0, 3)
            if not failure and got != {"black"}:
                failure = "row 0 shows %s for the last key" % sorted(got)
            transcript.append("24 labels in green, '#' in red")
        if not failure:
            h.control("key #")
            time.sleep(1.5)
            rows = shot()
            red = [label for label, _, column, row in LABELS
                   if "red" in colours(rows, column, row, len(label))]
            transcript.append("after the 25th key: red labels %s" % red)
            if red:
                failure = "the keyboard screen did not end after the 25th key"
    finally:
        h.stop(failure)
    return verdict("keyboard_boot_test", failure, transcript)


if __name__ == "__main__":
    sys.exit(main())
