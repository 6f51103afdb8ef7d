#!/usr/bin/env python3
"""The Linux end of a TUN device whose other side is the handset's IP stack.

usage: udp_peer.py DEVICE LOCAL HANDSET PORT CLOSED_PORT

Configures DEVICE with LOCAL and a route to HANDSET, then: 200 datagrams of 1 to 1400 bytes to
HANDSET:PORT must come back byte for byte; a datagram to CLOSED_PORT must bring an ICMP port
unreachable (ECONNREFUSED on the connected socket); datagrams with a wrong UDP checksum, sent
through a raw socket, must not be echoed. Prints one line per step, exits 0 when all hold.
"""
import errno
import random
import socket
import struct
import subprocess
import sys
import time


def checksum(src, dst, segment):
    data = socket.inet_aton(src) + socket.inet_aton(dst) + struct.pack("!BBH", 0, 17, len(segment)) + segment
    if len(data) % 2:
        data += b"\0"
    total = sum(struct.unpack("!%dH" % (len(data) // 2), data))
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return (~total & 0xFFFF) or 0xFFFF


def main():
    dev, local, handset, port, closed = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5])
    for cmd in (["ip", "addr", "add", local, "peer", handset, "dev", dev],
                ["ip", "link", "set", dev, "up"]):
        subprocess.run(cmd, check=True)
    print("UP", dev, flush=True)

    rng = random.Random(39)
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind((local, 0))
    s.settimeout(3)
    sizes = [1, 2, 7, 8, 9, 1399, 1400] + [rng.randint(1, 1400) for _ in range(193)]
    for i, n in enumerate(sizes):
        data = bytes(rng.getrandbits(8) for _ in range(n))
        s.sendto(data, (handset, port))
        try:
            back, src = s.recvfrom(2048)
        except socket.timeout:
            print("NO-ECHO", i, n, flush=True)
            return 1
        if back != data or src != (handset, port):
            print("WRONG-ECHO", i, n, len(back), src, flush=True)
            return 1
    print("ECHOED", len(sizes), flush=True)

    c = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    c.bind((local, 0))
    c.connect((handset, closed))
    c.settimeout(3)
    c.send(b"anyone there?")
    try:
        c.recv(100)
        print("CLOSED-PORT-ANSWERED", flush=True)
        return 1
    except ConnectionRefusedError:
        print("PORT-UNREACHABLE", flush=True)
    except socket.timeout:
        print("NO-PORT-UNREACHABLE", flush=True)
        return 1

    # Wrong checksums: the UDP header built here, the IP header by Linux.
    raw = socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_UDP)
    sport = s.getsockname()[1]
    bad = 3
    for k in range(bad):
        payload = b"bad checksum %d" % k
        good = checksum(local, handset, struct.pack("!HHHH", sport, port, 8 + len(payload), 0) + payload)
        header = struct.pack("!HHHH", sport, port, 8 + len(payload), good ^ (0x0101 << k))
        raw.sendto(header + payload, (handset, 0))
    s.settimeout(1)
    try:
        back = s.recv(2048)
        print("BAD-CHECKSUM-ECHOED", back, flush=True)
        return 1
    except socket.timeout:
        print("BAD-CHECKSUMS-DROPPED", bad, flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
