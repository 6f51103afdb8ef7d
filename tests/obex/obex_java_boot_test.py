#!/usr/bin/env python3
"""A Java program on the booted image serves Object Push over the USB OBEX port
(ObexPushOnImage): it opens an OBEX queue, creates the three servers served by Java, starts the
port's thread when the USB function announces the port, accepts the client and the object
offered, and answers the object store's requests with a flash file of its own. The independent
Python client (obex_client_peer.py) pushes a vCard on the port's pty host end. The program
prints the offer's name, type and length and the bytes it then reads back from its file, which
must be the card's; its closed queue then gives null.

usage: obex_java_boot_test.py BUILD CLASSES_DIR"""
import os
import re
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from booted_handset import BootedHandset, verdict  # noqa: E402

CARD = b"BEGIN:VCARD\r\nVERSION:2.1\r\nN:Beam;Java\r\nTEL:+15550142\r\nEND:VCARD\r\n"


def main():
    if len(sys.argv) != 3 or sys.argv[1] in ("-h", "--help"):
        print(__doc__)
        return 0 if len(sys.argv) == 2 else 2
    build, classes = sys.argv[1], sys.argv[2]
    h = BootedHandset(build, "obex-java-")
    inner = [f[:-6] for f in sorted(os.listdir(classes)) if f.startswith("ObexPushOnImage$")]
    h.put_app("obex", classes, "ObexPushOnImage", also=inner)
    h.start(300)
    failure, transcript = None, []
    card = tempfile.NamedTemporaryFile(prefix="obex-card-", suffix=".vcf", delete=False)
    card.write(CARD)
    card.close()
    try:
        if not h.wait_log(b"obexj: waiting", 200):
            failure = "the program did not start its server"
        if not failure:
            failure = h.usb_host_configure(transcript)
        if not failure and not h.wait_log(b"obexj: usb thread started", 60):
            failure = "the program did not start the port's thread"
        pty = ""
        if not failure:
            for _ in range(100):
                pty = h.control("usb host serial obex")
                if pty.startswith("ok /dev/"):
                    break
                time.sleep(0.2)
            transcript.append("usb host serial obex -> " + pty)
            if not pty.startswith("ok /dev/"):
                failure = "no OBEX pty"
        if not failure:
            r = subprocess.run([sys.executable, os.path.join(HERE, "obex_client_peer.py"),
                                pty.split()[1], "push", "card.vcf", card.name, "text/x-vcard"],
                               capture_output=True, timeout=120)
            out = (r.stdout + r.stderr).decode(errors="replace").strip()
            transcript.append("peer: " + out)
            if r.returncode != 0:
                failure = "the push"
        if not failure and not h.wait_log(b"obexj: done", 60):
            failure = "the program did not end"
        lines = [l.strip() for l in open(h.logpath, errors="replace").read().splitlines()
                 if "obexj: " in l]
        transcript += lines
        want = [
            "obexj: start 0 queue 0",
            "obexj: usb thread started",
            "obexj: client connected accept 0",
            "obexj: offered card.vcf type text/x-vcard length %d" % len(CARD),
            "obexj: open [J]/service/op/card.vcf",
            "obexj: closed [J]/service/op/card.vcf",
            "obexj: client gone",
            "obexj: received card.vcf %d bytes %s" % (len(CARD), CARD.hex()),
            "obexj: pump after close null",
        ]
        for w in want:
            if not failure and not any(l.endswith(w) for l in lines):
                failure = "missing line " + w
        if not failure and any(re.search(r"obexj: (failed|refused)", l) for l in lines):
            failure = "the program failed"
    finally:
        os.unlink(card.name)
        h.stop(failure)
    return verdict("obex_java_boot_test", failure, transcript)


if __name__ == "__main__":
    sys.exit(main())
