#!/usr/bin/env python3
"""Objects on the browser application's own road (browse deck --app): an XHTML page served by a
Python http.server on 127.0.0.1 holds a text/plain object and one whose data the server does not
have. The engine fetches each object's data once, after the page is laid out, and lays the card
out again when the loads end: the text object runs with the served text ("T plugin text/plain
3", "T text INDEX TEXT", compared with the file served), the missing one is on its fallback
with its alternative text ("T plugin text/plain 4", "T fallback INDEX ALT"). On the screen only
the missing object keeps its placeholder frame (two long dark rows, its top and bottom edges);
the running one was laid out again without one. With browser:disable.objects set nothing is
fetched and both show their fallback, two frames on the screen. The PNG is read by the display
tests' reader.
usage: app_objects_peer_test.py BROWSE"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "display"))
from console_model import read_png  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "support"))
import page_peer  # noqa: E402
from page_peer import check, run_browse, serve  # noqa: E402

BROWSE = sys.argv[1]

TEXT = "Served words of the object"
PAGE = """<?xml version="1.0"?>
<!DOCTYPE html PUBLIC "-//WAPFORUM//DTD XHTML Mobile 1.0//EN" "http://www.wapforum.org/DTD/xhtml-mobile10.dtd">
<html xmlns="http://www.w3.org/1999/xhtml"><head><title>Objects</title></head>
<body><p>Before</p><object data="words.txt" type="text/plain">words alt</object>
<object data="missing.txt" type="text/plain">missing alt</object></body></html>
"""


def frame_rows(png):
    """The page's rows (between the title and soft-key bars) holding a dark run of 40 pixels or
    more: a placeholder frame's top and bottom edges (no glyph row runs that long)."""
    width, height, rows = read_png(png)
    found = []
    for y in range(16, height - 16):
        run = best = 0
        for x in range(width):
            if max(rows[y][3 * x:3 * x + 3]) < 100:
                run += 1
                best = max(best, run)
            else:
                run = 0
        if best >= 40:
            found.append(y)
    return found


def run(url, work, extra):
    png = os.path.join(work, "app.png")
    out = run_browse([BROWSE, "deck", url, "--app", "--out", png] + extra, f"browse deck --app {extra}")
    frames = frame_rows(png) if os.path.exists(png) else None
    check(frames is not None, f"{extra}: no screen written")
    return [line[2:] for line in out.stdout.splitlines() if line.startswith("T ")], frames or []


def main(work):
    with open(os.path.join(work, "page.xhtml"), "w") as f:
        f.write(PAGE)
    with open(os.path.join(work, "words.txt"), "w") as f:
        f.write(TEXT)
    # One entry per request answered (an error answer included).
    gets = []
    with serve(work, paths=gets) as base:
        url = base + "page.xhtml"
        lines, frames = run(url, work, [])
        check(len(frames) == 2, f"placeholder frame rows on the screen: {frames} (the missing object's only)")
        plugins = [l for l in lines if l.startswith("plugin ")]
        check(plugins == ["plugin text/plain 3", "plugin text/plain 4"], f"the objects' states: {plugins}")
        texts = [l.split(" ", 2)[2] for l in lines if l.startswith("text ")]
        check(texts == [TEXT], f"the text shown inline: {texts}, served {TEXT!r}")
        fallbacks = [l.split(" ", 2)[2] for l in lines if l.startswith("fallback ")]
        check(fallbacks == ["missing alt"], f"the fallbacks: {fallbacks}")
        check(gets.count("/words.txt") == 1 and gets.count("/missing.txt") == 1,
              f"each object fetched once: {gets}")

        gets.clear()
        lines, frames = run(url, work, ["--set", "browser:disable.objects=1"])
        check(len(frames) == 4, f"placeholder frame rows while disabled: {frames} (two frames)")
        check(not any(g.endswith(".txt") for g in gets), f"objects fetched while disabled: {gets}")
        fallbacks = [l.split(" ", 2)[2] for l in lines if l.startswith("fallback ")]
        check(fallbacks == ["words alt", "missing alt"], f"the fallbacks while disabled: {fallbacks}")


if __name__ == "__main__":
    sys.exit(page_peer.run(main, ()))
