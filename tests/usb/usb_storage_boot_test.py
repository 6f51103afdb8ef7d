#!/usr/bin/env python3
"""USB mass storage as a person uses it, on the booted system image with a small FAT card made
by mkfs.fat: "usb host storage FILE" lends the card to the host end, which keeps it in FILE;
while the host holds it the handset's own file system lets it go ("fatfs rem"); Linux's own
tools read and write it there (fsck.fat -n, mtype, mcopy); "usb host storage sync" writes the
changed blocks back through Bulk-Only Transport; pulling the cable gives the card back to the
handset ("fatfs add"), and the card image then holds the host's file, byte for byte, with a
clean file system.

usage: usb_storage_boot_test.py BUILD"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from booted_handset import BootedHandset, verdict  # noqa: E402


def run(args):
    r = subprocess.run(args, capture_output=True)
    return r.returncode, r.stdout


def main():
    if len(sys.argv) != 2 or sys.argv[1] in ("-h", "--help"):
        print(__doc__)
        return 0 if len(sys.argv) == 2 else 2
    if not shutil.which("mkfs.fat") or not shutil.which("mcopy"):
        print("usb_storage_boot_test: mtools or dosfstools missing (./handset setup)")
        return 1
    build = sys.argv[1]
    failure, transcript = None, []
    scratch = tempfile.mkdtemp(prefix="usb-storage-")
    h = BootedHandset(build, "usb-storage-")
    try:
        seed = b"on the card before the host\n" * 10
        hello = bytes((i * 7 + i // 251) & 0xFF for i in range(20000))
        open(os.path.join(scratch, "seed.txt"), "wb").write(seed)
        open(os.path.join(scratch, "hello.bin"), "wb").write(hello)
        os.unlink(h.sd)
        subprocess.check_call(["mkfs.fat", "-C", h.sd, "2048"], stdout=subprocess.DEVNULL)
        subprocess.check_call(["mcopy", "-i", h.sd, os.path.join(scratch, "seed.txt"), "::SEED.TXT"])
        h.start(300)
        if not h.wait_log(b"Init: started", 200) or not h.wait_log(b"OS event: fatfs add", 30):
            failure = "the handset did not mount the card"
        card = os.path.join(scratch, "card.img")
        if not failure:
            got = h.control("usb host storage " + card, 200)
            transcript.append("usb host storage FILE -> " + got)
            if not got.startswith("ok ") or not got.endswith(" 4096 blocks"):
                failure = "the host did not get the card: " + got
        if not failure and not h.wait_log(b"OS event: fatfs rem", 10):
            failure = "the handset's file system kept the card while the host had it"
        if not failure:
            rc, out = run(["fsck.fat", "-n", card])
            transcript.append("fsck.fat -n on the host's copy -> %d" % rc)
            rc2, text = run(["mtype", "-i", card, "::SEED.TXT"])
            if rc or rc2 or text != seed:
                failure = "the host's copy: fsck %d, SEED.TXT %r" % (rc, text[:40])
        if not failure:
            rc, _ = run(["mcopy", "-i", card, os.path.join(scratch, "hello.bin"), "::HELLO.BIN"])
            got = h.control("usb host storage sync", 120)
            transcript.append("mcopy HELLO.BIN; usb host storage sync -> " + got)
            m = re.match(r"ok (\d+) blocks written", got)
            if rc or not m or int(m.group(1)) < len(hello) // 512:
                failure = "sync: " + got
        if not failure:
            adds = open(h.logpath, "rb").read().count(b"OS event: fatfs add")
            transcript.append("usb cable out -> " + h.control("usb cable out"))
            for _ in range(100):
                if open(h.logpath, "rb").read().count(b"OS event: fatfs add") > adds:
                    break
                time.sleep(0.1)
            else:
                failure = "the card did not come back to the handset after the cable was pulled"
        h.process.kill()
        h.process.wait()
        h.process = None
        if not failure:
            rc, out = run(["fsck.fat", "-n", h.sd])
            rc2, text = run(["mtype", "-i", h.sd, "::HELLO.BIN"])
            rc3, old = run(["mtype", "-i", h.sd, "::SEED.TXT"])
            transcript.append("card image: fsck.fat -n %d, HELLO.BIN %d bytes" % (rc, len(text)))
            if rc or rc2 or text != hello or rc3 or old != seed:
                failure = "the card image after the host: fsck %d, HELLO.BIN %s, SEED.TXT %s" % (
                    rc, "same" if text == hello else "differs", "same" if old == seed else "differs")
    finally:
        h.stop(failure)
        shutil.rmtree(scratch, ignore_errors=True)
    return verdict("usb_storage_boot_test", failure, transcript)


if __name__ == "__main__":
    sys.exit(main())
