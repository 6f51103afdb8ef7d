#!/usr/bin/env python3
"""A Java program on the booted system image brings a Packet IO interface up on data channel 1
of the modem's packet multiplexer through the natives and sends a datagram, in a network
namespace of the test's own (run under unshare -rn). Once the program has its interface and
route, the modem model hands the channel to a TUN device ("modem mux tun 1 hsj1"), where Linux's
own UDP socket on 10.0.0.1:9000 echoes the datagram back.

usage: java_pktio_boot_test.py BUILD CLASSES_DIR"""
import os
import socket
import subprocess
import sys
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from booted_handset import BootedHandset, verdict  # noqa: E402

BUILD, CLASSES = sys.argv[1], sys.argv[2]


def echo(stop, seen):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(("10.0.0.1", 9000))
    s.settimeout(0.2)
    while not stop.is_set():
        try:
            data, peer = s.recvfrom(4096)
        except socket.timeout:
            continue
        seen.append((len(data), peer[0]))
        s.sendto(data, peer)


def main():
    h = BootedHandset(BUILD, "javapktio-boot-")
    h.put_app("pkt", CLASSES, "PacketOnImage")
    h.start(240)
    failure, transcript = None, []
    stop, seen = threading.Event(), []
    try:
        if not h.wait_log(b"pkt: routed", 150):
            failure = "the program did not bring its interface up"
        if not failure:
            transcript.append("modem mux tun 1 hsj1 -> " + h.control("modem mux tun 1 hsj1"))
            for cmd in (["ip", "link", "set", "lo", "up"],
                        ["ip", "addr", "add", "10.0.0.1", "peer", "10.0.0.2", "dev", "hsj1"],
                        ["ip", "link", "set", "hsj1", "up"]):
                if subprocess.run(cmd).returncode != 0:
                    failure = "could not run " + " ".join(cmd)
        if not failure:
            threading.Thread(target=echo, args=(stop, seen), daemon=True).start()
            if not h.wait_log(b"pkt: done", 90):
                failure = "the program did not end"
        lines = [l for l in open(h.logpath, errors="replace").read().splitlines() if "pkt: " in l]
        transcript += lines + ["Linux echoed %r" % seen[:3]]
        want = ["pkt: present true started true",
                "pkt: attach true open true bind true up true name pktj1 address 10.0.0.2 "
                "dns 2 192.0.2.53 192.0.2.54",
                "pkt: echoed true from 10.0.0.1 counted out true in true",
                "pkt: down true detach true"]
        for w in want:
            if not failure and not any(l.endswith(w) for l in lines):
                failure = "missing line " + w
        if not failure and not any(n == 1200 and a == "10.0.0.2" for n, a in seen):
            failure = "Linux saw no 1200-byte datagram from 10.0.0.2"
    finally:
        stop.set()
        h.stop(failure)
    return verdict("java_pktio_boot_test", failure, transcript)


if __name__ == "__main__":
    sys.exit(main())
