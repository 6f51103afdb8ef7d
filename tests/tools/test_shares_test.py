#!/usr/bin/env python3
"""CTest's processor slots: every test of the build takes its measured share of the processors
(boot tests two processors' worth, unmeasured tests one, none more than two processors, which
is all a two-processor machine has); tools/test-shares measures a processor-bound and a waiting
test of a small test folder, keeps a failing test's status and a signal's death, keeps the lines
of tests that did not run and puts the folder's test files back as they were.

usage: test_shares_test.py ROOT BUILD
       test_shares_test.py --spin SECONDS | --sleep SECONDS | --exit STATUS | --die"""
import json
import math
import os
import signal
import subprocess
import sys
import tempfile
import time

if len(sys.argv) == 3 and sys.argv[1] == "--spin":
    while time.process_time() < float(sys.argv[2]):
        pass
    sys.exit(0)
if len(sys.argv) == 3 and sys.argv[1] == "--sleep":
    time.sleep(float(sys.argv[2]))
    sys.exit(0)
if len(sys.argv) == 3 and sys.argv[1] == "--exit":
    sys.exit(int(sys.argv[2]))
if len(sys.argv) == 2 and sys.argv[1] == "--die":
    os.kill(os.getpid(), signal.SIGTERM)

ROOT, BUILD = sys.argv[1], sys.argv[2]
TOOL = os.path.join(ROOT, "tools", "test-shares")
failures = []


def check(name, ok, detail=""):
    if not ok:
        failures.append("%s %s" % (name, detail))


def per_processor():
    with open(os.path.join(BUILD, "CMakeCache.txt")) as f:
        for line in f:
            if line.startswith("HANDSET_SLOTS_PER_PROCESSOR:"):
                return int(line.split("=", 1)[1])
    raise SystemExit("HANDSET_SLOTS_PER_PROCESSOR is not in the build's cache")


def share_lines(path):
    lines = {}
    with open(path) as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                fields = line.split()
                lines[fields[0]] = fields
    return lines


# The build's tests, as CTest reads them.
per = per_processor()
shown = json.loads(subprocess.run(["ctest", "--show-only=json-v1"], cwd=BUILD, check=True,
                                  capture_output=True, text=True).stdout)
stored = share_lines(os.path.join(ROOT, "tests", "test-shares.txt"))
for t in shown["tests"]:
    props = {p["name"]: p["value"] for p in t.get("properties", [])}
    groups = props.get("RESOURCE_GROUPS")
    if not groups or len(groups) != 1 or len(groups[0]["requirements"]) != 1 \
            or groups[0]["requirements"][0][".type"] != "procs":
        check("one group of procs", False, "%s: %r" % (t["name"], groups))
        continue
    slots = groups[0]["requirements"][0]["slots"]
    if props.get("PROCESSORS") == 2:
        want = 2 * per
    elif t["name"] in stored:
        want = min(max(int(stored[t["name"]][1]), 1), 2 * per)
    else:
        want = per
    check("slots", slots == want, "%s: %d, not %d" % (t["name"], slots, want))
    check("two processors at most", slots <= 2 * per, t["name"])

# The tool on a test folder of its own.
with tempfile.TemporaryDirectory(prefix="test-shares-") as work:
    me = os.path.abspath(__file__)
    testfile = os.path.join(work, "CTestTestfile.cmake")
    sub = os.path.join(work, "sub")
    os.mkdir(sub)
    subfile = os.path.join(sub, "CTestTestfile.cmake")
    with open(testfile, "w") as f:
        f.write('add_test([=[spin]=] "%s" "%s" "--spin" "1.0")\n' % (sys.executable, me))
        f.write('add_test([=[sleepy]=] "%s" "%s" "--sleep" "1.0")\n' % (sys.executable, me))
        f.write('subdirs("sub")\n')
    with open(subfile, "w") as f:
        f.write('add_test([=[fails]=] "%s" "%s" "--exit" "3")\n' % (sys.executable, me))
        f.write('add_test([=[dies]=] "%s" "%s" "--die")\n' % (sys.executable, me))
    before = {p: open(p).read() for p in (testfile, subfile)}
    out = os.path.join(work, "shares.txt")
    with open(out, "w") as f:
        f.write("# kept\nnot_run 4 1.00 2.50 10\nspin 1 0.00 1.00 10\n")
    p = subprocess.run([TOOL, "--out", out, work, "-j4"], capture_output=True, text=True,
                       timeout=120)
    check("ctest's status", p.returncode != 0, p.stdout)
    check("a failing test fails", "fails (Failed)" in p.stdout, p.stdout)
    check("a killed test fails", "dies (" in p.stdout and "dies (Passed)" not in p.stdout,
          p.stdout)
    check("a passing test passes", "spin" in p.stdout and "sleepy" in p.stdout
          and p.stdout.count("Passed") == 2, p.stdout)
    for path, text in before.items():
        check("test file put back", open(path).read() == text, path)
    lines = share_lines(out)
    check("lines kept and measured", sorted(lines) == ["dies", "fails", "not_run", "sleepy",
                                                         "spin"], sorted(lines))
    check("a line not run stays", lines.get("not_run") == ["not_run", "4", "1.00", "2.50", "10"],
          lines.get("not_run"))
    if "spin" in lines and "sleepy" in lines:
        # A busy machine stretches the spin's wall time: its slots follow its own figures, and
        # its share of a processor stays far above the sleeper's.
        _, slots, cpu, wall, _ = lines["spin"]
        check("spin's processor time", float(cpu) >= 0.95, lines["spin"])
        want = max(1, math.ceil(float(cpu) / float(wall) * 10 - 0.01))
        check("spin's slots", int(slots) == want, "%s: want %d" % (lines["spin"], want))
        spin_share = float(cpu) / float(wall)
        _, slots, cpu, wall, _ = lines["sleepy"]
        check("sleepy's wall time", float(wall) >= 1.0, lines["sleepy"])
        check("sleepy's slots", slots == "1" and float(cpu) < 0.5, lines["sleepy"])
        # A loaded machine gives the spin a fifth of a processor and the sleeper's start-up a
        # tenth of a second: twice is far enough apart to tell spinning from sleeping.
        check("spin's share above the sleeper's", spin_share > 2 * float(cpu) / float(wall),
              (lines["spin"], lines["sleepy"]))

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
