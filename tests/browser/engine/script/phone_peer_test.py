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
import functools
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import urllib.parse

BROWSE = sys.argv[1]
KANNEL = "/usr/lib/kannel/test/wml_tester"
failures = []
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


def check(cond, what):
    if not cond:
        failures.append(what)


def browse(work, url, steps):
    keys = os.path.join(work, "keys.txt")
    with open(keys, "w") as f:
        f.write("".join(s + "\n" for s in steps))
    out = subprocess.run([BROWSE, "deck", url, "--keys", keys], capture_output=True, text=True, timeout=120)
    if out.returncode != 0:
        failures.append(f"browse deck {url} {steps}: exit {out.returncode}: {out.stderr.strip()}")
    if "AddressSanitizer" in out.stderr or "runtime error" in out.stderr:
        failures.append(f"browse deck {url}: sanitizer: {out.stderr[:300]}")
    return out.stdout.splitlines()


def tagged(lines, word):
    return [l.split(" ", 2)[2] for l in lines if l.startswith("T " + word + " ")]


def main():
    if not os.path.exists(KANNEL):
        print(f"FAIL: {KANNEL} missing (./handset setup installs it)")
        return 1
    subprocess.run(["ip", "link", "set", "lo", "up"], check=False)
    work = tempfile.mkdtemp()
    try:
        for name, text in DECKS.items():
            with open(os.path.join(work, name + ".wml"), "w") as f:
                f.write(text)
            subprocess.run([KANNEL, "-b", "-f", os.path.join(work, name + ".wmlc"),
                            os.path.join(work, name + ".wml")], check=True, capture_output=True)

        posted = []
        asked = []

        class Handler(http.server.SimpleHTTPRequestHandler):
            extensions_map = {".wmlc": "application/vnd.wap.wmlc", "": "text/plain"}

            def do_GET(self):
                asked.append(self.path)
                super().do_GET()

            def do_POST(self):
                length = int(self.headers.get("Content-Length", "0"))
                posted.append((self.path, self.headers.get("Content-Type", ""),
                               urllib.parse.parse_qs(self.rfile.read(length).decode(), keep_blank_values=True)))
                with open(os.path.join(work, "start.wmlc"), "rb") as f:
                    deck = f.read()
                self.send_response(200)
                self.send_header("Content-Type", "application/vnd.wap.wmlc")
                self.send_header("Content-Length", str(len(deck)))
                self.end_headers()
                self.wfile.write(deck)

            def log_message(self, *args):
                pass

        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=work))
        threading.Thread(target=server.serve_forever, daemon=True).start()
        base = f"http://127.0.0.1:{server.server_address[1]}/"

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
        server.shutdown()
    finally:
        shutil.rmtree(work)
    for f in failures:
        print("FAIL:", f)
    print(f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
