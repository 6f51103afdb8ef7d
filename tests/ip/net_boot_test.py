#!/usr/bin/env python3
"""The booted system image against Linux, in a network namespace of the test's own (run under
unshare -rn): the control socket hands multiplexer DLCI 1 to a TUN device, the handset's "net"
commands attach a Packet IO interface and a UDP echo socket, udp_peer.py's datagrams come back,
a TCP echo connection returns 64 KB,
and "net show" reports the interface's traffic and the bad checksums.

usage: net_boot_test.py BUILD HELD_VPK PEER_SCRIPT"""
import os
import random
import socket
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from booted_handset import BootedHandset, verdict  # noqa: E402

BUILD, HELD_VPK, PEER = sys.argv[1], sys.argv[2], sys.argv[3]


def main():
    h = BootedHandset(BUILD, "net-boot-")
    h.put("/jre/lib/ext/rt.vpk", HELD_VPK)
    h.start(120)
    failure, transcript = None, []
    try:
        # The Java side running means the start-up (IP stack, modem) is done.
        h.wait_log(b"Init: the Java side is running", 60)
        steps = [("modem mux tun 1 hs0", "ok hs0"),
                 ("net pktio 1 10.0.0.2 10.0.0.1", "ok pktio1 10.0.0.2 peer 10.0.0.1"),
                 ("net udp-echo 7", "ok udp-echo 7"),
                 ("net udp-echo 7", "error net udp-echo: port 7: in use"),
                 ("net pktio 0 10.0.0.2 10.0.0.1", "error net pktio: DLCI 1-62, then two dotted addresses")]
        for line, want in steps:
            got = h.control(line)
            transcript.append(f"{line} -> {got}")
            if got != want:
                failure = f"{line}: {got!r}, expected {want!r}"
                break
        if not failure:
            peer = subprocess.run([sys.executable, PEER, "hs0", "10.0.0.1", "10.0.0.2", "7", "9"],
                                  capture_output=True, text=True, timeout=120)
            transcript.append(peer.stdout + peer.stderr)
            if peer.returncode != 0:
                failure = "the Linux peer failed"
        if not failure:
            # TCP in the booted image: 64 KB through an echo connection.
            got = h.control("net tcp-echo 8")
            transcript.append("net tcp-echo 8 -> " + got)
            data = bytes(random.Random(8).randrange(256) for _ in range(65536))
            back = b""
            try:
                with socket.create_connection(("10.0.0.2", 8), timeout=20) as c:
                    c.sendall(data)
                    c.shutdown(socket.SHUT_WR)
                    while chunk := c.recv(65536):
                        back += chunk
            except OSError as e:
                transcript.append(f"tcp echo: {e}")
            transcript.append(f"tcp echo: {len(back)} of {len(data)} bytes back")
            if got != "ok tcp-echo 8" or back != data:
                failure = "the TCP echo failed"
        if not failure:
            show = h.control("net show")
            transcript.append("net show -> " + show)
            for part in ("| pktio1 kind=16 addr=10.0.0.2 mask=255.255.255.255 in=", " bad=3 ",
                         " no_socket=1 "):
                if part not in show:
                    failure = f"net show lacks {part!r}"
    finally:
        h.stop(failure)
    return verdict("net_boot_test", failure, transcript)


if __name__ == "__main__":
    sys.exit(main())
