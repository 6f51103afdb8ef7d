#!/usr/bin/env python3
"""WML decks compiled by real peers and read back through browse fetch.

A corpus of WML 1.1, 1.2 and 1.3 decks (cards, templates, do, select with options and groups,
postfield, setvar, variables, entities, CDATA, a 30 KB deck) is compiled by libwbxml's
xml2wbxml with and without a string table and by kannel's wml_tester where it is installed;
a Python http.server serves each as application/vnd.wap.wmlc, and the tree `browse fetch
--tree-only` prints must equal the tree wbxml2xml reads from the same bytes, compared as parsed
XML: names, attributes, text with whitespace normalised. The engine's own names read as the
published ones ("p:" prefixes dropped, the root "html" as wml); OPAQUE data prints as hex, so a CDATA section that libwbxml
writes as OPAQUE is compared as its text. A body cut in the middle is printed closed or
refused, never with a crash (exit 0 or 3).

usage: wbxml_peer_test.py BROWSE   (run inside a network namespace of the test's own)"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import page_peer  # noqa: E402
from page_peer import KANNEL  # noqa: E402

BROWSE = sys.argv[1]

DOCTYPES = {
    "1.1": '<!DOCTYPE wml PUBLIC "-//WAPFORUM//DTD WML 1.1//EN" "http://www.wapforum.org/DTD/wml_1.1.xml">',
    "1.2": '<!DOCTYPE wml PUBLIC "-//WAPFORUM//DTD WML 1.2//EN" "http://www.wapforum.org/DTD/wml12.dtd">',
    "1.3": '<!DOCTYPE wml PUBLIC "-//WAPFORUM//DTD WML 1.3//EN" "http://www.wapforum.org/DTD/wml13.dtd">',
}
CDATA = " <raw> & text "

DECKS = {
    "cards": """<wml><card id="a" title="First"><p>One</p></card>
<card id="b" title="Second" newcontext="true"><p align="center">Two <b>bold</b> <i>it</i> <u>u</u></p></card></wml>""",
    "template": """<wml><head><meta http-equiv="Cache-Control" content="max-age=0"/></head>
<template><do type="prev" label="Back"><prev/></do><onevent type="onenterforward"><noop/></onevent></template>
<card id="c" ontimer="#d"><timer value="50"/><p>Waiting</p></card><card id="d"><p>Done</p></card></wml>""",
    "forms": """<wml><card id="f" title="Form"><p>
<select name="s" multiple="true" title="Pick"><option value="1" onpick="#a">One</option>
<optgroup title="More"><option value="2">Two</option><option value="3" title="t">Three</option></optgroup></select>
<input name="n" type="password" maxlength="10" format="*N" emptyok="true"/>
<anchor title="go">Send<go href="http://example.com/cgi?a=1&amp;b=2" method="post" sendreferer="true">
<postfield name="p" value="$(n)"/><postfield name="q" value="x$(s:escape)y"/></go></anchor>
<do type="accept" label="OK"><go href="https://www.example.org/"><setvar name="v" value="$(n:unesc)"/></go></do>
<a href="#f" title="self">again</a><br/><img src="pic.wbmp" alt="picture" localsrc="icon"/>
</p></card></wml>""",
    "entities": """<wml><card id="e" title="A &amp; B &lt;C&gt;"><p>Text &lt;&gt; &amp; &quot;q&quot; &apos;a&apos;
