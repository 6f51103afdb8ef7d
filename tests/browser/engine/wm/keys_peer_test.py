#!/usr/bin/env python3
"""Keys of the running engine through the interface manager, on decks compiled by kannel's
wml_tester and served by a Python http.server on 127.0.0.1.

browse deck posts each "key NAME" to the engine as the application does; the engine's step
offers it to the interface manager, which routes it to the card. A card of five links: three
downs move the focus over three further links (each "T focus" a link, the last the fourth
link's), and select fetches the fourth link's URL (the server's log must show it, and no
other link's). A card with a select: select opens its option list over the card ("T options
open"), select again picks the option under the cursor and closes it ("T options close").

usage: keys_peer_test.py BROWSE   (run inside a network namespace of the test's own)"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "support"))
from page_peer import KANNEL, TYPES, check, deck, run, run_browse, serve  # noqa: E402

BROWSE = sys.argv[1]
HEAD = ('<?xml version="1.0"?>\n<!DOCTYPE wml PUBLIC "-//WAPFORUM//DTD WML 1.1//EN" '
        '"http://www.wapforum.org/DTD/wml_1.1.xml">\n')
NAMES = ["one", "two", "three", "four", "five"]
LINKS = HEAD + '<wml><card id="l" title="Links"><p>' + "<br/>".join(
    f'<a href="{n}.wmlc">{n.title()}</a>' for n in NAMES) + "</p></card></wml>\n"
SELECT = HEAD + ('<wml><card id="s" title="Pick"><p>Size: <select name="size">'
                 '<option value="s">Small</option><option value="m">Medium</option></select></p></card></wml>\n')

paths = []


def browse(work, url, keys):
    path = os.path.join(work, "keys")
    with open(path, "w") as f:
        f.write("".join(f"key {k}\n" for k in keys))
    return run_browse([BROWSE, "deck", url, "--keys", path], f"browse deck {url}").stdout.splitlines()


def body(work):
    deck(work, "links", LINKS)
    deck(work, "select", SELECT)
    for n in NAMES:
        deck(work, n, HEAD + f'<wml><card id="{n}"><p>{n}</p></card></wml>\n')
    with serve(work, types=TYPES, paths=paths) as base:
        lines = browse(work, base + "links.wmlc", ["down", "down", "down", "select"])
        focus = [l.split() for l in lines if l.startswith("T focus ")]
        # The first line is where the layout put the focus, then one per down.
        check(len(focus) >= 4 and all(f[3] == "link" for f in focus[:4]), f"focus lines {focus}")
        indices = [int(f[2]) for f in focus[:4]]
        check(indices == sorted(set(indices)), f"the focus does not move forward over four links: {indices}")
        fetched = [p for p in paths if p.lstrip("/").split(".")[0] in NAMES]
        check(fetched == ["/four.wmlc"], f"select fetched {fetched}, not the fourth link only")
        check("card four" in lines, "the fourth link's card is not shown")
        activate = [l for l in lines if l.startswith("T activate ")]
        check(len(activate) == 1 and activate[0].split()[2] == str(indices[3]),
              f"activation {activate} is not the focused fourth link {indices[3:4]}")

        lines = browse(work, base + "select.wmlc", ["select", "select"])
        options = [l for l in lines if l.startswith("T options ")]
        check(len(options) == 2 and options[0].startswith("T options open ") and
              options[1].startswith("T options close ") and options[0].split()[3] == options[1].split()[3],
              f"option list lines {options}: opened by select, closed by the pick")
        check(len(options) == 2 and options[1].split()[4] == "0", f"the pick chose {options[1:]}, not the first option")


if __name__ == "__main__":
    sys.exit(run(body, (KANNEL,)))
