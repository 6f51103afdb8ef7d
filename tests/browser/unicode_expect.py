#!/usr/bin/env python3
"""Prints, for every code point the text tables cover, what Python's unicodedata (at Unicode
3.2, the tables' version) says of it: code point, NFD, full case folding, then the class flags
upper, lower, letter. The text module's test compares its own answers line by line."""
import argparse
import unicodedata

ucd = unicodedata.ucd_3_2_0

RANGES = [(0x41, 0x345), (0x374, 0x387), (0x2000, 0x2001), (0xF900, 0xFAFF), (0x2F800, 0x2FA1D),
          (0xAC00, 0xAC40), (0xD780, 0xD7A3)]
# The code points the decomposition table carries; the others stand for themselves.
SINGLES = {0x374, 0x37E, 0x385, 0x387, 0x2000, 0x2001}
# Corrigendum 4 (Unicode 4.0) mended these decompositions after 3.2.
CORRECTED = {0x2F868: "\U000036FC", 0x2F874: "\u5F53", 0x2F91F: "\U000243AB",
             0x2F95F: "\u7AEE", 0x2F9BF: "\u45D7"}


def decomposes(cp):
    return (0xC0 <= cp <= 0x2FF or cp in SINGLES or 0xF900 <= cp <= 0xFAFF
            or 0x2F800 <= cp <= 0x2FA1D or 0xAC00 <= cp <= 0xD7A3)


def hexes(s):
    return ",".join(f"{ord(c):X}" for c in s)


def main():
    argparse.ArgumentParser(description=__doc__).parse_args()
    for lo, hi in RANGES:
        for cp in range(lo, hi + 1):
            ch = chr(cp)
            cat = ucd.category(ch)
            if cat == "Cn":
                continue
            nfd = CORRECTED.get(cp) or ucd.normalize("NFD", ch) if decomposes(cp) else ch
            fold = ch.casefold() if cp <= 0x345 else ch
            upper = cat in ("Lu", "Lt") and cp <= 0x232
            lower = cat != "Lt" and cp <= 0x292 and ch.upper() != ch and len(ch.upper()) == 1 \
                and ucd.category(ch.upper()) != "Cn"
            print(f"{cp:X} {hexes(nfd)} {hexes(fold)} {int(upper)}{int(lower)}")


if __name__ == "__main__":
    main()
