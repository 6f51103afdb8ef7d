#!/usr/bin/env python3
"""gen_chartables.py UNICODEDATA DERIVEDAGE SPECIALCASING OUTPUT.cpp

Writes the Character natives' property tables for the Basic Multilingual Plane: the characters
assigned by Unicode 3.0 (by DerivedAge) with their general category (Unicode 3.0's for the
Latin-1 characters that a later version moved), digit and numeric values,
simple case mappings (kept only when the target is itself a Unicode 3.0 character), title-case
form, bidirectional category and mirrored property from UnicodeData, and Java's identifier
classes. The property word of a code unit is A[Y[X[cu >> 5] * 16 + ((cu >> 1) & 15)] | (cu & 1)]
with identical word pairs and identical 16-entry blocks shared."""
import sys

CATEGORIES = {
    "Cn": 0, "Lu": 1, "Ll": 2, "Lt": 3, "Lm": 4, "Lo": 5, "Mn": 6, "Me": 7, "Mc": 8, "Nd": 9,
    "Nl": 10, "No": 11, "Zs": 12, "Zl": 13, "Zp": 14, "Cc": 15, "Cf": 16, "Co": 18, "Cs": 19,
    "Pd": 20, "Ps": 21, "Pe": 22, "Pc": 23, "Po": 24, "Sm": 25, "Sc": 26, "Sk": 27, "So": 28,
    "Pi": 29, "Pf": 30,
}
# Java's directionality constants; the explicit embeddings and overrides are looked up (15).
BIDI = {
    "L": 0, "R": 1, "AL": 2, "EN": 3, "ES": 4, "ET": 5, "AN": 6, "CS": 7, "NSM": 8, "BN": 9,
    "B": 10, "S": 11, "WS": 12, "ON": 13, "LRE": 14, "LRO": 15, "RLE": 16, "RLO": 17, "PDF": 18,
}
LOOKED_UP_BIDI = 15
CASE_EXCEPTION = 0x1FF
# Latin-1 characters whose general category Unicode changed after 3.0: the database read is a
# later one, and Java 1.4's Character answers with the 3.0 category.
UNICODE_30_CATEGORIES = {
    0x00A7: "So",  # SECTION SIGN (later Po)
    0x00AA: "Ll",  # FEMININE ORDINAL INDICATOR (later Lo)
    0x00AD: "Pd",  # SOFT HYPHEN (later Cf)
    0x00B6: "So",  # PILCROW SIGN (later Po)
    0x00BA: "Ll",  # MASCULINE ORDINAL INDICATOR (later Lo)
}


def read_ages(path):
    """Code points (BMP) assigned in version 3.0 or earlier."""
    assigned = set()
    for line in open(path, encoding="utf-8"):
        line = line.split("#")[0].strip()
        if not line:
            continue
        cps, age = [x.strip() for x in line.split(";")]
        major, minor = (int(x) for x in age.split("."))
        if (major, minor) > (3, 0):
            continue
        first, _, last = cps.partition("..")
        for cp in range(int(first, 16), int(last or first, 16) + 1):
            if cp < 0x10000:
                assigned.add(cp)
    return assigned


def read_data(path, assigned):
    chars = {}
    pending = None
    for line in open(path, encoding="utf-8"):
        f = line.rstrip("\n").split(";")
        cp = int(f[0], 16)
        if cp >= 0x10000:
            break
        if f[1].endswith(", First>"):
            pending = (cp, f)
            continue
        if f[1].endswith(", Last>"):
            start, first = pending
            for c in range(start, cp + 1):
                if c in assigned:
                    chars[c] = first
            pending = None
            continue
        if cp in assigned:
            chars[cp] = f
    for cp, category in UNICODE_30_CATEGORIES.items():
        chars[cp] = chars[cp][:2] + [category] + chars[cp][3:]
    return chars


def read_special_upper(path):
    """Characters whose unconditional full upper-case mapping is more than one character."""
    multi = set()
    for line in open(path, encoding="utf-8"):
        line = line.split("#")[0].strip()
        if not line:
            continue
        f = [x.strip() for x in line.split(";")]
        if len(f) > 5 and f[4]:
            continue  # conditional
        cp = int(f[0], 16)
        if len(f[3].split()) > 1:
            multi.add(cp)
    return multi


def java_letter_digit(cp):
    """Value of the Latin letters that Java's digit() accepts as digits 10 to 35, or None."""
    for base in (0x41, 0x61, 0xFF21, 0xFF41):
        if base <= cp < base + 26:
            return cp - base + 10
    return None


def identifier_class(cp, cat):
    if cat in ("Zs", "Zl", "Zp") and cp not in (0x00A0, 0x2007, 0x202F):
        return 4
    if 0x09 <= cp <= 0x0D or 0x1C <= cp <= 0x1F:
        return 4
    if cp <= 0x08 or 0x0E <= cp <= 0x1B or 0x7F <= cp <= 0x9F or cat == "Cf":
        return 1
    if cat in ("Lu", "Ll", "Lt", "Lm", "Lo", "Nl"):
        return 7
    if cat == "Sc":
        return 6
    if cat == "Pc":
        return 5
    if cat in ("Nd", "Mn", "Mc"):
        return 3
    return 0


