#!/usr/bin/env python3
"""The RAM volume's files on the booted image survive a restart (the safe pages kept in SDRAM
are rescued): an application (RamKeep) writes a file to /ramfs and restarts the handset, and
after the restart reads it back byte for byte.

usage: ramfs_reset_boot_test.py BUILD CLASSES_DIR"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from booted_handset import BootedHandset, verdict  # noqa: E402

BUILD, CLASSES = sys.argv[1], sys.argv[2]


def main():
    transcript, failure = [], None
    h = BootedHandset(BUILD, "ramfs-reset-")
    try:
        h.put_app("ramkeep", CLASSES, "RamKeep")
        h.start(240)
        if not h.wait_log(b"ramkeep: read ", 200):
            failure = "no read after the restart"
        text = open(h.logpath, "rb").read().decode(errors="replace")
        lines = [l for l in text.splitlines() if l.startswith("ramkeep:")]
        transcript += lines
        boots = text.count("Init: the Java platform starts")
        transcript.append(f"{boots} boots")
        if not failure and lines[:2] != ["ramkeep: wrote 20000", "ramkeep: read 20000 same"]:
            failure = "the file did not come back as written"
        if not failure and boots != 2:
            failure = f"{boots} boots"
    finally:
        h.stop(failure)
    return verdict("ramfs_reset_boot_test", failure, transcript)


if __name__ == "__main__":
    sys.exit(main())
