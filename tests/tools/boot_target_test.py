#!/usr/bin/env python3
"""The build's "boot" target, which ./handset boot builds alone: its steps (as ninja lists them for
the build tree) make the system image, the default flash and SD images with their format stamps
and the image tools that keep the run's copies across rebuilds, and compile or link no test,
fuzz target or benchmark.

usage: boot_target_test.py BUILD"""
import os
import re
import subprocess
import sys

BUILD = sys.argv[1]
SOURCE = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
failures = []


def commands(*target):
    p = subprocess.run(["ninja", "-C", BUILD, "-t", "commands"] + list(target),
                       capture_output=True, text=True, timeout=120)
    return p.returncode, p.stdout + p.stderr


rc, boot = commands("boot")
if rc != 0:
    failures.append("no boot target: " + boot.strip()[-300:])
else:
    for what, pattern in (("the system image", r"-o bin/jcrvl\b"),
                          ("nandimg", r"-o bin/nandimg\b"), ("czpack", r"-o bin/czpack\b"),
                          ("the default flash image", r"nandimg mkfs \S*/images/nand\.img"),
                          ("its format stamp", r"nandimg stamp \S*/images/nand\.img \S*/nand\.img\.format"),
                          ("the SD image and its stamp", r"make-sd-image \S*/images/sd\.img 32 \S*/sd\.img\.format")):
        if not re.search(pattern, boot):
            failures.append("the boot target does not make " + what)
    extra = sorted(set(re.findall(r"-o (bin/\S*(?:_test|fuzz_|bench_)\S*)", boot) +
                       re.findall(r"\s(%s/(?:tests|bench)/\S+\.cpp)" % re.escape(SOURCE), boot)))
    if extra:
        failures.append("the boot target builds tests or benchmarks: %s" % extra[:10])
    _, everything = commands()
    print("boot target: %d of the build's %d steps" % (boot.count("\n"), everything.count("\n")))

for f in failures:
    print("FAIL " + f)
print("boot_target_test:", "%d failure(s)" % len(failures) if failures else "passed")
sys.exit(1 if failures else 0)