def build(chars, multi_upper):
    def mapping(field, cp):
        if not field:
            return None
        target = int(field, 16)
        return target if target in chars and target != cp else None

    words = [0] * 0x10000
    upper_exceptions, lower_exceptions, numeric_exceptions, bidi_exceptions = [], [], [], []
    for cp in range(0x10000):
        if cp not in chars:
            words[cp] = LOOKED_UP_BIDI << 27
            continue
        f = chars[cp]
        cat = f[2]
        word = CATEGORIES[cat]
        # digits and numeric values
        letter = java_letter_digit(cp)
        if cat == "Nd":
            word |= ((int(f[6]) - cp) & 0x1F) << 5 | 1 << 10
        elif letter is not None:
            word |= ((letter - 10 - cp) & 0x1F) << 5 | 3 << 10
        elif f[8]:
            text = f[8]
            value = int(text) if "/" not in text else None
            if value is not None and 0 <= value <= 31:
                word |= ((value - cp) & 0x1F) << 5 | 1 << 10
            else:
                word |= 2 << 10
                if value is not None:
                    numeric_exceptions.append((cp, value))
        word |= identifier_class(cp, cat) << 12
        # case
        upper, lower, title = mapping(f[12], cp), mapping(f[13], cp), mapping(f[14], cp)
        if upper is not None:
            word |= 1 << 16
        if lower is not None:
            word |= 1 << 17
        offset = None
        if cp in multi_upper and (upper is not None or lower is not None):
            word |= 1 << 16
            offset = CASE_EXCEPTION
        else:
            offsets = set()
            if upper is not None:
                offsets.add(cp - upper)
            if lower is not None:
                offsets.add(lower - cp)
            if len(offsets) == 1 and -256 <= next(iter(offsets)) <= 255:
                offset = next(iter(offsets)) & 0x1FF
            elif offsets:
                offset = CASE_EXCEPTION
        if offset is not None:
            word |= offset << 18
        if offset == CASE_EXCEPTION:
            if word & (1 << 16):
                upper_exceptions.append((cp, upper if upper is not None else cp,
                                         0 if cp in multi_upper else 1))
            if word & (1 << 17):
                lower_exceptions.append((cp, lower))
        plain_upper = upper if upper is not None else cp
        if title is None and f[14] and int(f[14], 16) == cp:
            title = cp
        if title is not None and title != plain_upper:
            has_upper, has_lower = bool(word & (1 << 16)), bool(word & (1 << 17))
            expected = cp if has_upper and has_lower else cp - 1 if has_upper else cp + 1
            if title != expected:
                sys.exit(f"U+{cp:04X}: title-case form U+{title:04X} is not a neighbour")
            word |= 1 << 15
        # bidirectional category and mirroring
        bidi = BIDI.get(f[4])
        if bidi is None:
            sys.exit(f"U+{cp:04X}: bidirectional category {f[4]} has no Java constant")
        if f[4] in ("LRE", "LRO", "RLE", "RLO", "PDF"):
            bidi_exceptions.append((cp, bidi))
            bidi = LOOKED_UP_BIDI
        word |= bidi << 27
        if f[9] == "Y":
            word |= 1 << 31
        words[cp] = word
    return words, upper_exceptions, lower_exceptions, numeric_exceptions, bidi_exceptions


def compress(words):
    pairs, pair_index = [], {}
    blocks, block_index = [], {}
    x = []
    for b in range(0x10000 >> 5):
        entries = []
        for i in range(16):
            cp = (b << 5) | (i << 1)
            pair = (words[cp], words[cp + 1])
            if pair not in pair_index:
                pair_index[pair] = len(pairs)
                pairs.append(pair)
            entries.append(pair_index[pair] * 2)
        entries = tuple(entries)
        if entries not in block_index:
            block_index[entries] = len(blocks)
            blocks.append(entries)
        x.append(block_index[entries])
    if len(blocks) > 256 or len(pairs) * 2 > 0x7FFF:
        sys.exit(f"tables too large: {len(blocks)} blocks, {len(pairs)} pairs")
    return x, blocks, pairs


def table(name, ctype, values, per_line=12):
    lines = [f"const {ctype} {name}[{len(values)}] = {{"]
    for i in range(0, len(values), per_line):
        lines.append("    " + ", ".join(values[i:i + per_line]) + ",")
    lines.append("};")
    return "\n".join(lines)


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    assigned = read_ages(sys.argv[2])
    chars = read_data(sys.argv[1], assigned)
    multi = read_special_upper(sys.argv[3])
    words, upper, lower, numeric, bidi = build(chars, multi)
    x, blocks, pairs = compress(words)
    out = [
        "// Generated by gen_chartables.py from the Unicode character database (the characters",
        "// of Unicode 3.0); do not edit.",
        '#include "native/java/lang/chartables.h"',
        "",
        table("char_X", "u8", [str(v) for v in x], 16),
        "",
        table("char_Y", "s16", [str(v) for b in blocks for v in b], 16),
        "",
        table("char_A", "u32", [f"0x{w:08x}u" for p in pairs for w in p], 6),
        "",
        table("char_upperExceptions", "CharCaseException",
              [f"{{0x{c:04x}, 0x{m:04x}, {s}}}" for c, m, s in upper], 4),
        f"const u32 char_upperExceptionCount = {len(upper)};",
        "",
        table("char_lowerExceptions", "CharCaseException",
              [f"{{0x{c:04x}, 0x{m:04x}, 1}}" for c, m in lower], 4),
        f"const u32 char_lowerExceptionCount = {len(lower)};",
        "",
        table("char_numericExceptions", "CharValueException",
              [f"{{0x{c:04x}, {v}}}" for c, v in numeric], 6),
        f"const u32 char_numericExceptionCount = {len(numeric)};",
        "",
        table("char_directionalityExceptions", "CharValueException",
              [f"{{0x{c:04x}, {v}}}" for c, v in bidi], 6),
        f"const u32 char_directionalityExceptionCount = {len(bidi)};",
        "",
    ]
    with open(sys.argv[4], "w") as f:
        f.write("\n".join(out))


main()
