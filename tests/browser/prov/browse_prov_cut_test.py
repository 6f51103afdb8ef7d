#!/usr/bin/env python3
"""browse prov --root: a provisioning session's commit over the tree-database store, cut.

A first run commits ten provisioned values; a second session writes ten new values to the same
names and commits, cut after the K-th write of the file layer for every K until it runs
through. The next run reads all ten old values or all ten new ones, never a mix, and a commit
that answered ok is there.
"""
import os
import shutil
import subprocess
import sys
import tempfile

BROWSE = sys.argv[1]
TMP = tempfile.mkdtemp(prefix="browse_prov_cut.")
failures = []

NAMES = ["pxl1proxy-id", "pxl1name", "pxl1startpage", "pxl1pxp0physical-proxy-id",
         "pxl1pxp0pxaddr", "pxl1pxp0pxaddr-fqdn", "pxl1d0", "bot0provurl", "pxl1ppgauth-type",
         "pxl1x-klvn-autosia"]
OLD = ["proxy-old", "OldOp", "http://old.example/", "phys-old", "10.0.0.1", "old.example",
       "old.net", "http://old.example/prov", "HTTP-BASIC", "0"]
NEW = ["proxy-new", "NewOp", "http://new.example/", "phys-new", "10.0.0.2", "new.example",
       "new.net", "http://new.example/prov", "HTTP-DIGEST", "1"]


def run(root, lines, cut=None):
    script = os.path.join(TMP, "script")
    with open(script, "w") as f:
        f.write("\n".join(lines) + "\n")
    cmd = [BROWSE, "prov", "--root", root, "--script", script]
    if cut is not None:
        cmd += ["--fail-after-writes", str(cut)]
    p = subprocess.run(cmd, capture_output=True, text=True, errors="replace", timeout=120)
    if p.returncode not in (0, 3) or "Sanitizer" in p.stderr or "runtime error" in p.stderr:
        failures.append("browse prov %s...: status %d\n%s" % (lines[:2], p.returncode, p.stderr))
    return p.returncode, p.stdout.splitlines()


def check(what, ok, detail=""):
    if not ok:
        failures.append("%s %s" % (what, detail))


def writes(values):
    return ["write %s %s" % (n, v) for n, v in zip(NAMES, values)] + ["commit"]


READ = ["read %s" % n for n in NAMES]
base = os.path.join(TMP, "base")
os.makedirs(base)
rc, out = run(base, writes(OLD))
check("the first session commits", rc == 0 and out[:11] == ["ok"] * 11, out)
rc, old = run(base, READ)
check("the first session's values are read back", old == ["value %s" % v for v in OLD], old)

whole = os.path.join(TMP, "whole")
shutil.copytree(base, whole)
rc, out = run(whole, writes(NEW))
check("the second session commits", rc == 0 and out[:11] == ["ok"] * 11, out)
rc, new = run(whole, READ)
check("the second session's values are read back", new == ["value %s" % v for v in NEW], new)

cuts = 0
for k in range(1, 5000):
    root = os.path.join(TMP, "cut")
    shutil.rmtree(root, ignore_errors=True)
    shutil.copytree(base, root)
    rc, out = run(root, writes(NEW), cut=k)
    if rc == 0:
        break
    cuts += 1
    rc2, back = run(root, READ)
    check("cut after %d writes: old or new, whole" % k, back in (old, new), back)
    if len(out) >= 11 and out[10] == "ok":
        check("cut after %d writes: a commit that answered ok is there" % k, back == new, back)
check("the commit was cut at least once", cuts > 0)
check("the uncut run commits", rc == 0 and out[10] == "ok", out)

shutil.rmtree(TMP, ignore_errors=True)
if failures:
    print("\n".join(failures[:20]))
    sys.exit(1)
print("%d cuts, each read back whole" % cuts)
