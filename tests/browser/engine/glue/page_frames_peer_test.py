#!/usr/bin/env python3
"""A card with pictures on the suite's screen, through browse page --out.

Debian's ImageMagick makes a red PNG, a GIF of two frames (red, then blue after 300 ms), a green
JPEG and a magenta PNG cut short. A WML deck with a title naming them is compiled by kannel's
wml_tester and served with the pictures by a Python http.server on 127.0.0.1. `browse page URL
--out DIR --keys SCRIPT` writes a frame at once and one 400 ms later on its fake clock. In each
frame (read back through ImageMagick as raw RGB) every picture's box on the page area holds its
colour on most of its pixels; the cut picture's box gets its placeholder (icon 18, no magenta,
not blank); the GIF's box shows blue in the second frame, and the repaint rectangles after the
wait cover it. The title bar and the soft-key bar are drawn (not white) around the page area.

usage: page_frames_peer_test.py BROWSE   (run inside a network namespace of the test's own)"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "support"))
from page_peer import CONVERT, H, KANNEL, W, check, deck, failures, read_rgb, run, run_browse, serve  # noqa: E402

BROWSE = sys.argv[1]

DECK = """<?xml version="1.0"?>
<!DOCTYPE wml PUBLIC "-//WAPFORUM//DTD WML 1.3//EN" "http://www.wapforum.org/DTD/wml13.dtd">
<wml><card id="c" title="Pictures"><p>Some text first</p><p>
<img src="a.png" alt="a"/> <img src="b.gif" alt="b"/> <img src="c.jpg" alt="c"/>
<img src="cut.png" alt="cut"/></p></card></wml>
"""

# name: (the colour it must show, the share of its box at least)
RED, BLUE, GREEN, MAGENTA = (255, 0, 0), (0, 0, 255), (0, 255, 0), (255, 0, 255)

def near(p, c, tol=40):
    return all(abs(a - b) <= tol for a, b in zip(p, c))


def read_frame(path):
    data = read_rgb(path)
    if data is None:
        failures.append(f"{path}: no frame of {W}x{H} read back")
        return None
    return lambda x, y: tuple(data[(y * W + x) * 3:(y * W + x) * 3 + 3])


def share(px, box, colour, tol=40):
    x0, y0, w, h = box
    pts = [(x, y) for y in range(max(y0, 0), min(y0 + h, H)) for x in range(max(x0, 0), min(x0 + w, W))]
    if not pts:
        return 0.0
    return sum(1 for p in pts if near(px(*p), colour, tol)) / len(pts)


def body(work):
    def make(name, *args):
        subprocess.run([CONVERT] + list(args) + [os.path.join(work, name)], check=True, capture_output=True)

    make("a.png", "-size", "30x20", "xc:red")
    make("b.gif", "-delay", "30", "-size", "20x20", "xc:red", "xc:blue", "-loop", "0")
    make("c.jpg", "-size", "24x16", "xc:lime")
    make("full.png", "-size", "30x20", "plasma:magenta-magenta")
    with open(os.path.join(work, "full.png"), "rb") as f:
        data = f.read()
    with open(os.path.join(work, "cut.png"), "wb") as f:
        f.write(data[: len(data) // 2])
    deck(work, "deck", DECK)
    with open(os.path.join(work, "script"), "w") as f:
        f.write("frame first\nwait 400\nframe second\n")

    with serve(work) as base:
        out = run_browse([BROWSE, "page", base + "deck.wmlc", "--out", work, "--keys", os.path.join(work, "script")],
                         "browse page")
    boxes, icons, view, repaints = [], {}, None, []
    for line in out.stdout.splitlines():
        f = line.split()
        if f[:2] == ["T", "box"] and f[3] == "24":
            boxes.append((int(f[2]), tuple(int(v) for v in f[4:8])))
        elif f[:2] == ["T", "image"]:
            icons[int(f[2])] = int(f[3])
        elif f[:2] == ["T", "pageview"]:
            view = tuple(int(v) for v in f[2:6])
        elif f[:2] == ["T", "repaint"]:
            repaints.append(tuple(int(v) for v in f[2:6]))
    if len(boxes) != 4 or not view:
        failures.append(f"pictures {boxes}, page view {view}: {out.stdout[-500:]}")
        return
    first = read_frame(os.path.join(work, "first.png"))
    second = read_frame(os.path.join(work, "second.png"))
    if not first or not second:
        return
    on_screen = [(i, (b[0] + view[0], b[1] + view[1], b[2], b[3])) for i, b in boxes]
    want = [(RED, RED), (RED, BLUE), (GREEN, GREEN)]
    for (i, box), (c1, c2) in zip(on_screen, want):
        check(icons.get(i) == 0, f"picture {i}: placeholder icon {icons.get(i)}")
        # A frame of one pixel may stand round the picture: the inner part is counted.
        inner = (box[0] + 1, box[1] + 1, box[2] - 2, box[3] - 2)
        check(share(first, inner, c1) >= 0.8, f"picture {i} {box}: {share(first, inner, c1):.2f} of {c1} at first")
        check(share(second, inner, c2) >= 0.8, f"picture {i} {box}: {share(second, inner, c2):.2f} of {c2} later")
    cut_index, cut = on_screen[3]
    check(icons.get(cut_index) == 18, f"cut picture: icon {icons.get(cut_index)}, want 18")
    check(share(first, cut, MAGENTA) == 0.0, "cut picture: magenta drawn")
    check(share(first, cut, (255, 255, 255), tol=0) < 0.95, "cut picture: no placeholder drawn")
    # The GIF's new frame was handed to the device.
    gif = on_screen[1][1]
    later = repaints[-8:]
    check(any(r[0] <= gif[0] and r[1] <= gif[1] and r[0] + r[2] >= gif[0] + gif[2] and r[1] + r[3] >= gif[1] + gif[3]
              for r in later), f"no repaint covers the GIF {gif}: {later}")
    # The bars: the title above the page area and the soft keys below are drawn.
    bar = (0, 0, W, view[1])
    keys = (0, view[1] + view[3], W, H - view[1] - view[3])
    check(view[1] > 0 and share(first, bar, (255, 255, 255), tol=0) < 0.9, f"title bar {bar} blank")
    check(keys[3] > 0 and share(first, keys, (255, 255, 255), tol=0) < 0.9, f"soft-key bar {keys} blank")


if __name__ == "__main__":
    sys.exit(run(body, (KANNEL, CONVERT)))
