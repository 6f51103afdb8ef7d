#!/usr/bin/env python3
"""The booted system image's USB Ethernet link against Linux, in a network namespace of the
test's own (run under unshare -rn): the control socket bridges the link to a TAP device (a second
bridge is refused as one already made), busybox udhcpc gets the host's address from the handset's
DHCP server, Linux pings the handset, a small RFC 868 server on the host answers "net timesync" and the handset's
date follows it, and "net show" lists the ARP cache with the host and the IGMP state.

usage: usbnet_boot_test.py BUILD HELD_VPK"""
import os
import socket
import struct
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from booted_handset import BootedHandset, verdict  # noqa: E402

BUILD, HELD_VPK = sys.argv[1], sys.argv[2]
IFACE = f"hsu{os.getpid() % 10000}"
HANDSET, HOST = "192.168.254.1", "192.168.254.2"
SECONDS_1900 = 3913056000  # 2024-01-01 00:00:00 UTC


def time_server(sock, asked, answering):
    """Answers each request once answering is set; the requests before it go unanswered."""
    while True:
        try:
            q, src = sock.recvfrom(64)
        except OSError:
            return
        asked.append((src, answering.is_set()))
        if answering.is_set():
            sock.sendto(struct.pack("!I", SECONDS_1900), src)


def dhcp_lease(work, transcript):
    """The lease busybox udhcpc gets on IFACE, as the fields its script was given ("" when
    none); the script gives the interface the address, as a host's DHCP client does."""
    lease = os.path.join(work, "lease")
    script = os.path.join(work, "udhcpc-script")
    with open(script, "w") as f:
        f.write("#!/bin/sh\n"
                "[ \"$1\" = bound ] || exit 0\n"
                f"echo \"ip=$ip subnet=$subnet lease=$lease serverid=$serverid\" > {lease}\n"
                "ip addr add $ip/$subnet dev $interface\n")
    os.chmod(script, 0o755)
    p = subprocess.run(["busybox", "udhcpc", "-i", IFACE, "-n", "-q", "-f", "-t", "8", "-T", "1",
                        "-O", "subnet", "-s", script], capture_output=True, text=True, timeout=90)
    got = open(lease).read().strip() if os.path.exists(lease) else ""
    transcript.append(f"udhcpc -> rc={p.returncode} {got}\n{p.stdout}{p.stderr}".rstrip())
    return got


def main():
    h = BootedHandset(BUILD, "usbnet-boot-")
    h.put("/jre/lib/ext/rt.vpk", HELD_VPK)
    h.start(120)
    failure, transcript = None, []
    t = None
    try:
        h.wait_log(b"Init: the Java side is running", 60)
        failure = h.usb_ethernet_up(IFACE, None, transcript)
        if not failure:
            again = h.control(f"usb host eth tap:{IFACE}")
            transcript.append("usb host eth again -> " + again)
            if "already bridged" not in again or "TUNSETIFF" in again:
                failure = "a second bridge: " + again
        if not failure:
            want = f"ip={HOST} subnet=255.255.255.252 lease=600 serverid={HANDSET}"
            got = dhcp_lease(h.work, transcript)
            if got != want:
                failure = f"udhcpc: lease {got!r}, expected {want!r}"
        if not failure:
            ping = subprocess.run(["ping", "-c", "3", "-i", "0.3", "-W", "3", HANDSET],
                                  capture_output=True, text=True, timeout=60)
            transcript.append(ping.stdout + ping.stderr)
            if " 3 received" not in ping.stdout or "ttl=255" not in ping.stdout:
                failure = "no echo replies with TTL 255"
        if not failure:
            t = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            t.bind((HOST, 37))
            asked, answering = [], threading.Event()
            threading.Thread(target=time_server, args=(t, asked, answering), daemon=True).start()
            # A server that does not answer yet: the command says so in time, and the client
            # goes on asking until the server answers.
            got = h.control(f"net timesync {HOST}")
            transcript.append(f"net timesync (no answer) -> {got} (asked by {asked})")
            if got != f"error net timesync: no answer from {HOST} yet":
                failure = "net timesync without an answer: " + got
        if not failure:
            answering.set()
            deadline = time.time() + 40
            while not any(a for _, a in asked) and time.time() < deadline:
                time.sleep(0.2)
            time.sleep(0.5)
            got = h.control(f"net timesync {HOST}")
            transcript.append(f"net timesync -> {got} (asked by {asked})")
            if not got.startswith("ok 2024-01-01 00:00:0") or not got.endswith("from " + HOST):
                failure = "net timesync: " + got
        if not failure:
            show = h.control("net show")
            transcript.append("net show -> " + show)
            for part in ("| arp cdc ether hw=02cafe", f" {HOST}=", " | igmp v2",
                         " | icmp echo_in=3 echo_out=3 "):
                if part not in show:
                    failure = f"net show lacks {part!r}"
    finally:
        if t:
            t.close()
        h.stop(failure)
    return verdict("usbnet_boot_test", failure, transcript)


if __name__ == "__main__":
    sys.exit(main())
