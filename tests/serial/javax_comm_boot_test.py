#!/usr/bin/env python3
"""javax.comm on the booted system image with UART 2 ("COM2") on a host pty: the application
SerialOnImage is the only one of the image. The host reads what the program writes and writes
what it reads on the pty, and drops and raises DSR through the control socket; the program's lines say
what it saw (settings, flow mode 1 refused, the 500 ms receive time-out, the data and DSR
events, skip, byte counts, the closed port).

usage: javax_comm_boot_test.py BUILD CLASSES_DIR"""
import os
import re
import select
import sys
import termios
import time
import tty

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from booted_handset import BootedHandset, verdict  # noqa: E402

BUILD, CLASSES = sys.argv[1], sys.argv[2]


def read_until(fd, want, seconds):
    got = b""
    end = time.time() + seconds
    while want not in got and time.time() < end:
        r, _, _ = select.select([fd], [], [], 0.2)
        if r:
            got += os.read(fd, 4096)
    return got


def main():
    h = BootedHandset(BUILD, "javaxcomm-boot-")
    h.put_app("serial", CLASSES, "SerialOnImage", ["SerialOnImage$1"])
    h.start(240, ["--uart2", "pty"])
    failure, transcript = None, []
    fd = None
    try:
        if not h.wait_log(b"serial: ready", 120):
            failure = "the program did not get ready"
        if not failure:
            m = re.search(rb"uart2: (/dev/pts/\d+)", open(h.logpath, "rb").read())
            fd = os.open(m.group(1), os.O_RDWR | os.O_NOCTTY)
            tty.setraw(fd)
            termios.tcflush(fd, termios.TCIOFLUSH)
            os.write(fd, b"hello handset\n" + b"x" * 1000 + b"tail!!")
            time.sleep(0.5)
            # DSR is up from the start: down and up again are two events.
            transcript.append("uart 2 dsr 0 -> " + h.control("uart 2 dsr 0"))
            time.sleep(0.2)
            transcript.append("uart 2 dsr 1 -> " + h.control("uart 2 dsr 1"))
            got = read_until(fd, b"handset read: hello handset\n", 30)
            transcript.append("pty read %r" % got)
            if b"handset read: hello handset\n" not in got:
                failure = "the handset's line did not reach the pty"
        if not failure and not h.wait_log(b"serial: done", 60):
            failure = "the program did not end"
        lines = [l for l in open(h.logpath, errors="replace").read().splitlines() if "serial: " in l]
        transcript += lines
        want = ["serial: opened COM2 owned true",
                "serial: line 115200 8 1 0",
                "serial: flow 1: Only FLOWCONTROL_RTSCTS_IN | FLOWCONTROL_RTSCTS_OUT and "
                "FLOWCONTROL_RTSCTS_NONE supported",
                "serial: flow 3 -> 3",
                "serial: timeout -1: Invalid timeout",
                "serial: timeout 500: Read timed out after about 500 ms true",
                "serial: events data true dsr true->false false->true isDSR true",
                "serial: line in hello handset",
                "serial: skipped 1000 then 6 tail!!",
                "serial: bytes sent 28",
                "serial: owned after close false",
                "serial: closed: java.lang.IllegalStateException Port Closed",
                "serial: closed stream: java.io.IOException port not open"]
        for w in want:
            if not failure and not any(l.endswith(w) for l in lines):
                failure = "missing line " + w
    finally:
        if fd is not None:
            os.close(fd)
        h.stop(failure)
    return verdict("javax_comm_boot_test", failure, transcript)


if __name__ == "__main__":
    sys.exit(main())
