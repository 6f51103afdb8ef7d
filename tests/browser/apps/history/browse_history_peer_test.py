#!/usr/bin/env python3
"""The history and saved pages through browse, against eleven Python http.server instances.

Pages served on 127.0.0.1 to 127.0.0.11 (one site each) are visited in turn with
`browse page URL --boxes --root DIR`; `browse app history: --root DIR` must then list ten
buckets, the newest first and the first site visited gone, and a bucket's folder URL its page
with the title the server sent. A page saved with `--save NAME` lists under `snapshot:` and,
opened from its row with every server stopped, lays out from the stored copy with the text the
server sent. A saved page whose stored copy is gone lists as broken and is not fetched again,
even with its server back.

usage: browse_history_peer_test.py BROWSE   (run inside a network namespace of the test's own)"""
import functools
import http.server
import os
import subprocess
import sys
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "support"))
import page_peer  # noqa: E402
from page_peer import check  # noqa: E402

BROWSE = sys.argv[1]
PORT = 8080


def serve(host, folder):
    """The folder served on HOST:PORT: eleven loopback hosts on one port are eleven sites."""
    handler = functools.partial(page_peer.Handler, directory=folder)
    server = http.server.ThreadingHTTPServer((host, PORT), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def browse(*args):
    out = subprocess.run([BROWSE, *args], capture_output=True, text=True, timeout=60)
    return out.returncode, out.stdout, out.stderr


def rows(text):
    out = []
    for line in text.splitlines():
        f = line.split(" ", 5)
        if f[:2] == ["T", "row"]:
            out.append((f[3], f[4], f[5] if len(f) > 5 else ""))
    return out


def main(work):
    root = os.path.join(work, "root")
    os.mkdir(root)
    servers = []
    for i in range(1, 12):
        site = os.path.join(work, f"site{i}")
        os.mkdir(site)
        with open(os.path.join(site, "index.html"), "w") as f:
            f.write(f"<html><head><title>Site {i}</title></head><body><p>Words of site {i}</p></body></html>")
        servers.append(serve(f"127.0.0.{i}", site))
    for i in range(1, 12):
        rc, out, err = browse("page", f"http://127.0.0.{i}:{PORT}/index.html", "--boxes", "--root", root)
        check(rc == 0, f"visit {i}: exit {rc}: {err.strip()}")
    rc, out, err = browse("app", "history:", "--root", root)
    check(rc == 0, f"history: exit {rc}: {err.strip()}")
    got = rows(out)
    check("T title History" in out, "history: the title")
    check([r[2] for r in got] == [f"127.0.0.{i}" for i in range(11, 1, -1)],
          f"history: ten buckets, newest first, the first gone: {[r[2] for r in got]}")
    check(all(r[0] == "folder" for r in got), "history: buckets are folders")
    if got:
        rc, out, err = browse("app", got[0][1], "--root", root)
        check(rows(out) == [("page", f"http://127.0.0.11:{PORT}/index.html", "Site 11")],
              f"bucket {got[0][1]}: {rows(out)}")
    # A saved page: listed, then opened with every server stopped.
    rc, out, err = browse("page", f"http://127.0.0.5:{PORT}/index.html", "--boxes", "--root", root,
                          "--save", "Site 5")
    check(rc == 0 and "T saved " in out and out.split("T saved ")[1].split("\n")[0].endswith("Site 5 Site 5"),
          f"save: exit {rc}: {out[:200]} {err.strip()}")
    live_boxes = [l for l in out.splitlines() if l.startswith("T box")]
    rc, out, err = browse("app", "snapshot:", "--root", root)
    saved = rows(out)
    check(len(saved) == 1 and saved[0][0] == "page" and saved[0][2] == "Site 5", f"snapshot: {saved}")
    for s in servers:
        s.shutdown()
        s.server_close()
    if saved:
        rc, out, err = browse("app", saved[0][1], "--root", root)
        offline = [l for l in out.splitlines() if l.startswith("T box")]
        check(rc == 0 and offline == live_boxes and offline,
              f"offline {saved[0][1]}: exit {rc}: {offline} against {live_boxes} {err.strip()}")
        # The stored copy gone: broken, and not fetched from the server that is back.
        os.unlink(os.path.join(root, "cache"))
        back = serve("127.0.0.5", os.path.join(work, "site5"))
        rc, out, err = browse("app", "snapshot:", "--root", root)
        check([r[0] for r in rows(out)] == ["broken"], f"broken row: {rows(out)}")
        rc, out, err = browse("app", saved[0][1], "--root", root)
        check(rc == 3 and "T box" not in out, f"a broken row opened: exit {rc}: {out[:200]}")
        back.shutdown()
        back.server_close()
    rc, out, err = browse("app", "history:", "--root", os.path.join(work, "none"))
    check(rc == 2, f"a missing root: exit {rc}")


sys.exit(page_peer.run(main, ()))
