#!/usr/bin/env python3
"""The natives on the booted system image: an application archive with one application (the
class NativesOnImage) replaces the default one on a copy of the flash image; the first start sets
the NV value "bootcheck", the next start finds it. The platform's volume paths are the booted
handset's own.

usage: natives_boot_test.py BUILD CLASSES_DIR"""
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

BUILD, CLASSES = sys.argv[1], sys.argv[2]


def boot(nand, sd, limit=40):
    r = subprocess.run([os.path.join(BUILD, "bin", "jcrvl"), "--nand", nand, "--sd", sd, "--limit",
                        str(limit)], capture_output=True, timeout=400, stdin=subprocess.DEVNULL)
    return (r.stdout + r.stderr).decode(errors="replace")


def lines(log):
    return [l.strip() for l in log.splitlines() if "natives: " in l]


def main():
    work = tempfile.mkdtemp(prefix="natives-boot-")
    failures = []
    try:
        nand, sd = os.path.join(work, "nand.img"), os.path.join(work, "sd.img")
        shutil.copy(os.path.join(BUILD, "images", "nand.img"), nand)
        shutil.copy(os.path.join(BUILD, "images", "sd.img"), sd)
        jar = os.path.join(work, "apps.jar")
        with zipfile.ZipFile(jar, "w") as z:
            z.writestr("apps/table", "natives NativesOnImage\n")
            z.write(os.path.join(CLASSES, "NativesOnImage.class"), "NativesOnImage.class")
        subprocess.check_call([os.path.join(BUILD, "bin", "nandimg"), "put", nand, "0",
                               "/jre/lib/ext/apps.jar", jar])
        expected_paths = "natives: java.home /ffs0/jre user /ffs1 sys /ffs0 ext /ffs0/jre/lib/ext"
        runs = [("first start", ["natives: nv before null", "natives: nv now 010203fc7f00",
                                 expected_paths, "natives: flash devices 0", "natives: done"]),
                ("after a restart", ["natives: nv before 010203fc7f00", "natives: nv now 010203fc7f00",
                                     expected_paths, "natives: flash devices 0", "natives: done"])]
        for what, want in runs:
            log = boot(nand, sd)
            got = lines(log)
            if got != want:
                failures.append(f"{what}: got {got!r}, want {want!r}\n{log[-3000:]}")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print("FAIL", f)
    print("ok" if not failures else f"{len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
