#!/usr/bin/env python3
"""browse db: record databases across runs, their master index read by an independent reader,
the data-version check, and a transaction cut at every write.

1. Records added in one run list identically in the next; the "-master.ind" file begins with
   "NqDB.MI", is 16 + 8 x the record count long, and names, in ascending LUID order, store
   records (read by dbstore_reader.py) whose first four bytes are those LUIDs.
2. A "dbdataversion" holding 13, 2 bytes or nothing makes the next start delete the ".db" and
   ".ind" files of "/sys" (and nothing else) and write 14; one holding 14 keeps them.
3. A transaction of 5 adds, 3 updates and 2 deletes cut after its K-th write, for every K,
   reopens with all of it or none of it, and its master index and its index on the title
   agree with the records.
4. Through the index: titles in order, equal titles in the order they came, empty titles last,
   after changes and in the next run.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dbstore_reader  # noqa: E402

BROWSE = sys.argv[1]
TMP = tempfile.mkdtemp(prefix="browse_db.")
failures = []
OPEN = "open notes title:string body:binary"


def run(root, lines, cut=None):
    script = os.path.join(TMP, "script")
    with open(script, "w") as f:
        f.write("\n".join(lines) + "\n")
    cmd = [BROWSE, "db", "--root", root, "--script", script]
    if cut is not None:
        cmd += ["--fail-after-writes", str(cut)]
    p = subprocess.run(cmd, capture_output=True, text=True, errors="replace", timeout=60)
    if p.returncode not in (0, 3) or "Sanitizer" in p.stderr or "runtime error" in p.stderr:
        failures.append("%s: status %d: %s" % (" ".join(lines[:3]), p.returncode, p.stderr))
    return p.returncode, p.stdout.splitlines()


def listed(root):
    _, out = run(root, [OPEN, "list", "close"])
    return out[1:-1]  # without the answers of open and close


def by_title(rows):
    """The records as the index on the title lists them: by title, equal ones by LUID (the
    order they came in here), empty ones last."""
    body = [r for r in rows if r.startswith("luid ")]
    key = lambda r: (r.split()[2] == "-", r.split()[2].encode(), int(r.split()[1]))
    return sorted(body, key=key) + [rows[-1]]


def index_agrees(root, rows, where):
    _, out = run(root, [OPEN, "list title", "close"])
    if out[1:-1] != by_title(rows):
        failures.append("%s: the index lists %s for %s" % (where, out[1:-1], rows))


def master_agrees(root, rows, where):
    """The master index file beside the records of the data file."""
    with open(os.path.join(root, "notes-master.ind"), "rb") as f:
        mi = f.read()
    with open(os.path.join(root, "notes.db"), "rb") as f:
        store = dbstore_reader.Store(f.read())
    luids = [int(r.split()[1]) for r in rows if r.startswith("luid ")]
    if mi[:8] != b"NqDB.MI\0":
        failures.append("%s: master index magic %r" % (where, mi[:8]))
        return
    state, count = struct.unpack_from("<HH", mi, 12)
    if state != 0 or count != len(luids) or len(mi) != 16 + 8 * count:
        failures.append("%s: state %d count %d length %d for %d records" %
                        (where, state, count, len(mi), len(luids)))
        return
    entries = [struct.unpack_from("<IH", mi, 16 + 8 * i) for i in range(count)]
    if [e[0] for e in entries] != luids:
        failures.append("%s: master index LUIDs %s, listed %s" % (where, entries, luids))
    contents = dict(store.records())
    for luid, record in entries:
        data = contents.get(record)
        if data is None or struct.unpack_from("<I", data, 0)[0] != luid:
            failures.append("%s: LUID %d names record %d, which holds %r" %
                            (where, luid, record, data and data[:4]))


# 1. Two runs and the master index.
root = os.path.join(TMP, "runs")
os.mkdir(root)
_, first = run(root, [OPEN] + ["add t%d body%d" % (i, i) for i in range(1, 13)] +
               ["delete 4", "update 7 seven SEVEN", "list", "close"])
rows = first[15:-1]  # the listing after the answers of open, 12 adds, delete and update
again = listed(root)
if again != rows:
    failures.append("second run lists %s, the first %s" % (again, rows))
if len(again) != 12 or again[-1] != "end 11":
    failures.append("eleven records expected: %s" % again)
master_agrees(root, again, "two runs")
_, empty = run(os.path.join(TMP, "runs"), ["open empty a:string", "close"])
with open(os.path.join(root, "empty-master.ind"), "rb") as f:
    if f.read() != b"NqDB.MI\0" + bytes(8):
        failures.append("the empty database's master index is not 16 bytes of state 0")

# 2. The data-version check.
for name, version, deletes in [("thirteen", struct.pack("<I", 13), True),
                               ("short", b"\x0e\x00", True),
                               ("missing", None, True),
                               ("fourteen", struct.pack("<I", 14), False)]:
    d = os.path.join(TMP, "version-" + name)
    os.mkdir(d)
    for f in ["a.db", "a-master.ind", "a-1-0.ind", "mimeext.map", "other.txt"]:
        with open(os.path.join(d, f), "w") as out:
            out.write("x")
    if version is not None:
        with open(os.path.join(d, "dbdataversion"), "wb") as out:
            out.write(version)
    run(d, ["close"])
    kept = sorted(os.listdir(d))
    want = ["dbdataversion", "mimeext.map", "other.txt"] if deletes else \
        ["a-1-0.ind", "a-master.ind", "a.db", "dbdataversion", "mimeext.map", "other.txt"]
    if kept != want:
        failures.append("version %s: files %s, wanted %s" % (name, kept, want))
    with open(os.path.join(d, "dbdataversion"), "rb") as f:
        if f.read() != struct.pack("<I", 14):
            failures.append("version %s: dbdataversion does not hold 14" % name)

# 3. A transaction cut at every write.
base = os.path.join(TMP, "base")
os.mkdir(base)
run(base, [OPEN] + ["add r%d b%d" % (i, i) for i in range(1, 7)] + ["close"])
old = listed(base)
tx = [OPEN, "list title", "tx begin"] + ["tx add n%d nb%d" % (i, i) for i in range(1, 6)] + \
    ["tx update 1 u1 ub1", "tx update 2 u2 ub2", "tx update 3 u3 ub3",
     "tx delete 4", "tx delete 5", "tx commit", "close"]
full = os.path.join(TMP, "full")
shutil.copytree(base, full)
rc, out = run(full, tx)
if rc != 0 or "fail" in " ".join(out):
    failures.append("the transaction without a cut: %s" % out)
new = listed(full)
if len(new) != 10 or new == old:
    failures.append("the transaction's result: %s" % new)
cuts = 0
for k in range(1, 500):
    d = os.path.join(TMP, "cut%d" % k)
    shutil.copytree(base, d)
    rc, _ = run(d, tx, cut=k)
    after = listed(d)
    if after != old and after != new:
        failures.append("cut after write %d reopens with %s" % (k, after))
    else:
        master_agrees(d, after, "cut after write %d" % k)
        index_agrees(d, after, "cut after write %d" % k)
    shutil.rmtree(d)
    if rc == 0:
        break
    cuts += 1
if cuts < 5:
    failures.append("only %d cuts: the writes were not counted" % cuts)

# 4. Through the index.
d = os.path.join(TMP, "index")
os.mkdir(d)
_, out = run(d, [OPEN, "add m 1", "add c 2", "add x 3", "add c 4", "add - 5", "list title",
                 "update 1 a 11", "delete 3", "list title", "close"])
want1 = ["luid 2 c 2", "luid 4 c 4", "luid 1 m 1", "luid 3 x 3", "luid 5 - 5", "end 5"]
want2 = ["luid 1 a 11", "luid 2 c 2", "luid 4 c 4", "luid 5 - 5", "end 4"]
if out[6:12] != want1 or out[14:19] != want2:
    failures.append("index listings %s" % out)
_, out = run(d, [OPEN, "list title", "close"])
if out[1:-1] != want2:
    failures.append("index listing of the next run %s" % out)
if not os.path.exists(os.path.join(d, "notes-0-0.ind")):
    failures.append("no index file notes-0-0.ind")

shutil.rmtree(TMP)
for f in failures:
    print("FAIL:", f)
print("%d cuts checked" % cuts)
sys.exit(1 if failures else 0)
