#!/usr/bin/env python3
"""browse fetch against two Python http.server origins (two ports: two origins): a POST
answered 302 arrives as a GET without body, Content-Type or Content-Length, a 307 keeps the
POST and its body; a chain of eight redirects ends with 19; a redirect to the other origin
after a Basic challenge carries no Authorization there; a 503 with Retry-After 120 and a body
is shown as a page, and the next fetch of that origin in the same run fails with 503 without
reaching it; a 304 nobody asked for fails with 20. Every request the origins get is logged
and compared with what was sent. HTML in ISO-8859-1 (named by the response, or declared by
the page only) and in UTF-8 prints its type and charset lines and compiles to text equal to
Python's own decoding; --raw prints the bytes as sent. Runs in the test's network namespace; usage:
fetch_redirect_peer.py BROWSE WORK."""
import http.server
import os
import subprocess
import sys
import threading

BROWSE, WORK = sys.argv[1], sys.argv[2]
A, B = 8091, 8092
WORD = "gar\u00e7on caf\u00e9 na\u00efve"
PAGES = {
    "/latin.html": ("text/html; charset=ISO-8859-1",
                    ("<html><body><p>%s</p></body></html>" % WORD).encode("latin-1")),
    "/declared.html": ("text/html", ('<?xml version="1.0" encoding="iso-8859-1"?>'
                                     "<html><body><p>%s</p></body></html>" % WORD).encode("latin-1")),
    "/utf8.html": ("text/html; charset=utf-8",
                   ("<html><body><p>%s</p></body></html>" % WORD).encode("utf-8")),
}
SEEN = []  # (port, method, path, Authorization, Content-Type, Content-Length, body)
COOKIES = []  # (path, Cookie)


