#!/usr/bin/env python3
"""browse alert: alerts across restarts and runs on the fake clock, the shipped policy map's show
requests, and posting and removing cut at every write.

1. An alert posted with "expires 90" is still listed after a restart and in the next run; after
   "wait 90000" (counted from the post) it prints "removed ID" and is gone from the list.
2. A new high-level message alert under a "HIGH" application gets no show request (the shipped
   map gives it a device timer only); the application going "MEDIUM" shows it (full section:
   notify), a low-level sent-message alert is shown at once.
3. Posts and removals cut after the K-th write, for every K until the script runs through: the
   next run lists every alert whose post answered before the cut and that was not removed, and
   nothing that was never posted.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

BROWSE = sys.argv[1]
TMP = tempfile.mkdtemp(prefix="browse_alert.")
failures = []


def run(root, lines, cut=None):
    script = os.path.join(TMP, "script")
    with open(script, "w") as f:
        f.write("\n".join(lines) + "\n")
    cmd = [BROWSE, "alert", "--root", root, "--script", script]
    if cut is not None:
        cmd += ["--fail-after-writes", str(cut)]
    p = subprocess.run(cmd, capture_output=True, text=True, errors="replace", timeout=60)
    if p.returncode not in (0, 3) or "Sanitizer" in p.stderr or "runtime error" in p.stderr:
        failures.append("browse alert %s: status %d\n%s" % (lines, p.returncode, p.stderr))
    return p.returncode, p.stdout.splitlines()


def listed(out):
    return [l for l in out if l.startswith("alert ") and len(l.split()) >= 5]


def check(what, ok, detail=""):
    if not ok:
        failures.append("%s %s" % (what, detail))


def fresh(name):
    root = os.path.join(TMP, name)
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    return root


# 1. Expiry across a restart and a second run.
root = fresh("expiry")
rc, out = run(root, ["post BROWSER net LOW kept expires 90", "restart", "list"])
check("post", out[0] == "alert 1", out)
check("listed after restart", "alert 1 BROWSER 1 kept" in out, out)
rc, out = run(root, ["list", "wait 89999", "list", "wait 1", "list"])
check("listed in the next run", out[:2] == ["alert 1 BROWSER 1 kept", "end 1"], out)
check("kept before its time", out[2:5] == ["ok", "alert 1 BROWSER 1 kept", "end 1"], out)
check("removed at 90000 ms", out[5:] == ["removed 1", "ok", "end 0"], out)

# 2. The shipped map.
root = fresh("policy")
rc, out = run(root, ["app HIGH", "post MSG-NEW push HIGH new", "app MEDIUM",
                     "post MSG-SENT push LOW sent"])
check("HIGH application: no show", out[:2] == ["ok", "alert 1"], out)
check("MEDIUM application: shown", out[2:4] == ["show 1", "ok"], out)
check("sent message shown", out[4:] == ["show 2", "alert 2"], out)

# 3. Cut at every write.
SCRIPT = ["post X s LOW a", "post X s MEDIUM b expires 600", "post Y s HIGH c combo",
          "remove 1", "post X s LOW d", "post Y s LOW e combo", "remove 2", "post X s LOW f"]
cuts = 0
for k in range(1, 400):
    root = fresh("cut")
    rc, out = run(root, SCRIPT, cut=k)
    answers = [l for l in out if l.startswith(("alert ", "ok", "fail"))]
    committed, posted, combo = set(), set(range(1, 20)), None
    for n, op in enumerate(SCRIPT):
        # The operation that the cut stopped (the last answered one, or the first unanswered
        # one) may have happened or not: what it removes is no longer counted on.
        stopped = rc == 3 and n >= len(answers) - 1
        answer = answers[n] if n < len(answers) else None
        if op.endswith("combo") and combo is not None and (answer or stopped):
            committed.discard(combo)
        if op.startswith("remove") and (answer == "ok" or stopped):
            committed.discard(int(op.split()[1]))
        m = re.match(r"alert (\d+)$", answer or "")
        if m:
            committed.add(int(m.group(1)))
            if op.endswith("combo"):
                combo = int(m.group(1))
        if answer is None:
            break
    rc2, out2 = run(root, ["list"])
    got = {int(l.split()[1]) for l in listed(out2)}
    check("cut after write %d: committed alerts listed" % k, committed <= got,
          "%s %s %s" % (sorted(committed), sorted(got), out))
    check("cut after write %d: only posted alerts" % k, got <= posted, sorted(got))
    if rc == 0:
        check("whole run", got == {4, 5, 6}, sorted(got))
        break
    cuts += 1
check("cuts", cuts > 5, cuts)

shutil.rmtree(TMP, ignore_errors=True)
for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
