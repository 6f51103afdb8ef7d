#!/usr/bin/env python3
"""java.net on the booted system image against Linux's own stack, in a network namespace of the
test's own (run under unshare -rn): the application NetOnImage is the only one of the image; the
USB Ethernet link is bridged to a TAP device. The program is a TCP client of a socat echo server
(20000 bytes each way), a TCP server that a socat client talks to, reads with a 2000 ms time-out
from a host that stays silent and then closes, and sends and receives UDP and multicast
datagrams that Linux sockets answer and receive.

usage: java_net_boot_test.py BUILD CLASSES_DIR"""
import os
import socket
import struct
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from booted_handset import BootedHandset, verdict  # noqa: E402

BUILD, CLASSES = sys.argv[1], sys.argv[2]
IFACE = f"hsj{os.getpid() % 10000}"
HANDSET, HOST = "192.168.254.1", "192.168.254.2"


def silent_then_close(listener, log):
    """Accepts one connection, says nothing until the handset writes, then closes."""
    c, _ = listener.accept()
    c.settimeout(30)
    log.append("silent peer got %r" % c.recv(64))
    c.close()


def udp_echo(sock, log):
    data, peer = sock.recvfrom(256)
    log.append("udp peer got %r from %s" % (data, peer))
    sock.sendto(b"pong from linux", peer)


def main():
    h = BootedHandset(BUILD, "javanet-boot-")
    h.put_app("net", CLASSES, "NetOnImage", ["NetOnImage$1"])
    h.start(240)
    failure, transcript, log = None, [], []
    echo = None
    try:
        if not h.wait_log(b"Init: started", 90):
            failure = "the Java side did not start"
        if not failure:
            failure = h.usb_ethernet_up(IFACE, HOST + "/24", transcript)
        if not failure:
            subprocess.check_call(["ip", "route", "add", "224.0.0.0/4", "dev", IFACE])
            echo = subprocess.Popen(["socat", f"TCP-LISTEN:7001,bind={HOST},reuseaddr", "EXEC:cat"])
            silent = socket.socket()
            silent.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            silent.bind((HOST, 7003))
            silent.listen(1)
            threading.Thread(target=silent_then_close, args=(silent, log), daemon=True).start()
            udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            udp.bind((HOST, 7005))
            threading.Thread(target=udp_echo, args=(udp, log), daemon=True).start()
            group_in = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            group_in.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            group_in.bind(("239.1.2.4", 7007))
            group_in.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP,
                                socket.inet_aton("239.1.2.4") + socket.inet_aton(HOST))
            group_in.settimeout(60)
            if not h.wait_log(b"net: listening 7002", 120):
                failure = "the handset's server did not start"
        if not failure:
            client = subprocess.run(["socat", "-t", "5", "-", f"TCP:{HANDSET}:7002"],
                                    input=b"hello from socat\n", capture_output=True, timeout=60)
            transcript.append("socat client read %r" % client.stdout)
            if client.stdout != b"handset got: hello from socat\n":
                failure = "socat client: %r %r" % (client.stdout, client.stderr[-300:])
        if not failure:
            if not h.wait_log(b"net: joined 239.1.2.3", 60):
                failure = "no join"
        if not failure:
            out = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            out.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton(HOST))
            out.sendto(b"group hello", ("239.1.2.3", 7006))
            try:
                data, peer = group_in.recvfrom(256)
                transcript.append("multicast from the handset %r from %s" % (data, peer))
                if data != b"multicast from the handset" or peer[0] != HANDSET:
                    failure = "multicast from the handset: %r %s" % (data, peer)
            except socket.timeout:
                failure = "no multicast datagram from the handset"
        if not failure and not h.wait_log(b"net: done", 30):
            failure = "the program did not end"
        lines = [l for l in open(h.logpath, errors="replace").read().splitlines() if "net: " in l]
        transcript += lines + log
        want = ["net: tcp client echoed 20000 bad 0 end -1",
                "net: served hello from socat from " + HOST,
                "net: timeout Read timed out after about 2 s true",
                "net: after the host's close -1",
                "net: udp answer pong from linux from " + HOST + ":7005",
                "net: multicast in group hello",
                "net: multicast sent"]
        for w in want:
            if not failure and not any(l.endswith(w) for l in lines):
                failure = "missing line " + w
        if not failure and not any("silent peer got b'close now\\n'" in l for l in log):
            failure = "the silent peer got nothing"
        if not failure and not any("udp peer got b'ping from the handset'" in l for l in log):
            failure = "the UDP peer got nothing"
    finally:
        if echo:
            echo.kill()
        h.stop(failure)
    return verdict("java_net_boot_test", failure, transcript)


if __name__ == "__main__":
    sys.exit(main())
