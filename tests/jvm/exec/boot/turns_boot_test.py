#!/usr/bin/env python3
"""Turns on the booted image: the application archive's one application is the producer and
consumer that hand 400 numbers over through a volatile field, each spinning until the other has
taken or given one, beside the system's own Java threads. Every hand-over needs a turn of the
other thread, so only turns at every slice end it in time (the clock's interrupts of the booted
system alone come once a second). It ends with the line that java prints for the same class
files, in wall time and in virtual time.

usage: turns_boot_test.py BUILD CLASSES"""
import os
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "support"))
from booted_handset import BootedHandset, verdict  # noqa: E402

MAIN, COUNT = "VolatileHandOff", 400
LINE = b"handed over 400 numbers, sum 80200"


def main():
    if len(sys.argv) != 3 or sys.argv[1] in ("-h", "--help"):
        print(__doc__)
        return 0 if len(sys.argv) == 2 else 2
    build, classes = sys.argv[1], sys.argv[2]
    inner = sorted(f[:-6] for f in os.listdir(classes)
                   if f.startswith(MAIN + "$") and f.endswith(".class"))
    transcript, failure = [], None
    for mode in ("wall", "virtual"):
        h = BootedHandset(build, "turns-boot-")
        try:
            jar = os.path.join(h.work, "apps.jar")
            with zipfile.ZipFile(jar, "w") as z:
                z.writestr("apps/table", f"handoff {MAIN} {COUNT}\n")
                for c in [MAIN] + inner:
                    z.write(os.path.join(classes, c + ".class"), c + ".class")
            h.put("/jre/lib/ext/apps.jar", jar)
            h.start(240, ["--time", mode])
            ok = h.wait_log(LINE, 200)
            transcript.append(f"{mode} time: {'the hand-over ended' if ok else 'no end'}")
            if not ok and not failure:
                failure = f"the hand-over did not end on the booted image in {mode} time"
        finally:
            h.stop(failure is not None)
    return verdict("turns_boot_test", failure, transcript)


if __name__ == "__main__":
    sys.exit(main())
