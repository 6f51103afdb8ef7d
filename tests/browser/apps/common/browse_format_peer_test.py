#!/usr/bin/env python3
"""browse_format_peer_test.py BROWSE: `browse format` against peers. Dates: the three formats of
the date settings over 50 instants beside Debian coreutils' `date -u -d @T +FMT` (glibc's
strftime in the C locale). Sizes: 200 counts beside a reference of the size rules written
here (whole KiB; MiB with the tenth from the weights of bits 19-14; the dialogs' line in
thousands)."""
import os
import random
import shutil
import subprocess
import sys

FORMATS = ["%m/%d/%y %H:%M", "%Y-%m-%d %H:%M:%S", "%d.%m.%Y %I:%M %p"]
WEIGHTS = [50000, 25000, 12500, 6250, 3125, 1563]


def browse(tool, *args):
    r = subprocess.run([tool, "format", *args], capture_output=True, text=True, timeout=60)
    if r.returncode != 0:
        sys.exit("browse format %s: exit %d: %s" % (" ".join(args), r.returncode, r.stderr))
    return r.stdout.splitlines()


def size_reference(n):
    if n < 1024:
        short, long_ = "%d B" % n, "%d Bytes" % n
    elif n < 1048576:
        short, long_ = "%d KB" % (n >> 10), "%d KBytes" % (n >> 10)
    else:
        tenth = sum(w for i, w in enumerate(WEIGHTS) if n & (1 << (19 - i))) // 10000
        figure = "%d.%d" % (n >> 20, tenth)
        short, long_ = figure + " MB", figure + " MBytes"
    line = "Size: %d.%03d K" % (n // 1000, n % 1000) if n > 1024 else "Size: %d B" % n
    return ["short " + short, "long " + long_, "line " + line]


def main():
    tool = sys.argv[1]
    date = shutil.which("date")
    if not date:
        print("skipped: no date program")
        return 77
    rng = random.Random(168)
    failures = []
    instants = [0, 1, 86399, 951782400, 2147483647, 4294967295] + [
        rng.randrange(0, 1 << 32) for _ in range(44)]
    env = dict(os.environ, LC_ALL="C", TZ="UTC")
    for t in instants:
        for fmt in FORMATS:
            want = subprocess.run([date, "-u", "-d", "@%d" % t, "+" + fmt], capture_output=True,
                                  text=True, env=env, check=True).stdout.rstrip("\n")
            got = browse(tool, "date", str(t), fmt)
            if got != [want]:
                failures.append("date %d %r: %r, date says %r" % (t, fmt, got, want))
    sizes = [0, 1, 1023, 1024, 1025, 2047, 2048, 1048575, 1048576, 1048576 + 16383,
             1048576 + 16384, 1572864, 2097151, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF]
    while len(sizes) < 200:
        bits = rng.randrange(1, 33)
        sizes.append(rng.randrange(0, 1 << bits))
    for n in sizes:
        got = browse(tool, "size", str(n))
        want = size_reference(n)
        if got != want:
            failures.append("size %d: %r, expected %r" % (n, got, want))
    for f in failures[:20]:
        print(f)
    print("%d dates, %d sizes, %d failures" % (len(instants) * len(FORMATS), len(sizes),
                                                len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
