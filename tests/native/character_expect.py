#!/usr/bin/env python3
"""character_expect.py UNICODEDATA DERIVEDAGE OUTPUT: checks the per-code-unit lines that the
CharacterTest program printed against Java's definitions applied to the Unicode character
database (the characters assigned by Unicode 3.0), derived here on their own. The general
categories of U+0000 to U+00FF are Java 1.4's (Unicode 3.0's), from the table below, which
may differ from the database only where a later Unicode moved a character."""
import sys

JAVA_TYPE = {"Lu": 1, "Ll": 2, "Lt": 3, "Lm": 4, "Lo": 5, "Mn": 6, "Me": 7, "Mc": 8, "Nd": 9,
             "Nl": 10, "No": 11, "Zs": 12, "Zl": 13, "Zp": 14, "Cc": 15, "Cf": 16, "Co": 18,
             "Cs": 19, "Pd": 20, "Ps": 21, "Pe": 22, "Pc": 23, "Po": 24, "Sm": 25, "Sc": 26,
             "Sk": 27, "So": 28, "Pi": 29, "Pf": 30}
JAVA_BIDI = ["L", "R", "AL", "EN", "ES", "ET", "AN", "CS", "NSM", "BN", "B", "S", "WS", "ON",
             "LRE", "LRO", "RLE", "RLO", "PDF"]

# Character.getType of U+0000 to U+00FF in Java 1.4 (Unicode 3.0), sixteen a row.
LATIN1 = """
Cc Cc Cc Cc Cc Cc Cc Cc Cc Cc Cc Cc Cc Cc Cc Cc
Cc Cc Cc Cc Cc Cc Cc Cc Cc Cc Cc Cc Cc Cc Cc Cc
Zs Po Po Po Sc Po Po Po Ps Pe Po Sm Po Pd Po Po
Nd Nd Nd Nd Nd Nd Nd Nd Nd Nd Po Po Sm Sm Sm Po
Po Lu Lu Lu Lu Lu Lu Lu Lu Lu Lu Lu Lu Lu Lu Lu
Lu Lu Lu Lu Lu Lu Lu Lu Lu Lu Lu Ps Po Pe Sk Pc
Sk Ll Ll Ll Ll Ll Ll Ll Ll Ll Ll Ll Ll Ll Ll Ll
Ll Ll Ll Ll Ll Ll Ll Ll Ll Ll Ll Ps Sm Pe Sm Cc
Cc Cc Cc Cc Cc Cc Cc Cc Cc Cc Cc Cc Cc Cc Cc Cc
Cc Cc Cc Cc Cc Cc Cc Cc Cc Cc Cc Cc Cc Cc Cc Cc
Zs Po Sc Sc Sc Sc So So Sk So Ll Pi Sm Pd So Sk
So Sm No No Sk Ll So Po Sk No Ll Pf No No No Po
Lu Lu Lu Lu Lu Lu Lu Lu Lu Lu Lu Lu Lu Lu Lu Lu
Lu Lu Lu Lu Lu Lu Lu Sm Lu Lu Lu Lu Lu Lu Lu Ll
Ll Ll Ll Ll Ll Ll Ll Ll Ll Ll Ll Ll Ll Ll Ll Ll
Ll Ll Ll Ll Ll Ll Ll Sm Ll Ll Ll Ll Ll Ll Ll Ll
""".split()
# Where later versions of Unicode differ from the table: the category they give.
MOVED_SINCE_30 = {0xA7: "Po", 0xAA: "Lo", 0xAD: "Cf", 0xB6: "Po", 0xBA: "Lo"}


def latin1_table_faults(data):
    """The table beside the database: each difference must be a known later move."""
    faults = []
    for cp, gc in enumerate(LATIN1):
        now = data[cp][2] if cp in data else "Cn"
        if now != gc and MOVED_SINCE_30.get(cp) != now:
            faults.append("U+%04X: table %s, database %s" % (cp, gc, now))
    return faults


