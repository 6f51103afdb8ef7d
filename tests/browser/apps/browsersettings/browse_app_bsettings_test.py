#!/usr/bin/env python3
"""browse app bsettings: the browser settings over a configuration that browse config wrote
and reads back.

The first screen lists the five groups; the look and feel page shows a stored scroll step of
5 as "Single line"; the images page checks the stored option, and the key 2 chooses the
second one, which browse config then reads back and a second run shows checked. Back on the
first screen ends the settings and answers the request.

usage: browse_app_bsettings_test.py BROWSE"""
import os
import subprocess
import sys
import tempfile

BROWSE = sys.argv[1]
failures = []


def run(args):
    p = subprocess.run([BROWSE] + args, capture_output=True, text=True, errors="replace",
                       timeout=60)
    if p.returncode != 0 or "Sanitizer" in p.stderr or "runtime error" in p.stderr or \
            "assertions" in p.stderr:
        failures.append("%s: status %d: %s" % (args, p.returncode, p.stderr))
    return p.stdout.splitlines()


def script(tmp, name, lines):
    path = os.path.join(tmp, name)
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    return path


def expect(what, lines, wanted, unwanted=()):
    for w in wanted:
        if w not in lines:
            failures.append("%s: no line %r in %r" % (what, w, lines))
    for u in unwanted:
        if u in lines:
            failures.append("%s: line %r" % (what, u))


with tempfile.TemporaryDirectory() as tmp:
    root = os.path.join(tmp, "root")
    os.mkdir(root)
    run(["config", "--root", root, "--script",
         script(tmp, "put", ["set browser:scroll.pixels int 5",
                             "set browser:disable.images string 0"])])
    cases = [
        # what, path, keys, lines expected, lines not expected
        ("first screen", "", [],
         ["T bsettings title Settings", "T bsettings depth 1", "T row 0 Multimedia|",
          "T row 1 Look & feel|", "T row 2 Security|", "T row 3 Certificates|",
          "T row 4 Advanced|"], []),
        ("opened by keys", "", ["key down", "wait 100", "key select", "wait 300"],
         ["T bsettings title Look & feel", "T bsettings depth 2",
          "T row 4 Scroll step|Single line"], []),
        ("stored option", "browser:disable.images", [],
         ["T bsettings title Images", "T option 0 Show images on",
          "T option 1 Don't show images off"], []),
        ("choice", "browser:disable.images", ["key 2", "wait 300"],
         ["T response bsettings 1"], []),
        ("choice kept", "browser:disable.images", [],
         ["T option 0 Show images off", "T option 1 Don't show images on"], []),
        ("back on the first screen", "", ["key back", "wait 300"],
         ["T response bsettings 1"], []),
    ]
    for i, (what, path, keys, wanted, unwanted) in enumerate(cases):
        args = ["app", "bsettings", "--root", root]
        if path:
            args += ["--path", path]
        if keys:
            args += ["--keys", script(tmp, "keys%d" % i, keys), "--out", tmp]
        expect(what, run(args), wanted, unwanted)
    got = run(["config", "--root", root, "--script",
               script(tmp, "get", ["get browser:disable.images"])])
    expect("stored", got, ["browser:disable.images string 1"])

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("browse app bsettings: all cases passed")
