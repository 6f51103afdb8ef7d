#!/usr/bin/env python3
"""dialog_text_boot_test.py BUILD: the booted system image started with `--ui-scene dialogs`
shows, after the key 1, the notice "Hello" with the soft keys OK and Cancel. In the screenshot
(decoded with PIL) the ink of the soft-key labels, of the dialog's title and of its text entry is
compared with what PIL's own FreeType rendering of DejaVu Sans at the skin's 12 pixels gives for
the same words: the width and height of each word's ink (within one pixel), the labels at the
bar's two ends, the title centred. Before the key the bar shows no text."""
import os
import sys
import time

import numpy as np
from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "support"))
from booted_handset import BootedHandset, build_argument, verdict  # noqa: E402

WIDTH, HEIGHT, BAR = 176, 220, 16
FACE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


def peer_ink(text, size=12):
    """Width and height of the ink PIL's FreeType rendering gives the text."""
    font = ImageFont.truetype(FACE, size)
    im = Image.new("L", (200, 40), 0)
    ImageDraw.Draw(im).text((10, 10), text, font=font, fill=255)
    a = np.asarray(im) > 100
    cols, rows = np.nonzero(a.any(axis=0))[0], np.nonzero(a.any(axis=1))[0]
    return int(cols[-1] - cols[0] + 1), int(rows[-1] - rows[0] + 1)


def ink(img):
    """Where a region is dark grey to black (the text; the dialog's frame is blue), as a boolean
    array."""
    return (img.max(axis=-1) < 128) & (img.max(axis=-1) - img.min(axis=-1) < 20)


def runs(columns, gap=6):
    """Runs of inked column indexes, split where gap or more columns are blank: (first, last)."""
    out = []
    for c in columns:
        if out and c - out[-1][1] < gap:
            out[-1][1] = c
        else:
            out.append([c, c])
    return [tuple(r) for r in out]


def box(mask):
    rows, cols = np.nonzero(mask.any(axis=1))[0], np.nonzero(mask.any(axis=0))[0]
    if len(rows) == 0:
        return None
    return int(cols[0]), int(rows[0]), int(cols[-1]), int(rows[-1])


def screenshot(h, n):
    path = os.path.join(h.work, f"shot{n}.png")
    for _ in range(10):
        h.control(f"lcd screenshot {path}")
        if os.path.exists(path):
            return np.asarray(Image.open(path).convert("RGB"), dtype=np.int32)
        time.sleep(0.3)
    return None


def near(got, want, what):
    if abs(got[0] - want[0]) > 1 or abs(got[1] - want[1]) > 1:
        return f"{what}: ink {got[0]}x{got[1]}, the peer's {want[0]}x{want[1]}"
    return None


def check_notice(img):
    # The bar's rows below its top edge (the dialog frame may touch the first).
    bar = ink(img[HEIGHT - BAR + 2:HEIGHT])
    words = runs(np.nonzero(bar.any(axis=0))[0])
    if len(words) != 2:
        return f"the soft-key bar shows {len(words)} words of ink, not 2: {words}"
    (l0, l1), (r0, r1) = words
    if l0 > WIDTH // 4 or r1 < WIDTH * 3 // 4:
        return f"the labels are not at the bar's ends: {words}"
    for (c0, c1), word in zip(words, ("OK", "Cancel")):
        b = box(bar[:, c0:c1 + 1])
        bad = near((c1 - c0 + 1, b[3] - b[1] + 1), peer_ink(word), f"label {word}")
        if bad:
            return bad
    # The title, centred above the body; the text entry at the left below it.
    area = ink(img[3:HEIGHT - BAR - 2, 3:WIDTH - 3])
    lines = runs(np.nonzero(area.any(axis=1))[0], gap=3)
    if len(lines) < 2:
        return f"the dialog shows {len(lines)} lines of ink, not a title and a text"
    for (y0, y1), what in zip(lines[:2], ("title", "text entry")):
        b = box(area[y0:y1 + 1])
        bad = near((b[2] - b[0] + 1, y1 - y0 + 1), peer_ink("Hello"), what)
        if bad:
            return bad
        centre = 3 + (b[0] + b[2]) / 2
        if what == "title" and abs(centre - WIDTH / 2) > 2:
            return f"the title's ink is centred at {centre}, not {WIDTH / 2}"
        if what == "text entry" and b[0] > 8:
            return f"the text entry's ink starts at {3 + b[0]}, not at the left"
    return None


def main():
    build = build_argument(__doc__)
    transcript, failure = [], None
    h = BootedHandset(build, "dialog-text-")
    try:
        h.start(300, ["--ui-scene", "dialogs"])
        if not h.wait_log(b"uiscene: dialogs shown", 200):
            failure = "the suite did not show the scene"
        else:
            time.sleep(1)
            first = screenshot(h, 0)
            if first is None or first.shape != (HEIGHT, WIDTH, 3):
                failure = "no first screenshot of 176x220"
            elif ink(first[HEIGHT - BAR + 2:]).any():
                failure = "the bar shows text before the notice"
            else:
                transcript.append("key 1 -> " + h.control("key 1 100").strip())
                # The notice is looked for until it shows, with a deadline fit for two loaded
                # cores.
                end, n = time.time() + 60, 1
                while True:
                    img = screenshot(h, n)
                    n += 1
                    failure = check_notice(img) if img is not None else "no screenshot"
                    if not failure or time.time() > end:
                        break
                    time.sleep(0.3)
                if not failure:
                    transcript.append("the notice's labels, title and text: seen")
    finally:
        h.stop(failure)
    return verdict("nq_dialog_text_boot_test", failure, transcript)


if __name__ == "__main__":
    sys.exit(main())
