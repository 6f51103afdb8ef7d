#!/usr/bin/env python3
"""browse_app_generic_peer_test.py BROWSE: `browse app NAME-OR-URL` for applications of the
launcher table and URLs. "about:" sent as a service request shows the screen the specialised
`browse app about` shows (same title and soft keys), its Cancel answers the request with 1 and
the frames read with PIL show its text and then the empty screen; the finder asked for itself
lists its home folder's rows, enters My Stuff, and a row it cannot show puts up a notice
(kind 0 and its text) whose OK takes it down again; a history folder kept under
--root (two visits of python3 http.server pages) lists the same rows before and after a
generic run over the same root; an unknown name and a URL no service takes end with exit
status 3, a message naming them and nothing on stdout."""
import http.server
import os
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "support"))
from http_test_handler import TestHandler  # noqa: E402

BROWSE = sys.argv[1]
PORT = 8092
PAGES = {f"/p{n}.html": f"<html><head><title>Page {n}</title></head><body><p>{n}</p></body></html>"
         for n in (1, 2)}
failures = []


def check(cond, what):
    failures.extend([] if cond else [what])


class Pages(TestHandler):
    """The two pages of the history check, as text/html."""
    def other(self, body):
        page = PAGES.get(self.path)
        self.reply(200 if page else 404, (page or "").encode(), "text/html")

    do_GET = do_HEAD = TestHandler.answer


def browse(*args, script=None, out=None):
    args = list(args)
    if script is not None:
        keys = os.path.join(out, "keys")
        with open(keys, "w") as f:
            f.write(script)
        args += ["--keys", keys, "--out", out]
    r = subprocess.run([BROWSE, "app", *args], capture_output=True, text=True, timeout=120)
    return r.returncode, r.stdout.splitlines(), r.stderr


def serve_pages():
    """The pages' server on the namespace's loopback (None, and why, when it cannot run)."""
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", PORT), Pages)
    except OSError as e:
        print(f"skipped: no loopback server: {e}")
        return None
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def dark(image, box):
    px = image.load()
    x0, y0, x1, y1 = box
    return sum(1 for y in range(y0, y1) for x in range(x0, x1) if sum(px[x, y]) < 200)


def history_rows(root):
    rc, lines, err = browse("history:", "--root", root)
    check(rc == 0, f"history: exit {rc}: {err.strip()}")
    return [l for l in lines if l.startswith("T row ") or l.startswith("T title ")]


