#!/usr/bin/env python3
"""WML decks compiled by the engine's markup compiler beside libwbxml and kannel.

Each deck of the corpus (WML 1.1-1.3: cards, templates, do, select with options and groups,
postfield, setvar, variables, entities, CDATA, a 30 KB deck) is served as text/vnd.wap.wml;
`browse fetch --tree-only --compiled FILE` compiles it and prints the tree the reader reads
from the compiled bytes. That tree must equal wbxml2xml's tree of xml2wbxml's output for the
same source (trees, not bytes: names, attributes, text with white space normalised; the
engine's "p:" names and its 0x3F root read as the published ones), `wbxml2xml -l WML13` must
decode the engine's bytes to that same tree, and kannel's wml_tester output of the source
must print the same tree through browse fetch. HTML's repair rules differ from WML's tree on
purpose where a table stands in a paragraph (a table start closes the p): the corpus keeps
tables outside paragraphs.

usage: compiler_peer_test.py BROWSE   (run inside a network namespace of the test's own)"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import page_peer  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "wbxml"))
import wbxml_peer_test as peer  # noqa: E402  (the corpus and the tree comparison)

BROWSE = sys.argv[1]
DECKS = dict(peer.DECKS)
DECKS["entities"] = DECKS["entities"].replace(
    '<p><table columns="2" title="t"><tr><td>1</td><td>2</td></tr></table><em>e</em>',
    '<table columns="2" title="t"><tr><td>1</td><td>2</td></tr></table><p><em>e</em>')


# Push, cache-operation and XHTML documents, compared with Python's parse of their source.
XML_DOCS = {
    "si.si": '<?xml version="1.0"?><si><indication href="http://www.example.com/news" si-id="n1" '
             'created="2026-12-29T10:00:00Z" action="signal-high">News &amp; weather</indication>'
             '<info><item class="x">one</item></info></si>',
    "sl.sl": '<?xml version="1.0"?><sl href="http://www.example.com/load" action="execute-low"/>',
    "co.co": '<?xml version="1.0"?><co><invalidate-object uri="http://a.example/1"/>'
             '<invalidate-service uri="http://a.example/"/></co>',
    "page.xhtml": '<?xml version="1.0"?><html><head><title>T</title></head><body>'
                  '<p class="c">Hello <b>bold</b> and <i>it</i></p><ul><li>one</li><li>two</li></ul>'
                  '<form action="/f" method="post"><input type="text" name="q"/></form></body></html>',
}


class Handler(page_peer.Handler):
    extensions_map = {".wml": "text/vnd.wap.wml", ".wmlc": "application/vnd.wap.wmlc",
                      ".si": "text/vnd.wap.si", ".sl": "text/vnd.wap.sl", ".co": "text/vnd.wap.co",
                      ".xhtml": "application/xhtml+xml", "": "application/octet-stream"}


# libwbxml keeps a reference without a conversion as text; the compiler writes it with the
# default conversion of WML: escape in the URL attributes, noesc elsewhere.
URL_ATTRIBUTES = {"href", "src", "onpick", "onenterbackward", "onenterforward", "ontimer", "onthrow"}
PLAIN_REFERENCE = re.compile(r"\$\(([A-Za-z_][A-Za-z0-9_]*)\)")


def with_conversions(element):
    for key, value in element.attrib.items():
        mode = ":escape" if key in URL_ATTRIBUTES else ":noesc"
        element.attrib[key] = PLAIN_REFERENCE.sub(lambda m: f"$({m.group(1)}{mode})", value)
    for child in list(element):
        with_conversions(child)
        if child.tail:
            child.tail = PLAIN_REFERENCE.sub(r"$(\1:noesc)", child.tail)
    if element.text:
        element.text = PLAIN_REFERENCE.sub(r"$(\1:noesc)", element.text)
    return element


def wbxml2xml_tree(path, extra=(), conversions=False):
    out = path + ".xml"
    subprocess.run(["wbxml2xml", *extra, "-o", out, path], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(out, "rb") as f:
        tree = ET.fromstring(re.sub(rb"<!DOCTYPE[^>]*>", b"", f.read()))
    return peer.canon(with_conversions(tree) if conversions else tree, root=True)


def our_tree(base, name, compiled=None, accept=None):
    args = [BROWSE, "fetch", "--tree-only", base + name]
    if accept:
        args += ["--accept", accept]
    if compiled:
        args += ["--compiled", compiled]
    got = subprocess.run(args, capture_output=True, text=True)
    lines = got.stdout.split("\n", 1)
    if got.returncode != 0 or lines[0] != "tree":
        return None, f"browse exit {got.returncode}: {got.stderr.strip()}"
    return peer.canon(peer.parse_ours(lines[1]), root=True), None


def main():
    if not shutil.which("xml2wbxml") or not shutil.which("wbxml2xml"):
        print("skipped: xml2wbxml and wbxml2xml (libwbxml2-utils) are not installed")
        return 77
    subprocess.run(["ip", "link", "set", "lo", "up"], check=False)
    work = tempfile.mkdtemp(prefix="compiler-peer-")
    server = page_peer.Server(work, handler=Handler)
    base = server.base + "/"
    passed = failed = 0

    def check(what, diff):
        nonlocal passed, failed
        if diff:
            print(f"FAIL {what}: {diff}")
            failed += 1
        else:
            passed += 1

    for name, body in DECKS.items():
        for version in peer.DOCTYPES:
            stem = f"{name}-{version}"
            src = os.path.join(work, stem + ".wml")
            with open(src, "w") as f:
                f.write(peer.wml(version, body))
            ours_bytes = os.path.join(work, stem + "-ours.wmlc")
            ours, error = our_tree(base, stem + ".wml", ours_bytes)
            if error:
                check(stem, error)
                continue
            theirs_bytes = os.path.join(work, stem + "-theirs.wmlc")
            subprocess.run(["xml2wbxml", "-o", theirs_bytes, src], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            theirs = wbxml2xml_tree(theirs_bytes, conversions=True)
            check(f"{stem} beside xml2wbxml", peer.first_difference(ours, theirs))
            check(f"{stem} decoded by wbxml2xml", peer.first_difference(
                wbxml2xml_tree(ours_bytes, ["-l", "WML13"]), theirs))
            if os.access(peer.KANNEL, os.X_OK):
                kannel = os.path.join(work, stem + "-kannel.wmlc")
                with open(kannel, "wb") as f:
                    subprocess.run([peer.KANNEL, "-b", src], check=True, stdout=f, stderr=subprocess.DEVNULL)
                theirs_k, error = our_tree(base, os.path.basename(kannel))
                check(f"{stem} beside wml_tester", error or peer.first_difference(ours, theirs_k))
    for name, text in XML_DOCS.items():
        with open(os.path.join(work, name), "w") as f:
            f.write(text)
        # Push documents are no page types: the fetch takes them by its own Accept.
        ours, error = our_tree(base, name, accept="*/*")
        source = peer.canon(ET.fromstring(text))
        if name.endswith(".xhtml"):
            source = peer.canon(ET.fromstring(text), root=True)
        check(f"{name} beside its source", error or peer.first_difference(ours, source))
    server.stop()
    shutil.rmtree(work)
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
