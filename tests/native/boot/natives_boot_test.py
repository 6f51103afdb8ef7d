#!/usr/bin/env python3
"""The natives on the booted system image: an application archive with one application (the
class NativesOnImage) replaces the default one on a copy of the flash image; the first start sets
the NV value "bootcheck", the next start finds it. The platform's volume paths are the booted
handset's own.

usage: natives_boot_test.py BUILD CLASSES_DIR"""
import os
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from booted_handset import BootedHandset  # noqa: E402

BUILD, CLASSES = sys.argv[1], sys.argv[2]
FOX = b"The quick brown fox jumps over the lazy dog"


def lines(log):
    # The platform's own report of device events, which carries the application's name, comes
    # whenever the event does.
    return [l.strip() for l in log.splitlines() if "natives: " in l and "device event" not in l]


def main():
    h = BootedHandset(BUILD, "natives-boot-")
    failures = []
    try:
        h.put_app("natives", CLASSES, "NativesOnImage")
        expected_paths = "natives: java.home /ffs0/jre user /ffs1 sys /ffs0 ext /ffs0/jre/lib/ext"
        devices = ["natives: devices true one below full power true",
                   "natives: held 1 by natives at full power true, released 0 level back true",
                   "natives: up time true", "natives: memory counters live true",
                   "natives: rtc sleep of 0 seconds true",
                   "natives: process statistics true",
                   "natives: properties 50 all in System true os Veltra OS keyboard true display "
                   "com.veltra.hw.vid.NativeDisplay",
                   "natives: jprocs has the own process true",
                   "natives: vibrate 5000 1 5 1 blink 0 0 2000 1 -1 0",
                   f"natives: crc32 {zlib.crc32(FOX):x} adler32 {zlib.adler32(FOX):x}",
                   "natives: copies 1123 2344"]
        runs = [("first start", ["natives: nv before null", "natives: nv now 010203fc7f00",
                                 expected_paths, "natives: flash devices 0"] + devices + ["natives: done"]),
                ("after a restart", ["natives: nv before 010203fc7f00", "natives: nv now 010203fc7f00",
                                     expected_paths, "natives: flash devices 0"] + devices + ["natives: done"])]
        for what, want in runs:
            log = h.run(40, virtual=True)
            got = lines(log)
            if got != want:
                failures.append(f"{what}: got {got!r}, want {want!r}\n{log[-3000:]}")
    finally:
        h.stop(None)
    for f in failures:
        print("FAIL", f)
    print("ok" if not failures else f"{len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
