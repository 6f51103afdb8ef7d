#!/usr/bin/env python3
"""Rules, check boxes, radio buttons and centred lines painted by browse page --out, read back by
ImageMagick.

A Python http.server on 127.0.0.1 serves an XHTML page with a centred red rule of half the width
and 4 pixels, a check box, a radio button and a centred paragraph long enough to wrap.
`browse page --boxes --out` lays it out and paints its frame; Debian's ImageMagick
(`convert ... rgb:-`) reads the frame back. The rule is red over its centred band only; the check
box and the radio button show something inside their boxes; every row of the paragraph's text
has as much room left of its ink as right of it. On a second page each list item's marker is
inked in its box, as wide as FreeType's reading of the body font makes its text (text_metrics.py),
and each option of a multiple choice shows its check box before its text.

usage: paint_peer_test.py BROWSE   (run inside a network namespace of the test's own)"""
import os
import subprocess
import sys

import peer_support
from peer_support import H, check
import text_metrics

BROWSE = sys.argv[1]
PAGE = ('<?xml version="1.0"?><!DOCTYPE html PUBLIC "-//W3C//DTD XHTML Basic 1.0//EN" '
        '"http://www.w3.org/TR/xhtml-basic/xhtml-basic10.dtd">'
        '<html xmlns="http://www.w3.org/1999/xhtml"><head><title>p</title>'
        '<style>body { background-color: #ffffff; color: #000000 } '
        'hr { color: #ff0000; height: 4px; width: 50% }</style></head>'
        '<body><hr align="center"/>'
        '<form action="/x"><p><input type="checkbox" name="c" value="1"/> c '
        '<input type="radio" name="r" value="1"/> r</p></form>'
        '<p style="text-align: center">one two three four five six seven eight nine ten eleven '
        'twelve thirteen fourteen fifteen</p></body></html>')
# Lists and a multiple choice laid out in the card: each item's marker, each option's check box.
LISTS = ('<?xml version="1.0"?><!DOCTYPE html PUBLIC "-//W3C//DTD XHTML Basic 1.0//EN" '
         '"http://www.w3.org/TR/xhtml-basic/xhtml-basic10.dtd">'
         '<html xmlns="http://www.w3.org/1999/xhtml"><head><title>l</title>'
         '<style>body { background-color: #ffffff; color: #000000 }</style></head>'
         '<body><ul><li>alpha</li><li>beta</li></ul><ol><li>gamma</li></ol>'
         '<ul style="list-style-image: url(dot.png)"><li>delta</li></ul>'
         '<form action="/y"><p><select name="m" multiple="multiple"><option value="1">one</option>'
         '<option value="2">two</option></select></p></form></body></html>')
MARKERS = ["\u2022", "\u2022", "1."]
DOT = 6  # the marker picture: a red square made by ImageMagick

def pages(work):
    with open(os.path.join(work, "p.xhtml"), "w") as f:
        f.write(PAGE)
    with open(os.path.join(work, "l.xhtml"), "w") as f:
        f.write(LISTS)
    subprocess.run(["convert", "-size", f"{DOT}x{DOT}", "xc:red", os.path.join(work, "dot.png")], check=True)
    with peer_support.serve(work) as base:
        got = shoot(base, "p.xhtml", work)
        if not got:
            return
        boxes, view, px = got

        red = lambda p: p[0] > 200 and p[1] < 80 and p[2] < 80
        # The rule: red over its centred band, nowhere else on its rows.
        rule = (boxes.get(17) or [None])[0]
        check(rule is not None, f"no rule box in {sorted(boxes)}")
        if rule:
            x, y, w, h = rule
            page_w = view[2]
            left = (page_w - w) // 2
            rows = [yy for yy in range(max(y - 2, 0), y + h + 2) if any(red(px(xx, yy)) for xx in range(page_w))]
            check(len(rows) == 4, f"rule rows {rows}, box {rule}")
            for yy in rows:
                xs = [xx for xx in range(page_w) if red(px(xx, yy))]
                check(abs(xs[0] - left) <= 1 and abs(xs[-1] + 1 - (left + w)) <= 1,
                      f"rule row {yy}: red from {xs[0]} to {xs[-1]}, the centred band is {left}..{left + w - 1}")
        # The controls: something drawn inside each box.
        for kind, name in ((32, "check box"), (36, "radio button")):
            box = (boxes.get(kind) or [None])[0]
            check(box is not None, f"no {name} box in {sorted(boxes)}")
            if box:
                x, y, w, h = box
                inked = sum(1 for yy in range(y, y + h) for xx in range(x, x + w) if px(xx, yy) != (255, 255, 255))
                check(inked > 0, f"{name} at {box}: nothing drawn")
        # The centred paragraph: on every line of its text (a band of inked rows between empty
        # ones), the room left of the ink is the room right of it, within a space's width.
        texts = [b for b in boxes.get(23, []) if b[3] > 20 and b[2] > 100]
        check(bool(texts), f"no wrapped paragraph among {boxes.get(23)}")
        if texts:
            x, y, w, h = texts[-1]
            page_w = view[2]
            dark = lambda p: sum(p) < 384
            bands, band = [], None
            for yy in range(y, min(y + h, H - view[1])):
                xs = [xx for xx in range(page_w) if dark(px(xx, yy))]
                if xs:
                    band = [xs[0], xs[-1]] if band is None else [min(band[0], xs[0]), max(band[1], xs[-1])]
                elif band is not None:
                    bands.append(band)
                    band = None
            if band is not None:
                bands.append(band)
            check(len(bands) >= 3, f"only {len(bands)} lines in the paragraph {texts[-1]}")
            for lo, hi in bands:
                lroom, rroom = lo, page_w - 1 - hi
                check(abs(lroom - rroom) <= 6, f"text line {lo}..{hi}: {lroom} left of the ink, {rroom} right of it")
        got = shoot(base, "l.xhtml", work)
        if got:
            boxes, view, px = got
            items = boxes.get(76, [])
            check(len(items) == 6, f"list items {items}")
            inked = lambda b: sum(1 for yy in range(b[1], b[1] + b[3]) for xx in range(b[0], b[0] + b[2])
                                  if sum(px(xx, yy)) < 600)
            for box, marker in zip(items[:3], MARKERS):
                want = text_metrics.width(marker)
                check(box[2] == want, f"marker {marker!r} box {box}: {box[2]} wide, the font gives {want}")
                check(inked(box) > 0, f"marker {marker!r} at {box}: nothing drawn")
            if len(items) == 6:
                # The picture marker: red over its natural size at the box's corner, nowhere else.
                x, y, w, h = items[3]
                check(w == DOT, f"picture marker box {items[3]}: not {DOT} wide")
                reds = [(xx, yy) for yy in range(y, y + h) for xx in range(x, x + w) if red(px(xx, yy))]
                check(len(reds) == DOT * DOT and min(reds) == (x, y),
                      f"picture marker at {items[3]}: {len(reds)} red pixels from {min(reds) if reds else None}")
            texts = boxes.get(23, [])
            for box in items[4:]:
                check(inked(box) > 0, f"option's check box at {box}: nothing drawn")
                beside = [t for t in texts if t[1] == box[1]]
                check(len(beside) == 1 and beside[0][0] >= box[0] + box[2],
                      f"option at {box}: its text {beside} not after its check box")


def shoot(base, name, work):
    """The page's boxes by kind, the page view and a pixel reader of its painted frame."""
    return peer_support.shoot(BROWSE, base, name, work)


def main():
    return peer_support.run(pages)


if __name__ == "__main__":
    sys.exit(main())
