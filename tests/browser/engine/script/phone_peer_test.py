#!/usr/bin/env python3
"""The phone requests of pages through browse deck: decks compiled by kannel's wml_tester and
served by a Python http.server on 127.0.0.1. A card whose onenterforward (no key pressed) goes to
wtai://wp/mc;123 asks first: nothing reaches the phone's recorder until "answer yes", which makes
the call (T phone call 123, T wtai mc 0); "answer no" and no answer make none, and a no gives the
refused call's result. A soft key (engine key 146, the card's first binding) with a tones request and a "tel:" link ask the same way (each card event
run is a T event line), and a bad
tone string is refused without asking. A card's ontimer fires after its timer's tenths of a second on browse's fake clock (not a
millisecond before) and a refresh meta reloads its page. An onenterforward go with method="post" sends its postfields
as a body that urllib.parse reads back. A deck whose access element names another domain refuses
the page the go leaves (error 5123); one naming this host takes it."""
import os
import sys
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "support"))
import page_peer  # noqa: E402
from page_peer import KANNEL, TYPES, check, deck, run, run_browse, serve  # noqa: E402

BROWSE = sys.argv[1]
HEAD = """<?xml version="1.0"?>
<!DOCTYPE wml PUBLIC "-//WAPFORUM//DTD WML 1.1//EN" "http://www.wapforum.org/DTD/wml_1.1.xml">
<wml>
"""
DECKS = {
    "call": HEAD + """<card id="c" onenterforward="wtai://wp/mc;123"><p>Calling</p></card></wml>""",
    "tones": HEAD + """<card id="t"><do type="accept" label="Tones"><go href="wtai://wp/sd;12%23"/></do>
<do type="options" label="Bad"><go href="wtai://wp/sd;1E"/></do><p>Tones</p></card></wml>""",
    "tel": HEAD + """<card id="n"><do type="accept" label="Ring"><go href="tel:+4930123"/></do>
<p>Ring</p></card></wml>""",
    "poster": HEAD + """<card id="p"><onevent type="onenterforward"><go href="/posted" method="post">
<postfield name="a" value="1 2"/><postfield name="b" value="x&amp;y=z"/></go></onevent><p>Posting</p></card></wml>""",
    "timed": HEAD + """<card id="a" ontimer="#b"><timer value="15"/><p>Waiting</p></card>
<card id="b"><p>Timed out</p></card></wml>""",
    "refreshing": HEAD + """<head><meta http-equiv="refresh" content="2"/></head><card id="r"><p>Again</p></card></wml>""",
    "start": HEAD + """<card id="s"><p>Start</p></card></wml>""",
    "elsewhere": HEAD + """<head><access domain="example.com"/></head><card id="e"><p>Elsewhere</p></card></wml>""",
    "here": HEAD + """<head><access domain="127.0.0.1" path="/"/></head><card id="h"><p>Here</p></card></wml>""",
}


posted = []  # (path, content type, fields) of each post
asked = []  # the paths asked for


class Handler(page_peer.Handler):
    """The folder's decks; a post's fields noted and answered with the start deck."""

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        posted.append((self.path, self.headers.get("Content-Type", ""),
                       urllib.parse.parse_qs(self.rfile.read(length).decode(), keep_blank_values=True)))
        with open(os.path.join(self.directory, "start.wmlc"), "rb") as f:
            data = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/vnd.wap.wmlc")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)


def browse(work, url, steps):
    keys = os.path.join(work, "keys.txt")
    with open(keys, "w") as f:
        f.write("".join(s + "\n" for s in steps))
    return run_browse([BROWSE, "deck", url, "--keys", keys], f"browse deck {url} {steps}").stdout.splitlines()


def tagged(lines, word):
    return [l.split(" ", 2)[2] for l in lines if l.startswith("T " + word + " ")]


