#!/usr/bin/env python3
"""Prints sort keys, built on their own from the default collation element table and Python's
unicodedata at Unicode 3.2, for a fixed word list and seeded random strings. Each line is the
string's code points in hex, a semicolon and the key in hex; a last line "order" gives the
stable sorted order of all strings by key. The text module's test compares its own keys."""
import argparse
import random
import re
import unicodedata

ucd = unicodedata.ucd_3_2_0
COLLATED = [(0x0000, 0x03FF), (0x2000, 0x206F), (0x2E80, 0x2FDF), (0x3100, 0x31FF),
            (0xFA00, 0xFAFF), (0xFF00, 0xFFFF)]

WORDS = ["a", "b", "B", "A", "ab", "Ab", "aB", "résumé", "resume", "Resume", "rèsume", "côte",
         "coté", "côté", "cote", "Straße", "strasse", "Strasse", "naïve", "naive", "co-op", "coop",
         "co op", "x1", "x10", "x2", "x\u00bd", "\u00e6on", "aeon", "\u00f8l", "ol", "zebra",
         "\u03b1\u03b2\u03b3", "\u03b1\u03b2", "\u4e00\u4e8c", "\u4e8c", "\u3400", "\uac00\ub098",
         "\u1100\u1161", "\u2e80", "\u2f00", "\uff21\uff22", "AB", "\u2013dash", "-dash", "dash",
         "\ufa0e", "\u0e40\u0e01", "\u0e01\u0e40", "a\u0301", "\u00e1", "a\u0316\u0301",
         "a\u0301\u0316", "", " ", "  a", "a\u00a0b", "a b", "ab\u2026", "\u01c4", "d\u017e"]

ALPHABET = ("abcdeABCDE019 -.,'\u00e9\u00e8\u00ea\u00c9\u00e5\u00df\u00fc\u00f1\u0153\u0131"
            "\u0301\u0300\u0308\u0327\u0316\u03b1\u03a9\u03c9\u2014\u2019\u20ac\u4e00\u4e01"
            "\u9fa5\u3401\uac01\ud7a3\u2e81\u2f08\u3105\u3131\uff41\uff5e\u0e40\u0e01"
            "\U00010400\U00020000\U0002a6d6\u0001\u00ad\ufffd\ufdd0\uffff")


def load(path):
    rows = {}
    for line in open(path, encoding="utf-8"):
        m = re.match(r"^([0-9A-F]{4,6})\s*;\s*((?:\[[.*][0-9A-F.]+\])+)", line)
        if not m:
            continue
        c = int(m.group(1), 16)
        known = ucd.category(chr(c)) != "Cn"
        if not known or ucd.decomposition(chr(c)) and not ucd.decomposition(chr(c)).startswith("<"):
            continue
        if not any(a <= c <= b for a, b in COLLATED):
            continue
        rows[c] = [tuple(int(x, 16) for x in e)
                   for e in re.findall(r"\[[.*]([0-9A-F]{4})\.([0-9A-F]{4})\.([0-9A-F]{4})\]",
                                       m.group(2))]
    return rows


def key(s, rows):
    cps = [ord(c) for c in ucd.normalize("NFD", s)]
    i = 0
    while i + 1 < len(cps):
        if 0xE40 <= cps[i] <= 0xE44 or 0xEC0 <= cps[i] <= 0xEC4:
            cps[i], cps[i + 1] = cps[i + 1], cps[i]
            i += 1
        i += 1
    kept = [c for c in cps if (c & 0xFFFE) != 0xFFFE and not 0xFDD0 <= c <= 0xFDEF
            and not (c in rows and rows[c][0] == (0, 0, 0))]
    elements = []
    for c in kept:
        if c in rows:
            elements += rows[c]
            continue
        base = 0xFBC0
        if 0x4E00 <= c <= 0x9FA5:
            base = 0xFB40
        elif 0x3400 <= c <= 0x4DB5 or 0x20000 <= c <= 0x2A6D6:
            base = 0xFB80
        elements += [(base + (c >> 15), 0x20, 2), ((c & 0x7FFF) | 0x8000, 0, 0)]
    out = bytearray()
    for level in range(3):
        for e in elements:
            if e[level]:
                out += e[level].to_bytes(2 if level < 2 else 1, "big")
        out += b"\0\0" if level < 2 else b"\0"
    return bytes(out)


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--keys", default="/usr/share/unicode/allkeys.txt")
    args = ap.parse_args()
    rows = load(args.keys)
    rng = random.Random(32)
    texts = list(WORDS)
    for _ in range(400):
        texts.append("".join(rng.choice(ALPHABET) for _ in range(rng.randint(1, 8))))
    keys = [key(t, rows) for t in texts]
    for t, k in zip(texts, keys):
        print(",".join(f"{ord(c):X}" for c in t) + ";" + k.hex())
    print("order " + " ".join(str(i) for i in sorted(range(len(texts)), key=lambda i: keys[i])))


if __name__ == "__main__":
    main()
