#!/usr/bin/env python3
"""browse fetch with the cache kept in --store between runs, against nginx (ETag and
Last-Modified on every file; /check/ answers Cache-Control: no-cache, so its entries must be
asked about every time) and Python's http.server (Last-Modified only, 304 to If-Modified-Since).
What each server logged is compared with what the runs printed: a fresh entry is answered
"from cache" and the server never sees the second request; a stale one goes out with
If-None-Match equal to the ETag nginx sent (If-Modified-Since equal to the Last-Modified Python
sent), the server answers 304 and the body printed ("revalidated") equals the file; a changed
file comes back 200 with its new body; a body over 64 KB, a GET with a query and no expiry and
a compiled deck whose meta tag says no-store are never kept (a query with max-age and a deck
whose meta gives max-age are). Runs in the test's network namespace; exits 77 (skipped) without nginx.
Usage: fetch_cache_peer.py BROWSE WORK."""
import email.utils
import http.server
import os
import shutil
import socket
import subprocess
import sys
import threading
import time

BROWSE, WORK = sys.argv[1], sys.argv[2]
NGINX_PORT, PY_PORT = 8094, 8095


def fetch(store, *urls):
    args = [BROWSE, "fetch", "--raw"] + (["--store", store] if store else []) + list(urls)
    r = subprocess.run(args, capture_output=True, timeout=120)
    return r.returncode, r.stdout, r.stderr


def replies(out, count):
    """The output of a run of several URLs, split into one dict per URL: its lines before the
    body, the "source" line and the body."""
    parts = out.split(b"fetch http://")[1:] if count > 1 else [out]
    result = []
    for part in parts:
        head, sep, rest = part.partition(b"\nbody ")
        n, _, body = rest.partition(b"\n")
        lines = head.decode("utf-8", "replace").splitlines()
        source = next((l for l in lines if l in ("from cache", "revalidated")), "")
        headers = {l[7:].split(":", 1)[0].lower(): l[7:].split(":", 1)[1].strip()
                   for l in lines if l.startswith("header ")}
        status = next((l for l in lines if l.startswith("status ")), "")
        result.append({"status": status, "source": source, "headers": headers,
                       "body": body[:int(n)] if sep and n.isdigit() else None})
    return result


def wait_port(port):
    for _ in range(300):  # up to 30 s on a loaded machine
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return
        except OSError:
            time.sleep(0.1)


def read_log(path, count):
    lines = []
    for _ in range(100):  # nginx logs a request once it has ended on its side
        with open(path) as f:
            lines = [line.rstrip("\n").split("|") for line in f]
        if len(lines) >= count:
            break
        time.sleep(0.05)
    return lines


class Handler(http.server.SimpleHTTPRequestHandler):
    seen = []

    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_request(self, code="-", size="-"):
        Handler.seen.append((self.path, int(code), self.headers.get("If-Modified-Since", "-")))

    def log_message(self, *args):
        pass


