#!/usr/bin/env python3
"""browse config --root: the default namespaces kept in the tree database below the root.

1. A run sets 50 keys in each default namespace; the next run reads every one back and lists
   each namespace's children in name order.
2. With the database file cut to half its length, the next run starts with an empty store that
   takes and gives back a new key (no crash).
3. A transaction of 20 key writes cut after the K-th write of the file layer, for every K until
   the script runs through: the next run reads all 20 keys or none.
4. Entry histories persist across runs: the newest entry first, case-sensitive prefixes.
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

shutil.rmtree(TMP, ignore_errors=True)
for f in failures:
    print("FAIL", f)
print("cuts tried: %d" % cuts)
sys.exit(1 if failures else 0)
