#!/usr/bin/env python3
"""Prints how Python's codecs decode every byte pair of a Chinese double-byte set: one line per
lead byte 0x81-0xFE with the code point of each trail byte 0x40-0xFE in hexadecimal, or "-"
where the codec refuses the pair or gives more than one character. The transcoder test compares
its own decoding with these lines."""
import argparse

# Big5 with the Hong Kong supplement.
CODECS = {"gbk": ["gbk"], "gb2312": ["gb2312"], "big5": ["big5hkscs"]}


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("codec", choices=sorted(CODECS))
    codec = CODECS[ap.parse_args().codec]
    for lead in range(0x81, 0xFF):
        cells = []
        for trail in range(0x40, 0xFF):
            s = ""
            for c in codec:
                try:
                    s = bytes([lead, trail]).decode(c)
                    break
                except UnicodeDecodeError:
                    pass
            cells.append(f"{ord(s):X}" if len(s) == 1 and ord(s) <= 0xFFFF else "-")
        print(f"{lead:X} " + " ".join(cells))


if __name__ == "__main__":
    main()