def unicode30(path):
    old = set()
    for line in open(path):
        body = line.split("#")[0]
        if ";" not in body:
            continue
        span, age = (x.strip() for x in body.split(";"))
        if tuple(int(x) for x in age.split(".")) <= (3, 0):
            lo, _, hi = span.partition("..")
            old.update(range(int(lo, 16), int(hi or lo, 16) + 1))
    return old


def records(path, old):
    data, first = {}, None
    for line in open(path):
        f = line.strip().split(";")
        cp = int(f[0], 16)
        if "First>" in f[1]:
            first = cp
            continue
        for c in range(first if "Last>" in f[1] else cp, cp + 1):
            if c in old and c <= 0xFFFF:
                data[c] = f
        first = None
    return data


def expected(cp, data):
    f = data.get(cp)
    gc = LATIN1[cp] if cp < len(LATIN1) else f[2] if f else "Cn"
    letter = gc in ("Lu", "Ll", "Lt", "Lm", "Lo")

    def mapped(field):
        if f and f[field]:
            target = int(f[field], 16)
            if target in data:
                return target
        return cp

    upper, lower = mapped(12), mapped(13)
    title = mapped(14) if f and f[14] else upper
    latin = next((cp - b + 10 for b in (0x41, 0x61, 0xFF21, 0xFF41) if b <= cp < b + 26), None)
    if gc == "Nd":
        digit = int(f[6])
    elif latin is not None:
        digit = latin
    else:
        digit = -1
    numeric = -1
    if f and f[8]:
        numeric = int(f[8]) if "/" not in f[8] else -2
    elif latin is not None:
        numeric = latin
    bidi = JAVA_BIDI.index(f[4]) if f else -1
    ignorable = cp <= 8 or 0x0E <= cp <= 0x1B or 0x7F <= cp <= 0x9F or gc == "Cf"
    space = gc in ("Zs", "Zl", "Zp")
    whitespace = (space and cp not in (0xA0, 0x2007, 0x202F)) or 9 <= cp <= 0x0D or 0x1C <= cp <= 0x1F
    part_common = letter or gc in ("Pc", "Nd", "Nl", "Mc", "Mn") or ignorable
    flags = [gc == "Ll", gc == "Lu", gc == "Lt", gc == "Nd", f is not None, letter, letter or gc == "Nd",
             letter or gc in ("Nl", "Sc", "Pc"), part_common or gc == "Sc", letter or gc == "Nl",
             part_common, ignorable, space, whitespace, cp <= 0x1F or 0x7F <= cp <= 0x9F,
             cp in (9, 10, 12, 13, 32), bool(f) and f[9] == "Y"]
    return "U+%04x %d %d %d %d %04x %04x %04x %s" % (
        cp, JAVA_TYPE.get(gc, 0), digit, numeric, bidi, upper, lower, title,
        "".join("1" if x else "0" for x in flags))


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    data = records(sys.argv[1], unicode30(sys.argv[2]))
    lines = open(sys.argv[3], encoding="latin-1").read().splitlines()
    got = {l[2:6]: l for l in lines if l.startswith("U+")}
    bad = 0
    if len(LATIN1) != 256:
        print("the Latin-1 table has %d entries" % len(LATIN1))
        bad += 1
    for fault in latin1_table_faults(data):
        print("the Latin-1 table beside the database: " + fault)
        bad += 1
    for cp in range(0x10000):
        want = expected(cp, data)
        have = got.get("%04x" % cp)
        if have != want:
            bad += 1
            if bad <= 20:
                print("U+%04X: got  %s\n        want %s" % (cp, have, want))
    if not lines or not lines[-1].endswith(" checks passed, 0 failed"):
        print("the program's own checks: " + (lines[-1] if lines else "no output"))
        bad += 1
    print("%d code units differ" % bad if bad else "all 65536 code units as expected")
    return 1 if bad else 0


sys.exit(main())
