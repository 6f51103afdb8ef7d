#!/usr/bin/env python3
"""A link to another card of the deck shown, and back, on both of browse deck's roads.

A WML deck compiled by kannel's wml_tester, served by a Python http.server on 127.0.0.1: its
first card holds a link to the second card ("#o"), lines of text and an object of the build's
test service type (application/x-test-box, 40 x 30, drawn green); the second card holds only a
link back ("#c"). Following the link and the link back takes both cards from the deck in hand:
the server is asked for the deck once and for the object once (the card shown again shares the
deck's loads). On the application's screen the second card shows nothing of the first: below
its link line the page is background only (no text rows, no green), and back on the first card
the service's view is in its 40 x 30 box again. The engine's own road (browse deck --keys) asks
for the deck once too and ends on the first card with three history entries.

usage: app_same_deck_peer_test.py BROWSE   (run inside a network namespace of the test's own)"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "display"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "support"))
from console_model import read_png  # noqa: E402
from page_peer import KANNEL, Server, check, deck, failures, run, run_browse  # noqa: E402

BROWSE = sys.argv[1]
TYPES = {".wmlc": "application/vnd.wap.wmlc", ".box": "application/x-test-box", "": "text/plain"}

DECK = """<?xml version="1.0"?>
<!DOCTYPE wml PUBLIC "-//WAPFORUM//DTD WML 1.3//EN" "http://www.wapforum.org/DTD/wml13.dtd">
<wml><card id="c" title="First"><p><a href="#o">Away</a> Many words of text fill this first card
with lines upon lines of dark text
<object data="thing.box" type="application/x-test-box" width="40" height="30">Box</object>
and more words here again and again until the page is full of text rows</p></card>
<card id="o" title="Other"><p><a href="#c">Back</a></p></card></wml>
"""
BOX_BYTES = b"\x01\x02box bytes"  # the test service's data


def browse(args):
    return run_browse([BROWSE] + args, f"browse {' '.join(args)}").stdout.splitlines()


def is_green(px):
    return px[1] >= 160 and px[0] <= 100 and px[2] <= 100


def green_box(rows, width):
    pts = [(x, y) for y, row in enumerate(rows) for x in range(width) if is_green(row[3 * x:3 * x + 3])]
    if not pts:
        return None, 0
    xs, ys = [p[0] for p in pts], [p[1] for p in pts]
    return (min(xs), min(ys), max(xs), max(ys)), len(pts)


def dark_rows(rows, top, bottom, width):
    return [y for y in range(top, bottom) if any(sum(rows[y][3 * x:3 * x + 3]) < 384 for x in range(width))]


def body(work):
    deck(work, "deck", DECK)
    with open(os.path.join(work, "thing.box"), "wb") as f:
        f.write(BOX_BYTES)
    served = []
    with Server(work, TYPES, served) as server:
        url = server.base + "/deck.wmlc"

        # The application: away to the second card by the focused link, and back.
        keys = os.path.join(work, "keys")
        with open(keys, "w") as f:
            f.write("wait 500\nkey select\nwait 1500\nframe away\nkey select\nwait 1500\nframe back\n")
        lines = browse(["deck", url, "--app", "--out", os.path.join(work, "app.png"), "--keys", keys])
        check(served == ["/deck.wmlc", "/thing.box"], f"the deck and its object asked once each: {served}")
        check("T plugin application/x-test-box 3" in lines, f"the object runs: {[l for l in lines if 'plugin' in l]}")
        away, back = os.path.join(work, "away.png"), os.path.join(work, "back.png")
        if not os.path.exists(away) or not os.path.exists(back):
            failures.append("a frame was not written")
        else:
            width, height, rows = read_png(away)
            text = dark_rows(rows, 16, height - 16, width)
            # The link's line (its text and underline) only: nothing of the first card below it.
            check(text and text[-1] - text[0] < 16, f"text rows on the second card: {text}")
            if text:
                # The link's block ends with its focus box: the first row of background only.
                end = text[-1] + 1
                while end < height - 16 and len({bytes(rows[end][3 * x:3 * x + 3]) for x in range(width)}) > 1:
                    end += 1
                below = {bytes(rows[y][3 * x:3 * x + 3]) for y in range(end, height - 16)
                         for x in range(width)}
                check(len(below) == 1, f"the page below the second card's link is not background only: {len(below)} colours")
            check(green_box(rows, width)[1] == 0, "the first card's object left on the second card")
            width, height, rows = read_png(back)
            box, count = green_box(rows, width)
            check(box is not None and box[2] - box[0] == 39 and box[3] - box[1] == 29 and count == 40 * 30,
                  f"the service's view back on the first card: {box}, {count} pixels")
            check(len(dark_rows(rows, 16, height - 16, width)) > 40, "the first card's text back on the screen")

        # The engine's own road.
        served.clear()
        with open(keys, "w") as f:
            f.write("key down\nkey select\nwait 500\nkey select\nwait 500\n")
        lines = browse(["deck", url, "--keys", keys])
        check(served.count("/deck.wmlc") == 1, f"the deck asked once on the engine's road: {served}")
        state = [l for l in lines if l.startswith("card ") or l.startswith("history ")]
        want = ["card c", f"history 0 {url}", f"history 1 {url}#o", f"history 2 {url}#c"]
        check(state == want, f"the engine's road ends on the first card: {state}")


if __name__ == "__main__":
    sys.exit(run(body, (KANNEL,)))
