#!/usr/bin/env python3
"""The modem-control connector on the booted system image: the application ModemOnImage relays
the USB ACM port to the GSM serial port "mailbox02", whose channel the modem model echoes. The
host on the ACM pty (the control socket's "usb host serial acm") first ends the AT console with
Ctrl-D, then sends a line that must come back through the modem's channel, and after the guard
time the escape sequence, which ends the relay; the log shows the connector's lines.

usage: modem_connector_boot_test.py BUILD CLASSES_DIR"""
import os
import select
import sys
import time
import tty

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from booted_handset import BootedHandset, verdict  # noqa: E402

BUILD, CLASSES = sys.argv[1], sys.argv[2]


def read_until(fd, want, seconds):
    got = b""
    end = time.time() + seconds
    while want not in got and time.time() < end:
        r, _, _ = select.select([fd], [], [], 0.1)
        if r:
            got += os.read(fd, 4096)
    return got


def main():
    h = BootedHandset(BUILD, "connector-boot-")
    h.put_app("modem", CLASSES, "ModemOnImage", ["ModemOnImage$1"])
    h.start(240)
    failure, transcript = None, []
    fd = None
    try:
        if not h.wait_log(b"Init: started", 120):
            failure = "the Java side did not start"
        acm = ""
        if not failure:
            transcript.append("usb cable in -> " + h.control("usb cable in"))
            for _ in range(100):
                acm = h.control("usb host serial acm")
                if acm.startswith("ok /dev/"):
                    break
                time.sleep(0.2)
            transcript.append("usb host serial acm -> " + acm)
            if not acm.startswith("ok /dev/"):
                failure = "no ACM pty"
        if not failure:
            fd = os.open(acm.split()[1], os.O_RDWR | os.O_NOCTTY)
            tty.setraw(fd)
            os.write(fd, b"\x04")  # the AT console lets the port go
            bye = read_until(fd, b"Bye!", 5)
            transcript.append("AT console: %r" % bye)
            if b"Bye!" not in bye:
                failure = "the AT console did not let the port go"
            elif not h.wait_log(b"modem: running", 60):
                failure = "the connector did not run"
        if not failure:
            time.sleep(1.3)  # the guard time is 1 s
            os.write(fd, b"hello modem\r\n")
            got = read_until(fd, b"hello modem\r\n", 10)
            transcript.append("through the modem's channel: %r" % got)
            if b"hello modem\r\n" not in got:
                failure = "the line did not come back through the modem's channel"
        if not failure:
            time.sleep(1.3)
            os.write(fd, b"+++\r")
            if not h.wait_log(b"modem: done", 30):
                failure = "the escape did not end the relay"
        log = open(h.logpath, errors="replace").read()
        lines = [l for l in log.splitlines() if "modem: " in l or "ModemControlConnector: " in l]
        transcript += lines
        want = ["modem: mailbox02 echoed ping channel 1 name mailbox02 baud 115200",
                "modem: a UART host: unsupported serial port type",
                "modem: connect true kind 1 escape true",
                "ModemControlConnector: Asserting DCD 1",
                "modem: carrier true",
                "modem: run ended true true stop true"]
        for w in want:
            if not failure and not any(l.endswith(w) for l in lines):
                failure = "missing line " + w
        for start in ("ModemControlConnector: found USBACM uart=",
                      "ModemControlConnector: found GSM mailbox="):
            if not failure and not any(l.startswith(start) for l in lines):
                failure = "missing line " + start
    finally:
        if fd is not None:
            os.close(fd)
        h.stop(failure)
    return verdict("modem_connector_boot_test", failure, transcript)


if __name__ == "__main__":
    sys.exit(main())
