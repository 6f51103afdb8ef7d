#!/usr/bin/env python3
"""browse bookmark against independent readers of what it stores.

A script of store operations runs through `browse bookmark --root DIR`; `browse db` then lists
the records of "NqBookmarkDB" with their binary fields in hex, and a decoder of the meta block
written here with `struct` ({u32 parent, u16 position, u16 flags}, the title and its NUL,
little-endian) must read the parents, positions, flags and titles that `list` printed. The
folder viewer's rows (`browse app bookmark:`) are the same items in the same order. The hot keys
read through `browse config` must be 40 bytes of ten little-endian ids with -1 for the
free keys; a key naming a folder or a deleted bookmark lists as unassigned.

usage: browse_bookmark_test.py BROWSE"""
import os
import struct
import subprocess
import sys
import tempfile

BROWSE = sys.argv[1]
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def run(verb, root, lines):
    script = os.path.join(root, "..", "script")
    with open(script, "w") as f:
        f.write("\n".join(lines) + "\n")
    p = subprocess.run([BROWSE, verb, "--root", root, "--script", script], capture_output=True,
                       text=True, errors="replace", timeout=60)
    if p.returncode != 0 or "Sanitizer" in p.stderr or "runtime error" in p.stderr:
        failures.append("%s %s: status %d: %s" % (verb, lines[0], p.returncode, p.stderr))
    return p.stdout.splitlines()


def result(line):
    words = line.split()
    check(words[0] == "result", "not a result: " + line)
    return [int(w) for w in words[1:]]


def items(lines):
    """The item lines as (id, parent, position, flags, title)."""
    out = []
    for line in lines:
        w = line.split()
        if w[0] == "item":
            out.append((int(w[1]), int(w[2]), int(w[3]), int(w[4]), w[5]))
    return out


def decoded(root):
    """Every record of the database as (id, parent, position, flags, title), by our decoder."""
    out = run("db", root, ["open NqBookmarkDB meta:binary url:string postdata:binary "
                           "wmlparams:binary", "dump", "close"])
    records = []
    for line in out:
        w = line.split()
        if w[0] != "luid":
            continue
        meta = bytes.fromhex(w[2])
        parent, position, flags = struct.unpack_from("<IHH", meta, 0)
        title = meta[8:meta.index(b"\0", 8)].decode()
        check(meta[-4:] == b"\0\0\0\0" and len(meta) == 13 + len(title.encode()),
              "meta block of %s: %s" % (w[1], w[2]))
        records.append((int(w[1]), parent, position, flags, title))
    return records


with tempfile.TemporaryDirectory() as tmp:
    root = os.path.join(tmp, "sys")
    os.mkdir(root)
    out = run("bookmark", root, ["folder 0 News", "folder 0 Work", "add 0 Home http://h.example/",
                                 "add 0 Mail http://m.example/"])
    news, work, home, mail = (result(line)[1] for line in out)
    out = run("bookmark", root, [
        "add %d Paper http://p.example/" % news, "add %d Radio http://r.example/" % news,
        "add %d Home http://again.example/" % news, "add 0 Home http://twice.example/",
        "lock %d" % home, "move %d 0 0" % mail, "delete %d" % home, "get #%d?bmmode=2" % news,
        "get #%dx" % news, "list 0", "list %d" % news])
    check([result(line)[0] for line in out if line.startswith("result")] ==
          [0, 0, 0, 2, 0, 0, 4, 0, 6, 0, 0], "results: %s" % out)
    listed = items(out)
    check(listed[0][:4] == (news, 0, 0, 2), "get of the folder: %s" % (listed[0],))
    check([t[4] for t in listed[1:]] == ["News", "Work", "Mail", "Home", "Paper", "Radio",
                                         "Home"], "lists: %s" % listed)
    mine = sorted(decoded(root))
    check(mine == sorted(set(listed[1:])), "decoded %s, listed %s" % (mine, listed[1:]))
    check(any(t[4] == "Home" and t[3] == 1 for t in mine), "the lock is flag bit 0: %s" % mine)

    # The folder viewer's rows of the same folders.
    for url, want in (("bookmark:", [t for t in listed[1:] if t[1] == 0]),
                      ("bookmark:#%d" % news, [t for t in listed[1:] if t[1] == news])):
        p = subprocess.run([BROWSE, "app", url, "--root", root], capture_output=True, text=True,
                           errors="replace", timeout=60)
        rows = [line.split(" ", 5) for line in p.stdout.splitlines() if line.startswith("T row ")]
        got = [(int(r[4].split("#")[1]), r[3] == "folder", r[5]) for r in rows]
        check(p.returncode == 0 and got == [(t[0], t[3] & 2 == 2, t[4]) for t in want],
              "browse app %s: %s %s" % (url, p.stdout, p.stderr))

    paper = [t[0] for t in listed if t[4] == "Paper"][0]
    radio = [t[0] for t in listed if t[4] == "Radio"][0]
    out = run("bookmark", root, ["hotkey 1 %d" % paper, "hotkey 0 %d" % news,
                                 "hotkey 5 %d" % radio, "delete %d" % radio, "hotkeys"])
    keys = [line for line in out if line.startswith("hotkey")]
    check(keys[0] == "hotkey 1 %d Paper" % paper, "key 1: %s" % keys)
    check(keys[4] == "hotkey 5 unassigned" and keys[9] == "hotkey 0 unassigned",
          "a deleted bookmark's key and a folder's key: %s" % keys)
    out = run("config", root, ["get app:bookmark-hotkeys"])
    hexed = out[0].split()
    check(hexed[:2] == ["app:bookmark-hotkeys", "data"], "config: %s" % out)
    blob = bytes.fromhex(hexed[2])
    check(len(blob) == 40, "hot keys are %d bytes" % len(blob))
    ids = struct.unpack("<10i", blob)
    check(ids == (paper, -1, -1, -1, radio, -1, -1, -1, -1, news), "hot keys: %s" % (ids,))

for f in failures:
    print("FAIL:", f)
print("%d passed, %d failed" % (1 if not failures else 0, 1 if failures else 0))
sys.exit(1 if failures else 0)