copy &#169; space&#160;here &#x263A; <![CDATA[%s]]> end $(var) and $(x:noesc) and $(y:escape)</p>
<p><table columns="2" title="t"><tr><td>1</td><td>2</td></tr></table><em>e</em><strong>s</strong><big>b</big><small>s</small></p>
</card></wml>""" % CDATA,
}


def big_deck():
    cards = []
    for i in range(60):
        options = "".join(f'<option value="v{i}-{j}" onpick="#card{(i + j) % 60}">Option {j} of card {i}</option>'
                          for j in range(5))
        cards.append(f'<card id="card{i}" title="Card number {i}"><p>Paragraph of card {i} with repeated words '
                     f'and more repeated words.<select name="sel{i}">{options}</select>'
                     f'<a href="http://www.example.com/page/{i}">link {i}</a></p></card>')
    return "<wml>" + "".join(cards) + "</wml>"


DECKS["big"] = big_deck()


def wml(version, body):
    return f'<?xml version="1.0"?>\n{DOCTYPES[version]}\n{body}\n'


def normalize_text(text):
    if not text:
        return ""
    text = text.replace(CDATA.encode().hex(), CDATA)
    return " ".join(text.split())


def normalize_name(name):
    return name.split("}", 1)[1] if name.startswith("{") else name


def parse_ours(tree):
    # The engine's "p:" names parse in a namespace of their own, which canon drops.
    return ET.fromstring(re.sub(r"^(\s*<[^\s>/]+)", r'\1 xmlns:p="urn:p"', tree, count=1))


def canon(element, root=False):
    tag = normalize_name(element.tag)
    if root and tag == "html":
        tag = "wml"
    attrs = sorted((normalize_name(k), normalize_text(v)) for k, v in element.attrib.items())
    # The text of an element: its own text and the tails of its children, joined in order.
    texts = [normalize_text(element.text)]
    children = []
    for child in element:
        children.append(canon(child))
        texts.append(normalize_text(child.tail))
    return (tag, attrs, " ".join(t for t in texts if t), children)


def first_difference(a, b, path="/"):
    if a[0] != b[0]:
        return f"{path}: tag {a[0]} != {b[0]}"
    path = f"{path}{a[0]}/"
    if a[1] != b[1]:
        return f"{path}: attributes {a[1]} != {b[1]}"
    if a[2] != b[2]:
        return f"{path}: text {a[2]!r} != {b[2]!r}"
    if len(a[3]) != len(b[3]):
        return f"{path}: {len(a[3])} children != {len(b[3])}"
    for x, y in zip(a[3], b[3]):
        d = first_difference(x, y, path)
        if d:
            return d
    return None


class Handler(page_peer.Handler):
    extensions_map = {".wmlc": "application/vnd.wap.wmlc", "": "application/octet-stream"}


def main():
    if not shutil.which("xml2wbxml") or not shutil.which("wbxml2xml"):
        print("skipped: xml2wbxml and wbxml2xml (libwbxml2-utils) are not installed")
        return 77
    subprocess.run(["ip", "link", "set", "lo", "up"], check=False)
    work = tempfile.mkdtemp(prefix="wbxml-peer-")
    files = []
    for name, body in DECKS.items():
        for version in DOCTYPES:
            src = os.path.join(work, f"{name}-{version}.wml")
            with open(src, "w") as f:
                f.write(wml(version, body))
            for flags, tag in (([], "table"), (["-n"], "inline")):
                out = os.path.join(work, f"{name}-{version}-{tag}.wmlc")
                subprocess.run(["xml2wbxml", *flags, "-o", out, src], check=True, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
                files.append(out)
            if os.access(KANNEL, os.X_OK):
                out = os.path.join(work, f"{name}-{version}-kannel.wmlc")
                with open(out, "wb") as f:
                    subprocess.run([KANNEL, "-b", src], check=True, stdout=f, stderr=subprocess.DEVNULL)
                files.append(out)
    big = os.path.getsize(os.path.join(work, "big-1.3-inline.wmlc"))
    assert 20000 < big < 65535, f"the big deck compiles to {big} bytes"

    server = page_peer.Server(work, handler=Handler)
    base = server.base + "/"
    passed = failed = 0
    for path in files:
        name = os.path.basename(path)
        got = subprocess.run([BROWSE, "fetch", "--tree-only", base + name], capture_output=True, text=True)
        lines = got.stdout.split("\n", 1)
        if got.returncode != 0 or lines[0] != "tree":
            print(f"FAIL {name}: browse exit {got.returncode}: {got.stderr.strip()} {lines[0]!r}")
            failed += 1
            continue
        ours = canon(parse_ours(lines[1]), root=True)
        xml_out = path + ".xml"
        subprocess.run(["wbxml2xml", "-o", xml_out, path], check=True, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
        with open(xml_out, "rb") as f:
            theirs = canon(ET.fromstring(re.sub(rb"<!DOCTYPE[^>]*>", b"", f.read())), root=True)
        diff = first_difference(ours, theirs)
        if diff:
            print(f"FAIL {name}: {diff}")
            failed += 1
        else:
            passed += 1
    # The full output: status, headers, then the tree.
    got = subprocess.run([BROWSE, "fetch", base + "cards-1.1-table.wmlc"], capture_output=True, text=True)
    head = got.stdout.split("\n")
    if got.returncode == 0 and head[0] == "status 200" and \
            "header content-type: application/vnd.wap.wmlc" in [h.lower() for h in head] and "tree" in head:
        passed += 1
    else:
        print(f"FAIL full output: {got.stdout[:300]!r}")
        failed += 1
    # Cut bodies: every prefix that ends in END opens and prints closed; others are refused.
    with open(os.path.join(work, "forms-1.3-table.wmlc"), "rb") as f:
        whole = f.read()
    cut_failures = 0
    for n in range(1, len(whole)):
        with open(os.path.join(work, "cut.wmlc"), "wb") as f:
            f.write(whole[:n])
        got = subprocess.run([BROWSE, "fetch", "--tree-only", base + "cut.wmlc"], capture_output=True, text=True)
        ok = got.returncode == 0 and got.stdout.startswith("tree\n")
        if got.returncode not in (0, 3) or (ok and whole[n - 1] != 1 and n > 2):
            cut_failures += 1
            print(f"FAIL cut at {n}: exit {got.returncode} {got.stderr[-200:]}")
        if ok:
            parse_ours(got.stdout.split("\n", 1)[1])  # well-formed: every element closed
    passed += cut_failures == 0
    failed += cut_failures != 0
    server.stop()
    shutil.rmtree(work)
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
