#!/usr/bin/env python3
"""T9Demo on the booted system image (an application table of its own on a copy of the flash
image): the first start adds a word to the user database and is offered it; after a restart
of the handset the word is still offered, read back from the user-data volume, where the
database file holds its change counter.

A third start runs T9Check's failing initialisations, whose messages the kernel's log shows.

usage: t9_boot_test.py BUILD CLASSES"""
import os
import subprocess
import sys
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from booted_handset import BootedHandset  # noqa: E402

BUILD, CLASSES = sys.argv[1], sys.argv[2]


def table(h, line):
    jar = os.path.join(h.work, "apps.jar")
    with zipfile.ZipFile(jar, "w") as z:
        z.writestr("apps/table", line + "\n")
    h.put("/jre/lib/ext/apps.jar", jar)


def demo_lines(log):
    return [l.strip() for l in log.splitlines()
            if l.strip().startswith(("t9:", "added ", "835872:", "4663:", "text:"))]


def main():
    h = BootedHandset(BUILD, "t9-boot-")
    failures = []
    try:
        table(h, "t9demo com.veltra.nih.tegic.T9Demo --add veltra 4663 835872")
        log = h.run(40, virtual=True)
        want = ["t9: 20008 words", "added veltra status 0", "4663: good home gone hood goof hoof",
                "835872: veltra", "text: goodveltra"]
        if demo_lines(log) != want:
            failures.append("first start: got %r, want %r\n%s" % (demo_lines(log), want, log[-3000:]))
        saved = subprocess.run([os.path.join(BUILD, "bin", "nandimg"), "get", h.nand, "1", "/t9user.udb"],
                               capture_output=True).stdout
        if len(saved) != 20480 or saved[4:6] != b"\x01\x00":
            failures.append("user database file: %d bytes, counter %r" % (len(saved), saved[4:6]))
        table(h, "t9demo com.veltra.nih.tegic.T9Demo 835872")
        log = h.run(40, virtual=True)
        want = ["t9: 20008 words", "835872: veltra", "text: veltra"]
        if demo_lines(log) != want:
            failures.append("after a restart: got %r, want %r\n%s" % (demo_lines(log), want, log[-3000:]))
        short = os.path.join(h.work, "short.udb")
        open(short, "wb").write(b"\xff" * 100)
        subprocess.check_call([os.path.join(BUILD, "bin", "nandimg"), "put", h.nand, "1", "/t9short.udb", short])
        jar = os.path.join(h.work, "apps.jar")
        with zipfile.ZipFile(jar, "w") as z:
            z.writestr("apps/table", "t9check T9Check messages\n")
            z.write(os.path.join(CLASSES, "T9Check.class"), "T9Check.class")
        h.put("/jre/lib/ext/apps.jar", jar)
        log = h.run(40, virtual=True)
        want = ["#### FATAL ERROR in T9 -- could not set LDB pathname",
                "**** FATAL ERROR in T9 -- ABORTING ST9Initialize with status = 8",
                "raised OutOfMemoryError",
                "#### CRITICAL ERROR in T9 -- LoadT9LDB( Cannot read LDB file -- filename is empty )",
                "#### CRITICAL ERROR in T9 ST9InitT9Core -- T9AWSetLanguage failed with error code = 6 for primaryLdbNum = 9",
                "### CRITICAL ERROR in T9 ST9InitT9Core --  Error 6 occurred while initializing T9 Core.",
                "raised T9Exception Initialization failed",
                "#### T9 -- UDB file has 100 bytes, not 20480; an empty UDB is used",
                "messages done"]
        got = [l.strip() for l in log.splitlines() if l.strip() in want]
        if got != want:
            failures.append("messages: got %r, want %r\n%s" % (got, want, log[-3000:]))
    finally:
        h.stop(None)
    for f in failures:
        print("FAIL", f)
    print("ok" if not failures else "%d failed" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
