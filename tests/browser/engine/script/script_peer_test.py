#!/usr/bin/env python3
"""Scripts run from pages through `browse deck` against a Python http.server on 127.0.0.1.

Decks are compiled by kannel's wml_tester -b and served as application/vnd.wap.wmlc; script
units are compiled by kannel's wmlsc and served as application/vnd.wap.wmlscriptc. The server
notes every path it is asked for. Cases: a card's link to s.wmlsc#f(1,'a') runs the script,
which sets a variable and goes to #two, whose text shows the variable (the laid-out card's words,
`--boxes`' T words); Dialogs.confirm shows its
dialog and the answer step's choice reaches the script; a unit whose access pragma names
another domain ends with -16 and nothing more is fetched; a script calling WTAPublic.makeCall
waits for the user's answer (the device dialog's `answer yes` or `answer no`) and goes on with
the call's result after it (the phone's recorder prints T phone).

usage: script_peer_test.py BROWSE   (run inside a network namespace of the test's own)"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "support"))
import page_peer  # noqa: E402
from page_peer import KANNEL, deck, run, run_browse  # noqa: E402
from page_peer import expect as check  # noqa: E402

BROWSE = sys.argv[1]
WMLSC = "/usr/bin/wmlsc"
HEAD = ('<?xml version="1.0"?>\n<!DOCTYPE wml PUBLIC "-//WAPFORUM//DTD WML 1.3//EN" '
        '"http://www.wapforum.org/DTD/wml13.dtd">\n')
DECKS = {
    "page": '<wml><card id="one" title="One"><do type="accept" label="Run">'
            '<go href="s.wmlsc#f(1,\'a\')"/></do><p>one</p></card>'
            '<card id="two" title="Two"><p>got $(who)</p></card></wml>',
    "ask": '<wml><card id="one"><do type="accept" label="Ask"><go href="s.wmlsc#ask()"/></do>'
           '<p>ask</p></card></wml>',
    "call": '<wml><card id="one"><do type="accept" label="Call"><go href="s.wmlsc#call()"/></do>'
            '<p>call</p></card></wml>',
    "denied": '<wml><card id="one"><do type="accept" label="Run"><go href="far.wmlsc#g()"/></do>'
              '<p>x</p></card></wml>',
}
UNITS = {
    "s": """
extern function f(n, s) {
    WMLBrowser.setVar("who", s + n);
    WMLBrowser.go("page.wmlc#two");
}
extern function ask() {
    var yes = Dialogs.confirm("Sure?", "Yes", "No");
    WMLBrowser.setVar("answer", yes);
}
extern function call() {
    var r = WTAPublic.makeCall("123");
    WMLBrowser.setVar("called", "r" + r);
}
""",
    "far": """
use access domain "other.example";
extern function g() {
    WMLBrowser.go("page.wmlc#two");
}
""",
}

seen = []  # the paths asked for during one run
TYPES = {".wmlc": "application/vnd.wap.wmlc", ".wmlsc": "application/vnd.wap.wmlscriptc",
         "": "application/octet-stream"}


def browse(url, steps, *options):
    script = tempfile.NamedTemporaryFile("w", delete=False)
    script.write("\n".join(steps) + "\n")
    script.close()
    seen.clear()
    p = run_browse([BROWSE, "deck", url, "--show", *options, "--keys", script.name], f"browse deck {url}",
                   timeout=60)
    os.unlink(script.name)
    asked = list(seen)
    lines = [l for l in p.stdout.splitlines() if l.startswith("T ") or l.startswith("var ")]
    if os.environ.get("SCRIPT_PEER_SHOW"):  # SCRIPT_PEER_SHOW=1: every run's output
        print(p.stdout + p.stderr)
    return p.returncode, lines, p.stdout + p.stderr, asked


def main(root):
    for name, text in DECKS.items():
        deck(root, name, HEAD + text + "\n")
    for name, body in UNITS.items():
        src = os.path.join(root, name + ".wmls")
        with open(src, "w") as f:
            f.write(body)
        subprocess.run([WMLSC, src], check=True, capture_output=True, cwd=root)
        if not os.path.exists(os.path.join(root, name + ".wmlsc")):
            page_peer.failures.append(f"wmlsc made no {name}.wmlsc")
            return
    server = page_peer.Server(root, TYPES, seen)
    base = server.base + "/"

    # The link runs f(1, 'a'): "who" is "a1", and the go shows card two with it.
    rc, t, out, asked = browse(base + "page.wmlc", ["key soft1"], "--boxes")
    check("script ran", f"T script {base}s.wmlsc#f(1,'a')" in t, out)
    check("script var", "T var who a1" in t, out)
    check("script end", "T script end 0" in t, out)
    check("went to two", any(l.startswith(f"T card {base}page.wmlc#two") for l in t), out)
    check("value kept", "var who a1" in t, out)
    words = [l.split(" ", 3)[3] for l in t if l.startswith("T words ") and len(l.split(" ", 3)) == 4]
    check("value substituted in the card text", "got a1" in words, out)
    check("unit fetched", "/s.wmlsc" in asked, asked)

    # Dialogs.confirm: its dialog, then each answer reaches the script.
    for answer, value in (("Yes", "true"), ("No", "false")):
        rc, t, out, asked = browse(base + "ask.wmlc", ["key soft1", "answer " + answer])
        check("confirm shown " + answer, "T dialog confirm Sure?" in t, out)
        check("confirm answered " + answer, f"T var answer {value}" in t, out)
        check("confirm end " + answer, "T script end 0" in t, out)

    # WTAPublic.makeCall: the script waits for the answer; a yes calls, then the script hears
    # success (the empty string), a no -1; without an answer it neither calls nor goes on.
    rc, t, out, asked = browse(base + "call.wmlc", ["key soft1"])
    check("call asked", "T dialog 20052 Call 123?" in out or "dialog 20052 Call 123?" in out, out)
    check("call waits", not [l for l in t if l.startswith(("T phone", "T var called", "T script end 0"))], out)
    for answer, value, phone in (("yes", "r", ["T phone call 123"]), ("no", "r-1", [])):
        rc, t, out, asked = browse(base + "call.wmlc", ["key soft1", "answer " + answer])
        check("call phone " + answer, [l for l in t if l.startswith("T phone")] == phone, out)
        check("call result " + answer, f"T var called {value}" in t, out)
        if phone and phone[0] in t and f"T var called {value}" in t:
            check("result after the call", t.index(phone[0]) < t.index(f"T var called {value}"), out)
        check("call end " + answer, "T script end 0" in t, out)

    # An access pragma naming another domain: -16, and the go it would make never happens.
    rc, t, out, asked = browse(base + "denied.wmlc", ["key soft1"])
    check("access refused", "T script end -16" in t, out)
    check("nothing more fetched", asked == ["/denied.wmlc", "/far.wmlsc"], asked)
    check("system error shown", "T dialog alert System error" in t, out)

    server.stop()


if __name__ == "__main__":
    sys.exit(run(main, (KANNEL, WMLSC)))
