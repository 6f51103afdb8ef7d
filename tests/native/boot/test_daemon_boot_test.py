#!/usr/bin/env python3
"""The test daemon on the booted image against Linux, in a network namespace of the test's own
(run under unshare -rn): an application makes 10.0.0.1 and 192.168.254.2 the trusted stations,
the USB Ethernet link a /29, and starts the daemon through the VM control. The link to Linux is
either multiplexer DLCI 1 handed to a TUN device ("mux": the handset 10.0.0.2, the untrusted
station 10.0.0.3) or the USB Ethernet function bridged to a TAP device ("usb": the handset
192.168.254.1, the untrusted station 192.168.254.3). From the trusted station "ujejo:ping" is
echoed (a 30-byte datagram as its first 20 bytes), an unknown command answered
"UnknownCommand"; from the untrusted one "ujejo:ping" gets
"SORRY". Then "watchon" and "hang" end in the panic "JAVA HANG" within 240 s.

usage: test_daemon_boot_test.py BUILD CLASSES_DIR [mux|usb]"""
import os
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from booted_handset import BootedHandset, verdict  # noqa: E402

BUILD, CLASSES = sys.argv[1], sys.argv[2]
LINK = sys.argv[3] if len(sys.argv) > 3 else "mux"
PORT = 19876
# (the handset, the trusted station, the untrusted station)
HANDSET, TRUSTED, UNTRUSTED = {"mux": ("10.0.0.2", "10.0.0.1", "10.0.0.3"),
                               "usb": ("192.168.254.1", "192.168.254.2", "192.168.254.3")}[LINK]
TAP = f"hst{os.getpid() % 10000}"


def ask(source, payload):
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind((source, 0))
        s.settimeout(5)
        s.sendto(payload, (HANDSET, PORT))
        try:
            return s.recv(100)
        except socket.timeout:
            return None


def main():
    h = BootedHandset(BUILD, "testd-boot-")
    h.put_app("daemon", CLASSES, "DaemonOnImage", also=["DaemonOnImage$1"])
    h.start(400)
    failure, transcript = None, []
    try:
        if not h.wait_log(b"daemon: started", 120):
            failure = "the application did not start the daemon"
        elif not h.wait_log(b"daemon: trusted 10.0.0.1 192.168.254.2 none", 1):
            failure = "the trusted stations did not read back from the NV store"
        elif not h.wait_log(b"daemon: usb mode 4 refused: mode, connected false", 20):
            failure = "the USB mode natives did not answer as they should before the cable"
        if not failure and LINK == "mux":
            for line, want in [("modem mux tun 1 hs0", "ok hs0"),
                               ("net pktio 1 10.0.0.2 10.0.0.1", "ok pktio1 10.0.0.2 peer 10.0.0.1")]:
                got = h.control(line)
                transcript.append(f"{line} -> {got}")
                if got != want:
                    failure = f"{line}: {got!r}"
                    break
            if not failure:
                for cmd in (["ip", "addr", "add", "10.0.0.1", "peer", "10.0.0.2", "dev", "hs0"],
                            ["ip", "addr", "add", "10.0.0.3/32", "dev", "hs0"],
                            ["ip", "link", "set", "hs0", "up"]):
                    subprocess.run(cmd, check=True)
        elif not failure:
            failure = h.usb_ethernet_up(TAP, TRUSTED + "/29", transcript)
            if not failure:
                subprocess.run(["ip", "addr", "add", UNTRUSTED + "/29", "dev", TAP], check=True)
                if not h.wait_log(b"CDCEther: my ip addr=192.168.254.1 netmask=255.255.255.248", 30):
                    failure = "the USB Ethernet link did not take NETADDR's /29"
                elif not h.wait_log(b"daemon: usb connected true", 10):
                    failure = "the USB mode natives did not see the host"
        if not failure:
            time.sleep(1)
            steps = [(TRUSTED, b"ujejo:ping", b"ujejo:ping"),
                     (TRUSTED, b"ujejo:pingpong", b"ujejo:pingpong"),
                     (TRUSTED, b"ujejo:dance", b"UnknownCommand\0"),
                     # 30 bytes: the daemon reads and echoes the first 20
                     (TRUSTED, b"ujejo:ping0123456789ABCDEFGHIJ", b"ujejo:ping0123456789"),
                     (TRUSTED, b"hello", b"SORRY"),
                     (UNTRUSTED, b"ujejo:ping", b"SORRY"),
                     (UNTRUSTED, b"ujejo:rebootoff", b"SORRY"),
                     (TRUSTED, b"ujejo:watchon", b"ujejo:watchon"),
                     (TRUSTED, b"ujejo:hang", b"ujejo:hang")]
            for source, payload, want in steps:
                got = ask(source, payload)
                transcript.append(f"{source} {payload!r} -> {got!r}")
                if got != want:
                    failure = f"{source} {payload!r}: {got!r}, want {want!r}"
                    break
        # The watchdog does not depend on the link: one variant waits out its two minutes.
        if not failure and LINK == "mux":
            started = time.time()
            if not h.wait_log(b"JAVA HANG", 250):
                failure = "no JAVA HANG within 250 s"
            else:
                transcript.append(f"JAVA HANG after {time.time() - started:.0f} s")
    finally:
        h.stop(failure)
    return verdict(f"test_daemon_boot_test {LINK}", failure, transcript)


if __name__ == "__main__":
    sys.exit(main())
