#!/usr/bin/env python3
"""browse app bmenu driven by keys: the menu's entries for a page and for none, the left soft
key's entry, an entry of the overflow menu, a submenu opened and left again, a nested submenu,
and the notice of a command that finds no page."""
import os
import subprocess
import sys
import tempfile

BROWSE = sys.argv[1]
DOWN6 = ["key down"] * 6


def run(args, keys):
    with tempfile.TemporaryDirectory() as tmp:
        script = os.path.join(tmp, "keys")
        with open(script, "w") as f:
            f.write("\n".join(keys) + "\n")
        p = subprocess.run([BROWSE, "app", "bmenu"] + args + ["--keys", script, "--out", tmp],
                           capture_output=True, text=True, errors="replace", timeout=60)
    if p.returncode != 0 or "assertions" in p.stderr:
        print(f"FAIL: browse app bmenu {args}: {p.returncode} {p.stderr}")
        return None
    return [l for l in p.stdout.splitlines() if l.startswith("T ")]


def main():
    failed = 0
    page = ["--url", "http://a.example/p", "--title", "Page"]
    cases = [
        # (what, args, keys, lines wanted in order, lines not wanted)
        ("entries without a page", [], [],
         ["T bmenu entry 0 Bookmarks visible enabled", "T bmenu entry 0 Saved Pages hidden enabled",
          "T bmenu entry 1 Set Homepage hidden enabled", "T bmenu entry 2 Clear Cache visible enabled",
          "T bmenu entry 0 Exit visible enabled"], []),
        ("entries with a page", page + ["--forward", "--saved"], [],
         ["T bmenu entry 0 Saved Pages visible enabled", "T bmenu entry 1 Forward visible enabled",
          "T bmenu entry 1 Set Homepage visible enabled"], []),
        ("left soft key", page, ["key soft1", "wait 300"],
         ["T service picker-bookmarks bookmark:#0"], []),
        ("overflow menu", page, ["key soft2", "wait 300", "key select", "wait 300"],
         ["T service bookmarks -"], ["T dialog"]),
        ("submenu More", page,
         ["key soft2", "wait 300"] + DOWN6 + ["key select", "wait 300", "key select", "wait 300"],
         ["T engine reload"], []),
        ("submenu left again", page,
         ["key soft2", "wait 300"] + DOWN6 + ["key select", "wait 300", "key left", "wait 300",
                                              "key down", "key select", "wait 300"],
         ["T service NqBrowserInvocationService internal:exit"], ["T engine"]),
        ("nested submenu Privacy", page,
         ["key soft2", "wait 300"] + DOWN6 + ["key select", "wait 300"] + ["key down"] * 5 +
         ["key select", "wait 300", "key select", "wait 300"],
         ["T reset 1"], []),
        ("no page to bookmark", [], ["key soft2", "wait 300", "key select", "wait 300"],
         ["T dialog Page could not be marked"], ["T service bookmarks"]),
    ]
    for what, args, keys, want, unwanted in cases:
        out = run(args, keys)
        if out is None:
            failed += 1
            continue
        at = 0
        for line in want:
            try:
                at = out.index(line, at) + 1
            except ValueError:
                print(f"FAIL: {what}: no {line!r} (in order) in {out}")
                failed += 1
                break
        for prefix in unwanted:
            if any(l.startswith(prefix) for l in out):
                print(f"FAIL: {what}: unexpected {prefix!r} in {out}")
                failed += 1
    print("browse app bmenu: %s" % ("FAILED" if failed else "passed"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
