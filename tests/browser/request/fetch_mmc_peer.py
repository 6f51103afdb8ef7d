#!/usr/bin/env python3
"""browse fetch against a Python http.server origin that answers a page request with 409 and a
management document (application/vnd.tessaly.mmc-xml). From a trusted origin ("browser:
domain.trusted") the document runs: its reply reaches the status URI as a multipart/related
POST (read back with Python's email and xml.etree: every command's id, name and result, the
value a read found), and its "retry" sends the page request again with the document's header
line, whose 200 is what the fetch prints. Without "retry" the held request ends with 25 once the
status URI answered; a retry value carrying a line break never starts a header of its own; a
trusted 409 that is no management document reaches the fetch as the 409 (the engine, which would
show its message instead, does not run here). From an untrusted origin the 409 reaches the fetch
as it came and nothing is posted. A status URI answering 500 has the browser shown an error deck
(printed by the tool). Runs in the test's network namespace; usage:
fetch_mmc_peer.py BROWSE WORK."""
import email
import email.policy
import http.server
import os
import subprocess
import sys
import threading
import xml.etree.ElementTree as ET

BROWSE, WORK = sys.argv[1], sys.argv[2]
PORT = 8093
BASE = "http://127.0.0.1:%d" % PORT
SEEN = []   # (method, path, X-Mmc-Done, X-Evil)
POSTS = []  # (Content-Type, body)
DOCS = {}   # path -> the document the page request is answered with


def document(*methods, status_uri=BASE + "/status"):
    head = '<mmc status-uri="%s">' % status_uri if status_uri else "<mmc>"
    return (head + "".join(methods) + "</mmc>").encode()


OPEN = '<method name="open" id="1" reportstatus="true"/>'
WRITE = ('<method name="write" id="2" object="browser:client.id" value="peer-7" '
         'reportstatus="true"/>')
READ = '<method name="read" id="3" object="browser:client.id"/>'
RETRY = '<method name="retry" id="4" retryheader="X-Mmc-Done" retryvalue="%s" reportstatus="true"/>'


