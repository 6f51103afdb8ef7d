#!/usr/bin/env python3
"""The loader in the flash's loader volume "lodr" (0x40000 bytes):

- the loader image, stripped, its digests stamped again and compressed by `gzip -9n`, fits the
  volume;
- the build's lcrvl.elf.gz is that image (`gzip -dc` gives the stripped loader's bytes), and the
  default flash image's "lodr" (`nandimg part`) holds those bytes with the rest erased;
- `nandimg loader` writes a file of exactly the volume's size and reads back equal, and refuses a
  file one byte larger or an image without the board's layout, leaving the image as it was.

usage: loader_volume_test.py BUILD_DIR"""
import os
import shutil
import subprocess
import sys
import tempfile

VOLUME = 0x40000


def run(*args, **kw):
    return subprocess.run(list(args), capture_output=True, **kw)


def check_fits(build, work):
    stripped = os.path.join(work, "lcrvl.elf")
    r = run("strip", "-o", stripped, os.path.join(build, "bin", "lcrvl"))
    if r.returncode:
        return "strip: %s" % r.stderr
    # The digests of the self-check cover the ELF header, which the strip changed.
    r = run(os.path.join(build, "bin", "md5stamp"), stripped)
    if r.returncode:
        return "md5stamp: %s" % r.stderr
    packed = run("gzip", "-9n", "-c", stripped).stdout
    if len(packed) >= VOLUME:
        return "the compressed loader has %d bytes, the volume %d" % (len(packed), VOLUME)
    with open(os.path.join(build, "images", "lcrvl.elf.gz"), "rb") as f:
        built = f.read()
    with open(stripped, "rb") as f:
        if run("gzip", "-dc", input=built).stdout != f.read():
            return "the build's lcrvl.elf.gz is not the stripped loader"
    nandimg = os.path.join(build, "bin", "nandimg")
    lodr = run(nandimg, "part", os.path.join(build, "images", "nand.img"), "lodr").stdout
    if len(lodr) != VOLUME:
        return "the default flash image's lodr has %d bytes" % len(lodr)
    if lodr[:len(built)] != built or lodr[len(built):] != b"\xff" * (VOLUME - len(built)):
        return "the default flash image's lodr does not hold the build's lcrvl.elf.gz alone"
    return None


def check_writes(build, work):
    nandimg = os.path.join(build, "bin", "nandimg")
    image = os.path.join(work, "nand.img")
    r = run(nandimg, "mkfs", image, "39")
    if r.returncode:
        return "mkfs: %s" % r.stderr
    full = bytes((i * 7 + i // 251) & 0xFF for i in range(VOLUME))
    over = full + b"\x01"
    blank = os.path.join(work, "blank.img")
    with open(blank, "wb") as f:
        f.write(b"\xff" * (1 << 20))
    cases = [
        # name, image, file's bytes, accepted
        ("the volume's size", image, full, True),
        ("a byte more", image, over, False),
        ("no layout", blank, full, False),
    ]
    for name, target, data, accepted in cases:
        path = os.path.join(work, "in.bin")
        with open(path, "wb") as f:
            f.write(data)
        before = os.path.join(work, "before.img")
        shutil.copy(target, before)
        r = run(nandimg, "loader", target, path)
        if accepted:
            if r.returncode:
                return "%s: refused: %s" % (name, r.stderr)
            back = run(nandimg, "part", target, "lodr").stdout
            if back != data:
                return "%s: lodr reads back other bytes" % name
        else:
            if r.returncode == 0 or b"loader:" not in r.stderr:
                return "%s: accepted (status %d, %r)" % (name, r.returncode, r.stderr)
            if run("cmp", "-s", before, target).returncode:
                return "%s: the image changed" % name
    return None


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    build = sys.argv[1]
    work = tempfile.mkdtemp(prefix="loader-volume-")
    failures = []
    try:
        for check in (check_fits, check_writes):
            failure = check(build, work)
            print("%s: %s" % (check.__name__, failure or "passed"), flush=True)
            if failure:
                failures.append(check.__name__)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("loader_volume_test:", "FAIL: " + ", ".join(failures) if failures else "passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
