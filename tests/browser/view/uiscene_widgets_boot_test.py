#!/usr/bin/env python3
"""uiscene_widgets_boot_test.py BUILD SCENE SKIN_BMP: the booted system image started with
`--ui-scene SCENE` (dialogs, menu or softkeys) shows the scene in place of the browser; keys sent
through the control socket's keypad drive it, and the screenshots (decoded with PIL) show what
the scene must:
- menu: the selected row of the 20-pixel rows blue, the other visible rows white; down moves the
  selection to the second row, up back to the first; up pressed and released while down is held
  moves it back too;
- dialogs: 1 shows the notice in the dialog colour of the built-in skin's picture (SKIN_BMP),
  which its 3000 ms timeout takes away, leaving the first screen pixel for pixel; 4 shows the grid
  picker, which the keypad's OK key picks from and closes;
- softkeys: after 3 the Options key (the right soft key) opens the popup, whose dialog colour
  shows in the lower half of the screen only, with a line of text on each of its three rows
  (Cancel, Edit, Send); left closes it, leaving the screen as it was before the popup."""
import os
import sys
import time

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "support"))
from booted_handset import BootedHandset, verdict  # noqa: E402

UP, DOWN, LEFT, OK, SOFT1, SOFT2 = "0xE0B2", "0xE0B3", "0xE0B4", "0xE0A5", "0xE0C1", "0xE0C4"
WHITE, BLUE = (255, 255, 255), (0, 0, 255)
WIDTH, HEIGHT = 176, 220


def widened(rgb):
    """A colour as the 565 frame buffer keeps it, widened back to 8 bits as the screenshot has it."""
    r, g, b = rgb[0] >> 3, rgb[1] >> 2, rgb[2] >> 3
    return (r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2)


def share(region, colour):
    """The part of a region's pixels that have the colour (within one 565 step)."""
    return float(np.mean(np.all(np.abs(region - np.array(colour)) <= 8, axis=-1)))


class Session:
    def __init__(self, handset, transcript):
        self.h, self.transcript, self.shots = handset, transcript, 0

    def screenshot(self):
        self.shots += 1
        path = os.path.join(self.h.work, f"shot{self.shots}.png")
        for _ in range(10):
            self.h.control(f"lcd screenshot {path}")
            if os.path.exists(path):
                return np.asarray(Image.open(path).convert("RGB"), dtype=np.int32)
            time.sleep(0.3)
        return None

    def key(self, code, hold=100):
        """A press held for hold ms; returns once the key is up again, so that the next key is
        not pressed while this one is held."""
        self.transcript.append(f"key {code} -> " + self.h.control(f"key {code} {hold}").strip())
        time.sleep(hold / 1000 + 0.3)

    def until(self, what, good, seconds=10.0):
        """The first screenshot for which good() gives no complaint, else the last complaint."""
        end, complaint = time.time() + seconds, "no screenshot"
        while True:
            img = self.screenshot()
            if img is not None:
                if img.shape != (HEIGHT, WIDTH, 3):
                    return None, f"{what}: a screenshot of {img.shape}"
                complaint = good(img)
                if not complaint:
                    self.transcript.append(f"{what}: seen")
                    return img, None
            if time.time() > end:
                return None, f"{what}: {complaint}"
            time.sleep(0.4)


def menu_rows(selected):
    def good(img):
        blue = [row for row in range(4) if share(img[row * 20:(row + 1) * 20, :], BLUE) >= 0.7]
        if blue != [selected]:
            return f"the blue rows are {blue}, not [{selected}]"
        for row in range(4):
            region = img[row * 20:(row + 1) * 20, :]
            if row == selected and share(region, BLUE) < 0.7:
                return f"row {row} is not mostly blue ({share(region, BLUE):.2f})"
            if row != selected and (share(region, WHITE) < 0.7 or share(region, BLUE) > 0.01):
                return f"row {row} is not mostly white ({share(region, WHITE):.2f})"
        if share(img[80:200, :], WHITE) < 1.0:
            return "the application below the menu is not white"
        return None
    return good


def run_menu(s):
    _, bad = s.until("item 0 selected", menu_rows(0))
    if bad:
        return bad
    s.key(DOWN)
    _, bad = s.until("down: item 1 selected", menu_rows(1))
    if bad:
        return bad
    s.key(UP)
    _, bad = s.until("up: item 0 selected again", menu_rows(0))
    if bad:
        return bad
    return run_menu_overlapping_keys(s)


def run_menu_overlapping_keys(s):
    """Down held, and up pressed and released before down is: each press moves the selection.
    Up comes well within the 500 ms before a held key starts repeating its move."""
    s.transcript.append(f"press {DOWN} -> " + s.h.control(f"key press {DOWN}").strip())
    try:
        moved, end = None, time.time() + 0.4
        while moved is None and time.time() < end:
            time.sleep(0.05)
            img = s.screenshot()
            if img is not None and img.shape == (HEIGHT, WIDTH, 3) and not menu_rows(1)(img):
                moved = img
        if moved is None:
            return "held down: item 1 not selected"
        s.transcript.append("held down: item 1 selected")
        s.transcript.append(f"key {UP} 100 -> " + s.h.control(f"key {UP} 100").strip())
        time.sleep(0.3)
    finally:
        s.transcript.append(f"release {DOWN} -> " + s.h.control(f"key release {DOWN}").strip())
    _, bad = s.until("up while down was held: item 0 selected again", menu_rows(0), 5)
    return bad


