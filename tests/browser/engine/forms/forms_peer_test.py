#!/usr/bin/env python3
"""A WML form filled in through browse deck's key script and sent to a Python http.server.

The deck (compiled by kannel's wml_tester) holds a text input, a second one of maxlength 5, a
multiple select (the check-box group) and a popup select, and a go with method post whose
postfields send their variables. The script types into both inputs ("text"), steps through
the controls ("down"), turns options on ("select") and sends the go ("submit"); "find" looks
for the card's "Name" without case and for a text that is not there. The server
decodes the body with urllib.parse: it must hold exactly the names and values typed and
chosen, %-escapes decoded, and browse's "T post" line must show the body the server got.
An XHTML page with two forms using the same field name sends only the stepped-to form's
fields: the first URL-encoded, the second (enctype multipart/form-data) as parts with the
boundary "--VU.Vovazav.Boundary", read back with the email package.

usage: forms_peer_test.py BROWSE   (run inside a network namespace of the test's own)"""
import os
import sys
import urllib.parse
from email import message_from_bytes
from email.policy import HTTP

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "support"))
import page_peer  # noqa: E402
from page_peer import KANNEL, TYPES, check, deck, run, run_browse, serve  # noqa: E402

BROWSE = sys.argv[1]

WML = """<?xml version="1.0"?>
<!DOCTYPE wml PUBLIC "-//WAPFORUM//DTD WML 1.1//EN" "http://www.wapforum.org/DTD/wml_1.1.xml">
<wml><card id="f" title="Form"><p>Name: <input name="who"/> Code: <input name="code" maxlength="5"/>
<select name="pets" multiple="true"><option value="cat">Cat</option><option value="dog">Dog</option>
<option value="eel">Eel</option></select>
<select name="size"><option value="s">Small</option><option value="m">Medium</option>
<option value="l">Large</option></select></p>
<do type="accept" label="Send"><go href="/post" method="post"><postfield name="who" value="$(who)"/>
<postfield name="code" value="$(code)"/><postfield name="pets" value="$(pets)"/>
<postfield name="size" value="$(size)"/></go></do></card></wml>
"""
TYPED = "Jane & Joe 100%=\u00fc+;x"
# The focus starts on the first input; the options of the multiple select are controls.
SCRIPT = f"""find nAmE
find nowhere
text {TYPED}
down
text ABCDEFGH
down
select
down
down
select
down
select
submit
"""
WANT = {"who": [TYPED], "code": ["ABCDE"], "pets": ["cat;eel"], "size": ["m"]}

# Two XHTML forms with the same field name: each submission sends only its own form's fields,
# the second one as multipart parts.
XHTML = """<?xml version="1.0"?>
<!DOCTYPE html PUBLIC "-//WAPFORUM//DTD XHTML Mobile 1.0//EN" "http://www.wapforum.org/DTD/xhtml-mobile10.dtd">
<html xmlns="http://www.w3.org/1999/xhtml"><head><title>Two</title></head><body>
<form action="/a" method="post"><p><input type="text" name="q" value="one"/>
<input type="hidden" name="h" value="1"/></p></form>
<form action="/b" method="post" enctype="multipart/form-data"><p><input type="text" name="q" value="two"/>
<input type="checkbox" name="c" value="v" checked="checked"/></p></form></body></html>
"""
FIRST = "text  & more=%\nsubmit\n"          # the first form's field
SECOND = "down\ntext  2\u00e9\nsubmit\n"    # the second form's field
BOUNDARY = "--VU.Vovazav.Boundary"


def multipart_fields(kind, body):
    msg = message_from_bytes(f"Content-Type: {kind}\r\n\r\n".encode() + body, policy=HTTP)
    return {part.get_param("name", header="content-disposition"): part.get_payload(decode=True).decode("utf-8")
            for part in msg.iter_parts()}

bodies = []


def run_script(base, page, work, script):
    path = os.path.join(work, "script")
    with open(path, "w") as f:
        f.write(script)
    return run_browse([BROWSE, "deck", base + page, "--keys", path], f"browse deck {page}")


def check_xhtml(work):
    with open(os.path.join(work, "two.xhtml"), "w") as f:
        f.write(XHTML)
    bodies.clear()
    with serve(work, types=TYPES, handler=Handler) as base:
        first = run_script(base, "two.xhtml", work, FIRST)
        second = run_script(base, "two.xhtml", work, SECOND)
    check(len(bodies) == 2, f"xhtml: {len(bodies)} bodies posted: {first.stdout[-300:]} {second.stdout[-300:]}")
    if len(bodies) != 2:
        return
    kind, body, path = bodies[0]
    check(path == "/a" and kind.startswith("application/x-www-form-urlencoded"), f"xhtml: first to {path} as {kind}")
    got = urllib.parse.parse_qs(body, keep_blank_values=True, strict_parsing=True)
    check(got == {"q": ["one & more=%"], "h": ["1"]}, f"xhtml: first form sent {got}")
    kind, body, path = bodies[1]
    check(path == "/b" and kind.startswith("multipart/form-data") and f"boundary={BOUNDARY}" in kind,
          f"xhtml: second to {path} as {kind}")
    fields = multipart_fields(kind, body)
    check(fields == {"q": "two 2\u00e9", "c": "v"}, f"xhtml: second form sent {fields}")


class Handler(page_peer.Handler):
    """The folder's pages; a post's body noted and answered with a card of thanks."""

    def do_POST(self):
        n = int(self.headers.get("Content-Length", "0"))
        raw = self.rfile.read(n)
        kind = self.headers.get("Content-Type", "")
        bodies.append((kind, raw if kind.startswith("multipart/") else raw.decode("ascii"), self.path))
        page = b'<?xml version="1.0"?><wml><card id="ok"><p>thanks</p></card></wml>'
        self.send_response(200)
        self.send_header("Content-Type", "text/vnd.wap.wml")
        self.send_header("Content-Length", str(len(page)))
        self.end_headers()
        self.wfile.write(page)


def forms(work):
    deck(work, "form", WML)
    with serve(work, types=TYPES, handler=Handler) as base:
        out = run_script(base, "form.wmlc", work, SCRIPT)
    check(len(bodies) == 1, f"{len(bodies)} bodies posted")
    if bodies:
        kind, body, _ = bodies[0]
        check(kind.startswith("application/x-www-form-urlencoded"), f"content type {kind}")
        got = urllib.parse.parse_qs(body, keep_blank_values=True, strict_parsing=True)
        check(got == WANT, f"server decoded {got}, typed {WANT}")
        posts = [l.split(" ", 4) for l in out.stdout.splitlines() if l.startswith("T post ")]
        check(len(posts) == 1 and posts[0][2].endswith("/post") and posts[0][4] == body,
              f"T post lines {posts}, server got {body!r}")
    check("card ok" in out.stdout.splitlines(), "the reply's card is not shown")
    finds = [l for l in out.stdout.splitlines() if l.startswith("T find ")]
    check(len(finds) == 2 and int(finds[0].split()[2]) >= 0 and finds[1] == "T find -1",
          f"find lines {finds}: 'Name' found without case, 'nowhere' not")
    check_xhtml(work)


if __name__ == "__main__":
    sys.exit(run(forms, (KANNEL,)))
