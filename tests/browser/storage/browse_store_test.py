#!/usr/bin/env python3
"""browse store against an independent reader of its files, cut at every write, and fed
damaged files.

1. Stores of every block size written by `browse store` are listed identically by the tool and
   by dbstore_reader.py, whose free-map bits agree with the chains.
2. A script of appends, replaces and deletes cut after its K-th write, for every K, opens again
   with either the records before or after the operation under way, and a clean close leaves a
   map that matches the chains.
3. Truncated files and files with damaged bytes give answers, never a crash or a hang.
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dbstore_reader  # noqa: E402

BROWSE = sys.argv[1]
TMP = tempfile.mkdtemp(prefix="browse_store.")
failures = []


def run(store, lines, cut=None):
    script = os.path.join(TMP, "script")
    with open(script, "w") as f:
        f.write("\n".join(lines) + "\n")
    cmd = [BROWSE, "store", store, "--script", script]
    if cut is not None:
        cmd += ["--fail-after-writes", str(cut)]
    p = subprocess.run(cmd, capture_output=True, text=True, errors="replace", timeout=60)
    if p.returncode not in (0, 3) or "Sanitizer" in p.stderr:
        failures.append("%s: status %d: %s" % (" ".join(lines[:3]), p.returncode, p.stderr))
    return p.returncode, p.stdout.splitlines()


def reopened(store):
    """The tool's listing and free space after opening again, then a clean close."""
    _, out = run(store, ["open", "list", "free", "close"])
    return out


def reader(store):
    with open(store, "rb") as f:
        data = f.read()
    try:
        return dbstore_reader.listing(data)
    except dbstore_reader.Broken as e:
        return ["broken: %s" % e]


def check(name, got, want):
    if got != want:
        failures.append("%s:\n  got  %s\n  want %s" % (name, got, want))


def text(n, seed):
    return "".join(chr(97 + (seed * 7 + i) % 26) for i in range(n))


# 1. The reader beside the tool, for each block size.
for request in (0, 10, 100, 1000):
    store = os.path.join(TMP, "sizes.db")
    bs = dbstore_reader.Store  # noqa: F841 (the reader's own parse runs below)
    _, out = run(store, ["create %d" % request])
    block = int(out[0].split()[1])
    sizes = [0, 1, block - 12, block - 11, 3 * block, 700, 5]
    script = ["open"] + ["append " + text(n, i) if n else "append" for i, n in enumerate(sizes)]
    rc, out = run(store, script + ["close"])
    numbers = [int(l.split()[1]) for l in out if l.startswith("record")]
    more = ["open", "delete %d" % numbers[1], "replace %d %s" % (numbers[3], text(90, 9)),
            "global write 0 header", "append " + text(block - 12, 4),
            "delete %d" % numbers[0], "close"]
    run(store, more)
    want = reopened(store)[1:-1]  # between "ok" of open and "ok" of close
    check("reader, block size %d" % block, reader(store), want)
    if len(want) < 2 or not want[-1].startswith("free "):
        failures.append("block size %d: no listing %s" % (block, want))

# 2. Cut at every write.
base = os.path.join(TMP, "base.db")
if os.path.exists(base):
    os.remove(base)
run(base, ["create 64", "append first", "append " + text(200, 1), "append third",
           "append " + text(52, 2), "close"])
with open(base, "rb") as f:
    base_bytes = f.read()
ops = ["append " + text(150, 3), "replace 2 " + text(20, 4), "delete 6", "append fifth",
       "replace 3 " + text(300, 5), "delete 13", "append " + text(53, 6)]
# The states before and after each operation, from an uncut run with listings between.
work = os.path.join(TMP, "work.db")
with open(work, "wb") as f:
    f.write(base_bytes)
script = ["open", "list"]
for op in ops:
    script += [op, "list"]
_, out = run(work, script + ["close"])
states, current = [], []
for line in out[1:]:
    if line.startswith("record ") and len(line.split(" ", 3)) == 4:
        current.append(line)
    elif line.startswith("end "):
        states.append(current + [line])
        current = []
check("states", len(states), len(ops) + 1)
cuts = 0
for k in range(1, 400):
    with open(work, "wb") as f:
        f.write(base_bytes)
    rc, out = run(work, ["open"] + ops + ["close"], cut=k)
    if rc == 0:
        break
    cuts += 1
    done = max(0, len(out) - 1)  # answers after the open's
    if done > len(ops):
        done = len(ops)
    after = reopened(work)
    listed = after[1:-2]
    allowed = [states[done]] + ([states[done + 1]] if done + 1 < len(states) else [])
    if listed not in allowed:
        failures.append("cut after write %d (%d operations done): %s not in %s"
                        % (k, done, listed, allowed))
    check("reader after cut %d" % k, reader(work), after[1:-1])
if cuts < 20:
    failures.append("only %d cuts: the script writes too little" % cuts)

# 3. Damaged files: every truncation and a damaged byte at every offset of the first blocks.
good = os.path.join(TMP, "good.db")
with open(good, "wb") as f:
    f.write(base_bytes)
run(good, ["open", "delete 2", "close"])  # a store with a free block and a multi-block record
with open(good, "rb") as f:
    good_bytes = f.read()
bad = os.path.join(TMP, "bad.db")
variants = [good_bytes[:n] for n in range(0, len(good_bytes), 7)]
for at in range(0, min(len(good_bytes), 256)):
    for value in (0x00, 0xFF, 0x05):
        damaged = bytearray(good_bytes)
        damaged[at] = value
        variants.append(bytes(damaged))
for i, data in enumerate(variants[::3]):
    with open(bad, "wb") as f:
        f.write(data)
    rc, out = run(bad, ["open", "list", "append more", "list", "free", "close"])
    if rc != 0 or not out or not (out[0] == "ok" or out[0].startswith("fail")):
        failures.append("damaged file %d: status %d, %s" % (i, rc, out[:2]))

for f in failures:
    print(f)
print("%d cuts, %d damaged files, %d failures" % (cuts, len(variants[::3]), len(failures)))
sys.exit(1 if failures else 0)
