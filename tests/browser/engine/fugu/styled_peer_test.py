#!/usr/bin/env python3
"""A styled XHTML page served by a Python http.server on 127.0.0.1, laid out by browse page --boxes.

The linked sheet gives boxes widths in pixels and in percent of the 176-pixel view, background,
border and text colours, a border and padding, and a bold paragraph. Every background box must
be as wide as the sheet says, in the sheet's colours, its text placed inside its border and
padding in the sheet's text colour, and every one-line text box as wide as FreeType's reading of
the body font makes the same text (text_metrics.py: the widths the drawing glue's fonts give).
Font elements' texts take their size (1 to 7, relative) and face, and texts styled with
font-size (pixels, em, percent, a heading's size replaced) theirs: each as wide and as tall as
FreeType's reading of that face at that size.
The page's two pictures and its object (PNG files made by ImageMagick) are each listed once in
the window's resource list ("T resource URL SIZE FLAG") with the size of the file served.

usage: styled_peer_test.py BROWSE   (run inside a network namespace of the test's own)"""
import os
import shutil
import subprocess
import sys
import tempfile

import peer_support
from peer_support import check, failures
import text_metrics

BROWSE = sys.argv[1]
VIEW = 176

PAGE = """<?xml version="1.0"?>
<!DOCTYPE html PUBLIC "-//WAPFORUM//DTD XHTML Mobile 1.0//EN" "http://www.wapforum.org/DTD/xhtml-mobile10.dtd">
<html xmlns="http://www.w3.org/1999/xhtml"><head><title>Styled</title>
<link rel="stylesheet" type="text/css" href="css/look.css"/></head>
<body><div class="a">Short</div><div class="b">Half way</div><p class="c">One line here</p>
<p class="d">Bold words</p><p><img src="pic/one.png" alt="one"/><img src="pic/two.png" alt="two"/>
<img src="pic/one.png" alt="again"/><object data="pic/obj.png" type="image/png"/></p>
<p><font size="7" color="#445566">Huge</font></p><p><font size="1" color="#667788">Tiny</font></p>
<p><big><font size="-1" color="#778899">Less</font></big></p>
<p><font face="nosuch, monospace" color="#556677">Fixed</font></p>
<p><font face="serif" color="#8899aa">Serif</font></p>
<p class="e">Sized <span class="f">Inner</span></p><p style="font-size: 150%; color: #345678">Half</p>
<h1 style="font-size: 11px; color: #456789">Small</h1></body></html>
"""
# Font elements, told apart by their colours: (colour, text, pixel size, FreeType face). Sizes 1
# to 7 lie about the body font's 12 px (3), a step a pixel; -1 counts from big's 14 px.
FONTS = [
    (0x445566, "Huge", 16, "DejaVuSans"),
    (0x667788, "Tiny", 10, "DejaVuSans"),
    (0x778899, "Less", 13, "DejaVuSans"),
    (0x556677, "Fixed", 12, "DejaVuSansMono"),
    (0x8899AA, "Serif", 12, "DejaVuSerif"),
    # font-size from the sheet and the style attribute: pixels, em of the parent's 20 px,
    # a percentage of the body's 12 px, a heading's own size replaced.
    (0x123456, "Sized", 20, "DejaVuSans"),
    (0x234567, "Inner", 10, "DejaVuSans"),
    (0x345678, "Half", 18, "DejaVuSans"),
    (0x456789, "Small", 11, "DejaVuSans", True),
]
# What the sheet gives each box: (class, text, width in px, background, border colour, border
# width, padding, text colour, bold).
BOXES = [
    ("a", "Short", 120, 0x00FF00, 0x0000FF, 2, 3, 0x000000, False),
    ("b", "Half way", VIEW * 50 // 100, 0xFF00FF, None, 0, 0, 0x000000, False),
    ("c", "One line here", VIEW, 0xC0C0C0, None, 0, 0, 0x804020, False),
]
SHEET = """div.a { width: 120px; background-color: #00ff00; border: 2px solid #0000ff; padding: 3px }
div.b { width: 50%; background-color: #ff00ff }
p.c { color: #804020; background-color: #c0c0c0 }
p.d { font-weight: bold; color: #112233 }
p.e { font-size: 20px; color: #123456 }
span.f { font-size: 0.5em; color: #234567 }
"""

def layout(url):
    out = subprocess.run([BROWSE, "page", url, "--boxes"], capture_output=True, text=True, timeout=120)
    check(out.returncode == 0, f"browse page {url}: exit {out.returncode}: {out.stderr.strip()[:300]}")
    check("AddressSanitizer" not in out.stderr and "runtime error" not in out.stderr, f"{url}: sanitizer")
    boxes, colours, backgrounds, resources = {}, {}, {}, []
    for line in out.stdout.splitlines():
        f = line.split()
        if f[:2] == ["T", "box"]:
            boxes[int(f[2])] = tuple(int(x) for x in f[3:8])  # kind x y w h
        elif f[:2] == ["T", "colour"]:
            colours[int(f[2])] = int(f[3], 16)
        elif f[:2] == ["T", "background"]:
            backgrounds[int(f[2])] = (int(f[3], 16), int(f[4], 16), int(f[5]))
        elif f[:2] == ["T", "resource"]:
            resources.append((f[2], int(f[3]), int(f[4])))
    return boxes, colours, backgrounds, resources


def main():
    subprocess.run(["ip", "link", "set", "lo", "up"], check=False)
    work = tempfile.mkdtemp()
    try:
        os.mkdir(os.path.join(work, "css"))
        os.mkdir(os.path.join(work, "pic"))
        with open(os.path.join(work, "page.xhtml"), "w") as f:
            f.write(PAGE)
        with open(os.path.join(work, "css", "look.css"), "w") as f:
            f.write(SHEET)
        for name, size, colour in (("one", "40x20", "red"), ("two", "30x10", "blue"), ("obj", "24x12", "green")):
            subprocess.run(["convert", "-size", size, "xc:" + colour, os.path.join(work, "pic", name + ".png")],
                           check=True)

        with peer_support.serve(work) as base:
            boxes, colours, backgrounds, resources = layout(base + "page.xhtml")
            order = sorted(boxes)
            bgs = [i for i in order if boxes[i][0] == 4]
            check(len(bgs) >= len(BOXES), f"background boxes {bgs} of {boxes}")
            for n, (cls, text, width, bg, border, bw, pad, colour, bold) in enumerate(BOXES):
                if n >= len(bgs):
                    break
                b = bgs[n]
                _, x, y, w, h = boxes[b]
                check(w == width, f"{cls}: box width {w}, the sheet gives {width}")
                check(backgrounds[b][0] == bg, f"{cls}: background {backgrounds[b][0]:06X}, the sheet gives {bg:06X}")
                if border is not None:
                    check(backgrounds[b][1:] == (border, bw), f"{cls}: border {backgrounds[b][1:]}, the sheet gives {border:06X} {bw}")
                texts = [i for i in order if i > b and boxes[i][0] == 23 and y <= boxes[i][2] < y + h]
                check(len(texts) == 1, f"{cls}: text boxes {texts}")
                if not texts:
                    continue
                t = boxes[texts[0]]
                check((t[1], t[2]) == (x + bw + pad, y + bw + pad), f"{cls}: text at {t[1:3]}, inside {bw} + {pad} of {boxes[b]}")
                check(colours.get(texts[0]) == colour, f"{cls}: text colour {colours.get(texts[0])}")
                check(t[3] == text_metrics.width(text, bold=bold), f"{cls}: {text!r} {t[3]} wide, the font gives {text_metrics.width(text, bold=bold)}")
                check(t[4] == text_metrics.line(), f"{cls}: text height {t[4]}, a line of the font is {text_metrics.line()}")
            # The bold paragraph: no background of its own, its text in the sheet's colour and bold width.
            bold = [i for i in order if boxes[i][0] == 23 and colours.get(i) == 0x112233]
            check(len(bold) == 1, f"bold paragraph texts {bold}")
            if bold:
                want = text_metrics.width("Bold words", bold=True)
                check(boxes[bold[0]][3] == want, f"bold text {boxes[bold[0]][3]} wide, the font gives {want}")
                check(want != text_metrics.width("Bold words"), "the bold face measures like the plain one")
            # Font elements: each text as wide and its line as tall as FreeType's face at that size.
            for colour, text, size, family, *heavy in FONTS:
                bold = bool(heavy and heavy[0])
                found = [i for i in order if boxes[i][0] == 23 and colours.get(i) == colour]
                check(len(found) == 1, f"{text}: text boxes {found}")
                if found:
                    _, _, _, w, h = boxes[found[0]]
                    want = (text_metrics.width(text, size=size, bold=bold, family=family),
                            text_metrics.line(size=size, bold=bold, family=family))
                    check((w, h) == want, f"{text}: {w} x {h}, {family} at {size} px gives {want[0]} x {want[1]}")
            # The resource list: each picture and the object once, with the size of the file served.
            want = [(base + "pic/" + n + ".png", os.path.getsize(os.path.join(work, "pic", n + ".png")), 1)
                    for n in ("one", "two", "obj")]
            check(resources == want, f"resources {resources}, expected {want}")
    finally:
        shutil.rmtree(work)
    for f in failures:
        print("FAIL:", f)
    print(f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
