#!/usr/bin/env python3
"""The host at the other end of the USB Ethernet link, on the TAP device IFACE, run in the test's
network namespace. Each step prints "STEP name: detail" lines and "FAIL ..." on a fault.

usage: usbnet_peer.py dhcp IFACE HANDSET   udhcpc, ping, arping, ip neigh, port unreachable,
                                            the IGMP report of 239.1.2.3 seen on a packet socket
       usbnet_peer.py bootp IFACE HANDSET HOST SECONDS1900
                                            a BOOTP server on port 67 and an RFC 868 server on 37"""
import os
import select
import socket
import struct
import subprocess
import sys
import tempfile
import time


def run(args, timeout=30):
    p = subprocess.run(args, capture_output=True, text=True, timeout=timeout)
    return p.returncode, p.stdout + p.stderr


def fail(text):
    print("FAIL " + text, flush=True)
    sys.exit(1)


def dhcp(iface, handset):
    work = tempfile.mkdtemp(prefix="usbnet-peer-")
    lease = os.path.join(work, "lease")
    script = os.path.join(work, "script")
    with open(script, "w") as f:
        f.write("#!/bin/sh\n"
                f"[ \"$1\" = bound ] || exit 0\n"
                f"echo \"ip=$ip subnet=$subnet lease=$lease serverid=$serverid\" > {lease}\n"
                "ip addr add $ip/$subnet dev $interface\n")
    os.chmod(script, 0o755)
    rc, out = run(["busybox", "udhcpc", "-i", iface, "-n", "-q", "-f", "-t", "8", "-T", "1",
                   "-O", "subnet", "-s", script], timeout=60)
    got = open(lease).read().strip() if os.path.exists(lease) else ""
    print(f"STEP udhcpc: rc={rc} {got}", flush=True)
    if rc != 0 or not got:
        fail("udhcpc: " + out)
    rc, out = run(["ping", "-c", "3", "-i", "0.2", "-W", "2", "-p", "a5c3", "-s", "100", handset])
    ttl = [w for w in out.split() if w.startswith("ttl=")]
    received = " 3 received" in out
    print(f"STEP ping: received={received} {sorted(set(ttl))}", flush=True)
    if rc != 0 or not received:
        fail("ping: " + out)
    rc, out = run(["arping", "-c", "2", "-w", "5", "-I", iface, handset])
    macs = sorted({w.strip("[]").lower() for w in out.split() if w.count(":") == 5})
    print(f"STEP arping: rc={rc} {macs}", flush=True)
    if rc != 0:
        fail("arping: " + out)
    rc, out = run(["ip", "neigh", "show", "dev", iface])
    print(f"STEP neigh: {out.strip()}", flush=True)
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.settimeout(3)
    s.connect((handset, 9))
    s.send(b"anyone?")
    try:
        s.recv(100)
        result = "answered"
    except ConnectionRefusedError:
        result = "refused"
    except socket.timeout:
        result = "silence"
    print(f"STEP closed-port: {result}", flush=True)
    # The handset's multicast join, as the host's packet socket sees it.
    raw = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(0x0800))
    raw.bind((iface, 0))
    print("STEP listening", flush=True)
    end = time.time() + 20
    reports = 0
    while time.time() < end and reports < 2:
        r, _, _ = select.select([raw], [], [], 0.5)
        if not r:
            continue
        f = raw.recv(2048)
        ihl = (f[14] & 15) * 4
        if len(f) >= 14 + ihl + 8 and f[14 + 9] == 2:
            m = f[14 + ihl:14 + ihl + 8]
            print(f"STEP igmp: type={m[0]:#x} group={socket.inet_ntoa(m[4:8])} "
                  f"to={socket.inet_ntoa(f[30:34])} dst={f[0:6].hex(':')} ttl={f[22]}", flush=True)
            reports += 1
    print("STEP done", flush=True)


def bootp(iface, handset, host, seconds):
    b = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    b.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    b.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
    b.setsockopt(socket.SOL_SOCKET, socket.SO_BINDTODEVICE, iface.encode())
    b.bind(("", 67))
    t = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    t.bind((host, 37))
    print("STEP serving", flush=True)
    end = time.time() + 60
    answered = False
    while time.time() < end:
        r, _, _ = select.select([b, t], [], [], 0.5)
        if b in r:
            req, src = b.recvfrom(2048)
            if len(req) < 240 or req[0] != 1:
                continue
            xid, secs = req[4:8], struct.unpack("!H", req[8:10])[0]
            opts = req[240:]
            print(f"STEP bootp-request: len={len(req)} xid={xid.hex()} secs={secs} "
                  f"chaddr={req[28:34].hex(':')} from={src[0]}:{src[1]} options={opts[:24].hex()}",
                  flush=True)
            rep = bytearray(240)
            rep[0:4] = b"\x02\x01\x06\x00"
            rep[4:8] = xid
            rep[16:20] = socket.inet_aton(handset)
            rep[20:24] = socket.inet_aton(host)
            rep[28:44] = req[28:44]
            rep[236:240] = bytes([99, 130, 83, 99])
            rep += bytes([53, 1, 2, 1, 4, 255, 255, 255, 252]) + bytes([3, 4]) + socket.inet_aton(host)
            rep += bytes([4, 4]) + socket.inet_aton(host) + bytes([6, 4]) + socket.inet_aton(host)
            rep += bytes([15, 9]) + b"usb.local" + bytes([255])
            b.sendto(bytes(rep), ("255.255.255.255", 68))
        if t in r:
            q, src = t.recvfrom(64)
            print(f"STEP time-request: len={len(q)} from={src[0]}", flush=True)
            t.sendto(struct.pack("!I", seconds), src)
            answered = True
            break
    print(f"STEP done answered={answered}", flush=True)


def main():
    if len(sys.argv) >= 4 and sys.argv[1] == "dhcp":
        dhcp(sys.argv[2], sys.argv[3])
    elif len(sys.argv) >= 6 and sys.argv[1] == "bootp":
        bootp(sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5]))
    else:
        print(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
