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
import functools
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "display"))
from console_model import read_png  # noqa: E402

BROWSE = sys.argv[1]
KANNEL = "/usr/lib/kannel/test/wml_tester"
failures = []

DECK = """<?xml version="1.0"?>
<!DOCTYPE wml PUBLIC "-//WAPFORUM//DTD WML 1.3//EN" "http://www.wapforum.org/DTD/wml13.dtd">
<wml><card id="c" title="First"><p><a href="#o">Away</a> Many words of text fill this first card
with lines upon lines of dark text
<object data="thing.box" type="application/x-test-box" width="40" height="30">Box</object>
and more words here again and again until the page is full of text rows</p></card>
<card id="o" title="Other"><p><a href="#c">Back</a></p></card></wml>
"""
BOX_BYTES = b"\x01\x02box bytes"  # the test service's data


def check(cond, what):
    if not cond:
        failures.append(what)


def run(args):
    out = subprocess.run([BROWSE] + args, capture_output=True, text=True, timeout=120)
    check(out.returncode == 0, f"browse {' '.join(args)}: exit {out.returncode}: {out.stderr.strip()[:300]}")
    check("AddressSanitizer" not in out.stderr and "runtime error" not in out.stderr,
          f"browse {' '.join(args)}: sanitizer: {out.stderr[:300]}")
    return out.stdout.splitlines()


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


def main():
    if not os.path.exists(KANNEL):
        print(f"FAIL: {KANNEL} missing (./handset setup installs it)")
        return 1
    subprocess.run(["ip", "link", "set", "lo", "up"], check=False)
    work = tempfile.mkdtemp()
    try:
        with open(os.path.join(work, "deck.wml"), "w") as f:
            f.write(DECK)
        subprocess.run([KANNEL, "-b", "-f", os.path.join(work, "deck.wmlc"), os.path.join(work, "deck.wml")],
                       check=True, capture_output=True)
        with open(os.path.join(work, "thing.box"), "wb") as f:
            f.write(BOX_BYTES)
        served = []

        class Handler(http.server.SimpleHTTPRequestHandler):
            extensions_map = {".wmlc": "application/vnd.wap.wmlc", ".box": "application/x-test-box",
                              "": "text/plain"}

            def do_GET(self):
                served.append(self.path)
                super().do_GET()

            def log_message(self, *args):
                pass

        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=work))
        threading.Thread(target=server.serve_forever, daemon=True).start()
        url = f"http://127.0.0.1:{server.server_address[1]}/deck.wmlc"

        # The application: away to the second card by the focused link, and back.
        keys = os.path.join(work, "keys")
        with open(keys, "w") as f:
            f.write("wait 500\nkey select\nwait 1500\nframe away\nkey select\nwait 1500\nframe back\n")
        lines = run(["deck", url, "--app", "--out", os.path.join(work, "app.png"), "--keys", keys])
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
        lines = run(["deck", url, "--keys", keys])
        check(served.count("/deck.wmlc") == 1, f"the deck asked once on the engine's road: {served}")
        state = [l for l in lines if l.startswith("card ") or l.startswith("history ")]
        want = ["card c", f"history 0 {url}", f"history 1 {url}#o", f"history 2 {url}#c"]
        check(state == want, f"the engine's road ends on the first card: {state}")
        server.shutdown()
    finally:
        shutil.rmtree(work)
    for f in failures:
        print("FAIL:", f)
    print(f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
