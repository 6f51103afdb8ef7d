#!/usr/bin/env python3
"""The browser menu on the browser screen's soft keys, through browse deck --app with key scripts:
a deck compiled by kannel's wml_tester and served by a Python http.server on 127.0.0.1. The
menu's page questions read the engine (the focused link resolved against the page, none for a
mailto: link), the Options soft key opens the menu over the page (its rows drawn in the PNG where
the plain page has none), and its entries act: Refresh fetches the page once more (the server's
log), Copy Text starts a selection on the card (its soft keys Mark, Copy and Cancel; Copy ends it), Home opens the engine's home, History opens the history picker in front, Save this Page
hands the page to the saved pages, Save/View Items offers the page's picture by name and its
choice goes to the save-as service (its folder picker comes in front).
usage: browse_deck_menu_peer_test.py BROWSE"""
import os
import sys
import struct
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "display"))
from console_model import read_png  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "support"))
import page_peer  # noqa: E402
from page_peer import KANNEL, TYPES, check, deck, run_browse  # noqa: E402

BROWSE = sys.argv[1]
asked = []  # the paths the server was asked for during one run

DECK = """<?xml version="1.0"?>
<!DOCTYPE wml PUBLIC "-//WAPFORUM//DTD WML 1.1//EN" "http://www.wapforum.org/DTD/wml_1.1.xml">
<wml>
<card id="menu" title="Menu">
<p>Links <a href="next.wmlc">Next</a> and <a href="/far/away.wmlc">Away</a> then
<a href="mailto:x@example.com">Mail</a></p></card>
</wml>
"""

ITEMS_DECK = """<?xml version="1.0"?>
<!DOCTYPE wml PUBLIC "-//WAPFORUM//DTD WML 1.1//EN" "http://www.wapforum.org/DTD/wml_1.1.xml">
<wml>
<card id="items" title="Items"><p>A picture <img src="pic.png" alt="pic"/> here</p></card>
</wml>
"""


