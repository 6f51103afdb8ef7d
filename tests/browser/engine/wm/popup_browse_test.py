#!/usr/bin/env python3
"""Popups and the wait indicator through browse deck: a deck with four soft keys, compiled by
libwbxml's xml2wbxml, loaded from a file. The soft-key menu opens over the card and closes when
its first option is chosen, which runs the first further key (its go loads that key's page); the
symbol table opens and choosing its first symbol closes it (a key without a popup is declined); a wait started with reason 2 and then 3 hands
2 and then 3 to the wait dialog and stops once.

usage: popup_browse_test.py BROWSE"""
import os
import shutil
import subprocess
import sys
import tempfile

BROWSE = sys.argv[1]
failures = []

DECK = """<?xml version="1.0"?>
<!DOCTYPE wml PUBLIC "-//WAPFORUM//DTD WML 1.3//EN" "http://www.wapforum.org/DTD/wml13.dtd">
<wml><card id="keys" title="Keys">
<do type="accept" label="Main"><go href="file://{work}/main.wmlc"/></do>
<do type="x" label="Alpha"><go href="file://{work}/alpha.wmlc"/></do>
<do type="y" label="Beta"><go href="file://{work}/beta.wmlc"/></do>
<do type="z" label="Gamma"><go href="file://{work}/gamma.wmlc"/></do>
<p>Four keys</p></card></wml>
"""


def check(what, got, want):
    if got != want:
        failures.append(f"{what}: {got!r} != {want!r}")


def t_lines(out, prefix):
    return [l for l in out.splitlines() if l.startswith(prefix)]


def main():
    if not shutil.which("xml2wbxml"):
        print("skipped: xml2wbxml (libwbxml2-utils) is not installed")
        return 77
    work = tempfile.mkdtemp(prefix="popup-browse-")
    src = os.path.join(work, "keys.wml")
    with open(src, "w") as f:
        f.write(DECK.replace("{work}", work))
    deck = os.path.join(work, "keys.wmlc")
    subprocess.run(["xml2wbxml", "-o", deck, src], check=True, capture_output=True)
    for name in ("main", "alpha", "beta", "gamma"):  # each key's page: the same deck
        shutil.copy(deck, os.path.join(work, name + ".wmlc"))
    script = os.path.join(work, "script")
    with open(script, "w") as f:
        f.write("popup softkeys\npopup key 212\npopup symbols\npopup key 212\npopup key 212\n"
                "waitreason 2\nwaitreason 3\nwaitreason 2\nwaitreason stop\nwaitreason stop\n")
    p = subprocess.run([BROWSE, "deck", "file://" + deck, "--keys", script], capture_output=True,
                       text=True, timeout=120)
    check("browse deck runs", p.returncode, 0)
    check("popups", [l for l in t_lines(p.stdout, "T popup") if "declined" not in l],
          ["T popup open softkeys", "T popup close", "T popup open symbols", "T popup close"])
    check("the menu's first option runs the first further key",
          [l for l in t_lines(p.stdout, "T go") if "alpha" in l or "beta" in l or "gamma" in l],
          [f"T go GET file://{work}/alpha.wmlc"])
    check("a key without a popup", t_lines(p.stdout, "T popup key"), ["T popup key 212 declined"])
    check("waits", t_lines(p.stdout, "T wait"), ["T wait 2", "T wait 3", "T wait stop"])
    shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print("FAIL:", f)
    if failures:
        print(p.stdout[-2000:], p.stderr[-2000:])
    return 1 if failures else 0


sys.exit(main())
