#!/usr/bin/env python3
"""XHTML pages with linked and embedded style sheets, served by a Python http.server, laid out by
browse page --boxes.

The page links one sheet for handheld devices (p: background-color and color), one for print
(never fetched) and embeds a style element (a bordered, padded div). Served as
application/xhtml+xml and as the WAP XHTML type, each page's p text must be drawn in the sheet's
colour with every pixel of its text boxes inside the p's background box of the sheet's
background colour, and the div's text inside its border and padding; the handheld sheet is
fetched once per page (the server counts the GETs) and the print sheet never.

usage: css_peer_test.py BROWSE   (run inside a network namespace of the test's own)"""
import collections
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "support"))
from page_peer import check, run, run_browse, serve  # noqa: E402

BROWSE = sys.argv[1]
TYPES = {".xhtml": "application/xhtml+xml", ".wxhtml": "application/vnd.wap.xhtml+xml", ".css": "text/css",
         "": "text/plain"}

PAGE = """<?xml version="1.0"?>
<!DOCTYPE html PUBLIC "-//WAPFORUM//DTD XHTML Mobile 1.0//EN" "http://www.wapforum.org/DTD/xhtml-mobile10.dtd">
<html xmlns="http://www.w3.org/1999/xhtml"><head><title>Styled</title>
<link rel="stylesheet" type="text/css" media="handheld, screen" href="css/hand.css"/>
<link rel="stylesheet" type="text/css" media="print" href="css/print.css"/>
<style type="text/css">
/* the box */
div.box { border: 3px solid #0000ff; padding: 2px 4px }
</style></head>
<body><p>Some words in a paragraph long enough to wrap over two lines.</p>
<div class="box">Inside the box</div></body></html>
"""
HAND = "@import url(more.css);\np { background-color: #ffff00; color: #ff0000 }\n"
MORE = "@import url(hand.css);\ndiv { margin-left: 6px }\n"  # imports back: a loop
PRINT = "p { color: #00ff00 }\n"

def layout(url):
    out = run_browse([BROWSE, "page", url, "--boxes"], f"browse page {url}")
    boxes, colours, backgrounds, sheets = {}, {}, {}, None
    for line in out.stdout.splitlines():
        f = line.split()
        if f[:2] == ["T", "box"]:
            boxes[int(f[2])] = tuple(int(x) for x in f[3:8])  # kind x y w h
        elif f[:2] == ["T", "colour"]:
            colours[int(f[2])] = int(f[3], 16)
        elif f[:2] == ["T", "background"]:
            backgrounds[int(f[2])] = (int(f[3], 16), int(f[4], 16), int(f[5]))
        elif f[:2] == ["T", "sheets"]:
            sheets = int(f[2])
    return boxes, colours, backgrounds, sheets


def share_inside(inner, outer):
    """The share of inner's pixels (x, y, w, h) that lie inside outer."""
    x0, y0 = max(inner[0], outer[0]), max(inner[1], outer[1])
    x1 = min(inner[0] + inner[2], outer[0] + outer[2])
    y1 = min(inner[1] + inner[3], outer[1] + outer[3])
    area = inner[2] * inner[3]
    return (max(0, x1 - x0) * max(0, y1 - y0)) / area if area else 0.0


def check_page(url, asked, name):
    """`asked`: the paths the server was asked for so far (a GET each)."""
    before = collections.Counter(asked)
    boxes, colours, backgrounds, sheets = layout(url)
    order = sorted(boxes)
    # The p's background box comes first, its text boxes after it, then the div's box and text.
    bgs = [i for i in order if boxes[i][0] == 4]
    check(len(bgs) == 2, f"{name}: background boxes {bgs} of {boxes}")
    if len(bgs) != 2:
        return
    p_bg, div_bg = bgs
    p_texts = [i for i in order if p_bg < i < div_bg and boxes[i][0] == 23]
    div_texts = [i for i in order if i > div_bg and boxes[i][0] == 23]
    check(len(p_texts) >= 1 and div_texts, f"{name}: texts {p_texts} {div_texts}")
    check(backgrounds[p_bg][0] == 0xFFFF00, f"{name}: p background {backgrounds[p_bg]}")
    for i in p_texts:
        check(colours.get(i) == 0xFF0000, f"{name}: p text {i} colour {colours.get(i)}")
        share = share_inside(boxes[i][1:], boxes[p_bg][1:])
        check(share == 1.0, f"{name}: p text {i} {boxes[i]} lies {share:.2f} inside {boxes[p_bg]}")
    # The div: blue 3 px border, padding 4 px at the sides, 6 px margin from the imported sheet.
    colour, border, top = backgrounds[div_bg]
    check((border, top) == (0x0000FF, 3), f"{name}: div border {backgrounds[div_bg]}")
    check(boxes[div_bg][1] == 6, f"{name}: div box {boxes[div_bg]} (margin-left from the import)")
    inner = (boxes[div_bg][1] + 3 + 4, boxes[div_bg][2] + 3 + 2,
             boxes[div_bg][3] - 2 * (3 + 4), boxes[div_bg][4] - 2 * (3 + 2))
    for i in div_texts:
        check(colours.get(i) == 0x000000, f"{name}: div text colour {colours.get(i)}")
        check(share_inside(boxes[i][1:], inner) == 1.0, f"{name}: div text {boxes[i]} outside {inner}")
    check(sheets == 2, f"{name}: sheets fetched {sheets}")
    gets = collections.Counter(asked)
    fetched = {k: gets[k] - before.get(k, 0) for k in gets}
    check(fetched.get("/css/hand.css") == 1 and fetched.get("/css/more.css") == 1,
          f"{name}: GETs {fetched}")
    check(fetched.get("/css/print.css", 0) == 0, f"{name}: the print sheet was fetched")


def main(work):
    os.mkdir(os.path.join(work, "css"))
    for name, text in (("page.xhtml", PAGE), ("page.wxhtml", PAGE), ("css/hand.css", HAND),
                       ("css/more.css", MORE), ("css/print.css", PRINT)):
        with open(os.path.join(work, name), "w") as f:
            f.write(text)
    asked = []
    with serve(work, types=TYPES, paths=asked) as base:
        check_page(base + "page.xhtml", asked, "application/xhtml+xml")
        check_page(base + "page.wxhtml", asked, "application/vnd.wap.xhtml+xml")


if __name__ == "__main__":
    sys.exit(run(main, ()))