def png(width, height, rgb):
    raw = b"".join(b"\0" + bytes(rgb) * width for _ in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


OPEN = ["key soft2", "wait 300"]
MORE = OPEN + ["key down"] * 7 + ["key select", "wait 300"]  # the first row of More: Refresh


def run(work, url, steps, name):
    script = os.path.join(work, name + ".keys")
    with open(script, "w") as f:
        f.write("\n".join(steps) + "\n")
    asked.clear()
    out = run_browse([BROWSE, "deck", url, "--app", "--out", os.path.join(work, name + ".png"), "--keys", script], name)
    return [line[2:] for line in out.stdout.splitlines() if line.startswith("T ")], list(asked)


def text_lines(path, top, bottom):
    """The runs of rows between top and bottom holding dark (text) pixels, inside the popup's frame."""
    _, _, rows = read_png(path)
    dark = [any(sum(rows[y][3 * x:3 * x + 3]) < 300 for x in range(16, 150)) for y in range(top, bottom)]
    return sum(1 for i, d in enumerate(dark) if d and (i == 0 or not dark[i - 1]))


def body(work):
    for name, text in (("menu", DECK), ("items", ITEMS_DECK)):
        deck(work, name, text)
    with open(os.path.join(work, "pic.png"), "wb") as f:
        f.write(png(12, 10, (200, 30, 30)))
    with page_peer.Server(work, TYPES, asked) as server:
        base = server.base
        url = base + "/menu.wmlc"

        # The focused link as the menu reads it, step by step; the card has no soft keys of
        # its own, so the application's are the menu's.
        lines, plain_gets = run(work, url, ["key down", "wait 200", "key down", "wait 200", "key up"], "links")
        pages = [l for l in lines if l.startswith("page ")]
        check(pages == [f"page loaded 1 link {base}/next.wmlc", f"page loaded 1 link {base}/far/away.wmlc",
                        "page loaded 1 link -", f"page loaded 1 link {base}/far/away.wmlc"],
              f"the focused links: {pages}")
        # The card has no soft keys of its own: the focused link's select key is the one.
        check([l for l in lines if l.startswith("softkey ")] == ["softkey 0 Select"],
              f"card soft keys on a card without any: {lines}")
        # The select key follows the focused link (the focus's own soft key, key 212): the
        # first link has the focus at the start, the down key moves it to the second.
        followed, _ = run(work, url, ["key select", "wait 1000"], "select")
        moved, _ = run(work, url, ["key down", "wait 200", "key select", "wait 1000"], "select2")
        check(f"go GET {base}/next.wmlc" in followed and f"go GET {base}/far/away.wmlc" in moved,
              f"the select key does not follow the focused link: {followed}")
        menu = [l for l in lines if l.startswith("menu ")]
        check(menu[:1] == ["menu 0 Bookmarks visible enabled"] and menu[-1:] == ["menu 9 Exit visible enabled"],
              f"the menu's entries on the soft keys: {menu}")

        # Options opens the menu over the page: its rows are drawn where the page shows nothing.
        lines, _ = run(work, url, OPEN + ["frame open"], "open")
        check("popup open" in lines, f"Options opened no menu: {lines}")
        page_rows = text_lines(os.path.join(work, "links.png"), 60, 190)  # the page before the script
        menu_rows = text_lines(os.path.join(work, "open.png"), 40, 190)
        check(page_rows == 0 and menu_rows >= 8, f"text lines: page {page_rows}, menu {menu_rows}")

        # Refresh (More's first row) fetches the page once more than a run without it.
        lines, gets = run(work, url, MORE + ["key select", "wait 1000"], "refresh")
        check(lines.count("popup close 0") == 1, f"Refresh was not chosen: {lines}")
        check(gets.count("/menu.wmlc") == plain_gets.count("/menu.wmlc") + 1,
              f"Refresh: {gets} against {plain_gets}")

        # Copy Text (More's second row) starts a selection on the card through the clipboard's
        # menu command.
        copy = MORE + ["key down", "key select", "wait 500"]
        lines, _ = run(work, url, copy, "copy")
        check("clip 1" in lines, f"Copy Text: {lines}")
        # While the selection runs the select key names its next step and the second key
        # cancels: Mark, then Copy once the start is marked; the Options menu's first row is
        # Cancel, which ends the selection (the select key follows no link meanwhile).
        keys = [l for l in lines if l.startswith("softkey ")]
        check(keys == ["softkey 0 Select", "softkey 0 Mark", "softkey 1 Cancel"], f"selection soft keys: {keys}")
        lines, gets = run(work, url, copy + ["key soft1", "wait 300", "key soft1", "wait 300"], "mark")
        tail = lines[lines.index("clip 1"):] if "clip 1" in lines else []
        check("clip 2" in tail and "softkey 0 Copy" in tail and not any(l.startswith("go ") for l in tail),
              f"Mark: {lines}")
        # Copy (the marked character) ends the selection: the focus's Select comes back.
        plain = [l for l in tail if not l.startswith("menu ")]
        check(plain[-2:] == ["softkey 0 Select", "clip 0"], f"Copy: {plain}")
        lines, _ = run(work, url, copy + ["key soft2", "wait 300", "key select", "wait 300"], "cancel")
        tail = lines[lines.index("clip 1"):] if "clip 1" in lines else []
        check("clip 0" in tail and "softkey 0 Select" in tail, f"Cancel: {lines}")

        # Home opens the engine's home; History brings the history picker in front.
        lines, _ = run(work, url, OPEN + ["key down"] * 3 + ["key select", "wait 500"], "home")
        after = lines[lines.index("popup open"):] if "popup open" in lines else []
        check("internal device:home" in after, f"Home: {lines}")
        lines, _ = run(work, url, OPEN + ["key down"] * 4 + ["key select", "wait 1000"], "history")
        check("front NqFinderPicker" in lines, f"History: {lines}")
        # Save this Page hands the engine's record of the page to the saved pages, whose name
        # question comes in front.
        lines, _ = run(work, url, OPEN + ["key down"] * 6 + ["key select", "wait 1000"], "save")
        check("front snapshotapp" in lines, f"Save this Page: {lines}")
        # Save/View Items offers the page's one picture in a popup of its own; choosing it hands
        # it to the save-as service, whose folder picker comes in front. A page without pictures
        # offers none.
        items = OPEN + ["key down"] * 5 + ["key select", "wait 500"]
        lines, gets = run(work, base + "/items.wmlc", items + ["key select", "wait 1000"], "items")
        check("/pic.png" in gets, f"the picture was not fetched: {gets}")
        check(lines.count("popup open") == 2 and lines.count("popup close 0") == 2,
              f"Save/View Items opened no items popup: {lines}")
        check("front NqFinderPicker" in lines, f"the chosen item reached no save-as service: {lines}")
        lines, _ = run(work, url, items + ["key select", "wait 1000"], "noitems")
        check(lines.count("popup open") == 1 and "front NqFinderPicker" not in lines,
              f"Save/View Items on a page without pictures: {lines}")


if __name__ == "__main__":
    sys.exit(page_peer.run(body, (KANNEL,)))
