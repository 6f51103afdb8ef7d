#!/usr/bin/env python3
"""The display natives on the booted system image: an application archive with the one
application DisplayOnImage replaces the default one on a copy of the flash image; its lines must
be the expected ones.

usage: display_boot_test.py BUILD CLASSES_DIR"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from booted_handset import BootedHandset  # noqa: E402

BUILD, CLASSES = sys.argv[1], sys.argv[2]
WANT = ["display: mode 176x220 format 6",
        "display: shorts 38720",
        "display: same array true",
        "display: ints 19360",
        "display: drawn f800 f800 below unchanged true",
        "display: mode past the table java.lang.IllegalArgumentException",
        "display: mode -1 java.lang.IllegalArgumentException",
        "display: null mode java.lang.NullPointerException",
        "display: object word of null 0",
        "display: done"]


def main():
    h = BootedHandset(BUILD, "display-boot-")
    try:
        h.put_app("display", CLASSES, "DisplayOnImage")
        log = h.run(40, virtual=True)
        got = [l.strip() for l in log.splitlines() if l.strip().startswith("display: ")]
        if got != WANT:
            print(log[-3000:])
            print("got:", *got, sep="\n  ")
            print("want:", *WANT, sep="\n  ")
            return 1
        print("ok")
        return 0
    finally:
        h.stop(None)


if __name__ == "__main__":
    sys.exit(main())
