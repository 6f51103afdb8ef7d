#!/usr/bin/env python3
"""A card that follows another on the browser application's screen (browse deck --app): decks
compiled by kannel's wml_tester and a picture made by imagemagick, served by a Python
http.server on 127.0.0.1. The first card fills several lines with text; select follows its
link to a card of one short line with a red picture. The screen then holds the second card
alone: the red block where its line is, and below that line the page area is background only
(nothing the first card drew is left), as when the second card is the first shown.

usage: card_change_peer_test.py BROWSE   (run inside a network namespace of the test's own)"""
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
CONVERT = "/usr/bin/convert"
HEAD = ('<?xml version="1.0"?>\n<!DOCTYPE wml PUBLIC "-//WAPFORUM//DTD WML 1.1//EN" '
        '"http://www.wapforum.org/DTD/wml_1.1.xml">\n')
FIRST = HEAD + ('<wml><card id="a" title="First"><p><a href="pic.wmlc">Onward</a></p>'
                '<p>' + " ".join(["A first card with many words on many lines"] * 4) + '</p></card></wml>\n')
PICTURE = HEAD + ('<wml><card id="b" title="Second"><p>Red <img src="red.png" alt="red"/> block</p>'
                  '</card></wml>\n')
failures = []


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {".wmlc": "application/vnd.wap.wmlc", ".png": "image/png", "": "text/plain"}

    def log_message(self, *args):
        pass


def dark_rows(shot, top, bottom):
    """The rows between top and bottom holding a dark or coloured (not background) pixel."""
    width, _, rows = shot
    return [y for y in range(top, bottom)
            if any(sum(rows[y][3 * x:3 * x + 3]) < 600 for x in range(width))]


def red_pixels(shot):
    width, height, rows = shot
    return sum(1 for y in range(16, height - 16) for x in range(width)
               if rows[y][3 * x] > 180 and rows[y][3 * x + 1] < 60 and rows[y][3 * x + 2] < 60)


def run(work, url, steps, name):
    script = os.path.join(work, name + ".keys")
    with open(script, "w") as f:
        f.write("\n".join(steps) + "\n")
    out = subprocess.run([BROWSE, "deck", url, "--app", "--out", os.path.join(work, name + ".png"),
                          "--keys", script], capture_output=True, text=True, timeout=120)
    if out.returncode != 0 or "Sanitizer" in out.stderr or "runtime error" in out.stderr:
        failures.append(f"{name}: exit {out.returncode}: {out.stderr.strip()[:300]}")
    path = os.path.join(work, name + "_frame.png")
    return read_png(path) if os.path.exists(path) else None


def main():
    for tool in (KANNEL, CONVERT):
        if not os.path.exists(tool):
            print(f"skipped: {tool} missing (./handset setup installs it)")
            return 77
    subprocess.run(["ip", "link", "set", "lo", "up"], check=False)
    work = tempfile.mkdtemp()
    try:
        for name, deck in (("first", FIRST), ("pic", PICTURE)):
            with open(os.path.join(work, name + ".wml"), "w") as f:
                f.write(deck)
            subprocess.run([KANNEL, "-b", "-f", os.path.join(work, name + ".wmlc"), os.path.join(work, name + ".wml")],
                           check=True, capture_output=True)
        subprocess.run([CONVERT, "-size", "24x16", "xc:rgb(220,20,20)", os.path.join(work, "red.png")], check=True)
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=work))
        threading.Thread(target=server.serve_forever, daemon=True).start()
        base = f"http://127.0.0.1:{server.server_address[1]}"
        alone = run(work, base + "/pic.wmlc", ["wait 1000", "frame alone_frame"], "alone")
        before = run(work, base + "/first.wmlc", ["wait 500", "frame before_frame"], "before")
        after = run(work, base + "/first.wmlc", ["wait 500", "key select", "wait 1500", "frame after_frame"],
                    "after")
        server.shutdown()
        if not alone or not before or not after:
            failures.append("a frame was not written")
        else:
            bottom = after[1] - 16  # above the soft-key bar
            first_rows = dark_rows(before, 16, bottom)
            alone_rows, after_rows = dark_rows(alone, 16, bottom), dark_rows(after, 16, bottom)
            if len(first_rows) < 30:
                failures.append(f"the first card shows too few rows: {first_rows}")
            if red_pixels(after) < 24 * 16 * 3 // 4:
                failures.append(f"the second card's picture is not shown: {red_pixels(after)} red pixels")
            if after_rows != alone_rows:
                failures.append(f"rows drawn after the card changed {after_rows}, the card alone {alone_rows}")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print("FAIL:", f)
    if not failures:
        print("ok: the card that follows another is drawn alone")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
