#!/usr/bin/env python3
"""browse app bookmarks: the bookmark form asked to add a page, over a store that browse
bookmark wrote and reads back.

The form shows the title, the URL without "http://" (another scheme whole) and the root's
name; Move is active only when the root holds a folder. Cancel (the back key) asks "Abandon
changes?" and Yes closes the form: the caller is answered without an item and the store still
lists only what browse bookmark put there.

Saving: Rename from the menu (after Edit Url), a letter typed into the name prompt (two presses of 2 give "b"),
the prompt's OK, the form's OK and the notice's OK (each the left soft key); the
caller is answered with the item, and a second run (browse app bookmark: and browse bookmark)
lists it from the files under the root. A second form run adding the same page name makes a
second bookmark under the longer name, after the first (position 32).

usage: browse_app_bookmarks_test.py BROWSE"""
import os
import subprocess
import sys
import tempfile

BROWSE = sys.argv[1]
failures = []


def run(args, lines=None):
    p = subprocess.run([BROWSE] + args, capture_output=True, text=True, errors="replace",
                       timeout=60)
    if p.returncode != 0 or "Sanitizer" in p.stderr or "runtime error" in p.stderr or \
            "assertions" in p.stderr:
        failures.append("%s: status %d: %s" % (args, p.returncode, p.stderr))
    return p.stdout.splitlines()


def store(root, *ops):
    with tempfile.NamedTemporaryFile("w", suffix=".script", delete=False) as f:
        f.write("\n".join(ops) + "\n")
    try:
        return run(["bookmark", "--root", root, "--script", f.name])
    finally:
        os.unlink(f.name)


def form(root, args, keys):
    with tempfile.TemporaryDirectory() as tmp:
        script = os.path.join(tmp, "keys")
        with open(script, "w") as f:
            f.write("\n".join(keys) + "\n")
        return run(["app", "bookmarks", "--root", root] + args + ["--keys", script, "--out",
                                                                   tmp])


with tempfile.TemporaryDirectory() as work:
    cases = [
        # name, with a folder in the root, arguments, lines expected
        ("http page, no folder", False,
         ["--title", "Page", "--url", "http://a.example/p", "--vars", "a=1&b=2"],
         ["T bookmarks mode 3", "T bookmarks name Page", "T bookmarks url a.example/p",
          "T bookmarks folder Bookmarks", "T softkey 3 Move disabled"]),
        ("https page, a folder", True, ["--title", "Secure", "--url", "https://b.example/"],
         ["T bookmarks name Secure", "T bookmarks url https://b.example/",
          "T softkey 3 Move enabled"]),
    ]
    for i, (name, folder, args, expected) in enumerate(cases):
        root = os.path.join(work, "root%d" % i)
        os.mkdir(root)
        before = store(root, "folder 0 Work", "list 0") if folder else store(root, "list 0")
        listed = [line for line in before if line.startswith("item ")]
        out = form(root, args, ["key back", "wait 300", "key soft1", "wait 3000"])
        for line in expected:
            if line not in out:
                failures.append("%s: no line %r in %s" % (name, line, out))
        if not out or out[-1] != "T response bookmarks 1":
            failures.append("%s: the cancelled form answered %s" % (name, out[-1:]))
        after = [line for line in store(root, "list 0") if line.startswith("item ")]
        if after != listed:
            failures.append("%s: the store changed: %s, was %s" % (name, after, listed))
    # Saving through the name prompt, read back by later runs.
    root = os.path.join(work, "saved")
    os.mkdir(root)
    save_keys = ["key soft2", "wait 300", "key down", "key select", "wait 300", "key 2", "key 2",
                 "wait 1500", "key soft1", "wait 500", "key soft1", "wait 500", "key soft1",
                 "wait 3000"]
    runs = [("My page", "http://a.example/p", "My pageb"),
            ("My pageb", "http://a.example/q", "My pagebb")]
    rows = []
    for n, (title, url, saved) in enumerate(runs):
        out = form(root, ["--title", title, "--url", url], save_keys)
        if not out or out[-1] != "T response bookmarks 1 item " + saved:
            failures.append("save %d: the form answered %s" % (n, out[-1:]))
        rows.append("T row %d page bookmark:#%d %s" % (n, n + 1, saved))
        listed = [line for line in run(["app", "bookmark:", "--root", root])
                  if line.startswith("T row ")]
        if listed != rows:
            failures.append("save %d: the folder lists %s, not %s" % (n, listed, rows))
    items = [line for line in store(root, "list 0") if line.startswith("item ")]
    expected = ["item 1 0 0 0 My pageb http://a.example/p",
                "item 2 0 32 0 My pagebb http://a.example/q"]
    if items != expected:
        failures.append("the store lists %s, not %s" % (items, expected))
    p = subprocess.run([BROWSE, "app", "bookmarks", "--title", "x"], capture_output=True,
                       text=True)
    if p.returncode != 2:
        failures.append("no --root: status %d" % p.returncode)

for f in failures:
    print("FAIL:", f)
print("%d passed, %d failed" % (0 if failures else 1, 1 if failures else 0))
sys.exit(1 if failures else 0)
