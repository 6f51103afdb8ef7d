#!/usr/bin/env python3
"""Prints how Python's codecs decode every byte of each single-byte character set: one line per
MIB number with the code point of each byte 0x00-0xFF in hexadecimal, or "-" where the codec
refuses the byte. The transcoder test compares its own decoding with these lines."""
import argparse

CODECS = {3: "ascii", 4: "latin_1", 5: "iso8859_2", 6: "iso8859_3", 10: "iso8859_7",
          12: "iso8859_9"}
CODECS.update({2250 + i: f"cp{1250 + i}" for i in range(9)})


def main():
    argparse.ArgumentParser(description=__doc__).parse_args()
    for mib, codec in CODECS.items():
        cells = []
        for b in range(256):
            try:
                cells.append(f"{ord(bytes([b]).decode(codec)):X}")
            except UnicodeDecodeError:
                cells.append("-")
        print(f"{mib} " + " ".join(cells))


if __name__ == "__main__":
    main()