class Origin(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def reply(self, status, ctype, body):
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        done = self.headers.get("X-Mmc-Done")
        SEEN.append(("GET", self.path, done, self.headers.get("X-Evil")))
        if done or self.path not in DOCS:
            return self.reply(200, "text/plain", b"managed page")
        if self.path == "/plain":
            return self.reply(409, "text/plain", DOCS[self.path])
        self.reply(409, "application/vnd.tessaly.mmc-xml", DOCS[self.path])

    def do_POST(self):
        n = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(n)
        SEEN.append(("POST", self.path, None, None))
        POSTS.append((self.headers.get("Content-Type"), body))
        if self.path == "/refuse":
            return self.reply(500, "text/plain", b"not today")
        self.reply(200, "text/plain", b"thanks")


def fetch(*args):
    r = subprocess.run([BROWSE, "fetch", *args], capture_output=True, timeout=120)
    return r.returncode, r.stdout.decode("latin-1"), r.stderr.decode("latin-1")


def reply_details(ctype, body):
    """The reply document's status and detail attributes, read from the multipart message."""
    msg = email.message_from_bytes(b"Content-Type: " + ctype.encode() + b"\r\n\r\n" + body,
                                   policy=email.policy.default)
    if msg.get_content_type() != "multipart/related":
        return None
    parts = list(msg.iter_parts())
    if not parts or parts[0].get_content_type() != "application/vnd.tessaly.mmc-xml":
        return None
    root = ET.fromstring(parts[0].get_payload(decode=True))
    status = root.find("status")
    return (msg.get_param("type"), status.get("mmc"),
            [dict(d.attrib) for d in status.findall("detail")])


def main():
    subprocess.run(["ip", "link", "set", "lo", "up"], check=False)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", PORT), Origin)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    os.makedirs(WORK, exist_ok=True)
    trusted = os.path.join(WORK, "trusted.conf")
    with open(trusted, "w") as f:
        f.write("phone:napdef..0.napid INTERNET\nphone:napdef..0.internet t\n"
                "phone:napdef..0.bearer..0 GSM-GPRS\nbrowser:domain.trusted http:127.0.0.1\n")
    failures = []

    def check(name, ok, detail):
        if not ok:
            failures.append(f"{name}: {detail}")

    DOCS["/retry"] = document(OPEN, WRITE, READ, RETRY % "yes")
    DOCS["/noretry"] = document(OPEN, WRITE)
    DOCS["/badline"] = document(OPEN, RETRY % "yes&#13;&#10;X-Evil: 1")

    # The document runs, its reply is posted, the page request goes again with the header.
    SEEN.clear(), POSTS.clear()
    rc, out, err = fetch("--config", trusted, BASE + "/retry")
    check("retry", rc == 0 and out.startswith("status 200") and out.endswith("managed page")
          and sorted(SEEN, key=repr) == sorted([("GET", "/retry", None, None), ("GET", "/retry", "yes", None),
                                      ("POST", "/status", None, None)], key=repr) and SEEN[0][:3] == ("GET", "/retry", None),
          f"{rc} {SEEN!r} {out[-200:]!r} {err[-300:]!r}")
    got = reply_details(*POSTS[0]) if len(POSTS) == 1 else None
    want = ("application/vnd.tessaly.mmc-xml", "OK", [
        {"id": "1", "name": "open", "result": "ok"},
        {"id": "2", "name": "write", "object": "browser:client.id", "result": "ok"},
        {"id": "3", "name": "read", "object": "browser:client.id", "value": "peer-7",
         "result": "ok"},
        {"id": "4", "name": "retry", "result": "ok"}])
    if got:
        for d in got[2]:
            d.pop("mmcID", None)
    check("retry reply", got == want, f"{got!r} {POSTS!r}")

    # Without "retry" the held page request ends once the status URI answered.
    SEEN.clear(), POSTS.clear()
    rc, out, err = fetch("--config", trusted, BASE + "/noretry")
    check("no retry", rc == 2 and out.startswith("status 25")
          and SEEN == [("GET", "/noretry", None, None), ("POST", "/status", None, None)],
          f"{rc} {SEEN!r} {out[-200:]!r} {err[-300:]!r}")

    # A status URI that does not take the reply: the browser is asked to show an error deck
    # naming the status (the tool prints what it would show), and the session ends.
    DOCS["/refused"] = document(OPEN, WRITE, status_uri=BASE + "/refuse")
    SEEN.clear(), POSTS.clear()
    rc, out, err = fetch("--config", trusted, BASE + "/refused")
    shown = out.split("\n", 1)
    deck = shown[1].split("\nstatus ", 1)[0] if len(shown) == 2 else ""
    try:
        card = ET.fromstring(deck.split("?>", 1)[-1].split(">", 1)[-1]).find("card")
        words = "".join(card.itertext()) if card is not None else ""
    except ET.ParseError:
        words = ""
    check("refused reply", rc == 2 and shown[0].startswith("shown %s/refuse text/vnd.wap.wml " % BASE)
          and words == "Error 500" and "\nstatus 25" in out
          and SEEN == [("GET", "/refused", None, None), ("POST", "/refuse", None, None)],
          f"{rc} {SEEN!r} {out[-400:]!r} {err[-300:]!r}")
    # A reply taken (the other cases) shows nothing.
    check("no deck", "shown " not in fetch("--config", trusted, BASE + "/noretry")[1], "a deck for a 200")

    # A retry value with a line break never starts a header of its own.
    SEEN.clear(), POSTS.clear()
    rc, out, err = fetch("--config", trusted, BASE + "/badline")
    again = [s for s in SEEN if s[0] == "GET" and s[2]]
    check("line break", rc == 0 and out.endswith("managed page") and len(SEEN) == 3
          and len(again) == 1 and again[0][3] is None and "\r" not in again[0][2]
          and "\n" not in again[0][2], f"{rc} {SEEN!r} {out[-200:]!r} {err[-300:]!r}")

    # A trusted 409 that is no management document: without the engine to show its message the
    # fetch hears the 409, nothing is posted.
    DOCS["/plain"] = b"conflict"
    SEEN.clear(), POSTS.clear()
    rc, out, err = fetch("--config", trusted, BASE + "/plain")
    check("not a document", rc == 0 and out.startswith("status 409") and not POSTS
          and SEEN == [("GET", "/plain", None, None)], f"{rc} {SEEN!r} {out[-200:]!r} {err[-300:]!r}")

    # An origin that is not trusted: the 409 as it came, nothing run or posted.
    SEEN.clear(), POSTS.clear()
    rc, out, err = fetch(BASE + "/retry")
    check("untrusted", rc == 0 and out.startswith("status 409") and not POSTS
          and SEEN == [("GET", "/retry", None, None)], f"{rc} {SEEN!r} {out[-200:]!r}")

    server.shutdown()
    for f in failures:
        print("FAIL", f)
    print("passed" if not failures else f"{len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
