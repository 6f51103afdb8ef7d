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
import http.server
import os
import subprocess
import sys
import tempfile
import threading

BROWSE = sys.argv[1]
KANNEL = "/usr/lib/kannel/test/wml_tester"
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

failures = []
seen = []
lock = threading.Lock()


def check(name, condition, detail=""):
    if not condition:
        failures.append(name)
        print(f"FAIL {name}: {detail}")


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {".wmlc": "application/vnd.wap.wmlc", ".wmlsc": "application/vnd.wap.wmlscriptc",
                      "": "application/octet-stream"}

    def do_GET(self):
        with lock:
            seen.append(self.path)
        super().do_GET()

    def log_message(self, *args):
        pass


def browse(url, steps, *options):
    script = tempfile.NamedTemporaryFile("w", delete=False)
    script.write("\n".join(steps) + "\n")
    script.close()
    with lock:
        seen.clear()
    p = subprocess.run([BROWSE, "deck", url, "--show", *options, "--keys", script.name], capture_output=True,
                       text=True, timeout=60)
    os.unlink(script.name)
    with lock:
        asked = list(seen)
    lines = [l for l in p.stdout.splitlines() if l.startswith("T ") or l.startswith("var ")]
    if os.environ.get("SCRIPT_PEER_SHOW"):  # SCRIPT_PEER_SHOW=1: every run's output
        print(p.stdout + p.stderr)
    return p.returncode, lines, p.stdout + p.stderr, asked


def main():
    if not os.path.exists(KANNEL) or not os.path.exists(WMLSC):
        print("FAIL: wml_tester or wmlsc missing (./handset setup installs kannel and kannel-extras)")
        return 1
    subprocess.run(["ip", "link", "set", "lo", "up"], check=False)
    root = tempfile.mkdtemp()
    for name, body in DECKS.items():
        src = os.path.join(root, name + ".wml")
        with open(src, "w") as f:
            f.write(HEAD + body + "\n")
        subprocess.run([KANNEL, "-b", "-f", os.path.join(root, name + ".wmlc"), src], check=True,
                       capture_output=True)
    for name, body in UNITS.items():
        src = os.path.join(root, name + ".wmls")
        with open(src, "w") as f:
            f.write(body)
        subprocess.run([WMLSC, src], check=True, capture_output=True, cwd=root)
        if not os.path.exists(os.path.join(root, name + ".wmlsc")):
            print(f"FAIL: wmlsc made no {name}.wmlsc")
            return 1
    os.chdir(root)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_port}/"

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

    server.shutdown()
    print("FAIL" if failures else "ok", len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
