#!/usr/bin/env python3
"""The T9 natives under jrun on a copy of the build's flash image: candidates of key sequences
against the lists expect_candidates.py computed from the word lists, the natives' checks
(T9Check), the Chinese loader's answers, a user database file of the wrong size, and T9Demo
offering a word that an earlier run added.

usage: t9_jrun_test.py JRUN NANDIMG NAND_IMAGE CLASSES EXPECTED"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

JRUN, NANDIMG, NAND, CLASSES, EXPECTED = sys.argv[1:6]
failures = []


def check(what, got, want):
    if got != want:
        failures.append("%s:\n  got  %r\n  want %r" % (what, got, want))


def run(image, *args):
    p = subprocess.run([JRUN, "--nand", image, "-cp", CLASSES] + list(args), capture_output=True,
                       text=True, timeout=300)
    if p.returncode != 0:
        failures.append("%s failed (%d): %s %s" % (args[:2], p.returncode, p.stdout[-2000:], p.stderr[-3000:]))
    return p.stdout.splitlines()


def chinese(offsets):
    """A Chinese database: 192 header bytes, then the 66 table offsets, then a little data."""
    return bytes(range(192)) + struct.pack("<66I", *offsets) + bytes(80)


def damaged_chinese():
    """The image's Chinese database with one byte of its tables changed."""
    data = bytearray(subprocess.check_output([NANDIMG, "get", NAND, "0", "/jre/lib/t9/chinese.cdb"]))
    data[600] ^= 0x55
    return bytes(data)


def main():
    work = tempfile.mkdtemp(prefix="t9-jrun-")
    try:
        image = os.path.join(work, "nand.img")
        shutil.copy(NAND, image)
        size = 192 + 66 * 4 + 80
        for name, data in [("good.chn", chinese([0] + [192 + 66 * 4 + i for i in range(65)])),
                           ("bad.chn", chinese([0] * 65 + [size])),
                           ("short.chn", bytes(300)),
                           ("damaged.cdb", damaged_chinese())]:
            path = os.path.join(work, name)
            open(path, "wb").write(data)
            subprocess.check_call([NANDIMG, "put", image, "0", "/jre/lib/t9/" + name, path])
        short = os.path.join(work, "short.udb")
        open(short, "wb").write(b"\xff" * 100)
        subprocess.check_call([NANDIMG, "put", image, "1", "/t9short.udb", short])

        expected = {}
        order = []
        for line in open(EXPECTED):
            words = line.split()
            order.append(words[0])
            expected[words[0]] = [w for w in words[1:] if w != "~"][:64]
        sequences = order[:300]
        got = {}
        for line in run(image, "T9Check", "candidates", *sequences):
            keys, _, rest = line.partition(": ")
            got[keys] = rest.split() if not rest.startswith("status") else rest
        for s in sequences:
            want = expected[s] if expected[s] else "status 9"
            check("candidates of " + s, got.get(s), want)

        out = run(image, "T9Check", "checks", "/t9check.udb")
        check("checks", out[-1:], ["%s checks passed, 0 failed" % out[-1].split()[0]] if out else [])
        for line in out:
            if line.startswith("FAIL"):
                failures.append(line)

        # Chinese: no file answers 58, so does an offset outside the file; the first path stays.
        check("Chinese: missing, then a good file", run(image, "T9Check", "chinese", "/jre/lib/t9/none.chn", "/jre/lib/t9/good.chn"), ["58", "58"])
        check("Chinese: a good file, then a bad one", run(image, "T9Check", "chinese", "/jre/lib/t9/good.chn", "/jre/lib/t9/bad.chn"), ["14", "14"])
        check("Chinese: an offset outside the file", run(image, "T9Check", "chinese", "/jre/lib/t9/bad.chn", "/jre/lib/t9/good.chn"), ["58", "58"])
        check("Chinese: the image's database", run(image, "T9Check", "chinese", "/jre/lib/t9/chinese.cdb", "/jre/lib/t9/none.chn"), ["0", "0"])
        check("Chinese: our database damaged", run(image, "T9Check", "chinese", "/jre/lib/t9/damaged.cdb", "/jre/lib/t9/chinese.cdb"), ["7", "7"])
        check("Chinese: shorter than its tables", run(image, "T9Check", "chinese", "/jre/lib/t9/short.chn", "/jre/lib/t9/good.chn"), ["58", "58"])

        # A user database file of 100 bytes is refused; the empty database saved is whole.
        check("wrong-size user database", run(image, "T9Check", "database", "/t9short.udb", "veltra"), ["database 20480 1"])

        # T9Demo: a word added in one run is offered in the next (a new handset each run).
        demo = "com.veltra.nih.tegic.T9Demo"
        check("demo", run(image, demo, "4663", "0", "43556")[1:], ["4663: good home gone hood goof hoof", "43556: hello", "text: good hello"])
        check("demo before", run(image, demo, "835872")[1:2], ["835872: status 9"])
        check("demo add", run(image, demo, "--add", "veltra")[1:2], ["added veltra status 0"])
        check("demo after", run(image, demo, "835872")[1:2], ["835872: veltra"])
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print("FAIL", f)
    print("ok" if not failures else "%d failed" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
