#!/usr/bin/env python3
"""browse config --root: the default namespaces kept in the tree database below the root.

1. A run sets 50 keys in each default namespace; the next run reads every one back and lists
   each namespace's children in name order.
2. With the database file cut to half its length, the next run starts with an empty store that
   takes and gives back a new key (no crash).
3. A transaction of 20 key writes cut after the K-th write of the file layer, for every K until
   the script runs through: the next run reads all 20 keys or none.
4. Entry histories persist across runs: the newest entry first, case-sensitive prefixes.
5. A transaction across two databases (ten keys of the default namespaces and a folder with
   four bookmarks) cut after the K-th write, for every K until it runs through: the next run,
   which finishes what a cut left staged, reads all of it or none of it; a second run after
   that reads the same.
6. Symbolic links in the root pointing out of it are neither read in nor written through.
"""
import os
import shutil
import subprocess
import sys
import tempfile

BROWSE = sys.argv[1]
TMP = tempfile.mkdtemp(prefix="browse_config_store.")
NAMESPACES = ["browser", "ui", "app", "cat", "cookie", "auth", "state", "net"]
failures = []


def run(root, lines, cut=None):
    script = os.path.join(TMP, "script")
    with open(script, "w") as f:
        f.write("\n".join(lines) + "\n")
    cmd = [BROWSE, "config", "--root", root, "--script", script]
    if cut is not None:
        cmd += ["--fail-after-writes", str(cut)]
    p = subprocess.run(cmd, capture_output=True, text=True, errors="replace", timeout=120)
    if p.returncode not in (0, 3) or "Sanitizer" in p.stderr or "runtime error" in p.stderr:
        failures.append("browse config %s...: status %d\n%s" % (lines[:2], p.returncode, p.stderr))
    return p.returncode, p.stdout.splitlines()


def check(what, ok, detail=""):
    if not ok:
        failures.append("%s %s" % (what, detail))


def fresh(name):
    root = os.path.join(TMP, name)
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    return root


# 1. Fifty keys of every namespace, written in an order other than their names'.
root = fresh("restart")
names = ["k%02d" % ((i * 17) % 50) for i in range(50)]
sets = ["set %s:%s string v-%s-%s" % (ns, n, ns, n) for ns in NAMESPACES for n in names]
rc, out = run(root, sets)
check("sets", rc == 0 and out == ["ok"] * len(sets), out[:5])
check("the database is below the root", os.path.exists(os.path.join(root, "NqConfigT.db")),
      os.listdir(root))
gets = ["get %s:k%02d" % (ns, i) for ns in NAMESPACES for i in range(50)]
lists = ["list %s" % ns for ns in NAMESPACES]
rc, out = run(root, gets + lists)
want = ["%s:k%02d string v-%s-k%02d" % (ns, i, ns, i) for ns in NAMESPACES for i in range(50)]
check("read back in the next run", out[:len(want)] == want,
      [x for x, y in zip(out, want) if x != y][:3])
listed = out[len(want):]
want_lists = []
for ns in NAMESPACES:
    want_lists += [":k%02d" % i for i in range(50)] + ["end 50"]
check("listed in name order", listed == want_lists, listed[:4])

