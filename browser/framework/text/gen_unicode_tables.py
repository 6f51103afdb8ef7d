#!/usr/bin/env python3
"""Writes the text module's character tables from the Unicode Character Database.

The tables carry the repertoire of Unicode 3.2 (code points whose age in DerivedAge.txt is at
most 3.2) over the ranges the text functions cover."""
import argparse
import os
import re
import sys

MAX_AGE = (3, 2)

# Line-break classes: the 21 pair-table classes, then the ones resolved before the table.
PAIR_CLASSES = ["OP", "CL", "QU", "GL", "NS", "EX", "SY", "IS", "PR", "PO", "NU", "AL", "ID",
                "IN", "HY", "BA", "BB", "B2", "ZW", "CM", "WJ"]
SPECIAL_CLASSES = {"BK": 100, "CR": 101, "LF": 102, "NL": 103, "SP": 104, "SA": 106, "AI": 107}
# Classes of later versions folded into the 3.2-era classes.
LATER_CLASSES = {"H2": "ID", "H3": "ID", "JL": "ID", "JV": "ID", "JT": "ID", "CP": "CL",
                 "HL": "AL", "EB": "ID", "EM": "CM", "ZWJ": "CM", "CJ": "NS", "RI": "AL"}
DEFAULT_CLASS = 109

# The ranges whose collation elements are carried; others take implicit weights.
COLLATED = [(0x0000, 0x03FF), (0x2000, 0x206F), (0x2E80, 0x2FDF), (0x3100, 0x31FF),
            (0xFA00, 0xFAFF), (0xFF00, 0xFFFF)]
MAX_ELEMENTS = 18  # the sort key's element buffer holds 18 per code point


