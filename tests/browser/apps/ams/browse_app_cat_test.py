#!/usr/bin/env python3
"""browse app cat:NAME --root DIR over a host folder of images (imagemagick) and a sound (sox),
with awkward names: every file is listed once, named as the folder's own listing names it
(extension cut, bytes that are no UTF-8 escaped as %XX), and a folder the host file layer
cannot hold is refused with a message, not a crash."""
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77


def expected(name: bytes) -> str:
    stem = name.rsplit(b".", 1)[0] if b"." in name[1:] else name
    out = ""
    text = stem.decode("utf-8", "surrogateescape")
    for ch in text:
        code = ord(ch)
        if 0xDC80 <= code <= 0xDCFF:
            out += "%%%02X" % (code - 0xDC00)
        elif code < 0x20 or code == 0x7F:
            out += "%%%02X" % code
        else:
            out += ch
    return out


def main():
    browse = sys.argv[1]
    for tool in ("convert", "sox"):
        if not shutil.which(tool):
            print("skipped: %s is missing" % tool)
            return SKIP
    failures = []
    with tempfile.TemporaryDirectory() as root:
        folder = os.path.join(root, "images").encode()
        os.mkdir(folder)
        for name, colour in ((b"red.png", "red"), (b"blue.jpg", "blue"), (b"green.gif", "green")):
            subprocess.run(["convert", "-size", "4x4", "xc:" + colour, os.path.join(folder, name)],
                           check=True)
        subprocess.run(["sox", "-n", "-r", "8000", os.path.join(folder, b"tone.wav").decode(),
                        "trim", "0", "0.01"], check=True)
        for odd in (b"..x.png", b"a%2Fb.png", b"bad\xff.png", b"README"):
            with open(os.path.join(folder, odd), "wb") as f:
                f.write(b"x")
        want = sorted(expected(e.name) for e in os.scandir(folder) if e.is_file())
        run = subprocess.run([browse, "app", "cat:images", "--root", root], capture_output=True)
        if run.returncode != 0:
            failures.append("rc %d: %r" % (run.returncode, run.stderr))
        lines = run.stdout.decode("utf-8", "replace").splitlines()
        if not lines or lines[0] != "T title images":
            failures.append("title: %r" % lines[:1])
        rows = [l.split(" ", 4) for l in lines if l.startswith("T row ")]
        got = sorted(r[4] if len(r) > 4 else "" for r in rows)
        if got != want:
            failures.append("rows %r, the folder holds %r" % (got, want))
        if [int(r[2]) for r in rows] != list(range(len(rows))):
            failures.append("row numbers %r" % [r[2] for r in rows])
        # More files than the host file layer keeps: refused with a message.
        for i in range(90):
            with open(os.path.join(folder, b"f%d.txt" % i), "wb") as f:
                f.write(b"x")
        run = subprocess.run([browse, "app", "cat:images", "--root", root], capture_output=True)
        if run.returncode != 2 or b"at most" not in run.stderr or b"T row" in run.stdout:
            failures.append("a full folder: rc %d %r" % (run.returncode, run.stderr))
        run = subprocess.run([browse, "app", "cat:../x", "--root", root], capture_output=True)
        if run.returncode != 2:
            failures.append("cat:../x: rc %d" % run.returncode)
    for f in failures:
        print("FAIL", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
