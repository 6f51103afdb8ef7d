#!/usr/bin/env python3
"""A PPP peer written apart from the modem model, as pppd would play the network on a pty.

usage: ppp_peer.py PTY DATAGRAMHEX

Brings LCP up (asking for MRU, ACCM, magic number, both field compressions and a callback,
which the other end must reject), sends an LCP echo request and a frame of an unknown protocol,
brings IPCP up (its own address 10.0.0.1 with VJ compression, which the other end must reject;
the other end's request of 0.0.0.0 is answered with 10.0.0.2), then sends DATAGRAMHEX as an IPv4
datagram and waits for one datagram back. Prints one line per event:
  REJECTED-LCP HEX, REJECTED-IPCP HEX, ECHO-REPLY HEX, PROTOCOL-REJECT HEX, ADDRESS A.B.C.D,
  IP HEX. Exits 1 when the other end does not answer in time.
"""
import os
import select
import sys
import time

LCP, IPCP, IP = 0xC021, 0x8021, 0x0021


def fcs_table():
    t = []
    for i in range(256):
        v = i
        for _ in range(8):
            v = (v >> 1) ^ 0x8408 if v & 1 else v >> 1
        t.append(v)
    return t


TABLE = fcs_table()


def fcs(data):
    v = 0xFFFF
    for b in data:
        v = (v >> 8) ^ TABLE[(v ^ b) & 0xFF]
    return v


class Peer:
    def __init__(self, path):
        self.fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
        self.buf = b""
        self.frames = []
        self.ident = 0x40

    def send(self, protocol, info):
        body = bytes([0xFF, 0x03, protocol >> 8, protocol & 0xFF]) + info
        v = fcs(body) ^ 0xFFFF
        body += bytes([v & 0xFF, v >> 8])
        out = bytearray([0x7E])
        for b in body:
            if b < 0x20 or b in (0x7D, 0x7E):
                out += bytes([0x7D, b ^ 0x20])
            else:
                out.append(b)
        out.append(0x7E)
        os.write(self.fd, bytes(out))

    def packet(self, protocol, code, data, ident=None):
        if ident is None:
            self.ident += 1
            ident = self.ident
        self.send(protocol, bytes([code, ident, (len(data) + 4) >> 8, (len(data) + 4) & 0xFF]) + data)
        return ident

    def receive(self, deadline):
        """The next frame as (protocol, information); None at the deadline."""
        while not self.frames:
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            r, _, _ = select.select([self.fd], [], [], left)
            if not r:
                continue
            self.buf += os.read(self.fd, 4096)
            while b"\x7e" in self.buf:
                raw, self.buf = self.buf.split(b"\x7e", 1)
                if not raw:
                    continue
                data, i = bytearray(), 0
                while i < len(raw):
                    if raw[i] == 0x7D and i + 1 < len(raw):
                        data.append(raw[i + 1] ^ 0x20)
                        i += 2
                    else:
                        data.append(raw[i])
                        i += 1
                if len(data) < 6 or fcs(data) != 0xF0B8 or data[:2] != b"\xff\x03":
                    print("BAD-FRAME", bytes(data).hex())
                    continue
                self.frames.append(((data[2] << 8) | data[3], bytes(data[4:-2])))
        return self.frames.pop(0)


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    peer = Peer(sys.argv[1])
    datagram = bytes.fromhex(sys.argv[2])
    deadline = time.monotonic() + 30
    callback = bytes([13, 3, 6])
    lcp_opts = bytes([1, 4, 0x05, 0xDC, 2, 6, 0, 0, 0, 0, 5, 6, 0x12, 0x34, 0x56, 0x78, 7, 2, 8, 2])
    req = peer.packet(LCP, 1, lcp_opts + callback)
    ours_acked = theirs_acked = False
    ipcp_opts = bytes([3, 6, 10, 0, 0, 1])
    vj = bytes([2, 6, 0x00, 0x2D, 0x0F, 0x01])
    ipcp_req = None
    ipcp_ours = ipcp_theirs = False
    echo = proto = False
    got_ip = None
    sent_ip = False
    while time.monotonic() < deadline:
        f = peer.receive(deadline)
        if f is None:
            break
        protocol, info = f
        code, ident, data = info[0], info[1], info[4:(info[2] << 8 | info[3])]
        if protocol == LCP:
            if code == 4 and ident == req:  # Configure-Reject
                print("REJECTED-LCP", data.hex())
                req = peer.packet(LCP, 1, lcp_opts)
            elif code == 2 and ident == req:
                ours_acked = True
            elif code == 1:
                peer.packet(LCP, 2, data, ident)
                theirs_acked = True
            elif code == 10:
                print("ECHO-REPLY", data.hex())
                echo = True
            elif code == 8:
                print("PROTOCOL-REJECT", data.hex())
                proto = True
            if ours_acked and theirs_acked and ipcp_req is None:
                peer.packet(LCP, 9, b"\x12\x34\x56\x78hello")
                peer.send(0x8057, bytes([1, 1, 0, 4]))
                ipcp_req = peer.packet(IPCP, 1, ipcp_opts + vj)
        elif protocol == IPCP:
            if code == 4 and ident == ipcp_req:
                print("REJECTED-IPCP", data.hex())
                ipcp_req = peer.packet(IPCP, 1, ipcp_opts)
            elif code == 2 and ident == ipcp_req:
                ipcp_ours = True
            elif code == 1:
                if data == bytes([3, 6, 0, 0, 0, 0]):
                    peer.packet(IPCP, 3, bytes([3, 6, 10, 0, 0, 2]), ident)
                else:
                    peer.packet(IPCP, 2, data, ident)
                    print("ADDRESS", ".".join(str(b) for b in data[2:6]))
                    ipcp_theirs = True
        elif protocol == IP:
            got_ip = info
            print("IP", info.hex())
            break
        if ipcp_ours and ipcp_theirs and echo and proto and not sent_ip:
            peer.send(IP, datagram)
            sent_ip = True
        sys.stdout.flush()
    sys.stdout.flush()
    return 0 if got_ip is not None else 1


if __name__ == "__main__":
    sys.exit(main())