def main():
    nginx = shutil.which("nginx") or ("/usr/sbin/nginx" if os.path.exists("/usr/sbin/nginx") else None)
    if not nginx:
        print("skipped: no nginx")
        return 77
    subprocess.run(["ip", "link", "set", "lo", "up"], check=False)
    shutil.rmtree(WORK, ignore_errors=True)
    site = os.path.join(WORK, "site")
    for sub in ("fresh", "check", "py"):
        os.makedirs(os.path.join(site, sub))
    files = {
        "fresh/a.txt": b"a page kept for its lifetime\n",
        "fresh/big.txt": b"".join(b"%06d\n" % i for i in range(10000)),  # 70000 bytes
        "check/b.txt": b"a page asked about every time\n",
        "py/c.txt": b"a page of the python server\n",
    }
    for name, data in files.items():
        with open(os.path.join(site, name), "wb") as f:
            f.write(data)
    # Compiled decks whose own meta tags rule their caching: no-store is never kept, max-age is.
    os.makedirs(os.path.join(site, "decks"))
    for name, content in (("nostore", "no-store"), ("kept", "max-age=600")):
        src = os.path.join(WORK, name + ".wml")
        with open(src, "w") as f:
            f.write('<?xml version="1.0"?>\n<!DOCTYPE wml PUBLIC "-//WAPFORUM//DTD WML 1.1//EN" '
                    '"http://www.wapforum.org/DTD/wml_1.1.xml">\n<wml><head><meta http-equiv="Cache-Control" '
                    'content="%s"/></head><card id="c"><p>%s deck</p></card></wml>\n' % (content, name))
        r = subprocess.run(["xml2wbxml", "-o", os.path.join(site, "decks", name + ".wmlc"), src],
                           capture_output=True)
        if r.returncode != 0:
            print("skipped: xml2wbxml does not compile the decks")
            return 77
    tmp = os.path.join(WORK, "tmp")
    os.makedirs(tmp)
    log = os.path.join(WORK, "access.log")
    conf = os.path.join(WORK, "nginx.conf")
    with open(conf, "w") as f:
        f.write(f"""daemon off; master_process off; user root root; pid {WORK}/nginx.pid;
error_log {WORK}/error.log;
events {{ worker_connections 16; }}
http {{ include /etc/nginx/mime.types;
  log_format validators escape=none '$request_uri|$status|$http_if_none_match|$http_if_modified_since';
  access_log {log} validators;
  client_body_temp_path {tmp}; proxy_temp_path {tmp}; fastcgi_temp_path {tmp};
  uwsgi_temp_path {tmp}; scgi_temp_path {tmp};
  server {{ listen 127.0.0.1:{NGINX_PORT}; root {site};
    location /check/ {{ add_header Cache-Control no-cache; }}
    location /aged/ {{ add_header Cache-Control max-age=600; alias {site}/fresh/; }}
  }}
}}
""")
    proc = subprocess.Popen([nginx, "-e", os.path.join(WORK, "error.log"), "-c", conf, "-p", WORK],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    handler = lambda *a, **k: Handler(*a, directory=os.path.join(site, "py"), **k)
    py = http.server.ThreadingHTTPServer(("127.0.0.1", PY_PORT), handler)
    thread = threading.Thread(target=py.serve_forever, daemon=True)
    thread.start()
    try:
        wait_port(NGINX_PORT)
        return run(site, log)
    finally:
        py.shutdown()
        proc.terminate()
        proc.wait()


def run(site, log):
    failures = []

    def check(name, ok, detail):
        if not ok:
            failures.append(f"{name}: {detail}")

    base = "http://127.0.0.1:%d" % NGINX_PORT
    store = os.path.join(WORK, "store")
    urls = [base + "/fresh/a.txt", base + "/check/b.txt", base + "/fresh/big.txt",
            base + "/fresh/a.txt?x=1", base + "/aged/a.txt?x=2", base + "/decks/nostore.wmlc",
            base + "/decks/kept.wmlc"]
    names = ["fresh/a.txt", "check/b.txt", "fresh/big.txt", "fresh/a.txt", "fresh/a.txt",
             "decks/nostore.wmlc", "decks/kept.wmlc"]

    # Run 1: everything from nginx.
    rc, out, err = fetch(store, *urls)
    first = replies(out, len(urls))
    check("run 1", rc == 0 and len(first) == len(urls), f"{rc} {out[:400]!r} {err[-300:]!r}")
    if len(first) != len(urls):
        return report(failures)
    for r, name in zip(first, names):
        check("run 1 " + name, r["source"] == "" and r["body"] == files_of(site, name), f"{r!r}"[:300])
    etag = first[1]["headers"].get("etag", "")
    check("nginx ETag", etag.startswith('"'), f"{first[1]['headers']!r}")

    # Run 2, a new process on the same store: the fresh entry answers alone, the stale one is
    # revalidated, the big body and the query go to nginx again.
    rc, out, err = fetch(store, *urls)
    second = replies(out, len(urls))
    check("run 2", rc == 0 and len(second) == len(urls), f"{rc} {out[:400]!r} {err[-300:]!r}")
    if len(second) == len(urls):
        # A query is kept only with an expiry; a deck's own no-store is never kept.
        expect = ["from cache", "revalidated", "", "", "from cache", "", "from cache"]
        for r, name, source in zip(second, names, expect):
            check("run 2 " + name, r["status"] == "status 200" and r["source"] == source
                  and r["body"] == files_of(site, name), f"{source} {r!r}"[:300])

    # Run 3: the file changed (another size, so another ETag): 200 with the new body.
    with open(os.path.join(site, "check/b.txt"), "wb") as f:
        f.write(b"a page asked about every time, changed\n")
    rc, out, err = fetch(store, base + "/check/b.txt")
    third = replies(out, 1)
    check("run 3", rc == 0 and third[0]["source"] == ""
          and third[0]["body"] == files_of(site, "check/b.txt"), f"{rc} {out[:400]!r}")
    new_etag = third[0]["headers"].get("etag", "")
    # Run 4: the new body is the one kept.
    rc, out, err = fetch(store, base + "/check/b.txt")
    fourth = replies(out, 1)
    check("run 4", rc == 0 and fourth[0]["source"] == "revalidated"
          and fourth[0]["body"] == files_of(site, "check/b.txt"), f"{rc} {out[:400]!r}")

    lines = read_log(log, 13)
    got = [(uri, status, inm or "-") for uri, status, inm, _ in lines]
    want = [("/fresh/a.txt", "200", "-"), ("/check/b.txt", "200", "-"), ("/fresh/big.txt", "200", "-"),
            ("/fresh/a.txt?x=1", "200", "-"), ("/aged/a.txt?x=2", "200", "-"),
            ("/decks/nostore.wmlc", "200", "-"), ("/decks/kept.wmlc", "200", "-"),
            ("/check/b.txt", "304", etag), ("/fresh/big.txt", "200", "-"), ("/fresh/a.txt?x=1", "200", "-"),
            ("/decks/nostore.wmlc", "200", "-"),
            ("/check/b.txt", "200", etag), ("/check/b.txt", "304", new_etag)]
    check("nginx log", got == want, f"\n  got  {got!r}\n  want {want!r}")
    # Each conditional request also names the Last-Modified nginx sent.
    modified = first[1]["headers"].get("last-modified", "")
    check("If-Modified-Since", len(lines) > 7 and lines[7][3] == modified, f"{lines!r} {modified!r}")

    # Python's server: Last-Modified only; two fetches in one run, the second revalidated.
    url = "http://127.0.0.1:%d/c.txt" % PY_PORT
    rc, out, err = fetch(None, url, url)
    py = replies(out, 2)
    check("python", rc == 0 and len(py) == 2 and [r["source"] for r in py] == ["", "revalidated"]
          and all(r["body"] == files_of(site, "py/c.txt") for r in py), f"{rc} {out[:500]!r}")
    sent = py[0]["headers"].get("last-modified", "") if py else ""
    check("python log", Handler.seen == [("/c.txt", 200, "-"), ("/c.txt", 304, sent)]
          and email.utils.parsedate_to_datetime(sent) is not None, f"{Handler.seen!r} {sent!r}")
    return report(failures)


def files_of(site, name):
    with open(os.path.join(site, name), "rb") as f:
        return f.read()


def report(failures):
    for f in failures:
        print("FAIL", f)
    print("passed" if not failures else f"{len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
