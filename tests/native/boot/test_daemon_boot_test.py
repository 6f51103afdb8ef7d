#!/usr/bin/env python3
"""The test daemon on the booted image against Linux, in a network namespace of the test's own
(run under unshare -rn): an application makes 10.0.0.1 the trusted station and starts the daemon
through the VM control; the control socket hands multiplexer DLCI 1 to a TUN device and attaches
the handset's interface. From 10.0.0.1 "ujejo:ping" is echoed, an unknown command answered
"UnknownCommand"; from 10.0.0.3 (not trusted) "ujejo:ping" gets "SORRY". Then "watchon" and "hang"
end in the panic "JAVA HANG" within 240 s.

usage: test_daemon_boot_test.py BUILD CLASSES_DIR"""
import os
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from booted_handset import BootedHandset, verdict  # noqa: E402

BUILD, CLASSES = sys.argv[1], sys.argv[2]
PORT = 19876


def ask(source, payload):
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind((source, 0))
        s.settimeout(5)
        s.sendto(payload, ("10.0.0.2", PORT))
        try:
            return s.recv(100)
        except socket.timeout:
            return None


def main():
    h = BootedHandset(BUILD, "testd-boot-")
    h.put_app("daemon", CLASSES, "DaemonOnImage")
    h.start(400)
    failure, transcript = None, []
    try:
        if not h.wait_log(b"daemon: started", 120):
            failure = "the application did not start the daemon"
        for line, want in [("modem mux tun 1 hs0", "ok hs0"),
                           ("net pktio 1 10.0.0.2 10.0.0.1", "ok pktio1 10.0.0.2 peer 10.0.0.1")]:
            if failure:
                break
            got = h.control(line)
            transcript.append(f"{line} -> {got}")
            if got != want:
                failure = f"{line}: {got!r}"
        if not failure:
            for cmd in (["ip", "addr", "add", "10.0.0.1", "peer", "10.0.0.2", "dev", "hs0"],
                        ["ip", "addr", "add", "10.0.0.3/32", "dev", "hs0"],
                        ["ip", "link", "set", "hs0", "up"]):
                subprocess.run(cmd, check=True)
            time.sleep(1)
            steps = [("10.0.0.1", b"ujejo:ping", b"ujejo:ping"),
                     ("10.0.0.1", b"ujejo:pingpong", b"ujejo:pingpong"),
                     ("10.0.0.1", b"ujejo:dance", b"UnknownCommand\0"),
                     ("10.0.0.1", b"hello", b"SORRY"),
                     ("10.0.0.3", b"ujejo:ping", b"SORRY"),
                     ("10.0.0.3", b"ujejo:rebootoff", b"SORRY"),
                     ("10.0.0.1", b"ujejo:watchon", b"ujejo:watchon"),
                     ("10.0.0.1", b"ujejo:hang", b"ujejo:hang")]
            for source, payload, want in steps:
                got = ask(source, payload)
                transcript.append(f"{source} {payload!r} -> {got!r}")
                if got != want:
                    failure = f"{source} {payload!r}: {got!r}, want {want!r}"
                    break
        if not failure:
            started = time.time()
            if not h.wait_log(b"JAVA HANG", 250):
                failure = "no JAVA HANG within 250 s"
            else:
                transcript.append(f"JAVA HANG after {time.time() - started:.0f} s")
    finally:
        h.stop(failure)
    return verdict("test_daemon_boot_test", failure, transcript)


if __name__ == "__main__":
    sys.exit(main())