class Origin(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def record(self):
        n = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(n) if n else b""
        SEEN.append((self.server.server_port, self.command, self.path,
                     self.headers.get("Authorization"), self.headers.get("Content-Type"),
                     self.headers.get("Content-Length"), body))
        COOKIES.append((self.path, self.headers.get("Cookie")))

    def reply(self, status, headers=(), body=b""):
        self.send_response(status)
        for k, v in headers:
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def route(self):
        self.record()
        p = self.path
        if p == "/post302":
            return self.reply(302, [("Location", "/landing")], b"moved")
        if p == "/post307":
            return self.reply(307, [("Location", "/landing")], b"moved")
        if p.startswith("/chain/"):
            n = int(p.split("/")[2])
            return self.reply(302, [("Location", "/chain/%d" % (n + 1))])
        if p == "/secret":
            if not self.headers.get("Authorization"):
                return self.reply(401, [("WWW-Authenticate", 'Basic realm="r"')])
            return self.reply(302, [("Location", "http://127.0.0.1:%d/elsewhere" % B)])
        if p == "/jar/set":
            return self.reply(200, [("Set-Cookie", "kept=1; Path=/jar"), ("Content-Type", "text/plain")],
                              b"set")
        if p == "/jar/hop":
            return self.reply(302, [("Set-Cookie", "hop=2; Path=/jar"), ("Location", "/jar/next")])
        if p == "/jar/out":
            return self.reply(302, [("Location", "/free")])
        if p == "/busy":
            return self.reply(503, [("Retry-After", "120"), ("Content-Type", "text/plain")],
                              b"come back later")
        if p == "/notmodified":
            return self.reply(304)
        if p in PAGES:
            ctype, body = PAGES[p]
            return self.reply(200, [("Content-Type", ctype)], body)
        return self.reply(200, [("Content-Type", "text/plain")], ("at " + p).encode())

    do_GET = route
    do_POST = route


def fetch(*args):
    r = subprocess.run([BROWSE, "fetch", *args], capture_output=True, timeout=120)
    return r.returncode, r.stdout.decode("latin-1"), r.stderr.decode("latin-1")


def main():
    subprocess.run(["ip", "link", "set", "lo", "up"], check=False)
    servers = [http.server.ThreadingHTTPServer(("127.0.0.1", port), Origin) for port in (A, B)]
    for s in servers:
        threading.Thread(target=s.serve_forever, daemon=True).start()
    os.makedirs(WORK, exist_ok=True)
    form = os.path.join(WORK, "form")
    with open(form, "wb") as f:
        f.write(b"a=1&b=2")
    failures = []

    def check(name, ok, detail):
        if not ok:
            failures.append(f"{name}: {detail}")

    a = "http://127.0.0.1:%d" % A
    for path, method, body in (("/post302", "GET", b""), ("/post307", "POST", b"a=1&b=2")):
        SEEN.clear()
        rc, out, err = fetch("--post", form, "--type", "application/x-www-form-urlencoded", a + path)
        want = [(A, "POST", path, None, "application/x-www-form-urlencoded", "7", b"a=1&b=2"),
                (A, method, "/landing", None,
                 "application/x-www-form-urlencoded" if body else None,
                 "7" if body else None, body)]
        check(path, rc == 0 and SEEN == want and "url %s/landing\n" % a in out
              and out.endswith("at /landing"), f"{rc} {SEEN!r} {out!r} {err[-200:]!r}")

    SEEN.clear()
    rc, out, err = fetch(a + "/chain/0")
    check("chain", rc == 2 and out.startswith("status 19") and len(SEEN) == 8,
          f"{rc} {len(SEEN)} requests {out[:200]!r}")

    SEEN.clear()
    rc, out, err = fetch("--user", "alice:s3cret", a + "/secret")
    auth = [s[3] for s in SEEN]
    where = [(s[0], s[2]) for s in SEEN]
    check("cross-origin", rc == 0 and where == [(A, "/secret"), (A, "/secret"), (B, "/elsewhere")]
          and auth[1] and auth[1].startswith("Basic ") and auth[2] is None,
          f"{rc} {where!r} {auth!r} {out[-200:]!r}")

    # A redirect's request carries the cookies of its own URL: those the redirect set come
    # along, those of a path the new URL is not under stay behind.
    COOKIES.clear()
    rc, out, err = fetch(a + "/jar/set", a + "/jar/hop", a + "/jar/out")
    check("cookies", rc == 0 and COOKIES == [
        ("/jar/set", None), ("/jar/hop", "kept=1"), ("/jar/next", "kept=1; hop=2"),
        ("/jar/out", "kept=1; hop=2"), ("/free", None)], f"{rc} {COOKIES!r} {out[-300:]!r}")

    SEEN.clear()
    rc, out, err = fetch(a + "/busy", a + "/other")
    parts = out.split("fetch ")
    check("retry-after", rc == 0 and len(parts) == 3 and "status 200" in parts[1]
          and "header Cache-Control: max-age=120" in parts[1] and "come back later" in parts[1]
          and parts[2].split("\n")[1].startswith("status 503") and len(SEEN) == 1,
          f"{rc} {len(SEEN)} {out[-300:]!r}")

    rc, out, err = fetch(a + "/notmodified")
    check("304", rc == 2 and out.startswith("status 20"), f"{rc} {out[:200]!r}")

    for path, charset in (("/latin.html", "iso-8859-1"), ("/declared.html", "none"),
                          ("/utf8.html", "utf-8")):
        ctype, body = PAGES[path]
        text = body.decode("latin-1" if charset != "utf-8" else "utf-8")
        word = text[text.index("<p>") + 3:text.index("</p>")]
        r = subprocess.run([BROWSE, "fetch", a + path], capture_output=True, timeout=120)
        out = r.stdout.decode("utf-8", "replace")
        check(path, r.returncode == 0 and "type 26 text/html\n" in out
              and "charset %s\n" % charset in out and "tree\n" in out and word in out,
              f"{r.returncode} {out[-400:]!r} {r.stderr[-200:]!r}")
        r = subprocess.run([BROWSE, "fetch", "--raw", a + path], capture_output=True, timeout=120)
        check(path + " raw", r.returncode == 0 and r.stdout.endswith(b"body %d\n" % len(body) + body),
              f"{r.returncode} {r.stdout[-200:]!r}")

    for s in servers:
        s.shutdown()
    for f in failures:
        print("FAIL", f)
    print("passed" if not failures else f"{len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
