#!/usr/bin/env python3
"""WBMP decoding beside netpbm: PBM pictures of several widths (within a byte, across bytes,
odd) turned into WBMP by pbmtowbmp, decoded by `browse image`, each pixel compared with the PBM
(PBM 1 is black; the decoder's white and black are opaque); and wbmptopbm's reading of the same
file agrees.

usage: wbmp_peer_test.py BROWSE PBMTOWBMP WBMPTOPBM (exit 77 when a peer is missing)"""
import os
import subprocess
import sys
import tempfile


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    browse, pbmtowbmp, wbmptopbm = sys.argv[1:]
    for tool in (pbmtowbmp, wbmptopbm):
        if not os.access(tool, os.X_OK):
            print(f"skipped: {tool} is missing")
            return 77
    failures = []

    def check(ok, what):
        if not ok:
            failures.append(what)
            print("FAIL:", what)

    with tempfile.TemporaryDirectory() as d:
        for w, h in ((1, 1), (8, 3), (10, 7), (130, 9), (300, 2)):
            bits = [[(x * 7 + y * 3) % 5 < 2 for x in range(w)] for y in range(h)]  # True: black
            pbm = os.path.join(d, f"p{w}.pbm")
            with open(pbm, "wb") as f:
                f.write(b"P4\n%d %d\n" % (w, h))
                for row in bits:
                    packed = bytearray((w + 7) // 8)
                    for x, black in enumerate(row):
                        if black:
                            packed[x // 8] |= 0x80 >> (x % 8)
                    f.write(bytes(packed))
            wbmp = os.path.join(d, f"p{w}.wbmp")
            with open(wbmp, "wb") as f:
                r = subprocess.run([pbmtowbmp, pbm], stdout=f, stderr=subprocess.PIPE)
            check(r.returncode == 0, f"{w}: pbmtowbmp {r.stderr[-200:]}")
            back = subprocess.run([wbmptopbm, wbmp], capture_output=True)
            check(back.returncode == 0 and back.stdout.split(b"\n", 2)[1] == b"%d %d" % (w, h),
                  f"{w}: wbmptopbm reads {back.stdout[:20]!r}")
            pam = os.path.join(d, f"p{w}.pam")
            r = subprocess.run([browse, "image", wbmp, "--out", pam], capture_output=True, text=True)
            check(r.returncode == 0, f"{w}: browse {r.returncode} {r.stdout} {r.stderr[-300:]}")
            if r.returncode != 0:
                continue
            check("opaque 1" in r.stdout and f"size {w} {h}" in r.stdout and "config index8" in r.stdout,
                  f"{w}: {r.stdout!r}")
            data = open(pam, "rb").read()
            body = data[data.index(b"ENDHDR\n") + 7:]
            wrong = [(x, y) for y in range(h) for x in range(w)
                     if body[(y * w + x) * 4:(y * w + x) * 4 + 4] !=
                     (bytes((0, 0, 0, 255)) if bits[y][x] else bytes((255, 255, 255, 255)))]
            check(not wrong, f"{w} x {h}: {len(wrong)} pixels differ, first {wrong[:3]}")
    if failures:
        print(f"{len(failures)} check(s) failed")
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
