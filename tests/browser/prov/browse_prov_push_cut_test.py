#!/usr/bin/env python3
"""browse prov push --root: a pushed provisioning document's commit, cut at every write.

A first document (NETWPIN, its HMAC-SHA1 made by Python's hmac over the WBXML bytes) applies a
logical proxy and an access point; a second one adds another of each. The second push is cut
after the K-th write of the file layer for every K until it runs through; each time the next
read sees the first document's settings alone or both documents' settings whole, never a mix,
and a push that reported "Update complete." is there.
"""
import hashlib
import hmac
import os
import shutil
import subprocess
import sys
import tempfile

BROWSE = sys.argv[1]
TMP = tempfile.mkdtemp(prefix="browse_prov_push_cut.")
failures = []
TYPE = "application/vnd.wap.connectivity-wbxml"


def s(text):
    return b"\x03" + text.encode() + b"\x00"


def parm(name, value):
    return b"\x87\x05" + s(name) + b"\x06" + s(value) + b"\x01"


def characteristic(kind, body):
    return b"\xc6\x50" + s(kind) + b"\x01" + body + b"\x01"


def document(n):
    proxy = characteristic("PXLOGICAL", characteristic("PXPHYSICAL", parm("PHYSICAL-PROXY-ID", "P%d" % n)
                                                       + parm("PXADDR", "10.0.0.%d" % n))
                           + parm("PROXY-ID", "proxy-%d" % n) + parm("NAME", "Operator %d" % n))
    nap = characteristic("NAPDEF", parm("NAPID", "NAP%d" % n) + parm("NAME", "Access %d" % n)
                         + parm("NAP-ADDRESS", "apn%d.example" % n))
    return b"\x03\x0b\x6a\x00\xc5\x45" + s("1.0") + b"\x01" + proxy + nap + b"\x01"


def run(args, root, cut=None):
    # The verb's words first ("config", or "prov push"), then the options.
    verb = 2 if args[0] == "prov" else 1
    cmd = [BROWSE] + args[:verb] + ["--root", root] + args[verb:]
    if cut is not None:
        cmd[verb + 1:verb + 1] = ["--fail-after-writes", str(cut)]
    p = subprocess.run(cmd, capture_output=True, text=True, errors="replace", timeout=120)
    if "Sanitizer" in p.stderr or "runtime error" in p.stderr:
        failures.append("%s: %s" % (cmd, p.stderr))
    return p.returncode, p.stdout.splitlines()


def push(root, n, cut=None):
    path = os.path.join(TMP, "doc%d.wbxml" % n)
    data = document(n)
    with open(path, "wb") as f:
        f.write(data)
    mac = hmac.new(b"1234", data, hashlib.sha1).hexdigest()
    rc, out = run(["prov", "push", "--content-type", "%s; sec=0; mac=%s" % (TYPE, mac), path],
                  root, cut)
    if rc not in (0, 1, 3):
        failures.append("push %d: status %d" % (n, rc))
    return rc, out


def config(root, lines):
    script = os.path.join(TMP, "script")
    with open(script, "w") as f:
        f.write("\n".join(lines) + "\n")
    return run(["config", "--script", script], root)[1]


KEYS = ["browser:pxlogical..%d.proxy-id" % i for i in (0, 1)] + \
       ["browser:pxlogical..%d.name" % i for i in (0, 1)] + \
       ["phone:napdef..%d.napid" % i for i in (0, 1)] + \
       ["phone:napdef..%d.nap-address" % i for i in (0, 1)]


def read(root):
    return config(root, ["get " + k for k in KEYS])


def check(what, ok, detail=""):
    if not ok:
        failures.append("%s %s" % (what, detail))


base = os.path.join(TMP, "base")
os.makedirs(base)
config(base, ["set phone:prov.network.pin data 31323334"])
rc, out = push(base, 1)
check("the first document applies", rc == 0 and "result Update complete." in out, out)
old = read(base)
check("the first document's settings", "browser:pxlogical..0.proxy-id string proxy-1" in old
      and "browser:pxlogical..1.proxy-id undefined" in old, old)

whole = os.path.join(TMP, "whole")
shutil.copytree(base, whole)
rc, out = push(whole, 2)
check("the second document applies", rc == 0, out)
new = read(whole)
check("both documents' settings", "browser:pxlogical..1.proxy-id string proxy-2" in new
      and "phone:napdef..1.napid string NAP2" in new, new)

cuts = 0
for k in range(1, 1000):
    root = os.path.join(TMP, "cut")
    shutil.rmtree(root, ignore_errors=True)
    shutil.copytree(base, root)
    rc, out = push(root, 2, cut=k)
    if rc == 0:
        break
    cuts += 1
    back = read(root)
    check("cut after %d writes: old or new, whole" % k, back in (old, new), back)
    if "result Update complete." in out:
        check("cut after %d writes: a completed update is there" % k, back == new, back)
check("the push was cut at least once", cuts > 0)
check("the uncut push completes", rc == 0, out)

shutil.rmtree(TMP, ignore_errors=True)
if failures:
    print("\n".join(str(f) for f in failures[:20]))
    sys.exit(1)
print("%d cuts, each read back whole" % cuts)