def body(work):
    for name, text in DECKS.items():
        deck(work, name, text)
    with serve(work, types=TYPES, paths=asked, handler=Handler) as base:
        lines = browse(work, base + "call.wmlc", [])
        check(any(l.startswith("dialog 20052 Call 123?") for l in lines), f"the call asks first: {lines}")
        check(tagged(lines, "phone") == [], f"no answer, no call: {lines}")
        check("c onenterforward" in tagged(lines, "event"), f"the card's event run: {lines}")
        lines = browse(work, base + "call.wmlc", ["answer yes"])
        check(tagged(lines, "phone") == ["call 123"], f"a yes calls: {lines}")
        check(tagged(lines, "wtai") == ["mc 0"], f"a yes's result: {lines}")
        lines = browse(work, base + "call.wmlc", ["answer no"])
        check(tagged(lines, "phone") == [], f"a no makes no call: {lines}")
        check(tagged(lines, "wtai") == ["mc -1"], f"a no's result: {lines}")

        lines = browse(work, base + "tones.wmlc", ["key 146", "answer yes"])
        check(any(l.startswith("dialog 20052 Send tones 12#?") for l in lines), f"tones ask first: {lines}")
        check("t accept" in tagged(lines, "event"), f"the soft key's event: {lines}")
        check(tagged(lines, "phone") == ["dtmf 12#"], f"tones sent on yes: {lines}")
        lines = browse(work, base + "tones.wmlc", ["key 147"])
        check(not any(l.startswith("dialog 20052") for l in lines), f"a bad tone string is not asked about: {lines}")
        check(tagged(lines, "wtai") == ["sd -200"], f"a bad tone string's result: {lines}")

        lines = browse(work, base + "tel.wmlc", ["key 146", "answer yes"])
        check(any(l.startswith("dialog 20052 Call +4930123?") for l in lines), f"tel: asks first: {lines}")
        check(tagged(lines, "phone") == ["call +4930123"], f"tel: calls on yes: {lines}")

        # An onenterforward go with method="post": its postfields reach the server as a body.
        lines = browse(work, base + "poster.wmlc", [])
        check(len(posted) == 1, f"one post: {posted} {lines}")
        if posted:
            path, ctype, fields = posted[0]
            check(path == "/posted", f"posted to {path}")
            check(ctype.startswith("application/x-www-form-urlencoded"), f"post type {ctype}")
            check(fields == {"a": ["1 2"], "b": ["x&y=z"]}, f"post fields {fields}")
        check("p onenterforward" in tagged(lines, "event"), f"the onenterforward event: {lines}")

        # ontimer after its tenths of a second on the fake clock; a refresh meta reloads its page.
        lines = browse(work, base + "timed.wmlc", ["clock 1400"])
        check("a ontimer" not in tagged(lines, "event"), f"1.4 s: the timer has not fired: {lines}")
        check("card b" not in lines, f"1.4 s: still on the first card: {lines}")
        lines = browse(work, base + "timed.wmlc", ["clock 1400", "clock 100"])
        check("a ontimer" in tagged(lines, "event"), f"1.5 s: the timer fired: {lines}")
        check("card b" in lines, f"1.5 s: the ontimer went to #b: {lines}")
        asked.clear()
        lines = browse(work, base + "refreshing.wmlc", ["clock 1999"])
        check(asked.count("/refreshing.wmlc") == 1, f"before 2 s one fetch: {asked}")
        asked.clear()
        lines = browse(work, base + "refreshing.wmlc", ["clock 2000"])
        check(asked.count("/refreshing.wmlc") == 2, f"the refresh meta reloads: {asked} {lines}")

        # The deck access check: a deck for another domain refuses the page the go leaves.
        lines = browse(work, base + "start.wmlc", ["go elsewhere.wmlc"])
        check("5123" in tagged(lines, "error") or any(l == "T error 5123" for l in lines), f"access refused: {lines}")
        check(not any(l.startswith("T deck " + base + "elsewhere") for l in lines), f"the refused deck is not shown: {lines}")
        lines = browse(work, base + "start.wmlc", ["go here.wmlc"])
        check(any(l.startswith("T deck " + base + "here.wmlc") for l in lines), f"access allowed: {lines}")


if __name__ == "__main__":
    sys.exit(run(body, (KANNEL,)))
