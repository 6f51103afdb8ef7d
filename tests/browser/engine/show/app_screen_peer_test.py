#!/usr/bin/env python3
"""The browser application's own road through browse deck --app: a deck compiled by kannel's
wml_tester, served by a Python http.server on 127.0.0.1, opened by the application's service
request and shown by the engine's display road after its splash. The screen's PNG holds the
card's text exactly as browse page's road paints the same card (the text line's rows, from the
first dark row on, compared pixel for pixel over the line's first 100 columns), the page below
it is background only, and the application's soft keys are the card's do labels (noop never
shown). The PNGs are read by the display tests' reader.
usage: app_screen_peer_test.py BROWSE"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "display"))
from console_model import read_png  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "support"))
import page_peer  # noqa: E402
from page_peer import KANNEL, check, deck, failures, run_browse, serve  # noqa: E402

BROWSE = sys.argv[1]

DECK = """<?xml version="1.0"?>
<!DOCTYPE wml PUBLIC "-//WAPFORUM//DTD WML 1.1//EN" "http://www.wapforum.org/DTD/wml_1.1.xml">
<wml>
<card id="keys" title="Keys">
<do type="accept" label="Onward"><go href="next.wmlc"/></do>
<do type="options" label="Never"><noop/></do>
<p>Soft keys here and more</p></card>
</wml>
"""


def dark_rows(rows, top, bottom, cols):
    return [y for y in range(top, bottom) if any(sum(rows[y][3 * x:3 * x + 3]) < 384 for x in range(cols))]


def run(args):
    out = run_browse([BROWSE] + args, f"browse {' '.join(args)}")
    return [line[2:] for line in out.stdout.splitlines() if line.startswith("T ")]


def main(work):
    deck(work, "keys", DECK)
    served = []  # the paths the server answered, in order
    with serve(work, paths=served) as base:
        url = base + "keys.wmlc"

        app_png = os.path.join(work, "app.png")
        lines = run(["deck", url, "--app", "--out", app_png])
        check("app display 1 splash 0" in lines, f"the display after the splash: {lines}")
        soft = [l for l in lines if l.startswith("softkey ")]
        check(soft and soft[0] == "softkey 0 Onward", f"the first soft key: {soft}")
        check(not any("Never" in l for l in soft), f"a noop key shown: {soft}")
        # The run asks for the deck once: the end key the application posts when it quits
        # starts no fetch of its own.
        check(served == ["/keys.wmlc"], f"requests of the run: {served}")

        # The same card through browse page's road (a frame of its screen).
        keys = os.path.join(work, "frame.txt")
        with open(keys, "w") as f:
            f.write("frame card\n")
        run(["page", url, "--out", work, "--keys", keys])
        page_png = os.path.join(work, "card.png")
        if not os.path.exists(app_png) or not os.path.exists(page_png):
            failures.append("a screen was not written")
        else:
            width, height, app = read_png(app_png)
            _, _, page = read_png(page_png)
            # The title bar takes the first 16 rows (the card's title), the soft-key bar the last 16.
            check(dark_rows(app, 0, 16, width), "the application's title bar shows no title")
            got = dark_rows(app, 16, height - 16, 100)
            want = dark_rows(page, 16, height - 16, 100)  # below browse page's title bar
            check(len(got) >= 8, f"no text on the application's screen: rows {got}")
            check(len(got) == len(want), f"text rows: application {got}, browse page {want}")
            if got and want and len(got) == len(want):
                same = all(app[got[0] + k][:300] == page[want[0] + k][:300] for k in range(got[-1] - got[0] + 1))
                check(same, "the card's text differs from browse page's")
                below = {bytes(app[y][x * 3:x * 3 + 3]) for y in range(got[-1] + 2, height - 16) for x in range(width)}
                check(len(below) == 1, f"the page below the text is not background only: {len(below)} colours")
            bar = dark_rows(app, height - 16, height, width)
            check(len(bar) >= 6, f"the soft-key bar shows no label: rows {bar}")


if __name__ == "__main__":
    sys.exit(page_peer.run(main, (KANNEL,)))
