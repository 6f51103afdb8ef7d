#!/usr/bin/env python3
"""The other end of a SLIP link to the handset, written from RFC 1055, on a serial line (a pty),
bridged to a TUN device so that Linux's own stack pings the handset and sends it UDP.

usage: slip_peer.py TTY
Prints "PING ok" and "ECHOED-UDP 1400" when the 1400-byte exchanges came back whole; exits 0
then.
"""
import fcntl
import os
import select
import socket
import struct
import subprocess
import sys
import threading
import tty

END, ESC, ESC_END, ESC_ESC = 0xC0, 0xDB, 0xDC, 0xDD
PEER_IP, HANDSET_IP = "10.2.0.1", "10.2.0.2"


def encode(packet):
    out = bytearray([END])
    for c in packet:
        if c == END:
            out += bytes([ESC, ESC_END])
        elif c == ESC:
            out += bytes([ESC, ESC_ESC])
        else:
            out.append(c)
    out.append(END)
    return bytes(out)


def from_line(fd, tun, stop):
    packet, esc = bytearray(), False
    while not stop.is_set():
        r, _, _ = select.select([fd], [], [], 0.2)
        if not r:
            continue
        for c in os.read(fd, 4096):
            if esc:
                packet.append(END if c == ESC_END else ESC if c == ESC_ESC else c)
                esc = False
            elif c == ESC:
                esc = True
            elif c == END:
                if packet:
                    os.write(tun, bytes(packet))
                packet = bytearray()
            else:
                packet.append(c)


def to_line(fd, tun, stop):
    while not stop.is_set():
        r, _, _ = select.select([tun], [], [], 0.2)
        if r:
            data = os.read(tun, 2048)
            if data and data[0] >> 4 == 4:
                os.write(fd, encode(data))


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY)
    tty.setraw(fd)
    tun = os.open("/dev/net/tun", os.O_RDWR)
    fcntl.ioctl(tun, 0x400454CA, struct.pack("16sH", b"slipx0", 0x0001 | 0x1000))
    for cmd in (["ip", "link", "set", "lo", "up"],
                ["ip", "addr", "add", PEER_IP, "peer", HANDSET_IP, "dev", "slipx0"],
                ["ip", "link", "set", "slipx0", "up"]):
        subprocess.run(cmd, check=True)
    stop = threading.Event()
    for f in (from_line, to_line):
        threading.Thread(target=f, args=(fd, tun, stop), daemon=True).start()
    ping = subprocess.run(["ping", "-c", "3", "-W", "3", "-s", "1400", "-p", "c0db", HANDSET_IP],
                          capture_output=True, text=True)
    print("PING", "ok" if ping.returncode == 0 else "failed\n" + ping.stdout, flush=True)
    u = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    u.settimeout(5)
    data = bytes([0xC0, 0xDB, 0xDC, 0xDD] * 350)
    u.sendto(data, (HANDSET_IP, 7))
    try:
        back, _ = u.recvfrom(2048)
    except socket.timeout:
        back = b""
    print("ECHOED-UDP", len(back) if back == data else "wrong", flush=True)
    stop.set()
    return 0 if ping.returncode == 0 and back == data else 1


if __name__ == "__main__":
    sys.exit(main())
