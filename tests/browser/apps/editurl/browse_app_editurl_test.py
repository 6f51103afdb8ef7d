#!/usr/bin/env python3
"""browse app editurl: the URL entry screen asked for as the bookmark editor asks.

A request with a URL, a title and a limit shows the URL's scheme in the label and its rest in
the editor, with the limit capped at 32767 (1024 without one) and the editor's limit that less
the scheme; Cancel (first in the menu of the right soft key, OK being the left one) answers
the request without "url".

usage: browse_app_editurl_test.py BROWSE"""
import os
import subprocess
import sys
import tempfile

BROWSE = sys.argv[1]
failures = []


def run(args, keys):
    with tempfile.TemporaryDirectory() as tmp:
        script = os.path.join(tmp, "keys")
        with open(script, "w") as f:
            f.write("\n".join(keys) + "\n")
        p = subprocess.run([BROWSE, "app", "editurl"] + args + ["--keys", script, "--out", tmp],
                           capture_output=True, text=True, errors="replace", timeout=60)
    if p.returncode != 0 or "Sanitizer" in p.stderr or "runtime error" in p.stderr:
        failures.append("%s: status %d: %s" % (args, p.returncode, p.stderr))
    return p.stdout.splitlines()


cases = [
    (["--url", "https://www.a.com/x", "--title", "Edit", "--max", "40000"],
     ["T editurl title Edit", "T editurl scheme https://", "T editurl text www.a.com/x",
      "T editurl limit 32767 32759"]),
    ([], ["T editurl scheme http://", "T editurl text ", "T editurl limit 1024 1017"]),
]
for args, expected in cases:
    out = run(args, ["key soft2", "wait 300", "key select", "wait 300"])
    for line in expected:
        if line not in out:
            failures.append("%s: no line %r in %s" % (args, line, out))
    if not out or out[-1] != "T response editurl 1 no-url":
        failures.append("%s: Cancel answered %s" % (args, out[-1:] if out else out))

for f in failures:
    print("FAIL:", f)
print("%d passed, %d failed" % (0 if failures else 1, 1 if failures else 0))
sys.exit(1 if failures else 0)
