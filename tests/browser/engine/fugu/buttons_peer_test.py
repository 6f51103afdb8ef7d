#!/usr/bin/env python3
"""Buttons and image buttons painted by browse page --out, read back by ImageMagick.

A Python http.server on 127.0.0.1 serves an XHTML form with a submit button "Send", a reset
button "Clear" and an image button whose picture (20 x 10, pure red) ImageMagick made.
`browse page --boxes --out` lays it out and paints its frame; `convert ... rgb:-` reads it back.
Each text button shows its control box (its frame's dark edges) with its label's ink inside; the
image button's picture fills exactly 20 x 10 pixels inside its box, in its colour. A second page
holds the same picture as an object, which takes the page's focus: its picture still shows,
inside a one-pixel focus frame over its box's edge (never covered by the focus).

usage: buttons_peer_test.py BROWSE   (run inside a network namespace of the test's own)"""
import os
import subprocess
import sys

import peer_support
from peer_support import CONVERT, H, W, check, failures

BROWSE = sys.argv[1]
PAGE = ('<?xml version="1.0"?><!DOCTYPE html PUBLIC "-//W3C//DTD XHTML Basic 1.0//EN" '
        '"http://www.w3.org/TR/xhtml-basic/xhtml-basic10.dtd">'
        '<html xmlns="http://www.w3.org/1999/xhtml"><head><title>b</title>'
        '<style>body { background-color: #ffffff; color: #000000 }</style></head>'
        '<body><p>Top</p><form action="/x"><p><input type="submit" value="Send"/> '
        '<input type="reset" value="Clear"/> <input type="image" src="red.png" alt="Go"/></p></form>'
        '</body></html>')

OBJECT_PAGE = PAGE.replace('<form action="/x"><p><input type="submit" value="Send"/> '
                           '<input type="reset" value="Clear"/> <input type="image" src="red.png" alt="Go"/></p></form>',
                           '<p><object data="red.png" type="image/png">Pic</object></p>')


def pages(work):
    with open(os.path.join(work, "page.xhtml"), "w") as f:
        f.write(PAGE)
    with open(os.path.join(work, "object.xhtml"), "w") as f:
        f.write(OBJECT_PAGE)
    subprocess.run([CONVERT, "-size", "20x10", "xc:#ff0000", os.path.join(work, "red.png")], check=True)

    with peer_support.serve(work) as base:
        url = base + "page.xhtml"
        with open(os.path.join(work, "script"), "w") as f:
            f.write("frame shown\n")
        out = subprocess.run([BROWSE, "page", url, "--boxes", "--out", work, "--keys", os.path.join(work, "script")],
                             capture_output=True, text=True, timeout=120)
        with open(os.path.join(work, "focus"), "w") as f:
            f.write("frame focused\n")
        shown = subprocess.run([BROWSE, "page", url.replace("page.xhtml", "object.xhtml"), "--boxes", "--out", work,
                                "--keys", os.path.join(work, "focus")], capture_output=True, text=True, timeout=120)
    check(shown.returncode == 0, f"browse page (object): exit {shown.returncode}: {shown.stderr.strip()[:300]}")
    focused = peer_support.read_rgb(os.path.join(work, "focused.png"))
    if focused is None:
        failures.append("the focused frame: not read back as the screen's pixels")
    else:
        fpx = peer_support.pixel_reader(focused)
        reds = [(x, y) for y in range(H) for x in range(W)
                if fpx(x, y)[0] > 200 and fpx(x, y)[1] < 60 and fpx(x, y)[2] < 60]
        xs, ys = [p[0] for p in reds], [p[1] for p in reds]
        check(len(reds) == 18 * 8 and max(xs) - min(xs) == 17 and max(ys) - min(ys) == 7,
              f"the focused object's picture inside its frame: {len(reds)} red pixels (18 x 8 wanted)")
        if reds:
            x0, y0 = min(xs) - 1, min(ys) - 1
            edge = {fpx(x, y) for x in range(x0, x0 + 20) for y in (y0, y0 + 9)}
            check(len(edge) == 1 and edge.pop() not in ((255, 255, 255), (255, 0, 0)),
                  "the focus frame: one colour over the box's edge")
    check(out.returncode == 0, f"browse page: exit {out.returncode}: {out.stderr.strip()[:300]}")
    lines = [l.split() for l in out.stdout.splitlines() if l.startswith("T ")]
    boxes = [tuple(int(v) for v in f[3:8]) for f in lines if f[1] == "box" and f[3] in ("37", "38")]
    view = [tuple(int(v) for v in f[2:6]) for f in lines if f[1] == "pageview"]
    rgb = peer_support.read_rgb(os.path.join(work, "shown.png"))
    if len(boxes) != 3 or not view or rgb is None:
        failures.append(f"button boxes {boxes}, page view {view}, frame {'read' if rgb else 'not read'}\n"
                        f"{out.stdout[-800:]}")
    else:
        px = peer_support.pixel_reader(rgb)
        def pixels(box):
            _, x0, y0, w, h = box
            y0 += view[0][1]
            return [(x, y) for y in range(y0, min(y0 + h, H)) for x in range(x0, min(x0 + w, W))]

        def dark(p):
            return sum(p) < 150

        def red(p):
            return p[0] > 200 and p[1] < 60 and p[2] < 60

        # Send (the first, focused: its box in the focus colour) and Clear: the box's edges
        # and the label's ink inside them.
        for name, box in (("Send", boxes[0]), ("Clear", boxes[1])):
            pts = pixels(box)
            _, x0, y0, w, h = box
            y0 += view[0][1]
            inside = [p for p in pts if x0 + 2 <= p[0] < x0 + w - 2 and y0 + 2 <= p[1] < y0 + h - 2]
            ink = sum(1 for p in inside if dark(px(*p)))
            check(ink > 10, f"{name}: the label's ink inside its box: {ink} dark pixels of {len(inside)}")
            if name == "Clear":
                edge = [(x, y0) for x in range(x0, x0 + w)] + [(x, y0 + h - 1) for x in range(x0, x0 + w)]
                check(all(dark(px(*p)) for p in edge), f"Clear: the control box's top and bottom edges")
        reds = [p for p in pixels(boxes[2]) if red(px(*p))]
        xs, ys = [p[0] for p in reds], [p[1] for p in reds]
        size = (max(xs) - min(xs) + 1, max(ys) - min(ys) + 1) if reds else (0, 0)
        check(size == (20, 10) and len(reds) == 200,
              f"the image button's picture: {len(reds)} red pixels over {size} in its box {boxes[2]}")


def main():
    return peer_support.run(pages)


if __name__ == "__main__":
    sys.exit(main())
