#!/usr/bin/env python3
"""A Java program on the booted system image brings PPP up over UART 2 ("COM2", a host pty)
through javax.comm and the PPP natives, in a network namespace of the test's own (run under
unshare -rn). The peer on the pty is ppp_peer.py's, written from the RFCs: once IPCP is up it
bridges the link to a TUN device, and Linux pings the handset and echoes UDP and TCP through the
Java program's echo servers.

usage: java_ppp_boot_test.py BUILD CLASSES_DIR"""
import os
import re
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, HERE)
from booted_handset import BootedHandset, verdict  # noqa: E402
import ppp_peer  # noqa: E402

BUILD, CLASSES = sys.argv[1], sys.argv[2]


def main():
    h = BootedHandset(BUILD, "javappp-boot-")
    h.put_app("ppp", CLASSES, "PppOnImage", ["PppOnImage$1", "PppOnImage$2"])
    h.start(240, ["--uart2", "pty"])
    failure, transcript = None, []
    stop = threading.Event()
    try:
        if not h.wait_log(b"ppp: before open", 120):
            failure = "the program did not attach PPP"
        if not failure:
            m = re.search(rb"uart2: (/dev/pts/\d+)", open(h.logpath, "rb").read())
            line = ppp_peer.Line(m.group(1).decode())
            peer = ppp_peer.Peer(line, "none", "", "")
            peer.lcp_request()
            if not peer.run(30, lambda: peer.lcp_open):
                failure = "no LCP: %r" % peer.events[-5:]
            elif not peer.run(30, lambda: peer.ipcp_open):
                failure = "no IPCP: %r" % peer.events[-5:]
        if not failure:
            peer.tun = ppp_peer.open_tun("pppj0")
            threading.Thread(target=lambda: peer.run(120, stop.is_set), daemon=True).start()
            threading.Thread(target=ppp_peer.bridge, args=(peer, stop), daemon=True).start()
            if not ppp_peer.linux_checks():
                failure = "Linux's ping, UDP or TCP through the link failed"
        if not failure and not h.wait_log(b"ppp: done", 60):
            failure = "the program did not end"
        lines = [l for l in open(h.logpath, errors="replace").read().splitlines() if "ppp: " in l]
        transcript += lines
        want = ["ppp: attached true COM2",
                "ppp: before open -1 -1 -1 -1 -1 -1 -1",
                "ppp: slip on an object: unsupported serial port type",
                "ppp: open 1 again 0",
                "ppp: up %s peer %s lcp 5 ipcp 5 phase 3 mru 1500 address %s dns 2 %s"
                % (ppp_peer.HANDSET_IP, ppp_peer.PEER_IP, ppp_peer.HANDSET_IP, ppp_peer.DNS1),
                "ppp: echoed udp 1400 tcp 20000 counted in true out true bytes true"]
        for w in want:
            if not failure and not any(l.endswith(w) for l in lines):
                failure = "missing line " + w
    finally:
        stop.set()
        h.stop(failure)
    return verdict("java_ppp_boot_test", failure, transcript)


if __name__ == "__main__":
    sys.exit(main())