def main():
    try:
        from PIL import Image
    except ImportError:
        print("skipped: no PIL")
        return 77
    subprocess.run(["ip", "link", "set", "lo", "up"], capture_output=True)
    with tempfile.TemporaryDirectory() as work:
        # about: as a service request beside the specialised form.
        rc, special, err = browse("about")
        check(rc == 0, f"about: exit {rc}: {err.strip()}")
        rc, lines, err = browse("about:", script="frame shown\nkey softright\nframe gone\n",
                                out=work)
        check(rc == 0, f"about: exit {rc}: {err.strip()}")
        title = [l.split(" ", 3)[3] for l in special if l.startswith("T about title ")]
        keys = [l for l in special if l.startswith("T softkey ")]
        check(len(title) == 1 and lines[:1] == ["T screen " + title[0]],
              f"about: screen {lines[:1]} beside {title}")
        check(keys == ["T softkey 0 Back enabled", "T softkey 1 Cancel enabled"] and
              lines[1:1 + len(keys)] == keys, f"about: keys {lines} beside {keys}")
        check("T response about 1" in lines, f"about: no response: {lines}")
        check(lines[-1:] == ["T screen -"], f"about: still shown after Cancel: {lines}")
        shown = Image.open(os.path.join(work, "shown.png")).convert("RGB")
        gone = Image.open(os.path.join(work, "gone.png")).convert("RGB")
        check(shown.size == (176, 208), f"frame size {shown.size}")
        text_box = (0, 20, 176, 60)  # the first lines of the about text, below the title bar
        check(dark(shown, text_box) > 50, f"about: no text in the frame: {dark(shown, text_box)}")
        check(dark(gone, (0, 0, 176, 208)) == 0, "about: the screen stays after Cancel")

        # The finder asked for itself opens its home folder: the rows in view, its keys,
        # and nothing reported on the way.
        rc, lines, err = browse("finder:")
        check(rc == 0 and "assertion" not in err, f"finder: exit {rc}: {err.strip()}")
        rows = [l for l in lines if l.startswith("T row ")]
        check(lines[:1] == ["T screen Home"] and len(rows) >= 3 and "T row 2 My Stuff" in rows
              and [l.split(" ")[2] for l in rows] == [str(i) for i in range(len(rows))],
              f"finder: the home folder's rows: {lines}")
        check("T softkey 0 Open enabled" in lines, f"finder: no Open key: {lines}")
        # Down to My Stuff and in: its rows replace the home folder's.
        rc, lines, err = browse("finder:", script="key down\nkey down\nkey select\nwait 500\n",
                                out=work)
        after = lines[lines.index("T screen My Stuff"):] if "T screen My Stuff" in lines else []
        check(rc == 0 and "T row 0 Pictures" in after and "T row 0 Games" not in after,
              f"finder: My Stuff: {lines}")
        # A row that names nothing a service shows: a notice (the standard dialog of kind 0
        # with its text) over the folder, taken down by its OK.
        to_phone = "key down\nkey down\nkey down\nkey select\nwait 500\nkey select\nwait 500\n"
        rc, lines, err = browse("finder:", script=to_phone, out=work)
        check(rc == 0, f"finder: exit {rc}: {err.strip()}")
        dialogs = [i for i, l in enumerate(lines) if l.startswith("T dialog ")]
        check(len(dialogs) == 1 and lines[dialogs[0]] == "T dialog 0 Unable to view this file"
              and lines[dialogs[0] + 1:] == ["T softkey 0 OK enabled"],
              f"finder: one notice with OK: {lines}")
        check("T notice Unable to view this file" in lines, f"finder: no notice: {lines}")
        rc, lines, err = browse("finder:", script=to_phone + "key softleft\n", out=work)
        last = lines[lines.index("T screen Settings"):] if "T screen Settings" in lines else []
        check(rc == 0 and "T row 0 Phone Settings" in last and
              not any(l.startswith("T dialog ") for l in last),
              f"finder: the notice stays after OK: {lines}")

        # A history folder under --root survives a generic run over the same root.
        root = os.path.join(work, "root")
        os.mkdir(root)
        server = serve_pages()
        if server is None:
            return 77
        for n in (1, 2):
            r = subprocess.run([BROWSE, "page", f"http://127.0.0.1:{PORT}/p{n}.html", "--boxes", "--root",
                                root], capture_output=True, text=True, timeout=60)
            check(r.returncode == 0, f"page {n}: exit {r.returncode}: {r.stderr.strip()}")
        server.shutdown()
        before = history_rows(root)
        check(len(before) >= 2 and before[0] == "T title History", f"history: {before}")
        if len(before) >= 2:
            bucket = before[1].split(" ")[4]
            rc, lines, err = browse(bucket, "--root", root)
            pages = sorted(l.split(" ", 5)[4:] for l in lines if l.startswith("T row "))
            check(pages == [[f"http://127.0.0.1:{PORT}/p{n}.html", f"Page {n}"] for n in (1, 2)],
                  f"history bucket: {lines}")
        rc, lines, err = browse("about:", "--root", root)
        check(rc == 0 and lines[:1] == ["T screen About"], f"about: over --root: {rc} {lines}")
        check(history_rows(root) == before, f"history after a run: {history_rows(root)}")

        # The provisioning agent's application with no request of the agent's to show (this
        # program never starts the agent) ends at once, by name and by its URL.
        for target, shown in (("provagentapp", ["T screen -"]),
                              ("provagentapp://", ["T screen -", "T response provagentapp 1"])):
            rc, lines, err = browse(target)
            check(rc == 0 and lines == shown, f"{target}: {rc} {lines}")

        # What nothing starts.
        for target, word in (("NoSuchApp", "NoSuchApp"), ("nosuchscheme:x", "nosuchscheme:x")):
            rc, lines, err = browse(target)
            check(rc == 3 and lines == [] and word in err, f"{target}: {rc} {lines} {err!r}")
        rc, lines, err = browse("NoSuchApp")
        check("about" in err and "NqFinder" in err, f"unknown: the table names not listed: {err!r}")
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
