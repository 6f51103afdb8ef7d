#!/usr/bin/env python3
"""Wrapped text on both screen roads: a deck with a paragraph several lines long and a link
over two lines, compiled by kannel's wml_tester and served by a Python http.server on 127.0.0.1,
shown through browse deck --app (the application's road, its card laid out at the view width
less 16) and through browse page --out at the same width. Every line of the paragraph is
painted on both screens: the same text rows, pixel for pixel over the whole width, and as many
bands of text as layout gave lines (browse page --boxes), each band's ink ending where
FreeType's advances of the same words (DejaVu Sans, python3-freetype) put the line's end. A link over two lines is one focus
stop: from it one down-key reaches the next link (the T focus lines of browse deck).
usage: app_text_lines_peer_test.py BROWSE"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "display"))
from console_model import read_png  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fugu"))
import text_metrics  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "support"))
import page_peer  # noqa: E402
from page_peer import KANNEL, check, deck, failures, run_browse, serve  # noqa: E402

BROWSE = sys.argv[1]

DECK = """<?xml version="1.0"?>
<!DOCTYPE wml PUBLIC "-//WAPFORUM//DTD WML 1.1//EN" "http://www.wapforum.org/DTD/wml_1.1.xml">
<wml>
<card id="long" title="Long">
<p>%s</p>
<p><a href="one.wmlc">follow this rather long link text over two lines</a></p>
<p><a href="two.wmlc">next</a></p></card>
</wml>
"""
WORDS = "The quick brown fox jumps over the lazy dog while seven wizards quietly box the jumping frogs far away"
DECK = DECK % WORDS


def greedy_lines(words, width):
    """The paragraph broken at spaces where FreeType's widths say the next word no longer fits."""
    lines = []
    for w in words.split():
        if lines and text_metrics.width(lines[-1] + " " + w) <= width:
            lines[-1] += " " + w
        else:
            lines.append(w)
    return lines


def dark_rows(rows, top, bottom, cols):
    return [y for y in range(top, bottom) if any(sum(rows[y][3 * x:3 * x + 3]) < 384 for x in range(cols))]


def bands(rows):
    """Runs of consecutive rows: one per painted line of text."""
    out = []
    for y in rows:
        if out and y == out[-1][1] + 1:
            out[-1][1] = y
        else:
            out.append([y, y])
    return out


def run(args):
    out = run_browse([BROWSE] + args, f"browse {' '.join(args)}")
    return [line[2:] for line in out.stdout.splitlines() if line.startswith("T ")]


def main(work):
    deck(work, "long", DECK)
    with serve(work) as base:
        url = base + "long.wmlc"
        width = 160  # the card's width on the application's road: the 176-pixel view less 16

        # The layout's lines of the paragraph (its first drawable) at that width.
        boxes = [l.split() for l in run(["page", url, "--boxes", "--width", str(width)]) if l.startswith("box ")]
        check(boxes and boxes[0][2] == "23", f"the paragraph's text run: {boxes[:1]}")
        para_h = int(boxes[0][6]) if boxes else 0
        para_lines = (para_h + 2) // 17  # lines of the default text style and the line gap
        check(para_lines >= 4, f"the paragraph does not wrap: height {para_h}")

        app_png = os.path.join(work, "app.png")
        run(["deck", url, "--app", "--out", app_png])
        keys = os.path.join(work, "frame.txt")
        with open(keys, "w") as f:
            f.write("frame card\n")
        run(["page", url, "--out", work, "--keys", keys, "--width", str(width)])
        page_png = os.path.join(work, "card.png")
        if not os.path.exists(app_png) or not os.path.exists(page_png):
            failures.append("a screen was not written")
        else:
            w, height, app = read_png(app_png)
            _, _, page = read_png(page_png)
            # The paragraph's rows: above the link's highlight on both screens (the soft-key
            # bar takes the last 16 rows; the title bar the first 16 on both).
            got = dark_rows(app, 16, height - 16, w)
            want = dark_rows(page, 16, height - 16, w)
            got_bands, want_bands = bands(got), bands(want)
            check(len(got_bands) >= para_lines, f"application: {len(got_bands)} text bands for {para_lines} lines")
            check(len(want_bands) >= para_lines, f"browse page: {len(want_bands)} text bands for {para_lines} lines")
            if got and want:
                para_got = [y - got[0] for y in got if y - got[0] < para_h]
                para_want = [y - want[0] for y in want if y - want[0] < para_h]
                check(para_got == para_want, f"paragraph rows: application {para_got}, browse page {para_want}")
                same = all(app[got[0] + k] == page[want[0] + k] for k in range(para_h - 2))
                check(same, "the paragraph's pixels differ between the roads")
                # The last line is painted, right to its end: dark pixels in the paragraph's
                # last band.
                last = [b for b in got_bands if b[0] - got[0] < para_h][-1:]
                check(last and last[0][0] - got[0] >= (para_lines - 1) * 17 - 2,
                      f"the paragraph's last line is not painted: bands {got_bands}")
                # Each line's ink against FreeType's advances of its words.
                want_lines = greedy_lines(WORDS, width)
                para_bands = [b for b in got_bands if b[0] - got[0] < para_h]
                check(len(para_bands) == len(want_lines),
                      f"lines: {len(para_bands)} painted, FreeType's breaking {want_lines}")
                for band, words in zip(para_bands, want_lines):
                    right = max(x for y in range(band[0], band[1] + 1) for x in range(w)
                                if sum(app[y][3 * x:3 * x + 3]) < 384)
                    end = text_metrics.width(words)
                    check(end - 8 <= right + 1 <= end + 1, f"line {words!r}: ink to {right + 1}, FreeType {end}")

        # One focus stop per link: the first link (over two lines) has the focus, one down-key
        # moves to the second link, the next stays there.
        script = os.path.join(work, "down.txt")
        with open(script, "w") as f:
            f.write("key down\nkey down\n")
        focus = [l.split() for l in run(["deck", url, "--keys", script]) if l.startswith("focus ")]
        check(len(focus) == 2, f"focus moves: {focus}")
        if len(focus) == 2:
            check(focus[0][2] == "link" and focus[1][2] == "link", f"focus kinds: {focus}")
            check(int(focus[1][1]) > int(focus[0][1]), f"focus order: {focus}")
        lit = [l.split() for l in run(["page", url, "--boxes", "--width", str(width)]) if l.startswith("highlight ")]
        check(len(lit) == 3 and [h[2] for h in lit] == ["1", "1", "0"],
              f"the first link's two highlights lit with its focus: {lit}")


if __name__ == "__main__":
    sys.exit(page_peer.run(main, (KANNEL,)))