def same_as(first):
    def good(img):
        n = int(np.count_nonzero((img != first).any(axis=-1)))
        return f"{n} pixels differ from the screen before" if n else None
    return good


def dialog_shown(first, fill):
    def good(img):
        changed = (img != first).any(axis=-1)
        if not changed.any():
            return "the screen did not change"
        if tuple(img[HEIGHT // 2, WIDTH // 2]) != fill:
            return f"the centre is {tuple(img[HEIGHT // 2, WIDTH // 2])}, not the dialog colour {fill}"
        return None
    return good


def run_dialogs(s, skin):
    fill = widened(skin.getpixel((4, 4)))
    time.sleep(1)
    first = s.screenshot()
    if first is None or first.shape != (HEIGHT, WIDTH, 3):
        return "no first screenshot of 176x220"
    s.key("1")
    shown_at = time.time()
    _, bad = s.until("1: the notice", dialog_shown(first, fill), 5)
    if bad:
        return bad
    # The notice's timeout (3000 ms) takes it away and leaves the first screen.
    _, bad = s.until("the notice gone by its timeout", same_as(first), 8)
    if bad:
        return bad
    s.transcript.append(f"  gone {time.time() - shown_at:.1f} s after the key")
    s.key("4")
    _, bad = s.until("4: the grid picker", dialog_shown(first, fill), 5)
    if bad:
        return bad
    time.sleep(1)
    s.key(OK)
    _, bad = s.until("OK: the picker picked and gone", same_as(first), 6)
    return bad


def popup_shown(before, fill):
    def good(img):
        if (img == before).all():
            return "the screen did not change"
        rows = np.nonzero(np.all(img == np.array(fill), axis=-1).any(axis=1))[0]
        if len(rows) == 0:
            return f"no pixel of the popup's colour {fill}"
        if rows[0] < HEIGHT // 2:
            return f"the popup's colour reaches row {rows[0]}, above the lower half"
        return None
    return good


def label_lines(img, before, fill):
    """The runs of pixel rows of the popup (from the first row the popup changed down to the last
    its colour reaches, above the soft-key bar) that hold text: pixels of the text column that
    are neither the popup's colour nor their row's most common one."""
    rows = np.nonzero(np.all(img == np.array(fill), axis=-1).any(axis=1))[0]
    changed = np.nonzero((img != before).any(axis=(1, 2)))[0]
    if len(rows) == 0 or len(changed) == 0:
        return 0
    runs, inside = 0, False
    for y in range(changed[0], rows[-1] + 1):
        line = img[y, 20:WIDTH - 20]
        colours, counts = np.unique(line.reshape(-1, 3), axis=0, return_counts=True)
        common = colours[np.argmax(counts)]
        ink = ~np.all(np.abs(line - np.array(fill)) <= 8, axis=-1) & \
            ~np.all(np.abs(line - common) <= 8, axis=-1)
        has = int(ink.sum()) >= 2
        if has and not inside:
            runs += 1
        inside = has
    return runs


def popup_labelled(before, fill, lines):
    def good(img):
        n = label_lines(img, before, fill)
        return None if n >= lines else f"{n} lines of text in the popup, not {lines}"
    return good


def run_softkeys(s, fill, options_key):
    time.sleep(1)
    s.key("3")
    time.sleep(1)
    before = s.screenshot()
    if before is None or before.shape != (HEIGHT, WIDTH, 3):
        return "no screenshot of 176x220 after 3"
    s.key(options_key)
    _, bad = s.until("the Options key: the popup", popup_shown(before, fill), 6)
    if bad:
        return bad
    time.sleep(1)
    # Cancel, Edit and Send: the entries the soft keys leave to the popup.
    _, bad = s.until("the popup's labels", popup_labelled(before, fill, 3), 6)
    if bad:
        return bad
    s.key(LEFT)
    _, bad = s.until("left: the popup closed", same_as(before), 6)
    return bad


def main():
    if len(sys.argv) != 4 or sys.argv[1] in ("-h", "--help"):
        print(__doc__)
        return 0 if len(sys.argv) == 4 else 2
    build, scene, skin_bmp = sys.argv[1:]
    skin = Image.open(skin_bmp).convert("RGB")
    transcript, failure = [], None
    h = BootedHandset(build, f"uiscene-{scene}-")
    try:
        h.start(300, ["--ui-scene", scene])
        if not h.wait_log(f"uiscene: {scene} shown".encode(), 200):
            failure = "the suite did not show the scene"
        else:
            s = Session(h, transcript)
            if scene == "menu":
                failure = run_menu(s)
            elif scene == "dialogs":
                failure = run_dialogs(s, skin)
            elif scene == "softkeys":
                failure = run_softkeys(s, widened(skin.getpixel((4, 4))), SOFT2)
            else:
                failure = f"no checks for the scene {scene}"
    finally:
        h.stop(failure)
    return verdict(f"uiscene_{scene}_boot_test", failure, transcript)


if __name__ == "__main__":
    sys.exit(main())
