#!/usr/bin/env python3
"""Card display through browse deck: decks compiled by kannel's wml_tester and served with their
pictures by a Python http.server on 127.0.0.1. The first card shows by its id and title, URL#two
the second card, a splash time of 0 shows no splash screen, and a deck with three pictures
fetches each of them once, also when browse prints none of it. A card's do elements are its soft
keys (T softkey lines, noop never shown) and key soft1 runs the first do's go (the server is asked
for its URL)."""
import functools
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading

BROWSE = sys.argv[1]
KANNEL = "/usr/lib/kannel/test/wml_tester"
failures = []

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


def check(cond, what):
    if not cond:
        failures.append(what)


def browse(args, show=True):
    out = subprocess.run([BROWSE, "deck"] + (["--show"] if show else []) + args, capture_output=True, text=True, timeout=120)
    if out.returncode != 0:
        failures.append(f"browse deck {' '.join(args)}: exit {out.returncode}: {out.stderr.strip()}")
    if "AddressSanitizer" in out.stderr or "runtime error" in out.stderr:
        failures.append(f"browse deck {' '.join(args)}: sanitizer: {out.stderr[:300]}")
    return [line.split(" ", 2)[1:] for line in out.stdout.splitlines() if line.startswith("T ")]


def of(lines, word):
    return [rest for kind, rest in ((l[0], l[1] if len(l) > 1 else "") for l in lines) if kind == word]


def main():
    if not os.path.exists(KANNEL):
        print(f"FAIL: {KANNEL} missing (./handset setup installs it)")
        return 1
    subprocess.run(["ip", "link", "set", "lo", "up"], check=False)
    work = tempfile.mkdtemp()
    asked = []
    try:
        for name, text in (("deck", DECK), ("pictures", PICTURES), ("keys", KEYS), ("next", DECK)):
            with open(os.path.join(work, name + ".wml"), "w") as f:
                f.write(text)
            subprocess.run([KANNEL, "-b", "-f", os.path.join(work, name + ".wmlc"),
                            os.path.join(work, name + ".wml")], check=True, capture_output=True)
        for name in ("a", "b", "c"):
            with open(os.path.join(work, name + ".gif"), "wb") as f:
                f.write(GIF)

        class Handler(http.server.SimpleHTTPRequestHandler):
            extensions_map = {".wmlc": "application/vnd.wap.wmlc", ".gif": "image/gif", "": "text/plain"}

            def do_GET(self):
                asked.append(self.path)
                super().do_GET()

            def log_message(self, *args):
                pass

        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=work))
        threading.Thread(target=server.serve_forever, daemon=True).start()
        base = f"http://127.0.0.1:{server.server_address[1]}/"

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
        server.shutdown()
    finally:
        shutil.rmtree(work)
    for f in failures:
        print("FAIL:", f)
    print(f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
