#!/usr/bin/env python3
"""browse fetch against nginx with gzip on, serving the same HTML page in ISO-8859-1 and in
UTF-8 (nginx's charset directive names it in the Content-Type). Every fetch must reach nginx
with Accept-Encoding naming gzip and an Accept header, and nginx must have answered gzip (its
access log records the coding it sent); --raw prints the body decoded, equal to the file, and
the compiled deck holds the page's words as Python's own decoding of the file reads them. Runs in the test's
network namespace; exits 77 (skipped) without nginx. Usage: fetch_gzip_nginx_peer.py BROWSE WORK."""
import os
import shutil
import socket
import subprocess
import sys
import time

BROWSE, WORK = sys.argv[1], sys.argv[2]
PORT = 8093
WORD = "gar\u00e7on caf\u00e9 na\u00efve \u00e0 la cr\u00e8me br\u00fbl\u00e9e"


def page(encoding):
    rows = "".join("<p>%d %s</p>\n" % (i, WORD) for i in range(400))  # ~18 KB, many blocks
    return ("<html><head><title>t</title></head><body>\n%s</body></html>\n" % rows).encode(encoding)


def main():
    nginx = shutil.which("nginx") or ("/usr/sbin/nginx" if os.path.exists("/usr/sbin/nginx") else None)
    if not nginx:
        print("skipped: no nginx")
        return 77
    subprocess.run(["ip", "link", "set", "lo", "up"], check=False)
    shutil.rmtree(WORK, ignore_errors=True)
    site = os.path.join(WORK, "site")
    for sub, enc in (("latin", "latin-1"), ("utf8", "utf-8")):
        os.makedirs(os.path.join(site, sub))
        with open(os.path.join(site, sub, "p.html"), "wb") as f:
            f.write(page(enc))
    tmp = os.path.join(WORK, "tmp")
    os.makedirs(tmp)
    log = os.path.join(WORK, "access.log")
    conf = os.path.join(WORK, "nginx.conf")
    with open(conf, "w") as f:
        f.write(f"""daemon off; master_process off; user root root; pid {WORK}/nginx.pid;
error_log {WORK}/error.log;
events {{ worker_connections 16; }}
http {{ include /etc/nginx/mime.types;
  log_format coding '$request_uri|$http_accept_encoding|$sent_http_content_encoding|$http_accept';
  access_log {log} coding;
  client_body_temp_path {tmp}; proxy_temp_path {tmp}; fastcgi_temp_path {tmp};
  uwsgi_temp_path {tmp}; scgi_temp_path {tmp};
  gzip on; gzip_min_length 1; gzip_types text/html;
  server {{ listen 127.0.0.1:{PORT}; root {site};
    location /latin/ {{ charset iso-8859-1; }}
    location /utf8/ {{ charset utf-8; }}
  }}
}}
""")
    proc = subprocess.Popen([nginx, "-e", os.path.join(WORK, "error.log"), "-c", conf, "-p", WORK],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        for _ in range(300):  # up to 30 s on a loaded machine
            try:
                socket.create_connection(("127.0.0.1", PORT), timeout=1).close()
                break
            except OSError:
                time.sleep(0.1)
        return run(log)
    finally:
        proc.terminate()
        proc.wait()


def run(log):
    failures = []

    def check(name, ok, detail):
        if not ok:
            failures.append(f"{name}: {detail}")

    base = "http://127.0.0.1:%d" % PORT
    for sub, enc, charset in (("latin", "latin-1", "iso-8859-1"), ("utf8", "utf-8", "utf-8")):
        url = "%s/%s/p.html" % (base, sub)
        with open(os.path.join(WORK, "site", sub, "p.html"), "rb") as f:
            sent = f.read()
        r = subprocess.run([BROWSE, "fetch", "--raw", url], capture_output=True, timeout=120)
        marker = b"\nbody "
        at = r.stdout.find(marker)
        raw = b""
        if at >= 0:
            rest = r.stdout[at + len(marker):]
            n, _, raw = rest.partition(b"\n")
        check(sub + " raw", r.returncode == 0 and raw == sent, f"{r.returncode} {r.stdout[:600]!r}")
        r = subprocess.run([BROWSE, "fetch", url], capture_output=True, timeout=120)
        out = r.stdout.decode("utf-8", "replace")
        words = [line[line.index("<p>") + 3:line.index("</p>")]
                 for line in sent.decode(enc).splitlines() if "<p>" in line]
        check(sub, r.returncode == 0 and "type 26 text/html\n" in out
              and "charset %s\n" % charset in out
              and all(w in out for w in (words[0], words[-1]))
              and "header content-encoding" not in out.lower(),
              f"{r.returncode} {out[:300]!r} {r.stderr[-200:]!r}")
    lines = []
    for _ in range(100):  # nginx logs a request once it has ended on its side
        with open(log) as f:
            lines = [line.rstrip("\n").split("|") for line in f]
        if len(lines) >= 4:
            break
        time.sleep(0.05)
    check("requests", len(lines) == 4, f"{lines!r}")
    for uri, accept_encoding, coding, accept in lines:
        check(uri + " coding", "gzip" in accept_encoding.split(",") and coding == "gzip",
              f"{accept_encoding!r} -> {coding!r}")
    ranges = [a.split(",") for _, _, _, a in lines]
    for got in ranges:
        names = {x.strip().split(";")[0] for x in got}
        check("Accept", {"text/html", "text/vnd.wap.wml", "image/png"} <= names
              and "*/*" not in names, f"{got!r}")
    for f in failures:
        print("FAIL", f)
    print("passed" if not failures else f"{len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
