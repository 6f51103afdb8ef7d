#!/usr/bin/env python3
"""WAX pages through the engine's show: compiled decks with wax attributes, written token by
token (the WML compilers of the peers take no "wax:" names), are served as
application/vnd.wap.wmlc by a Python http.server and loaded with `browse deck --show --boxes`;
the card display lays out the rewritten page: a foreach over three items gives three links,
one over none and an "if" that is false give none, a plain page is laid out as it came.

usage: wax_browse_test.py BROWSE   (run inside a network namespace of the test's own)"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "support"))
from page_peer import expect, run, run_browse, serve  # noqa: E402

BROWSE = sys.argv[1]
NAMES = ["wax:foreach", "wax:in", "wax:if", "wax:unless", "text", "value"]
TABLE = b"".join(n.encode() + b"\0" for n in NAMES)
OFFSET = {}
_at = 0
for _n in NAMES:
    OFFSET[_n] = _at
    _at += len(_n) + 1


def istr(s):
    return b"\x03" + s.encode() + b"\0"


def lit(name, value):
    return bytes([0x04, OFFSET[name]]) + istr(value)


def attr(token, value):
    return bytes([token]) + istr(value)


def el(tag, attrs=b"", content=b""):
    b = bytes([tag | (0x80 if attrs else 0) | (0x40 if content else 0)])
    if attrs:
        b += attrs + b"\x01"
    if content:
        b += content + b"\x01"
    return b


A, P, CARD, WML, HREF, ID = 0x1C, 0x20, 0x27, 0x3F, 0x4A, 0x55


def deck(in_p):
    body = el(WML, b"", el(CARD, attr(ID, "c"), el(P, b"", in_p)))
    return bytes([0x03, 0x04, 0x6A, len(TABLE)]) + TABLE + body


def link(attrs):
    return el(A, attrs + attr(HREF, "x{i}.wml"), istr("item"))


DECKS = {
    "three": deck(link(lit("wax:foreach", "(i)") + lit("wax:in", "(1,2,3)"))),
    "none": deck(link(lit("wax:foreach", "(i)") + lit("wax:in", "()")) + istr("empty")),
    "iffalse": deck(el(A, lit("wax:if", "(:eq a,b)") + attr(HREF, "x.wml"), istr("hidden")) +
                    istr("shown")),
    "range": deck(link(lit("wax:foreach", "(i)") + lit("wax:in", "(:range 2,5)"))),
    "plain": deck(el(A, attr(HREF, "x.wml"), istr("item"))),
}
# Link highlight boxes (kind 10) each page shows.
EXPECTED = {"three": 3, "none": 0, "iffalse": 0, "range": 4, "plain": 1}


def main(root):
    for name, data in DECKS.items():
        with open(os.path.join(root, name + ".wmlc"), "wb") as f:
            f.write(data)
    with serve(root) as base:
        for name, want in EXPECTED.items():
            p = run_browse([BROWSE, "deck", base + name + ".wmlc", "--show", "--boxes"], f"browse deck {name}",
                           timeout=60)
            out = p.stdout.splitlines()
            links = [l for l in out if l.startswith("T box ") and l.split()[3] == "10"]
            texts = [l for l in out if l.startswith("T box ") and l.split()[3] == "23"]
            expect(name, "card c" in out and len(links) == want and texts,
                   f"{len(links)} links, want {want}\n" + "\n".join(out))


if __name__ == "__main__":
    sys.exit(run(main, ()))
