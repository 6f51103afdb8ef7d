#!/usr/bin/env python3
"""A Java program on the booted image's IrCOMM port against the independent primary
(irda_stack_peer.py "ircomm"): the peer finds the handset, asks its IAS, opens TinyTP to IrCOMM
with its credit, raises DTR and RTS, and sends 102400 bytes of its pattern; the program
IrcommOnImage echoes each byte + 1 through javax.comm, and the peer checks every byte it gets
back and the credit it was given, loses one frame each way, then DISC. The program sees the
peer's DTR go, closes the port, and the link closes with it.

usage: ircomm_java_boot_test.py BUILD CLASSES_DIR"""
import os
import socket
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from booted_handset import BootedHandset, verdict  # noqa: E402


def main():
    if len(sys.argv) != 3 or sys.argv[1] in ("-h", "--help"):
        print(__doc__)
        return 0 if len(sys.argv) == 2 else 2
    build, classes = sys.argv[1], sys.argv[2]
    h = BootedHandset(build, "ircomm-java-")
    h.put_app("ircomm", classes, "IrcommOnImage")
    h.start(280)
    failure, transcript = None, []
    peer = None
    try:
        if not h.wait_log(b"ircomm: waiting", 120):
            failure = "the program did not start"
        answer = ""
        deadline = time.monotonic() + 30
        while not failure and time.monotonic() < deadline:
            answer = h.control("irda open")
            if answer.startswith("ok"):
                break
            time.sleep(0.5)
        transcript.append("irda open -> " + answer)
        if not failure and not answer.startswith("ok open secondary"):
            failure = "irda open: " + answer
        if not failure:
            listener = socket.socket()
            listener.bind(("127.0.0.1", 0))
            listener.listen(1)
            peer = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "irda_stack_peer.py"),
                                     str(listener.fileno()), "ircomm"], pass_fds=[listener.fileno()],
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            transcript.append("irda air -> " + h.control("irda air tcp:%d" % listener.getsockname()[1]))
            out, _ = peer.communicate(timeout=220)
            out = out.decode(errors="replace")
            transcript.append("peer: " + out.strip()[-2000:])
            if peer.returncode != 0 or "peer: ok 102400 bytes each way" not in out:
                failure = "the peer's exchange failed"
        if not failure and not h.wait_log(b"ircomm: done", 60):
            failure = "the program did not end"
        lines = [l for l in open(h.logpath, errors="replace").read().splitlines() if "ircomm: " in l]
        transcript += lines
        want = ["ircomm: opened IrCOMMPort owned true",
                "ircomm: peer lines dsr true cts true",
                "ircomm: 230400: Unsupported baudrate setting",
                "ircomm: echoed 102400 first bad -1",
                "ircomm: peer dtr false",
                "ircomm: owned after close false",
                "ircomm: closed: Port Closed"]
        for w in want:
            if not failure and not any(l.endswith(w) for l in lines):
                failure = "missing line " + w
        if not failure:
            state = ""
            deadline = time.monotonic() + 20  # closing the port ends the link
            while time.monotonic() < deadline and " link=closed " not in state:
                state = h.control("irda state")
                time.sleep(0.2)
            transcript.append("irda state -> " + state)
            if " link=closed " not in state:
                failure = "the link stayed open after the port closed"
    finally:
        if peer and peer.poll() is None:
            peer.kill()
            peer.wait()
        h.stop(failure)
    return verdict("ircomm_java_boot_test", failure, transcript)


if __name__ == "__main__":
    sys.exit(main())
