#!/usr/bin/env python3
"""Layouts of decks compiled by real peers, read back through browse page --boxes.

A WML deck with a title, three paragraphs, a br on an empty line and ordered lists (decimal and
lower roman) is compiled by libwbxml's xml2wbxml and by kannel's wml_tester; a Python
http.server on 127.0.0.1 serves both as application/vnd.wap.wmlc and XHTML pages as text. The
boxes `browse page URL --boxes` prints must come in document order with the lines advancing by
their line height (17 px for the 12 px text, 2 px more after a paragraph, a whole line for the
empty br) and the markers as wide as the texts Python's reference gives them (roman from
python3-roman, widths from FreeType's reading of the body font, text_metrics.py); an h2 of height 40 puts the next block 40 px below its top; a
page of 3000 paragraphs stops at "T layout 20000 0". The same deck cut at every length is laid
out or refused, never with a crash.

usage: layout_peer_test.py BROWSE   (run inside a network namespace of the test's own)"""
import functools
import http.server
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading

import roman

import text_metrics

BROWSE = sys.argv[1]
KANNEL = "/usr/lib/kannel/test/wml_tester"
LINE, GAP = text_metrics.line(), 2

DECK = """<?xml version="1.0"?>
<!DOCTYPE wml PUBLIC "-//WAPFORUM//DTD WML 1.3//EN" "http://www.wapforum.org/DTD/wml13.dtd">
<wml><card id="c" title="Deck title"><p>First paragraph</p><p>Second one</p><p>Third one</p>
<p><br/>After an empty line</p>
<ol><li>one</li><li>two</li><li>three</li><li>four</li></ol>
<ol type="i" start="7"><li>a</li><li>b</li><li>c</li><li>d</li></ol></card></wml>
"""

H2_PAGE = """<html><body><p>Top</p><h2 style="height:40px">Heading</h2><p>Next block</p></body></html>"""
TALL_PAGE = "<html><body>" + "<p>line</p>" * 3000 + "</body></html>"

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def boxes(url):
    out = subprocess.run([BROWSE, "page", url, "--boxes"], capture_output=True, text=True, timeout=120)
    if out.returncode != 0:
        failures.append(f"browse page {url}: exit {out.returncode}: {out.stderr.strip()}")
        return [], None
    rows, layout = [], None
    for line in out.stdout.splitlines():
        f = line.split()
        if f[:2] == ["T", "box"]:
            rows.append(tuple(int(x) for x in f[2:]))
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
        subprocess.run([KANNEL, "-b", "-f", os.path.join(work, "kannel.wmlc"), os.path.join(work, "deck.wml")],
                       check=True, capture_output=True)
        with open(os.path.join(work, "h2.xhtml"), "w") as f:
            f.write(H2_PAGE)
        with open(os.path.join(work, "tall.xhtml"), "w") as f:
            f.write(TALL_PAGE)
        with open(os.path.join(work, "libwbxml.wmlc"), "rb") as f:
            deck = f.read()
        for n in range(1, len(deck)):
            with open(os.path.join(work, f"cut{n}.wmlc"), "wb") as f:
                f.write(deck[:n])

        class Handler(http.server.SimpleHTTPRequestHandler):
            extensions_map = {".wmlc": "application/vnd.wap.wmlc", ".xhtml": "application/xhtml+xml", "": "text/plain"}

            def log_message(self, *args):
                pass

        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=work))
        threading.Thread(target=server.serve_forever, daemon=True).start()
        base = f"http://127.0.0.1:{server.server_address[1]}/"
        for peer in ("libwbxml", "kannel"):
            check_deck(base + peer + ".wmlc", peer)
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
        server.shutdown()
    finally:
        shutil.rmtree(work)
    for f in failures:
        print("FAIL:", f)
    print(f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