def ranges(path):
    for line in open(path, encoding="utf-8"):
        line = line.split("#")[0].strip()
        if not line:
            continue
        fields = [f.strip() for f in line.split(";")]
        r = fields[0]
        if ".." in r:
            s, e = (int(x, 16) for x in r.split(".."))
        else:
            s = e = int(r, 16)
        yield s, e, fields[1:]


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--ucd", default="/usr/share/unicode", help="Unicode data directory")
    ap.add_argument("--keys", default="/usr/share/unicode/allkeys.txt",
                    help="the default collation element table")
    ap.add_argument("--out", required=True, help="C++ file to write")
    args = ap.parse_args()

    age = {}
    for s, e, f in ranges(os.path.join(args.ucd, "DerivedAge.txt")):
        a = tuple(int(x) for x in f[0].split("."))
        for c in range(s, e + 1):
            age[c] = a

    def known(c):
        return age.get(c, (99,)) <= MAX_AGE

    data = {}
    for line in open(os.path.join(args.ucd, "UnicodeData.txt"), encoding="utf-8"):
        f = line.rstrip("\n").split(";")
        c = int(f[0], 16)
        if known(c):
            data[c] = f

    def mapped(c, field):
        f = data[c]
        return int(f[field], 16) if f[field] and known(int(f[field], 16)) else None

    u2l, title, l2u = [], [], []
    for c in sorted(data):
        f = data[c]
        if f[2] == "Lt":
            title.append((c, mapped(c, 13)))
        elif 0x41 <= c <= 0x232 and mapped(c, 13) is not None:
            u2l.append((c, mapped(c, 13)))
        if 0x61 <= c <= 0x292 and f[2] != "Lt" and mapped(c, 12) is not None:
            l2u.append((c, mapped(c, 12)))
    title = [t for t in title if t[0] <= 0x1F2]
    extra_ranges = [(0x2B0, 0x2B8), (0x2BB, 0x2C1), (0x2C6, 0x2D1), (0x2E0, 0x2E4), (0x2EE, 0x2EE)]
    extra = [c for s, e in extra_ranges for c in range(s, e + 1) if c in data and data[c][2] == "Lm"]
    spaces = [0x20, 0xA0] + list(range(0x2000, 0x200C)) + [0x202F, 0x205F]
    digits = [(c, int(data[c][6])) for c in range(0x30, 0x3A)]

    decomp = []
    singles = [0x374, 0x37E, 0x385, 0x387, 0x2000, 0x2001]
    for c in sorted(data):
        d = data[c][5]
        if not d or d.startswith("<"):
            continue
        if not (0xC0 <= c <= 0x2FF or 0xF900 <= c <= 0xFAFF or 0x2F800 <= c <= 0x2FA1D
                or c in singles):
            continue
        parts = [int(x, 16) for x in d.split()]
        decomp.append((c, parts[0], parts[1] if len(parts) > 1 else 0))
    ccc = [(c, int(data[c][3])) for c in sorted(data) if 0x300 <= c <= 0x36F and data[c][3] != "0"]

    fold = []
    for s, e, f in ranges(os.path.join(args.ucd, "CaseFolding.txt")):
        if f[0] in ("C", "F") and 0x41 <= s <= 0x345 and known(s):
            outs = [int(x, 16) for x in f[1].split()]
            if all(known(o) for o in outs):
                fold.extend((s, o) for o in outs)
    fold.sort(key=lambda r: r[0])

    cls = {}
    for s, e, f in ranges(os.path.join(args.ucd, "LineBreak.txt")):
        name = LATER_CLASSES.get(f[0], f[0])
        if name in PAIR_CLASSES:
            v = PAIR_CLASSES.index(name)
        else:
            v = SPECIAL_CLASSES.get(name, DEFAULT_CLASS)
        for c in range(s, min(e, 0xFFFC) + 1):
            if known(c):
                cls[c] = v
    # AL is what most letters are; unlisted code points take the default, so ranges that differ
    # from the default only are kept, merged across unassigned gaps.
    lb = []
    for c in sorted(cls):
        v = cls[c]
        if v in (DEFAULT_CLASS, PAIR_CLASSES.index("AL")):
            continue
        if lb and lb[-1][2] == v and all(x not in cls or cls[x] == v for x in range(lb[-1][1] + 1, c)):
            lb[-1][1] = c
        else:
            lb.append([c, c, v])

    # Collation elements of single code points over the collated ranges. Code points with a
    # canonical decomposition are left out: sort keys are built from decomposed text. Contractions
    # (entries of several code points) are not carried.
    decomposable = {c for c in data if data[c][5] and not data[c][5].startswith("<")}
    coll = []
    for line in open(args.keys, encoding="utf-8"):
        m = re.match(r"^([0-9A-F]{4,6})\s*;\s*((?:\[[.*][0-9A-F.]+\])+)", line)
        if not m:
            continue
        c = int(m.group(1), 16)
        if c not in data or c in decomposable or not any(a <= c <= b for a, b in COLLATED):
            continue
        elements = re.findall(r"\[[.*]([0-9A-F]{4})\.([0-9A-F]{4})\.([0-9A-F]{4})\]", m.group(2))
        if not elements or len(elements) > MAX_ELEMENTS:
            sys.exit(f"gen_unicode_tables: U+{c:04X} has {len(elements)} collation elements")
        coll.extend((c, int(p, 16), int(s, 16), int(t, 16)) for p, s, t in elements)
    coll.sort(key=lambda r: r[0])  # stable: the elements of one code point keep their order

    checks = {"upper-to-lower": (u2l, 209), "title": (title, 4), "lower-to-upper": (l2u, 211),
              "decompositions": (decomp, 1149), "combining": (ccc, 95), "folding": (fold, 223),
              "spaces": (spaces, 16), "digits": (digits, 10), "collation": (coll, 1998)}
    for name, (rows, want) in checks.items():
        if len(rows) != want:
            sys.exit(f"gen_unicode_tables: {name} has {len(rows)} rows, expected {want}")

    out = []
    w = out.append
    w("// Generated by gen_unicode_tables.py from the Unicode Character Database; do not edit.")
    w('#include "browser/framework/text/nq_unicode_tables.h"\n')

    def pairs(name, rows):
        w(f"const NqU16Pair {name}[] = {{")
        for a, b in rows:
            w(f"    {{0x{a:04X}, 0x{b:04X}}},")
        w("};")
        w(f"const int32_t {name}Count = {len(rows)};\n")

    pairs("kNqUpperToLower", u2l)
    pairs("kNqTitleToLower", title)
    pairs("kNqLowerToUpper", l2u)
    pairs("kNqExtraLetters", [(c, c) for c in extra])
    pairs("kNqSpaceSeparators", [(c, c) for c in spaces])
    pairs("kNqDecimalDigits", digits)
    w("const NqDecomposition kNqDecompositions[] = {")
    for c, a, b in decomp:
        w(f"    {{0x{c:X}, 0x{a:X}, 0x{b:X}}},")
    w("};")
    w(f"const int32_t kNqDecompositionsCount = {len(decomp)};\n")
    w("const NqCombiningClass kNqCombiningClasses[] = {")
    for c, v in ccc:
        w(f"    {{0x{c:X}, {v}}},")
    w("};")
    w(f"const int32_t kNqCombiningClassesCount = {len(ccc)};\n")
    w("const NqCaseFolding kNqCaseFoldings[] = {")
    for c, v in fold:
        w(f"    {{0x{c:X}, 0x{v:X}}},")
    w("};")
    w(f"const int32_t kNqCaseFoldingsCount = {len(fold)};\n")
    w("const NqLineBreakRange kNqLineBreakRanges[] = {")
    for s, e, v in lb:
        w(f"    {{0x{s:04X}, 0x{e:04X}, {v}}},")
    w("};")
    w(f"const int32_t kNqLineBreakRangesCount = {len(lb)};\n")
    w("const NqCollationElement kNqCollationElements[] = {")
    for c, p, s2, t in coll:
        w(f"    {{0x{c:X}, 0x{p:04X}, 0x{s2:04X}, 0x{t:02X}}},")
    w("};")
    w(f"const int32_t kNqCollationElementsCount = {len(coll)};")
    text = "\n".join(out) + "\n"
    if not os.path.exists(args.out) or open(args.out).read() != text:
        with open(args.out, "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
