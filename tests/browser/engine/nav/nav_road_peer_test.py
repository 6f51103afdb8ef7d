#!/usr/bin/env python3
"""`browse deck --engine-road` against a Python http.server on 127.0.0.1: pages on the engine's
own road (the engine's go through the network action glue to the request manager, which
follows redirects itself, and the engine's reply handling).

Decks are compiled by kannel's wml_tester -b and served as application/vnd.wap.wmlc, or as plain
text/vnd.wap.wml. The server notes every request with its method, path, body and Referer; posted
bodies are decoded by urllib.parse. The cases compare the T lines browse prints with the
server's log read back: a 302 followed by the request manager (both hops in the log, one T go
each), a POST answered with 302 fetched again as a GET without its body, the Referer of the page
left, 404 to the engine's error page, 204 keeping the page, a type the engine cannot show
keeping the page behind the error dialog, a post that a deck's onenterforward starts while
the reply that brought the deck is being handled, and a cache operation (compiled by libwbxml's
xml2wbxml) and a connectivity document taken with the page kept.

usage: nav_road_peer_test.py BROWSE   (run inside a network namespace of the test's own)"""
import os
import subprocess
import sys
import tempfile
import threading
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "support"))
import page_peer  # noqa: E402
from page_peer import KANNEL, deck, run, run_browse  # noqa: E402
from page_peer import expect as check  # noqa: E402

BROWSE = sys.argv[1]
HEAD = ('<?xml version="1.0"?>\n<!DOCTYPE wml PUBLIC "-//WAPFORUM//DTD WML 1.3//EN" '
        '"http://www.wapforum.org/DTD/wml13.dtd">\n')
DECKS = {
    "start": '<wml><card id="s" title="Start"><p>start</p></card></wml>',
    "next": '<wml><card id="n" title="Next"><p>next</p></card></wml>',
    "enter": '<wml><card id="e"><onevent type="onenterforward"><go href="/form" method="post">'
             '<postfield name="who" value="A &amp; B"/></go></onevent><p>enter</p></card></wml>',
}
PLAIN = '<?xml version="1.0"?>\n<wml><card id="a" title="After"><p>after</p></card></wml>\n'

# Documents that are no page: a cache operation compiled by libwbxml's xml2wbxml, a connectivity
# document (path -> (type, body), filled in main).
CONTROL = {}
CO = ('<?xml version="1.0"?><!DOCTYPE co PUBLIC "-//WAPFORUM//DTD CO 1.0//EN" '
      '"http://www.wapforum.org/DTD/co_1.0.dtd"><co><invalidate-object uri="/start.wmlc"/></co>')

seen = []  # (method, path, body, referer) of every request, in order
lock = threading.Lock()


class Handler(page_peer.Handler):
    extensions_map = {".wmlc": "application/vnd.wap.wmlc", ".wml": "text/vnd.wap.wml",
                      "": "application/octet-stream"}

    def note(self, body=b""):
        with lock:
            seen.append((self.command, self.path, body, self.headers.get("Referer")))

    def answer(self, status, headers=(), body=b""):
        self.send_response(status)
        for k, v in headers:
            self.send_header(k, v)
        if status != 204:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        self.note()
        if self.path == "/moved":
            return self.answer(302, [("Location", "/after")])
        if self.path == "/after":
            return self.answer(200, [("Content-Type", "text/vnd.wap.wml")], PLAIN.encode())
        if self.path == "/empty":
            return self.answer(204)
        if self.path == "/odd":
            return self.answer(200, [("Content-Type", "application/octet-stream")], b"\x00\x01")
        if self.path in CONTROL:
            kind, body = CONTROL[self.path]
            return self.answer(200, [("Content-Type", kind)], body)
        super().do_GET()

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        self.note(body)
        if self.path == "/form":
            return self.answer(302, [("Location", "/after")])
        self.answer(404)


def browse(url, steps):
    script = tempfile.NamedTemporaryFile("w", delete=False)
    script.write("\n".join(steps) + "\n")
    script.close()
    with lock:
        seen.clear()
    p = run_browse([BROWSE, "deck", url, "--engine-road", "--keys", script.name], f"browse deck {url}", timeout=60)
    os.unlink(script.name)
    with lock:
        asked = list(seen)
    # The progress waits of each fetch ("T wait") have tests of their own; the road's order is
    # read without them.
    lines = [l for l in p.stdout.splitlines()
             if (l.startswith("T ") and not l.startswith("T wait ")) or l.startswith("dialog ")]
    return p.returncode, lines, p.stdout + p.stderr, asked


