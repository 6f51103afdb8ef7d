#!/usr/bin/env python3
"""A card that follows another on the browser application's screen (browse deck --app): decks
compiled by kannel's wml_tester and a picture made by imagemagick, served by a Python
http.server on 127.0.0.1. The first card fills several lines with text; select follows its
link to a card of one short line with a red picture. The screen then holds the second card
alone: the red block where its line is, and below that line the page area is background only
(nothing the first card drew is left), as when the second card is the first shown.

usage: card_change_peer_test.py BROWSE   (run inside a network namespace of the test's own)"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "display"))
from console_model import read_png  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "support"))
from page_peer import CONVERT, KANNEL, check, deck, run, run_browse, serve  # noqa: E402

BROWSE = sys.argv[1]
HEAD = ('<?xml version="1.0"?>\n<!DOCTYPE wml PUBLIC "-//WAPFORUM//DTD WML 1.1//EN" '
        '"http://www.wapforum.org/DTD/wml_1.1.xml">\n')
FIRST = HEAD + ('<wml><card id="a" title="First"><p><a href="pic.wmlc">Onward</a></p>'
                '<p>' + " ".join(["A first card with many words on many lines"] * 4) + '</p></card></wml>\n')
PICTURE = HEAD + ('<wml><card id="b" title="Second"><p>Red <img src="red.png" alt="red"/> block</p>'
                  '</card></wml>\n')


def dark_rows(shot, top, bottom):
    """The rows between top and bottom holding a dark or coloured (not background) pixel."""
    width, _, rows = shot
    return [y for y in range(top, bottom)
            if any(sum(rows[y][3 * x:3 * x + 3]) < 600 for x in range(width))]


def red_pixels(shot):
    width, height, rows = shot
    return sum(1 for y in range(16, height - 16) for x in range(width)
               if rows[y][3 * x] > 180 and rows[y][3 * x + 1] < 60 and rows[y][3 * x + 2] < 60)


def app_frame(work, url, steps, name):
    """The browser application showing the URL after the steps: its frame, or None."""
    script = os.path.join(work, name + ".keys")
    with open(script, "w") as f:
        f.write("\n".join(steps) + "\n")
    run_browse([BROWSE, "deck", url, "--app", "--out", os.path.join(work, name + ".png"), "--keys", script], name)
    path = os.path.join(work, name + "_frame.png")
    return read_png(path) if os.path.exists(path) else None


def body(work):
    for name, text in (("first", FIRST), ("pic", PICTURE)):
        deck(work, name, text)
    subprocess.run([CONVERT, "-size", "24x16", "xc:rgb(220,20,20)", os.path.join(work, "red.png")], check=True)
    with serve(work) as base:
        alone = app_frame(work, base + "pic.wmlc", ["wait 1000", "frame alone_frame"], "alone")
        before = app_frame(work, base + "first.wmlc", ["wait 500", "frame before_frame"], "before")
        after = app_frame(work, base + "first.wmlc", ["wait 500", "key select", "wait 1500", "frame after_frame"],
                     "after")
    if not alone or not before or not after:
        check(False, "a frame was not written")
        return
    bottom = after[1] - 16  # above the soft-key bar
    first_rows = dark_rows(before, 16, bottom)
    alone_rows, after_rows = dark_rows(alone, 16, bottom), dark_rows(after, 16, bottom)
    check(len(first_rows) >= 30, f"the first card shows too few rows: {first_rows}")
    check(red_pixels(after) >= 24 * 16 * 3 // 4,
          f"the second card's picture is not shown: {red_pixels(after)} red pixels")
    check(after_rows == alone_rows, f"rows drawn after the card changed {after_rows}, the card alone {alone_rows}")


def main():
    for tool in (KANNEL, CONVERT):
        if not os.path.exists(tool):
            print(f"skipped: {tool} missing (./handset setup installs it)")
            return 77
    return run(body, (KANNEL, CONVERT))


if __name__ == "__main__":
    sys.exit(main())
