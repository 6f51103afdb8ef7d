#!/usr/bin/env python3
"""The T9 candidates that the handset's English database should give, computed here on its own
from Debian's word lists and the fortunes text: the words of wamerican in lower-case letters,
ranked by how often they occur in the fortunes (ties: words of wamerican-small first, then
alphabetical), the first 20,000 of them; the candidates of a key sequence are those words whose
letters lie on its keys, in rank order.

usage: expect_candidates.py OUTPUT [--random N]
OUTPUT gets one line per key sequence: the sequence and its candidates, space-separated (after
"~" the stems of longer words, when no word has exactly the keys). The
sequences are a fixed table and N (default 1000) more made from words of the list, seeded."""
import collections
import glob
import os
import random
import re
import sys

LETTERS = {c: str(k) for k, group in enumerate(
    ["abc", "def", "ghi", "jkl", "mno", "pqrs", "tuv", "wxyz"], start=2) for c in group}
TABLE = ["4663", "43556", "2", "8", "843", "269", "4", "7", "9", "22", "228", "2273", "3787",
         "5683", "6666", "7777777", "27753", "96753", "44", "63", "8447", "97", "4283",
         "7665", "2665", "36", "86", "46", "66", "3673"]


def words_of(path):
    out = set()
    for line in open(path, encoding="utf-8"):
        w = line.rstrip("\n")
        if w and all("a" <= c <= "z" for c in w) and (len(w) > 1 or w in "ai"):
            out.add(w)
    return out


def main():
    if len(sys.argv) < 2 or sys.argv[1] == "--help":
        print(__doc__)
        return 0 if len(sys.argv) > 1 else 2
    extra = int(sys.argv[3]) if len(sys.argv) > 3 and sys.argv[2] == "--random" else 1000
    words = words_of("/usr/share/dict/american-english")
    small = words_of("/usr/share/dict/american-english-small")
    seen = collections.Counter()
    for path in glob.glob("/usr/share/games/fortunes/*"):
        if path.endswith(".dat") or os.path.islink(path):
            continue
        with open(path, "rb") as f:
            text = f.read().decode("latin-1").lower()
        seen.update(t for t in re.split(r"[^a-z]+", text) if t in words)
    ranked = sorted(words, key=lambda w: (-seen[w], 0 if w in small else 1, w))[:20000]
    by_keys = collections.defaultdict(list)
    for w in ranked:
        by_keys["".join(LETTERS[c] for c in w)].append(w)
    rng = random.Random(9)
    sequences = list(TABLE)
    for w in rng.sample(ranked, extra):
        sequences.append("".join(LETTERS[c] for c in w))
    with open(sys.argv[1], "w") as out:
        for s in sequences:
            if by_keys[s]:
                out.write(" ".join([s] + by_keys[s]) + "\n")
                continue
            stems = []  # no word has the keys: the beginnings of longer words
            for w in ranked:
                if len(w) > len(s) and "".join(LETTERS[c] for c in w[:len(s)]) == s and w[:len(s)] not in stems:
                    stems.append(w[:len(s)])
            out.write(" ".join([s, "~"] + stems) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
