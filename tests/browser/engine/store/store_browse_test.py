#!/usr/bin/env python3
"""The engine's persistent variables through `browse store --root DIR`, each call a new process:
what is committed comes back, what is not is gone; the record files are read here by a reader
of their layout of our own (the index record {u16 version, u16 format, u32 state, u16 n, u16 0,
u16 old[n], u16 new[n]} and the entry records {u8 kind, u8 0, u16 hash, u32 lengths[7], bytes}),
and the index also through xxd; a truncated entry file and a foreign index version."""
import os
import struct
import subprocess
import sys
import tempfile

BROWSE = sys.argv[1]
failures = 0


def check(what, got, want):
    global failures
    if got != want:
        failures += 1
        print(f"FAIL {what}: got {got!r}, want {want!r}")
    else:
        print(f"ok {what}")


def browse(root, *ops):
    p = subprocess.run([BROWSE, "store", "--root", root, *ops], capture_output=True, text=True, timeout=60)
    if p.returncode != 0:
        raise SystemExit(f"browse store {' '.join(ops)} exited {p.returncode}: {p.stderr}")
    return p.stdout.splitlines()


def folder(root):
    return os.path.join(root, "sys", "wappersist")


def read_index(root):
    data = open(os.path.join(folder(root), "data_0_00001"), "rb").read()
    version, fmt, state, n, zero = struct.unpack_from("<HHIHH", data, 0)
    lists = struct.unpack_from(f"<{2 * n}H", data, 12) if n else ()
    return data, (version, fmt, state, n, zero), lists


def read_entries(root):
    """name -> (record file, value) for every entry record whose sizes add up."""
    out = {}
    for name in sorted(os.listdir(folder(root))):
        if name == "data_0_00001" or not name.startswith("data_0_"):
            continue
        data = open(os.path.join(folder(root), name), "rb").read()
        kind, _, _hash, *lengths = struct.unpack_from("<BBH7I", data, 0)
        if 32 + sum(lengths) != len(data):
            continue
        segs, at = [], 32
        for n in lengths:
            segs.append(data[at:at + n])
            at += n
        out[segs[0].rstrip(b"\0").decode()] = (name, segs[1].decode())
    return out


with tempfile.TemporaryDirectory() as root:
    check("set and commit", browse(root, "set", "home", "http://example.org/", "set", "volume", "7",
                                   "set", "lost", "never", "commit", "set", "lost", "unsaved"),
          ["ok", "ok", "ok", "committed", "ok"])
    check("a new process reads the committed values",
          browse(root, "get", "home", "get", "volume", "get", "lost", "get", "other"),
          ["home http://example.org/", "volume 7", "lost never", "other undefined"])

    data, header, lists = read_index(root)
    check("the index after a clean commit", header, (1, 1, 0, 0, 0))
    xxd = subprocess.run(["xxd", "-p", os.path.join(folder(root), "data_0_00001")],
                         capture_output=True, text=True, check=True).stdout.replace("\n", "")
    check("xxd of the index begins", xxd[:16], "0100010000000000")
    entries = read_entries(root)
    check("entry records as the reader finds them",
          sorted((k, v[1]) for k, v in entries.items()),
          [("home", "http://example.org/"), ("lost", "never"), ("volume", "7")])

    # An update writes a new record and removes the old one.
    old_record = entries["volume"][0]
    check("update", browse(root, "set", "volume", "8", "commit"), ["ok", "committed"])
    entries = read_entries(root)
    check("the updated value in a new record", (entries["volume"][1], entries["volume"][0] != old_record),
          ("8", True))
    check("the old record is gone", os.path.exists(os.path.join(folder(root), old_record)), False)
    check("one file per entry and the index", len(os.listdir(folder(root))), 4)

    # A truncated entry file: that entry reads as undefined, the others stay.
    victim = os.path.join(folder(root), entries["home"][0])
    with open(victim, "r+b") as f:
        f.truncate(os.path.getsize(victim) - 3)
    check("a truncated entry", browse(root, "get", "home", "get", "volume", "get", "lost"),
          ["home undefined", "volume 8", "lost never"])
    check("the truncated file is removed", os.path.exists(victim), False)

    # Delete, then a foreign index version wipes the store to the 12-byte empty index.
    check("delete", browse(root, "delete", "lost", "get", "lost"), ["ok", "lost undefined"])
    with open(os.path.join(folder(root), "data_0_00001"), "r+b") as f:
        f.write(struct.pack("<HH", 2, 1))
    check("a foreign index", browse(root, "list")[-1].split()[:2], ["entries", "0"])
    data, header, lists = read_index(root)
    check("the wiped index", (len(data), header), (12, (1, 1, 0, 0, 0)))
    check("nothing but the index is left", os.listdir(folder(root)), ["data_0_00001"])

# browse deck --root: the engine starts and stops on the same records; a commit cut with its
# index still in state 0 is undone by the engine's start.
with tempfile.TemporaryDirectory() as root:
    deck = os.path.join(root, "page.wml")
    with open(deck, "w") as f:
        f.write('<?xml version="1.0"?><wml><card id="c" title="Kept"><p>hi</p></card></wml>')
    browse(root, "set", "home", "http://example.org/", "commit")
    entries = read_entries(root)
    record = int(entries["home"][0][-5:])
    orphan = os.path.join(folder(root), "data_0_%05d" % (record + 1))
    with open(orphan, "wb") as f:  # a new record of a cut commit, named by the index
        f.write(open(os.path.join(folder(root), entries["home"][0]), "rb").read())
    with open(os.path.join(folder(root), "data_0_00001"), "wb") as f:
        f.write(struct.pack("<HHIHHHH", 1, 1, 0, 1, 0, record, record + 1))
    p = subprocess.run([BROWSE, "deck", "file://" + deck, "--root", root], capture_output=True,
                       text=True, timeout=60)
    check("browse deck --root runs", (p.returncode, "title Kept" in p.stdout), (0, True))
    check("the cut commit is undone", os.path.exists(orphan), False)
    check("the engine's start keeps the entry", browse(root, "get", "home"), ["home http://example.org/"])
    check("and closes the index", read_index(root)[1], (1, 1, 0, 0, 0))

print(f"{0 if failures else 1} passed, {failures} failed")
sys.exit(1 if failures else 0)
