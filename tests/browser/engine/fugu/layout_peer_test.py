#!/usr/bin/env python3
"""Layouts of decks compiled by real peers, read back through browse page --boxes.

A WML deck with a title, three paragraphs, a br on an empty line and ordered lists (decimal and
lower roman) is compiled by libwbxml's xml2wbxml and by kannel's wml_tester; a Python
http.server on 127.0.0.1 serves both as application/vnd.wap.wmlc and XHTML pages as text. The
boxes `browse page URL --boxes` prints must come in document order with the lines advancing by
their line height (17 px for the 12 px text, 2 px more after a paragraph, a whole line for the
empty br) and the markers as wide as the texts Python's reference gives them (roman from
python3-roman, widths from FreeType's reading of the body font, text_metrics.py); an h2 of height 40 puts the next block 40 px below its top; a
page of 3000 paragraphs stops at "T layout 20000 0". A long paragraph with a link beside a
picture floated left (ImageMagick) keeps its text within the 176-pixel page and off the picture,
and goes on below it; a br with clear="all" after two floats goes below the lower one, and so does a p with
"clear: both"; a float taller than the short text beside it at a page's end makes the page as
tall as its bottom ("T layout" gives that height). The same deck cut at every length is laid
out or refused, never with a crash.

usage: layout_peer_test.py BROWSE   (run inside a network namespace of the test's own)"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

import roman

import peer_support
from peer_support import KANNEL, check, failures
import text_metrics

BROWSE = sys.argv[1]
LINE, GAP = text_metrics.line(), 2

DECK = """<?xml version="1.0"?>
<!DOCTYPE wml PUBLIC "-//WAPFORUM//DTD WML 1.3//EN" "http://www.wapforum.org/DTD/wml13.dtd">
<wml><card id="c" title="Deck title"><p>First paragraph</p><p>Second one</p><p>Third one</p>
<p><br/>After an empty line</p>
<ol><li>one</li><li>two</li><li>three</li><li>four</li></ol>
<ol type="i" start="7"><li>a</li><li>b</li><li>c</li><li>d</li></ol></card></wml>
"""

# A long paragraph with a link over several lines beside a picture floated left, and the text
# below it once the picture ends.
FLOAT_DECK = """<?xml version="1.0"?>
<!DOCTYPE wml PUBLIC "-//WAPFORUM//DTD WML 1.3//EN" "http://www.wapforum.org/DTD/wml13.dtd">
<wml><card id="f"><p><img src="pic.png" alt="pic" align="left"/>Some words beside the picture
and <a href="#f">a link whose words wrap over three of the narrow lines</a> and then a long tail
of plain words that goes on well below the picture to the end of the paragraph.</p></card></wml>
"""

# Two pictures floated left and right of different heights, then a br with clear="all".
CLEAR_DECK = """<?xml version="1.0"?>
<!DOCTYPE wml PUBLIC "-//WAPFORUM//DTD WML 1.3//EN" "http://www.wapforum.org/DTD/wml13.dtd">
<wml><card id="c"><p><img src="pic.png" alt="l" align="left"/><img src="tall.png" alt="r" align="right"/>
Beside<br clear="all"/>Below both</p></card></wml>
"""

CLEAR_PAGE = """<html><body><p><img src="pic.png" alt="l" style="float:left"/><img src="tall.png" alt="r"
style="float:right"/>Beside</p><p style="clear:both">Below both</p></body></html>"""

# A float taller than the text beside it, at the page's end: the page reaches its bottom.
FLOAT_END_PAGE = """<html><body><p><img src="tall.png" alt="r" style="float:right"/>Short</p></body></html>"""
H2_PAGE = """<html><body><p>Top</p><h2 style="height:40px">Heading</h2><p>Next block</p></body></html>"""
# Spaced paragraphs: the height limit comes before the engine's memory budget runs out.
TALL_PAGE = "<html><body>" + "<p style=\"margin-bottom:24px\">line</p>" * 1000 + "</body></html>"

lit = []  # the highlights lit in the last boxes() call


def boxes(url):
    out = subprocess.run([BROWSE, "page", url, "--boxes"], capture_output=True, text=True, timeout=120)
    if out.returncode != 0:
        failures.append(f"browse page {url}: exit {out.returncode}: {out.stderr.strip()}")
        return [], None
    rows, layout = [], None
    del lit[:]
    for line in out.stdout.splitlines():
        f = line.split()
        if f[:2] == ["T", "box"]:
            rows.append(tuple(int(x) for x in f[2:]))
        elif f[:2] == ["T", "highlight"] and f[3] == "1":
            lit.append(int(f[2]))
        elif f[:2] == ["T", "layout"]:
            layout = (int(f[2]), int(f[3]))
    return rows, layout


def check_deck(url, tag):
    rows, layout = boxes(url)
    check([r[0] for r in rows] == list(range(len(rows))), f"{tag}: indexes in order")
    kinds = [r[1] for r in rows]
    check(kinds == [23] * 4 + [76, 23] * 8, f"{tag}: kinds in document order: {kinds}")
    if len(rows) != 20:
        return
    ys = [r[3] for r in rows]
    # Paragraphs: one line each and the gap; the br on an empty line takes a whole line.
    check(ys[:4] == [0, LINE + GAP, 2 * (LINE + GAP), 3 * (LINE + GAP) + LINE], f"{tag}: paragraph lines {ys[:4]}")
    top = ys[3] + LINE + GAP
    for i in range(8):
        marker, text = rows[4 + 2 * i], rows[5 + 2 * i]
        check(marker[3] == text[3] == top + i * (LINE + GAP), f"{tag}: item {i} at {marker[3]}, {text[3]}")
        want = f"{i + 1}." if i < 4 else roman.toRoman(7 + i - 4).lower() + "."
        check(marker[4] == text_metrics.width(want), f"{tag}: marker {want!r} is {marker[4]} px")
        check(marker[2] == 0, f"{tag}: marker {i} at the list's left edge")
    # The item texts start after the widest marker of their list.
    decimal = max(text_metrics.width(f"{n}.") for n in range(1, 5))
    check(rows[5][2] == decimal, f"{tag}: decimal item text at {rows[5][2]}, want {decimal}")
    widest = max(text_metrics.width(roman.toRoman(n).lower() + ".") for n in range(7, 11))
    check(rows[13][2] == widest, f"{tag}: roman item text at {rows[13][2]}, want {widest}")
    check(layout == (top + 8 * (LINE + GAP), 1), f"{tag}: layout {layout}")


def main():
    if not shutil.which("xml2wbxml") or not os.path.exists(KANNEL):
        print("FAIL: xml2wbxml or wml_tester missing (./handset setup installs them)")
        return 1
    subprocess.run(["ip", "link", "set", "lo", "up"], check=False)
    work = tempfile.mkdtemp()
    try:
        with open(os.path.join(work, "deck.wml"), "w") as f:
            f.write(DECK)
        subprocess.run(["xml2wbxml", "-o", os.path.join(work, "libwbxml.wmlc"), os.path.join(work, "deck.wml")],
                       check=True, capture_output=True)
        peer_support.compile_deck(os.path.join(work, "deck.wml"), os.path.join(work, "kannel.wmlc"))
        with open(os.path.join(work, "float.wml"), "w") as f:
            f.write(FLOAT_DECK)
        subprocess.run(["xml2wbxml", "-o", os.path.join(work, "float.wmlc"), os.path.join(work, "float.wml")],
                       check=True, capture_output=True)
        subprocess.run(["convert", "-size", "40x36", "xc:red", os.path.join(work, "pic.png")], check=True,
                       capture_output=True)
        with open(os.path.join(work, "clear.wml"), "w") as f:
            f.write(CLEAR_DECK)
        subprocess.run(["xml2wbxml", "-o", os.path.join(work, "clear.wmlc"), os.path.join(work, "clear.wml")],
                       check=True, capture_output=True)
        subprocess.run(["convert", "-size", "30x50", "xc:blue", os.path.join(work, "tall.png")], check=True,
                       capture_output=True)
        with open(os.path.join(work, "clear.xhtml"), "w") as f:
            f.write(CLEAR_PAGE)
        with open(os.path.join(work, "floatend.xhtml"), "w") as f:
            f.write(FLOAT_END_PAGE)
        with open(os.path.join(work, "h2.xhtml"), "w") as f:
            f.write(H2_PAGE)
        with open(os.path.join(work, "tall.xhtml"), "w") as f:
            f.write(TALL_PAGE)
        with open(os.path.join(work, "libwbxml.wmlc"), "rb") as f:
            deck = f.read()
        for n in range(1, len(deck)):
            with open(os.path.join(work, f"cut{n}.wmlc"), "wb") as f:
                f.write(deck[:n])

        with peer_support.serve(work) as base:
            for peer in ("libwbxml", "kannel"):
                check_deck(base + peer + ".wmlc", peer)
            rows, layout = boxes(base + "float.wmlc")
            pics = [r for r in rows if r[1] == 24]
            texts = [r for r in rows if r[1] == 23]
            check(len(pics) == 1 and pics[0][2] == 0 and pics[0][4] == 40, f"float deck: the picture {pics}")
            check(len(texts) >= 3, f"float deck: text runs {texts}")
            if pics and texts:
                pic = pics[0]
                for t in texts:
                    check(t[2] + t[4] <= 176, f"float deck: text past the page's right edge {t}")
                    # A run whose lines all lie on the picture's rows stays right of it.
                    if t[3] + t[5] <= pic[3] + pic[5]:
                        check(t[2] >= pic[2] + pic[4], f"float deck: text over the picture {t}, picture {pic}")
                check(texts[0][2] >= pic[2] + pic[4] and texts[0][3] + texts[0][5] <= pic[3] + pic[5],
                      f"float deck: the first run beside the picture {texts[0]}")
                check(texts[-1][3] + texts[-1][5] > pic[3] + pic[5] and texts[-1][2] == 0,
                      f"float deck: the tail goes below the picture from the left edge {texts}")
                check(texts[1][5] >= 3 * LINE, f"float deck: the link over three lines {texts[1]}")
                # The link (focused: the page's only focusable item) has one lit highlight per line,
                # each within the page, the rows one under the other inside the link's box.
                link = texts[1]
                marks = [r for r in rows if r[1] == 10]
                check(len(marks) >= 3 and len(marks) == (link[5] + LINE // 2) // LINE,
                      f"float deck: one highlight per line of the link {marks}, link {link}")
                check(lit == [m[0] for m in marks], f"float deck: the lit highlights {lit}, {marks}")
                for a, b in zip(marks, marks[1:]):
                    check(b[3] == a[3] + a[5], f"float deck: highlight rows one under the other {marks}")
                for m in marks:
                    check(m[2] >= link[2] and m[2] + m[4] <= min(176, link[2] + link[4]) and m[4] > 0 and
                          m[3] >= link[3] and m[3] + m[5] <= link[3] + link[5],
                          f"float deck: highlight {m} outside the link {link}")
                if marks:
                    check(marks[0][2] >= pic[2] + pic[4], f"float deck: the first row beside the picture {marks}")
            rows, layout = boxes(base + "clear.wmlc")
            pics = [r for r in rows if r[1] == 24]
            texts = [r for r in rows if r[1] == 23]
            check(len(pics) == 2 and len(texts) == 2, f"clear deck: boxes {rows}")
            if len(pics) == 2 and len(texts) == 2:
                lowest = max(p[3] + p[5] for p in pics)
                check(texts[0][3] < 36 and texts[1][3] >= lowest, f"clear deck: below the lower float {lowest}: {texts}")
            rows, layout = boxes(base + "clear.xhtml")
            texts = [r for r in rows if r[1] == 23]
            check(len(texts) == 2 and texts[0][3] < 30 and texts[1][3] >= 50, f"clear page: below the floats {rows}")
            rows, layout = boxes(base + "floatend.xhtml")
            pics = [r for r in rows if r[1] == 24]
            check(len(pics) == 1 and layout == (pics[0][3] + pics[0][5], 1),
                  f"float at the end: layout {layout}, the picture {pics}")
            rows, layout = boxes(base + "h2.xhtml")
            # The h2's height gives it a background box of that height; the text boxes follow.
            backgrounds = [r for r in rows if r[1] == 4]
            check(len(backgrounds) == 1 and backgrounds[0][5] == 40, f"h2 page background {rows}")
            rows = [r for r in rows if r[1] != 4]
            check([r[1] for r in rows] == [23, 23, 23], f"h2 page kinds {rows}")
            if len(rows) == 3:
                check(rows[2][3] == rows[1][3] + 40, f"the block after the h2 at {rows[2][3]}, h2 top {rows[1][3]}")
            rows, layout = boxes(base + "tall.xhtml")
            check(layout == (20000, 0), f"tall page: layout {layout}")
            check(all(r[3] + r[5] <= 20000 + LINE for r in rows), "tall page: boxes end near the limit")
            for n in range(1, len(deck)):
                out = subprocess.run([BROWSE, "page", base + f"cut{n}.wmlc", "--boxes"], capture_output=True,
                                     text=True, timeout=60)
                check(out.returncode in (0, 3), f"cut at {n}: exit {out.returncode} {out.stderr.strip()[:200]}")
                check("AddressSanitizer" not in out.stderr and "runtime error" not in out.stderr, f"cut at {n}: sanitizer")
    finally:
        shutil.rmtree(work)
    for f in failures:
        print("FAIL:", f)
    print(f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
