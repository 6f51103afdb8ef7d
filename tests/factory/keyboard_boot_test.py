#!/usr/bin/env python3
"""The Self Test keyboard screen on the booted system image, driven by keys of the keypad model:
the handset started with the left soft key and '#' held opens the Self Test menu, "Keyboard" is
chosen, and the screenshots (decoded here) show each of the 25 labels in red until its key is
pressed and in green after; the headset's key, which has no label, writes its complaint on the
last text row; the 25th key ends the screen and the menu comes back with "Keyboard" highlighted.
Each check waits for the screen to show what it expects (screenshot after screenshot, up to a
deadline), never a fixed time.

usage: keyboard_boot_test.py BUILD"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "display"))
from booted_handset import BootedHandset, build_argument, verdict  # noqa: E402
from console_model import read_png  # noqa: E402
from dialog_keys import ROOM, SELF_TEST, DialogKeys  # noqa: E402
from screen_text import ScreenText  # noqa: E402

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


def labels_show(rows, want):
    """None when each label shows the colour want(label) gives, else the first that does not."""
    for label, _, column, row in LABELS:
        got = colours(rows, column, row, len(label))
        if got != want(label):
            return "%s shows %s, expected %s" % (label, sorted(got), sorted(want(label)))
    return None


def main():
    build = build_argument(__doc__)
    failure, transcript = None, []
    h = BootedHandset(build, "keyboard-")
    text = ScreenText()
    keys = DialogKeys(h, text)

    def screen(check):
        """Waits until check(rows) gives None for a screenshot (what the screen shows, not a
        time, ends the wait); None, or what the last screenshot showed instead."""
        return h.await_screen(lambda path: (lambda why: (why is None, why))(
            check(read_png(path)[2])))[1]

    try:
        h.start(300)
        if not h.hold_keys(("0xE0C1", "#"), b"Starting autotest detect"):
            failure = "the start-up did not reach the factory step"
        if not failure and not keys.choose(SELF_TEST.index("Keyboard"), SELF_TEST, after=0):
            failure = "the Self Test menu did not come up to choose Keyboard"
        if not failure:
            why = screen(lambda rows: labels_show(rows, lambda label: {"red"}))
            if why:
                failure = "before any key: " + why
            transcript.append("25 labels in red")
        if not failure:
            # The headset's key counts while a headset is in: once the jack's contact has
            # settled (the driver says so nowhere but by taking the key), so the key is pressed
            # again until the screen shows its complaint.
            transcript.append("audio headset in -> " + h.control("audio headset in"))

            def last_row(rows):
                got = colours(rows, 0, 23, 16)
                return None if got == {"black"} else "the last row shows %s" % sorted(got)
            for presses in range(1, 21):
                h.control("key headset")
                why = h.await_screen(lambda path: (lambda w: (w is None, w))(
                    last_row(read_png(path)[2])), 3)[1]
                if not why:
                    break
            transcript.append("headset key: %s after %d presses" % (
                why or "its complaint on the last row", presses))
            if why:
                failure = "a key without a label: " + why
        pressed = set()
        for label, code, _, _ in LABELS[:-1]:
            if failure:
                break
            transcript.append("key %s -> %s" % (code, h.control("key " + code)))
            pressed.add(label)
            # Each key turns its own label green, and the ones pressed before stay green.
            why = screen(lambda rows: labels_show(
                rows, lambda l: {"green"} if l in pressed else {"red"}))
            if why:
                failure = "after the key of %s: %s" % (label, why)
        if not failure:
            # The last key pressed is named on row 0 at column 25 - 6.
            def named(rows):
                got = colours(rows, 19, 0, 3)
                return None if got == {"black"} else "row 0 shows %s for the last key" % sorted(got)
            why = screen(named)
            if why:
                failure = why
            transcript.append("24 labels in green, '#' in red")
        if not failure:
            h.control("key #")
            # The keyboard screen ends and the Self Test menu comes back with "Keyboard"
            # highlighted: a dead screen shows no red label either, but not this.
            back = keys.cursor(SELF_TEST, 60, SELF_TEST.index("Keyboard"))
            path = h.screenshot()
            rows = read_png(path)[2]
            red = [label for label, _, column, row in LABELS
                   if "red" in colours(rows, column, row, len(label))]
            lines = [l.strip() for l in text.lines(path)]
            transcript.append("after the 25th key: the menu %s, red labels %s" % (
                "back" if back is not None else "not back", red))
            if back is None:
                failure = "the Self Test menu did not come back after the 25th key: %r" % [
                    l for l in lines if l]
            elif not all(choice[:ROOM] in lines for choice in SELF_TEST[:10]):
                failure = "the menu lacks its choices: %r" % [l for l in lines if l]
            elif red:
                failure = "the keyboard screen did not end after the 25th key: %s red" % red
    finally:
        h.stop(failure)
    return verdict("keyboard_boot_test", failure, transcript)


if __name__ == "__main__":
    sys.exit(main())
