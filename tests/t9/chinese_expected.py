#!/usr/bin/env python3
"""Computes, from the Chinese table alone, what the T9 layer's Chinese module must answer.

The letters of the phone keypad give each pinyin spelling its keys; Python's unicodedata names
every character, so a character that is no CJK ideograph (or a code point that is not the
character written in the table) stops the run. Lines written:
  P KEYS SPELLING...            the spellings of a key sequence, in order
  C KEYS INDEX HEX...           every candidate of the INDEX-th spelling (1-based), in order
  S STROKES HEX...              every candidate of a stroke sequence (6: any stroke)
  W HEX HEX...                  the characters offered after a character (its words)"""
import argparse
import sys
import unicodedata

KEYPAD = {2: "abc", 3: "def", 4: "ghi", 5: "jkl", 6: "mno", 7: "pqrs", 8: "tuv", 9: "wxyz"}
LETTER_KEY = {letter: str(key) for key, letters in KEYPAD.items() for letter in letters}


def read(path):
    chars, words = [], []
    for line in open(path, encoding="utf-8"):
        fields = line.split()
        if not fields or fields[0].startswith("#"):
            continue
        if len(fields) == 3:
            c, pinyin, strokes = fields
            name = unicodedata.name(c, "")
            if name != "CJK UNIFIED IDEOGRAPH-%04X" % ord(c):
                sys.exit("%r is no CJK ideograph (%s)" % (c, name or "no name"))
            chars.append((c, pinyin, strokes))
        else:
            words.append(fields[0])
    return chars, words


def keys_of(spelling):
    return "".join(LETTER_KEY[ch] for ch in spelling)


def hexes(cs):
    return " ".join("%04X" % ord(c) for c in cs)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("table")
    ap.add_argument("output")
    args = ap.parse_args()
    chars, words = read(args.table)
    syllables = list(dict.fromkeys(p for _, p, _ in chars))
    out = []
    sequences = sorted({keys_of(s[:n]) for s in syllables for n in range(1, len(s) + 1)})
    for keys in sequences:
        n = len(keys)
        spellings = list(dict.fromkeys(s[:n] for s in syllables if len(s) >= n and
                                       keys_of(s[:n]) == keys))
        out.append("P %s %s" % (keys, " ".join(spellings)))
        for index, spelling in enumerate(spellings, 1):
            exact = [c for c, p, _ in chars if p == spelling]
            longer = [c for c, p, _ in chars if p != spelling and p.startswith(spelling)]
            out.append("C %s %d %s" % (keys, index, hexes(exact + longer)))
    def matches(pattern, strokes):
        return len(strokes) >= len(pattern) and all(
            a == "6" or a == b for a, b in zip(pattern, strokes))
    patterns = set()
    for _, _, strokes in chars:
        patterns.add(strokes)
        patterns.update(strokes[:n] for n in (1, 2, 3))
        patterns.add("6" + strokes[1:])
        patterns.add(strokes[:-1] + "6")
    for pattern in sorted(patterns):
        out.append("S %s %s" % (pattern, hexes(c for c, _, s in chars if matches(pattern, s))))
    for c, _, _ in chars:
        follow = [w[1] for w in words if w[0] == c]
        if follow:
            out.append("W %04X %s" % (ord(c), hexes(follow)))
    with open(args.output, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
