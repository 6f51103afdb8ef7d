#!/usr/bin/env python3
"""An inline background over two lines, painted by browse page --out and read back by ImageMagick.

A Python http.server on 127.0.0.1 serves an XHTML page whose paragraph holds a red span long
enough to wrap. `browse page --boxes --out` lays it out and paints its frame; Debian's
ImageMagick (`convert ... rgb:-`) reads the frame back. On the span's first row the red starts
where the span starts (none left of it), its second row is red from the line's left edge, and
the text after the span on that row is not red. A single-row span is red over its own box only.
A span whose first word goes on to the next line is red from that line's left edge, none of
it on the line it opened at; one that a break inside it ends is red up to its text's end
(FreeType's width of the body font, text_metrics.py), not to the right edge. One that wraps
beside a right float (a transparent ImageMagick picture) fills its rows beside the float up to
the float's left side and none under it, and its rows below the float to the right edge.

usage: span_peer_test.py BROWSE   (run inside a network namespace of the test's own)"""
import os
import subprocess
import sys

import peer_support
from peer_support import W, check, share
import text_metrics

BROWSE = sys.argv[1]
FLOAT_W, FLOAT_H = 30, 50  # the transparent right float of the float page
PAGE = ('<?xml version="1.0"?><!DOCTYPE html PUBLIC "-//W3C//DTD XHTML Basic 1.0//EN" '
        '"http://www.w3.org/TR/xhtml-basic/xhtml-basic10.dtd">'
        '<html xmlns="http://www.w3.org/1999/xhtml"><head><title>s</title>'
        '<style>span { background-color: #ff0000 } body { background-color: #ffffff }</style></head>'
        '<body><p>{before}<span>{words}</span>{after}</p></body></html>')


def paint(base, name, work):
    """The span's box (page coordinates), the page's boxes by kind and a pixel reader."""
    got = peer_support.shoot(BROWSE, base, name, work)
    if not got:
        return None
    boxes, _, px = got
    spans = boxes.get(21)
    if not spans:
        peer_support.failures.append(f"{name}: no span box among {sorted(boxes)}")
        return None
    return spans[0], px, boxes


def pages(work):
    long_words = "bb cc dd ee ff gg hh ii jj kk ll mm nn oo pp qq"
    for name, before, words, after in (("long.xhtml", "aaaa aaaa ", long_words, " zz"),
                                       ("short.xhtml", "aaaa aaaa ", "bb", " zz"),
                                       ("wrapped.xhtml", "aaaa bbbb cccc dddd eeee ", "wrapped", " zz"),
                                       ("break.xhtml", "xx ", "aa<br/>", "zz"),
                                       ("float.xhtml", '<img src="clear.png" style="float:right"/>aa ',
                                        " ".join([long_words] * 3), " zz")):
        with open(os.path.join(work, name), "w") as f:
            f.write(PAGE.replace("{before}", before).replace("{words}", words).replace("{after}", after))
    # A picture that shows nothing: what lies under it shows through.
    subprocess.run([peer_support.CONVERT, "-size", f"{FLOAT_W}x{FLOAT_H}", "xc:none", "PNG32:" +
                    os.path.join(work, "clear.png")], check=True)
    with peer_support.serve(work) as base:
        got = paint(base, "long.xhtml", work)
        if got:
            (x, y, w, h), px, _ = got
            row = h // 2
            check(x > 20 and h >= 2 * 10, f"long: span box {(x, y, w, h)} does not start inside its line over two rows")
            first = share(px, x + 1, min(x + w, W) - 1, y + 1, y + row - 1)
            check(first is not None and first > 0.5, f"long: first row from x {x}: {first} red")
            before = share(px, 2, x - 3, y + 1, y + row - 1)
            check(before is not None and before < 0.05, f"long: left of the span's start: {before} red")
            second = share(px, 2, 20, y + row + 1, y + h - 1)
            check(second is not None and second > 0.5, f"long: the second row from the left edge: {second} red")
        got = paint(base, "short.xhtml", work)
        if got:
            (x, y, w, h), px, _ = got
            inside = share(px, x, x + w, y + 1, y + h - 1)
            check(inside is not None and inside > 0.5, f"short: its box {(x, y, w, h)}: {inside} red")
            right = share(px, x + w + 1, W - 1, y + 1, y + h - 1)
            check(right is not None and right < 0.05, f"short: right of its box: {right} red")
            below = share(px, 0, W - 1, y + h + 1, y + 2 * h)
            check(below is not None and below < 0.05, f"short: the row below: {below} red")
        line = text_metrics.line()
        got = paint(base, "wrapped.xhtml", work)
        if got:
            (x, y, w, h), px, _ = got
            words = text_metrics.width("wrapped")
            first = share(px, 0, W - 1, 1, line - 1)
            check(first is not None and first < 0.02, f"wrapped: the line it opened at: {first} red")
            second = share(px, 1, words - 1, line + 1, 2 * line - 1)
            check(second is not None and second > 0.5, f"wrapped: its word on the next line: {second} red")
            after = share(px, words + 2, W - 1, line + 1, 2 * line - 1)
            check(after is not None and after < 0.05, f"wrapped: right of its word: {after} red")
        got = paint(base, "break.xhtml", work)
        if got:
            (x, y, w, h), px, _ = got
            words = text_metrics.width("aa")
            inside = share(px, x + 1, x + words - 1, 1, line - 1)
            check(inside is not None and inside > 0.5, f"break: its text from x {x}: {inside} red")
            right = share(px, x + words + 2, W - 1, 1, line - 1)
            check(right is not None and right < 0.05, f"break: right of its text: {right} red")
        got = paint(base, "float.xhtml", work)
        if got:
            (x, y, w, h), px, boxes = got
            floats = boxes.get(24, [])
            check(len(floats) == 1 and floats[0][2:] == (FLOAT_W, FLOAT_H), f"float: picture boxes {floats}")
            if floats:
                fx, fy, fw, fh = floats[0]
                line = text_metrics.line()
                check(y + h > fy + fh + 2 * line, f"float: span box {(x, y, w, h)} does not go on below the float")
                under = share(px, fx, fx + fw, fy, fy + fh)
                check(under is not None and under < 0.02, f"float: under the float: {under} red")
                # The rows beside it (after the first) fill up to the float's left side, the
                # rows below it to the right edge.
                beside = share(px, fx - 4, fx, y + line + 1, fy + fh - 1)
                check(beside is not None and beside > 0.9, f"float: left of the float: {beside} red")
                below = share(px, fx, W - 1, fy + fh + 1, fy + fh + line - 1)
                check(below is not None and below > 0.5, f"float: below the float to the edge: {below} red")


def main():
    return peer_support.run(pages)


if __name__ == "__main__":
    sys.exit(main())
