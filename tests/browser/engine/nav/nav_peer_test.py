#!/usr/bin/env python3
"""Navigation through `browse deck` against a Python http.server on 127.0.0.1.

Decks are compiled by kannel's wml_tester -b and served as application/vnd.wap.wmlc, or as
plain text/vnd.wap.wml; the server also answers 204, 302 (after a POST), 404 and a type no
engine reads. The server notes every request with its method, path and body; posted bodies are
decoded by urllib.parse (URL-encoded) and the email package (multipart). Each case compares the
T lines browse prints with what the server saw: the 302 after a POST is fetched again as a GET
without a body, engine targets (tel:, wtai:, internal:, device:) and a target over 1024
characters never reach the server.

usage: nav_peer_test.py BROWSE   (run inside a network namespace of the test's own)"""
import email.parser
import email.policy
import os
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
    "after": '<wml><card id="a" title="After"><p>after</p></card></wml>',
    "form": '<wml><card id="f"><p><anchor>send<go href="/form" method="post">'
            '<postfield name="name" value="A &amp; B"/><postfield name="q" value="x=y z"/>'
            '</go></anchor></p></card></wml>',
    "multi": '<wml><card id="m"><p><anchor>send<go href="/upload" method="post" '
             'enctype="multipart/form-data"><postfield name="first" value="one two"/>'
             '<postfield name="second" value="3&amp;4"/></go></anchor></p></card></wml>',
    "enter": '<wml><card id="e"><onevent type="onenterforward"><go href="/inbox" method="post">'
             '<postfield name="who" value="A &amp; B"/><postfield name="n" value="1 2"/></go>'
             '</onevent><p>enter</p></card></wml>',
    "prev": '<wml><card id="b"><do type="accept" label="Back"><prev/></do><p>b</p></card></wml>',
    "home": '<wml><card id="h" onenterbackward="/next.wmlc"><p>home</p></card></wml>',
    "vars": '<wml><card id="v"><onevent type="onenterforward"><refresh>'
            '<setvar name="a" value="1"/><setvar name="bad" value="xy"/><setvar name="9no" value="2"/>'
            '<setvar name="_ok9" value="3"/></refresh></onevent><p>v</p></card></wml>',
}
PLAIN = '<?xml version="1.0"?>\n<wml><card id="p" title="Plain"><p>plain</p></card></wml>\n'

seen = []  # (method, path, content type, body) of every request
referers = {}  # path: the Referer it came with
lock = threading.Lock()


class Handler(page_peer.Handler):
    extensions_map = {".wmlc": "application/vnd.wap.wmlc", ".wml": "text/vnd.wap.wml",
                      "": "application/octet-stream"}

    def note(self, body=b""):
        with lock:
            seen.append((self.command, self.path, self.headers.get("Content-Type", ""), body))
            referers[self.path] = self.headers.get("Referer")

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
        if self.path == "/empty":
            return self.answer(204)
        if self.path == "/odd":
            return self.answer(200, [("Content-Type", "application/x-unknown-thing")], b"\x00\x01")
        if self.path == "/plain":
            return self.answer(200, [("Content-Type", "text/vnd.wap.wml")], PLAIN.encode())
        super().do_GET()

    def do_POST(self):
        n = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(n)
        self.note(body)
        if self.path in ("/form", "/upload", "/inbox"):
            return self.answer(302, [("Location", "/after.wmlc")])
        self.answer(404)


def browse(url, steps):
    script = tempfile.NamedTemporaryFile("w", delete=False)
    script.write("\n".join(steps) + "\n")
    script.close()
    with lock:
        seen.clear()
        referers.clear()
    p = run_browse([BROWSE, "deck", url, "--keys", script.name], f"browse deck {url}", timeout=60)
    os.unlink(script.name)
    with lock:
        asked = list(seen)
    return p.returncode, [l for l in p.stdout.splitlines() if l.startswith("T ")], p.stdout + p.stderr, asked