# 2. The database file cut to half its length.
path = os.path.join(root, "NqConfigT.db")
size = os.path.getsize(path)
with open(path, "r+b") as f:
    f.truncate(size // 2)
rc, out = run(root, ["get browser:k00", "list ui", "set browser:after int 7", "get browser:after"])
check("a cut database starts empty", out[:2] == ["browser:k00 undefined", "end 0"], out)
check("and works", out[2:] == ["ok", "browser:after int 7"], out)

# 3. Twenty writes in one transaction, cut at every write.
TX = ["set browser:before int 1", "tx open"] + \
     ["tx set browser:t.k%02d int %d" % (i, i) for i in range(20)] + ["tx commit"]
READ = ["get browser:before"] + ["get browser:t.k%02d" % i for i in range(20)]
cuts = 0
for k in range(1, 2000):
    root = fresh("cut")
    rc, out = run(root, TX, cut=k)
    if rc == 0:
        break
    cuts += 1
    rc2, back = run(root, READ)
    values = back[1:]
    none = values == ["browser:t.k%02d undefined" % i for i in range(20)]
    every = values == ["browser:t.k%02d int %d" % (i, i) for i in range(20)]
    check("cut after %d writes: all or none" % k, none or every, values[:3])
    committed = len(out) == len(TX) and out[-1] == "ok"
    if committed:
        check("cut after %d writes: a commit that answered ok is there" % k, every, values[:3])
check("the transaction was cut at least once", cuts > 0)
check("the uncut run commits", rc == 0 and out[-1] == "ok", out[-3:])

# 4. Histories across runs.
root = fresh("history")
rc, out = run(root, ["history email add abc", "history email add Abc", "history email add ab",
                     "history email add abc"])
check("history adds", out == ["ok"] * 4, out)
rc, out = run(root, ["history email predict ab", "history email predict x",
                     "history other predict a"])
check("predicted in the next run", out == ["abc", "ab", "end 2", "end 0", "end 0"], out)

# 5. One transaction over the default store and the bookmarks, cut at every write.
BOTH = ["set browser:before int 1", "set mark:folders..1.title string Old", "tx open"] + \
       ["tx set browser:b.k%02d int %d" % (i, i) for i in range(10)] + \
       ["tx set mark:folders..1.title string New"] + \
       ["tx set mark:bookmark..1..%d.title string m%d" % (i, i) for i in range(1, 5)] + \
       ["tx commit"]
BOTH_READ = ["get browser:b.k%02d" % i for i in range(10)] + \
            ["get mark:folders..1.title", "get mark:totalBookmarks"] + \
            ["get mark:bookmark..1..%d.title" % i for i in range(1, 5)] + ["get browser:before"]
ALL = ["browser:b.k%02d int %d" % (i, i) for i in range(10)] + \
      ["mark:folders..1.title string New", "mark:totalBookmarks int 4"] + \
      ["mark:bookmark..1..%d.title string m%d" % (i, i) for i in range(1, 5)]
NONE = ["browser:b.k%02d undefined" % i for i in range(10)] + \
       ["mark:folders..1.title string Old", "mark:totalBookmarks int 0"] + \
       ["mark:bookmark..1..%d.title undefined" % i for i in range(1, 5)]
both_cuts = 0
for k in range(1, 4000):
    root = fresh("both")
    rc, out = run(root, BOTH, cut=k)
    if rc == 0:
        break
    before_ok = len(out) >= 2 and out[:2] == ["ok", "ok"]
    rc2, back = run(root, BOTH_READ)
    if not before_ok:
        continue  # cut before the transaction began
    both_cuts += 1
    values = back[:-1]
    check("both stores, cut after %d writes: all or none" % k, values in (ALL, NONE),
          [x for x in values if x not in ALL][:4])
    if len(out) == len(BOTH) and out[-1] == "ok":
        check("both stores, cut after %d writes: a commit that answered ok is there" % k,
              values == ALL, values[:3])
    rc3, again = run(root, BOTH_READ)
    check("both stores, cut after %d writes: the same in a later run" % k, again == back,
          again[:3])
check("the transaction across stores was cut at least once", both_cuts > 0)
check("the uncut transaction across stores commits", rc == 0 and out[-1] == "ok", out[-3:])
rc, back = run(root, BOTH_READ + ["list config:pending"])
check("the uncut transaction across stores reads back", back[:len(ALL)] == ALL, back[:3])
check("nothing stays staged", back[-1] == "end 0", back[-3:])

# 6. Symbolic links in the root pointing out of it are never followed: a link is not read in
#    (a file: URL of its name is refused with 39), and a store file whose name a link takes is
#    not written through it (the run reports the failed save; the target keeps its bytes).
root = fresh("links")
outside = fresh("outside")
with open(os.path.join(outside, "secret"), "wb") as f:
    f.write(b"outside bytes\n")
with open(os.path.join(outside, "db"), "wb") as f:
    f.write(b"keep")
os.symlink(os.path.join(outside, "secret"), os.path.join(root, "secret"))
os.symlink(os.path.join(outside, "db"), os.path.join(root, "NqConfigT.db"))
p = subprocess.run([BROWSE, "fetch", "file:///sys/secret", "--store", root], capture_output=True,
                   text=True, errors="replace", timeout=120)
check("a linked file is not served", "outside bytes" not in p.stdout and
      p.stdout.startswith("status 39"), p.stdout[:200])
script = os.path.join(TMP, "script")
with open(script, "w") as f:
    f.write("set browser:linked string y\n")
p = subprocess.run([BROWSE, "config", "--root", root, "--script", script], capture_output=True,
                   text=True, errors="replace", timeout=120)
check("a save through a link fails", p.returncode != 0 and "cannot write" in p.stderr,
      "%d %s" % (p.returncode, p.stderr[:200]))
for name, data in (("secret", b"outside bytes\n"), ("db", b"keep")):
    with open(os.path.join(outside, name), "rb") as f:
        check("the link's target %s keeps its bytes" % name, f.read() == data)
for name in ("secret", "NqConfigT.db"):
    check("the link %s stays a link" % name, os.path.islink(os.path.join(root, name)))
check("nothing new outside", sorted(os.listdir(outside)) == ["db", "secret"],
      os.listdir(outside))

shutil.rmtree(TMP, ignore_errors=True)
for f in failures:
    print("FAIL", f)
print("cuts tried: %d, across stores: %d" % (cuts, both_cuts))
sys.exit(1 if failures else 0)