def main(root):
    for name, text in DECKS.items():
        deck(root, name, HEAD + text + "\n")
    with open(os.path.join(root, "co.xml"), "w") as f:
        f.write(CO)
    subprocess.run(["xml2wbxml", "-o", os.path.join(root, "co.wbxml"), os.path.join(root, "co.xml")],
                   check=True, capture_output=True)
    with open(os.path.join(root, "co.wbxml"), "rb") as f:
        CONTROL["/co"] = ("application/vnd.morvast.cacheop-wbxml", f.read())
    CONTROL["/conn"] = ("application/vnd.wap.connectivity-wbxml", b"\x03\x0b\x6a\x00\x45\x01")
    server = page_peer.Server(root, handler=Handler)
    base = server.base + "/"
    wmlc = "application/vnd.wap.wmlc"

    # A 302 the request manager follows itself: both hops reach the server, in order, and each
    # prints its T go; the answer handled is the second one, whose markup becomes the page.
    rc, t, out, asked = browse(base + "moved", [])
    check("redirect lines", t[:4] == [f"T go GET {base}moved", f"T go GET {base}after",
                                      f"T reply 200 text/vnd.wap.wml {base}after",
                                      f"T deck {base}after"], out)
    check("redirect log", [(m, p) for m, p, _, _ in asked] == [("GET", "/moved"), ("GET", "/after")],
          asked)
    check("redirect page", rc == 0 and "card a" in out and "title After" in out, out)

    # A compiled deck, then a go to the next with the Referer of the page left; a POST answered
    # with 302 comes back as a GET of the new place without its body.
    rc, t, out, asked = browse(base + "start.wmlc", [
        "go " + base + "next.wmlc", "post " + base + "form name=A+%26+B&q=x%3Dy"])
    check("deck lines", t[:3] == [f"T go GET {base}start.wmlc",
                                  f"T reply 200 {wmlc} {base}start.wmlc",
                                  f"T deck {base}start.wmlc"], out)
    check("referer", [r for m, p, _, r in asked if p == "/next.wmlc"] == [base + "start.wmlc"], asked)
    check("post lines", f"T go POST {base}form" in t and f"T go GET {base}after" in t and
          f"T deck {base}after" in t, "\n".join(t))
    posts = [b for m, p, b, _ in asked if m == "POST"]
    check("post body", len(posts) == 1 and
          urllib.parse.parse_qs(posts[0].decode()) == {"name": ["A & B"], "q": ["x=y"]}, asked)
    check("302 re-GET", [(m, b) for m, p, b, _ in asked if p == "/after"] == [("GET", b"")], asked)
    check("history", f"T history 2 {base}after" in t, "\n".join(t))

    # A deck whose onenterforward posts: the new go starts while the reply that brought the deck
    # is being handled (its page load ends); the post goes out once and its redirect is followed.
    rc, t, out, asked = browse(base + "enter.wmlc", [])
    check("post on enter", rc == 0 and "T event e onenterforward" in t and
          f"T go POST {base}form" in t and f"T deck {base}after" in t and "card a" in out, out)
    check("post on enter log", [(m, p) for m, p, _, _ in asked] ==
          [("GET", "/enter.wmlc"), ("POST", "/form"), ("GET", "/after")] and
          urllib.parse.parse_qs(asked[1][2].decode()) == {"who": ["A & B"]}, asked)

    # 404: the engine's error page with the code's message; 204 keeps the page; a type the
    # engine cannot show keeps the page and opens the error dialog.
    rc, t, out, asked = browse(base + "start.wmlc", [
        "go " + base + "missing.wmlc", "go " + base + "start.wmlc", "go " + base + "empty",
        "go " + base + "odd"])
    check("404 error page", f"T reply 404" in "\n".join(t) and "T error 404" in t and
          "T deck internal:error-noresp" in t and "T var e Error 404" in t, "\n".join(t))
    at = t.index(f"T reply 204 - {base}empty") if f"T reply 204 - {base}empty" in t else -1
    check("204 keeps the page", at >= 0 and not t[at + 1].startswith("T deck"), "\n".join(t))
    check("unsupported type", f"T reply 200 application/octet-stream {base}odd" in t and
          any(l.startswith("dialog 10050") for l in t) and "card s" in out, out)
    check("all fetched", [p for _, p, _, _ in asked] ==
          ["/start.wmlc", "/missing.wmlc", "/start.wmlc", "/empty", "/odd"], asked)

    # A cache operation and a connectivity document are taken, not shown: the page stays, no
    # error dialog opens and no error page replaces it.
    rc, t, out, asked = browse(base + "start.wmlc", ["go " + base + "co", "go " + base + "conn"])
    check("control documents", f"T reply 200 application/vnd.morvast.cacheop-wbxml {base}co" in t and
          f"T reply 200 application/vnd.wap.connectivity-wbxml {base}conn" in t and
          not any(l.startswith(("dialog", "T error", "T deck internal")) for l in t) and
          t.count(f"T deck {base}start.wmlc") == 1 and "card s" in out, out)
    check("control documents fetched", [p for _, p, _, _ in asked] == ["/start.wmlc", "/co", "/conn"],
          asked)

    server.stop()


sys.exit(run(main, (KANNEL,)))