def main(root):
    for name, text in DECKS.items():
        deck(root, name, HEAD + text + "\n")
    # A compiler that keeps any byte of a string: a control byte in a setvar value.
    path = os.path.join(root, "vars.wmlc")
    with open(path, "rb") as f:
        data = f.read()
    assert data.count(b"\x03xy\x00") == 1
    with open(path, "wb") as f:
        f.write(data.replace(b"\x03xy\x00", b"\x03x\x01y\x00"))
    server = page_peer.Server(root, handler=Handler)
    base = server.base + "/"
    wmlc = "application/vnd.wap.wmlc"

    # A compiled deck, a plain one, 204 keeps the page, a type the request layer does not know
    # is refused there with 21 (the engine's error page for the code), 404 the error deck with
    # its message variable, back to the plain deck; every line in order. Each go shows the wait
    # while it is sent and received; the history follows every go, a kept page's unchanged.
    rc, t, out, asked = browse(base + "start.wmlc", [
        "go " + base + "plain", "go " + base + "empty", "go " + base + "odd",
        "go " + base + "missing.wmlc", "back", "var who me"])
    error = "internal:error-noresp"
    want = [
        f"T go GET {base}start.wmlc", "T wait 0", f"T reply 200 {wmlc} {base}start.wmlc",
        "T wait stop", f"T deck {base}start.wmlc", f"T history 0 {base}start.wmlc",
        f"T go GET {base}plain", "T wait 0", f"T reply 200 text/vnd.wap.wml {base}plain",
        "T wait stop", f"T deck {base}plain",
        f"T history 0 {base}start.wmlc", f"T history 1 {base}plain",
        f"T go GET {base}empty", "T wait 0", f"T reply 204 - {base}empty", "T wait stop",
        f"T history 0 {base}start.wmlc", f"T history 1 {base}plain",
        f"T go GET {base}odd", "T wait 0", f"T reply 21 application/x-unknown-thing {base}odd",
        "T wait stop", "T error 21", f"T deck {error}", "T var e Error 21",
        f"T history 0 {base}start.wmlc", f"T history 1 {base}plain", f"T history 2 {error}",
        f"T go GET {base}missing.wmlc",
    ]
    check("road", t[:len(want)] == want, "\n".join(t) + "\n" + out)
    rest = t[len(want):]
    check("404 error deck", rest[:2] == ["T wait 0", f"T reply 404 text/html {base}missing.wmlc"] and
          "T error 404" in rest and "T deck internal:error-noresp" in rest and
          "T var e Error 404" in rest, "\n".join(rest))
    after_back = rest[rest.index("T deck internal:error-noresp") + 1:] if \
        "T deck internal:error-noresp" in rest else []
    check("back", f"T deck {base}plain" in after_back, "\n".join(after_back))
    check("var", "T var who me" in after_back, "\n".join(after_back))
    check("referer", referers.get("/start.wmlc") is None and
          referers.get("/plain") == base + "start.wmlc" and referers.get("/empty") == base + "plain",
          referers)
    check("server saw the fetches only", [(m, p) for m, p, _, _ in asked] ==
          [("GET", "/start.wmlc"), ("GET", "/plain"), ("GET", "/empty"), ("GET", "/odd"),
           ("GET", "/missing.wmlc")], asked)

    # A post URL-encoded by browse, redirected: the second request is a GET without a body.
    rc, t, out, asked = browse(base + "start.wmlc", ["post " + base + "form a=1&b=x%20y"])
    # The request layer follows the redirect itself: the engine hears only the final reply.
    hops = [l for l in t if l.startswith(("T go ", "T reply ", "T deck "))]
    check("post lines", hops[-4:] == [f"T go POST {base}form", f"T go GET {base}after.wmlc",
                                      f"T reply 200 {wmlc} {base}after.wmlc", f"T deck {base}after.wmlc"],
          "\n".join(t))
    posts = [a for a in asked if a[0] == "POST"]
    check("post body", len(posts) == 1 and urllib.parse.parse_qs(posts[0][3].decode()) ==
          {"a": ["1"], "b": ["x y"]}, asked)
    gets = [a for a in asked if a[1] == "/after.wmlc"]
    check("302 re-GET", len(gets) == 1 and gets[0][0] == "GET" and gets[0][3] == b"" and
          gets[0][2] == "", asked)

    # A card's onenterforward go with method="post": its postfields reach the server as a body
    # that Python's decoder reads back.
    rc, t, out, asked = browse(base + "enter.wmlc", [])
    posts = [a for a in asked if a[0] == "POST"]
    check("onenterforward post", f"T go POST {base}inbox" in t and len(posts) == 1 and
          posts[0][2].startswith("application/x-www-form-urlencoded") and
          urllib.parse.parse_qs(posts[0][3].decode()) == {"who": ["A & B"], "n": ["1 2"]},
          out + repr(asked))
    # Back to a card with onenterbackward: the card's binding runs on the way back (and only then).
    rc, t, out, asked = browse(base + "home.wmlc", ["go " + base + "start.wmlc", "back"])
    gets = [a[1] for a in asked if a[0] == "GET"]
    check("onenterbackward", gets == ["/home.wmlc", "/start.wmlc", "/next.wmlc"] and
          f"T go GET {base}next.wmlc" in t, out + repr(asked))
    # A card's prev task steps back the same way.
    rc, t, out, asked = browse(base + "home.wmlc", ["go " + base + "prev.wmlc", "key 146"])
    gets = [a[1] for a in asked if a[0] == "GET"]
    check("prev task", gets == ["/home.wmlc", "/prev.wmlc", "/next.wmlc"], out + repr(asked))

    # The deck's own postfields, as the engine encodes them, read by the server's decoders.
    rc, t, out, asked = browse(base + "form.wmlc", ["submit"])
    posts = [a for a in asked if a[0] == "POST"]
    check("form fields", len(posts) == 1 and posts[0][2].startswith("application/x-www-form-urlencoded")
          and urllib.parse.parse_qs(posts[0][3].decode()) == {"name": ["A & B"], "q": ["x=y z"]},
          f"{asked}\n{out}")
    rc, t, out, asked = browse(base + "multi.wmlc", ["submit"])
    posts = [a for a in asked if a[0] == "POST"]
    fields = {}
    if len(posts) == 1:
        msg = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
            b"Content-Type: " + posts[0][2].encode() + b"\r\n\r\n" + posts[0][3])
        check("multipart type", msg.get_content_type() == "multipart/form-data", posts[0][2])
        for part in msg.iter_parts():
            fields[part.get_param("name", header="content-disposition")] = part.get_content()
    check("multipart fields", fields == {"first": "one two", "second": "3&4"}, f"{asked}\n{out}")
    check("multipart redirect", f"T go GET {base}after.wmlc" in t and
          [a[0] for a in asked if a[1] == "/after.wmlc"] == ["GET"], "\n".join(t))

    # The deck's setvars: valid names set, a leading digit ignored, a control byte refused.
    rc, t, out, asked = browse(base + "vars.wmlc", [])
    check("setvars", "T var a 1" in t and "T var _ok9 3" in t and not any("bad" in l or "9no" in l for l in t),
          "\n".join(t))

    # Engine targets and a target too long: answered here, never fetched.
    long_target = base + "x" * 1100
    rc, t, out, asked = browse(base + "start.wmlc", [
        "go tel:+49-30-1234;postd=pp9", "go wtai://wp/mc;123", "go internal:help",
        "go device:home", "go " + long_target, "go " + base + "next.wmlc"])
    check("engine targets", "T internal tel:+49-30-1234;postd=pp9" in t and
          "T internal wtai://wp/mc;123" in t and "T internal internal:help" in t and
          "T internal device:home" in t and "T error 7715" in t, "\n".join(t))
    check("engine targets not fetched", [p for _, p, _, _ in asked] == ["/start.wmlc", "/next.wmlc"], asked)
    check("long target not cut", not any("T go" in l and "xxxx" in l for l in t), "\n".join(t))

    server.stop()


sys.exit(run(main, (KANNEL,)))
