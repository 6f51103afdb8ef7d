#!/usr/bin/env python3
"""The T9 candidates of key sequences by a scan of the word list (the words in database order,
one a line): each sequence typed key by key, each prefix's candidates looked up as the handset
does, then the whole list; prints the milliseconds and the number of candidates.

usage: lookup.py WORDS SEQUENCE..."""
import sys
import time

KEYS = {c: str(k) for k, g in enumerate(["abc", "def", "ghi", "jkl", "mno", "pqrs", "tuv", "wxyz"], 2)
        for c in g}


def main():
    if len(sys.argv) < 2 or sys.argv[1] in ("-h", "--help"):
        print(__doc__)
        return 0
    words = [w.strip() for w in open(sys.argv[1]) if w.strip()]
    coded = [(w, "".join(KEYS[c] for c in w)) for w in words]
    start = time.monotonic()
    total = 0
    for seq in sys.argv[2:]:
        found = []
        for n in range(1, len(seq) + 1):
            prefix = seq[:n]
            found = [w for w, k in coded if k == prefix]
            if not found:
                found = list(dict.fromkeys(w[:n] for w, k in coded if len(k) > n and k[:n] == prefix))
        total += len(found)
    print("ms %d candidates %d" % ((time.monotonic() - start) * 1000, total))
    return 0


if __name__ == "__main__":
    sys.exit(main())
