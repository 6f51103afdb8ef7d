#!/usr/bin/env python3
"""browse app cat:NAME --root DIR over a host folder of images (imagemagick) and a sound (sox),
with awkward names: every file is listed once, named as the folder's own listing names it
(extension cut, bytes that are no UTF-8 escaped as %XX); the pictures among the first screen's
rows, and only those, get preview images, each of its picture's colour; with --sort name the
rows come in collation order (a letter beside its capital, the small one first), not byte
order; a folder of 10,000 files shows its first row in the first batch and lists every file
once, in name order when asked; a folder the host file layer cannot hold is refused with a
message, not a crash."""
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


def collation_key(name: str):
    """The collation of names of ASCII letters and digits: the letters whatever their case
    (digits before letters), then small before capital letter by letter."""
    return (name.lower(), tuple(c.isupper() for c in name))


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
        # Grey pictures enough that some rows lie past the first screen.
        for i in range(12):
            subprocess.run(["convert", "-size", "4x4", "xc:#808080",
                            os.path.join(folder, b"grey%02d.png" % i)], check=True)
        colours = {"red": (255, 0, 0), "blue": (0, 0, 255), "green": (0, 255, 0)}
        colours.update({"grey%02d" % i: (128, 128, 128) for i in range(12)})
        want = sorted(expected(e.name) for e in os.scandir(folder) if e.is_file())
        run = subprocess.run([browse, "app", "cat:images", "--root", root], capture_output=True)
        if run.returncode != 0:
            failures.append("rc %d: %r" % (run.returncode, run.stderr))
        lines = run.stdout.decode("utf-8", "replace").splitlines()
        if "T title images" not in lines:
            failures.append("no title: %r" % lines[:3])
        rows = [l.split(" ", 4) for l in lines if l.startswith("T row ")]
        got = sorted(r[4] if len(r) > 4 else "" for r in rows)
        if got != want:
            failures.append("rows %r, the folder holds %r" % (got, want))
        if [int(r[2]) for r in rows] != list(range(len(rows))):
            failures.append("row numbers %r" % [r[2] for r in rows])
        # Previews: the pictures among rows 0-7 (the first screen), each of its colour.
        names = {int(r[2]): (r[4] if len(r) > 4 else "") for r in rows}
        want_previews = sorted(r for r in range(min(8, len(rows))) if names[r] in colours)
        previews = [l.split(" ") for l in lines if l.startswith("T preview ")]
        got_previews = sorted(int(p[2]) for p in previews)
        if got_previews != want_previews or len(want_previews) < 3:
            failures.append("previews of rows %r, the first screen's pictures are rows %r"
                            % (got_previews, want_previews))
        for p in previews:
            row, colour = int(p[2]), p[4]
            rgb = tuple(int(colour[i:i + 2], 16) for i in (0, 2, 4)) if len(colour) == 6 else None
            wanted = colours.get(names.get(row, ""))
            if not rgb or not wanted or max(abs(a - b) for a, b in zip(rgb, wanted)) > 8:
                failures.append("preview of row %d (%s): %s" % (row, names.get(row), colour))
        # By name: the collation's order over names that byte order puts elsewhere.
        named = os.path.join(root, "named").encode()
        os.mkdir(named)
        for n in ("Zebra", "apple", "b10", "zebra", "Apple", "B2", "a", "etc", "banana", "42",
                  "b9", "Etc"):
            with open(os.path.join(named, n.encode() + b".txt"), "wb") as f:
                f.write(b"x")
        run = subprocess.run([browse, "app", "cat:named", "--root", root, "--sort", "name"],
                             capture_output=True)
        listed = [l.split(" ", 4)[4] for l in run.stdout.decode().splitlines()
                  if l.startswith("T row ")]
        want_named = sorted((expected(e.name) for e in os.scandir(named)), key=collation_key)
        if run.returncode != 0 or listed != want_named:
            failures.append("by name: %r, the collation gives %r" % (listed, want_named))
        if want_named == sorted(want_named):
            failures.append("the names do not tell collation from byte order")
        run = subprocess.run([browse, "app", "cat:named", "--root", root, "--sort", "bytes"],
                             capture_output=True)
        if run.returncode != 2:
            failures.append("--sort bytes: rc %d" % run.returncode)
        # 10,000 files: the first row in the first batch, every file listed once.
        many = os.path.join(root, "many").encode()
        os.mkdir(many)
        for i in range(10000):
            with open(os.path.join(many, b"n%05d.txt" % ((i * 7919) % 10000)), "wb") as f:
                f.write(b"x")
        run = subprocess.run([browse, "app", "cat:many", "--root", root], capture_output=True,
                             timeout=120)
        lines = run.stdout.decode("utf-8", "replace").splitlines()
        batches = [l.split(" ") for l in lines if l.startswith("T batch ")]
        if run.returncode != 0 or not batches or batches[0][2] != "0" or int(batches[0][3]) < 1:
            failures.append("10,000 files: rc %d, first batch %r" % (run.returncode, batches[:1]))
        counts = [int(b[3]) for b in batches]
        if counts != sorted(counts) or not counts or counts[-1] != 10000:
            failures.append("10,000 files: the rows grew as %r" % (counts[:5] + counts[-2:]))
        listed = [l.split(" ", 4)[4] for l in lines if l.startswith("T row ")]
        want_many = sorted(expected(e.name) for e in os.scandir(many))
        if sorted(listed) != want_many:
            failures.append("10,000 files: %d rows, %d distinct, %d files"
                            % (len(listed), len(set(listed)), len(want_many)))
        run = subprocess.run([browse, "app", "cat:many", "--root", root, "--sort", "name"],
                             capture_output=True, timeout=180)
        listed = [l.split(" ", 4)[4] for l in run.stdout.decode("utf-8", "replace").splitlines()
                  if l.startswith("T row ")]
        if run.returncode != 0 or listed != sorted(want_many, key=collation_key):
            failures.append("10,000 files by name: rc %d, %d rows, first %r"
                            % (run.returncode, len(listed), listed[:3]))
        # More files than the host file layer keeps: refused with a message.
        for i in range(12000):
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
