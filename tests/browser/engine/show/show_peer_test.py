#!/usr/bin/env python3
"""Card display through browse deck: decks compiled by kannel's wml_tester and served with their
pictures by a Python http.server on 127.0.0.1. The first card shows by its id and title, URL#two
the second card, a splash time of 0 shows no splash screen, and a deck with three pictures
fetches each of them once, also when browse prints none of it. A card's do elements are its soft
keys (T softkey lines, noop never shown) and key soft1 runs the first do's go (the server is asked
for its URL)."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "support"))
from page_peer import KANNEL, check, deck, run, run_browse, serve  # noqa: E402

BROWSE = sys.argv[1]

DECK = """<?xml version="1.0"?>
<!DOCTYPE wml PUBLIC "-//WAPFORUM//DTD WML 1.1//EN" "http://www.wapforum.org/DTD/wml_1.1.xml">
<wml>
<card id="one" title="First card"><p>Hello <a href="#two">next</a></p></card>
<card id="two" title="Second"><p>The second card</p></card>
</wml>
"""

PICTURES = """<?xml version="1.0"?>
<!DOCTYPE wml PUBLIC "-//WAPFORUM//DTD WML 1.1//EN" "http://www.wapforum.org/DTD/wml_1.1.xml">
<wml>
<card id="pics" title="Pictures"><p><img src="a.gif" alt="a"/> <img src="b.gif" alt="b"/>
<img src="c.gif" alt="c"/> <img src="a.gif" alt="again"/></p></card>
</wml>
"""

KEYS = """<?xml version="1.0"?>
<!DOCTYPE wml PUBLIC "-//WAPFORUM//DTD WML 1.1//EN" "http://www.wapforum.org/DTD/wml_1.1.xml">
<wml>
<card id="keys" title="Keys">
<do type="accept" label="Onward"><go href="next.wmlc"/></do>
<do type="options" label="Never"><noop/></do>
<do type="help"><go href="help.wmlc"/></do>
<p>Soft keys</p></card>
</wml>
"""

# A 1 x 1 GIF.
GIF = bytes.fromhex("47494638396101000100800000000000ffffff21f90401000000002c00000000010001000002024401003b")


def browse(args, show=True):
    out = run_browse([BROWSE, "deck"] + (["--show"] if show else []) + args, f"browse deck {' '.join(args)}")
    return [line.split(" ", 2)[1:] for line in out.stdout.splitlines() if line.startswith("T ")]


def of(lines, word):
    return [rest for kind, rest in ((l[0], l[1] if len(l) > 1 else "") for l in lines) if kind == word]


def main(work):
    asked = []
    for name, text in (("deck", DECK), ("pictures", PICTURES), ("keys", KEYS), ("next", DECK)):
        deck(work, name, text)
    for name in ("a", "b", "c"):
        with open(os.path.join(work, name + ".gif"), "wb") as f:
            f.write(GIF)

    with serve(work, paths=asked) as base:
        lines = browse([base + "deck.wmlc"])
        check(of(lines, "card") == [f"{base}deck.wmlc#one First card"], f"first card: {lines}")
        check(of(lines, "splash") == ["1"], f"splash screens: {of(lines, 'splash')}")
        opened = of(lines, "window")
        check(opened == [f"open 1 3 {base}deck.wmlc", "close 1"], f"windows: {opened}")
        check(of(lines, "security") == ["0"], f"security: {of(lines, 'security')}")

        lines = browse([base + "deck.wmlc#two", "--set", "browser:splashtime=0"])
        check(of(lines, "card") == [f"{base}deck.wmlc#two Second"], f"second card: {lines}")
        check(of(lines, "splash") == [], f"splash time 0: {of(lines, 'splash')}")

        asked.clear()
        lines = browse([base + "pictures.wmlc"])
        images = sorted(of(lines, "image"))
        check(images == [f"{base}{n}.gif 2" for n in ("a", "b", "c")], f"image lines: {images}")
        got = sorted(p for p in asked if p.endswith(".gif"))
        check(got == ["/a.gif", "/b.gif", "/c.gif"], f"the server was asked for {asked}")

        # Without --show the engine shows the loaded card all the same: its pictures are fetched.
        asked.clear()
        lines = browse([base + "pictures.wmlc"], show=False)
        check(of(lines, "image") == [] and of(lines, "card") == [], f"lines without --show: {lines}")
        got = sorted(p for p in asked if p.endswith(".gif"))
        check(got == ["/a.gif", "/b.gif", "/c.gif"], f"without --show the server was asked for {asked}")
        # The soft keys of a card's do elements, and the first one chosen.
        keys = os.path.join(work, "keys.txt")
        with open(keys, "w") as f:
            f.write("key soft1\n")
        asked.clear()
        lines = browse([base + "keys.wmlc", "--keys", keys])
        soft = of(lines, "softkey")
        check(soft[:2] == ["1 Onward", "3 Help"], f"soft keys: {soft}")
        check("/next.wmlc" in asked, f"key soft1: the server was asked for {asked}")
        check(f"{base}next.wmlc#one First card" in of(lines, "card"), f"key soft1 cards: {of(lines, 'card')}")
        with open(keys, "w") as f:
            f.write("key soft2\n")
        lines = browse([base + "keys.wmlc", "--keys", keys])
        check("2 declined" in of(lines, "softkey"), f"a noop slot chosen: {of(lines, 'softkey')}")


if __name__ == "__main__":
    sys.exit(run(main, (KANNEL,)))
