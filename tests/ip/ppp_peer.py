#!/usr/bin/env python3
"""The network's end of a PPP link to the handset, written from RFC 1661 (LCP), RFC 1662
(HDLC-like framing), RFC 1332 (IPCP, with the DNS options of RFC 1877), RFC 1334 (PAP) and
RFC 1994 (CHAP with MD5), on a serial line (a pty). Once IPCP is up the peer bridges the link to
a TUN device, so that Linux's own stack pings the handset and talks UDP and TCP to it.

usage: ppp_peer.py TTY MODE USER SECRET
  MODE: none | pap | chap | chap-bad (the handset's secret is wrong) | idle (wait for the
  handset's idle hang-up) | bench (no authentication; a timed UDP transfer of 1 MiB, or of
  $UDP_TRANSFER_BYTES, through the handset's echo service, udp_transfer.py, in place of the
  checks)
Prints one line per finding ("LCP-OPEN", "PAP-OK", "ECHOED-UDP 1400", ...); exits 0 when the
scenario went as expected.
"""
import fcntl
import hashlib
import os
import select
import socket
import struct
import subprocess
import sys
import termios
import threading
import time
import tty

import udp_transfer

LCP, IPCP, PAP, CHAP, LQR, IP = 0xC021, 0x8021, 0xC023, 0xC223, 0xC025, 0x0021
PEER_IP, HANDSET_IP = "10.1.0.1", "10.1.0.2"
DNS1, DNS2 = "192.0.2.53", "192.0.2.54"


def _fcs_entry(b):
    for _ in range(8):
        b = (b >> 1) ^ 0x8408 if b & 1 else b >> 1
    return b


# RFC 1662's table of the FCS-16 for every byte value.
FCSTAB = [_fcs_entry(b) for b in range(256)]
# What each byte becomes on the line: every control character, flag and escape escaped.
ESCAPED = [bytes([0x7D, c ^ 0x20]) if c < 0x20 or c in (0x7D, 0x7E) else bytes([c])
           for c in range(256)]


def fcs16(data):
    f = 0xFFFF
    for c in data:
        f = (f >> 8) ^ FCSTAB[(f ^ c) & 0xFF]
    return f ^ 0xFFFF


def unescape(raw):
    """A frame's bytes with every escape undone (0x7D, then the byte with bit 5 flipped)."""
    parts = bytes(raw).split(b"\x7d")
    body = bytearray(parts[0])
    for p in parts[1:]:
        if p:
            body.append(p[0] ^ 0x20)
            body += p[1:]
    return body


def say(*words):
    print(*words, flush=True)


class Line:
    """HDLC-like framing on the tty: frames out with every control character escaped, frames
    in with address/control and protocol compression understood and the FCS checked."""

    def __init__(self, path):
        self.fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
        tty.setraw(self.fd)
        self.buf = bytearray()
        self.bad_fcs = 0
        self.lock = threading.Lock()

    def send(self, protocol, info, compress=False):
        body = bytearray()
        if not compress:
            body += b"\xff\x03"
        if compress and protocol < 0x100:
            body.append(protocol)
        else:
            body += struct.pack(">H", protocol)
        body += info
        body += struct.pack("<H", fcs16(body))
        out = b"\x7e" + b"".join([ESCAPED[c] for c in body]) + b"\x7e"
        with self.lock:
            os.write(self.fd, out)

    def frames(self, timeout):
        """Frames (protocol, info) that arrive within timeout seconds."""
        end = time.time() + timeout
        while True:
            while b"\x7e" in self.buf:
                raw, _, rest = self.buf.partition(b"\x7e")
                self.buf = bytearray(rest)
                if not raw:
                    continue
                body = unescape(raw)
                if len(body) < 4 or fcs16(body[:-2]) != struct.unpack("<H", body[-2:])[0]:
                    self.bad_fcs += 1
                    continue
                body = body[:-2]
                if body[:2] == b"\xff\x03":
                    body = body[2:]
                if body[0] & 1:
                    protocol, info = body[0], bytes(body[1:])
                else:
                    protocol, info = struct.unpack(">H", body[:2])[0], bytes(body[2:])
                yield protocol, info
            left = end - time.time()
            if left <= 0:
                return
            r, _, _ = select.select([self.fd], [], [], min(left, 0.2))
            if r:
                self.buf += os.read(self.fd, 4096)


def packet(code, ident, data=b""):
    return struct.pack(">BBH", code, ident, 4 + len(data)) + data


def options(info):
    out, at = [], 4
    length = struct.unpack(">H", info[2:4])[0]
    while at + 2 <= length:
        t, n = info[at], info[at + 1]
        if n < 2:
            break
        out.append((t, info[at + 2:at + n]))
        at += n
    return out


def ip4(text):
    return socket.inet_aton(text)


class Peer:
    def __init__(self, line, mode, user, secret):
        self.line, self.mode, self.user, self.secret = line, mode, user, secret
        self.magic = struct.unpack(">I", os.urandom(4))[0] | 1
        self.lcp_open = self.ipcp_open = False
        self.lcp_acked = self.lcp_got_ack = False
        self.ipcp_acked = self.ipcp_got_ack = False
        self.auth_done = mode in ("none", "idle", "bench")
        self.challenge = None
        self.events = []
        self.handset_compress = False
        self.tun = None
        self.ident = 1

    def next_id(self):
        self.ident = (self.ident + 1) & 0xFF
        return self.ident

    def lcp_request(self):
        opts = struct.pack(">BBI", 5, 6, self.magic) + struct.pack(">BBH", 1, 4, 1500)
        opts += b"\x07\x02\x08\x02"  # PFC, ACFC: the handset may compress toward us
        if self.mode == "pap":
            opts += struct.pack(">BBH", 3, 4, PAP)
        elif self.mode in ("chap", "chap-bad"):
            opts += struct.pack(">BBHB", 3, 5, CHAP, 5)
        self.lcp_req = self.next_id()
        self.line.send(LCP, packet(1, self.lcp_req, opts))

    def ipcp_request(self):
        self.ipcp_req = self.next_id()
        self.line.send(IPCP, packet(1, self.ipcp_req, b"\x03\x06" + ip4(PEER_IP)))

    def on_lcp(self, info):
        code, ident = info[0], info[1]
        if code == 1:
            # The handset asks magic, MRU, ACFC, PFC and ACCM 0: all acceptable.
            got = dict(options(info))
            if 5 not in got or 1 not in got:
                say("LCP-REQUEST-WITHOUT-MAGIC-OR-MRU")
            self.line.send(LCP, packet(2, ident, info[4:]))
            self.lcp_acked = True
        elif code == 2 and ident == self.lcp_req:
            self.lcp_got_ack = True
        elif code == 9:
            self.line.send(LCP, packet(10, ident, struct.pack(">I", self.magic) + info[8:]))
        elif code == 10:
            self.events.append(("echo-reply", ident, info))
        elif code == 5:
            self.events.append(("term-request", ident, time.time()))
            self.line.send(LCP, packet(6, ident))
        elif code == 6:
            self.events.append(("term-ack", ident))
        else:
            self.events.append(("lcp", code, info))
        if not self.lcp_open and self.lcp_acked and self.lcp_got_ack:
            self.lcp_open = True
            say("LCP-OPEN")
            if self.mode in ("chap", "chap-bad"):
                self.challenge = os.urandom(16)
                self.chap_id = self.next_id()
                self.line.send(CHAP, packet(1, self.chap_id, bytes([16]) + self.challenge + b"peer"))
            if self.auth_done:
                self.ipcp_request()

    def on_ipcp(self, info):
        code, ident = info[0], info[1]
        if code == 1:
            opts = options(info)
            want = {3: ip4(HANDSET_IP), 129: ip4(DNS1), 131: ip4(DNS2)}
            nak = b"".join(bytes([t, 6]) + want[t] for t, v in opts if t in want and v != want[t])
            rej = b"".join(bytes([t, len(v) + 2]) + v for t, v in opts if t not in want)
            if rej:
                self.line.send(IPCP, packet(4, ident, rej))
            elif nak:
                self.line.send(IPCP, packet(3, ident, nak))
            else:
                self.line.send(IPCP, packet(2, ident, info[4:]))
                self.ipcp_acked = True
        elif code == 2 and ident == self.ipcp_req:
            self.ipcp_got_ack = True
        if not self.ipcp_open and self.ipcp_acked and self.ipcp_got_ack:
            self.ipcp_open = True
            say("IPCP-OPEN")

    def on_pap(self, info):
        if info[0] != 1:
            return
        n = info[4]
        user = info[5:5 + n]
        password = info[6 + n:6 + n + info[5 + n]]
        ok = user == self.user.encode() and password == self.secret.encode()
        self.line.send(PAP, packet(2 if ok else 3, info[1], b"\x00"))
        say("PAP-OK" if ok else "PAP-WRONG")
        if ok and not self.auth_done:
            self.auth_done = True
            self.ipcp_request()

    def on_chap(self, info):
        if info[0] != 2 or info[1] != self.chap_id:
            return
        size = info[4]
        value, name = info[5:5 + size], info[5 + size:struct.unpack(">H", info[2:4])[0]]
        want = hashlib.md5(bytes([info[1]]) + self.secret.encode() + self.challenge).digest()
        ok = value == want and name == self.user.encode()
        self.line.send(CHAP, packet(3 if ok else 4, info[1], b"welcome" if ok else b"refused"))
        say("CHAP-OK" if ok else "CHAP-WRONG")
        if ok and not self.auth_done:
            self.auth_done = True
            self.ipcp_request()

    def handle(self, protocol, info):
        if protocol == LCP:
            self.on_lcp(info)
        elif protocol == IPCP:
            self.on_ipcp(info)
        elif protocol == PAP:
            self.on_pap(info)
        elif protocol == CHAP:
            self.on_chap(info)
        elif protocol == LQR:
            self.events.append(("lqr", info))
        elif protocol == IP and self.tun is not None:
            os.write(self.tun, info)

    def run(self, seconds, until=lambda: False):
        end = time.time() + seconds
        while time.time() < end and not until():
            for protocol, info in self.line.frames(0.1):
                self.handle(protocol, info)
                if until():
                    return True
        return until()


def open_tun(name):
    fd = os.open("/dev/net/tun", os.O_RDWR)
    fcntl.ioctl(fd, 0x400454CA, struct.pack("16sH", name.encode(), 0x0001 | 0x1000))
    for cmd in (["ip", "link", "set", "lo", "up"],
                ["ip", "addr", "add", PEER_IP, "peer", HANDSET_IP, "dev", name],
                ["ip", "link", "set", name, "up"]):
        subprocess.run(cmd, check=True)
    return fd


def bridge(peer, stop):
    """TUN to the link; the link's IP frames go to the TUN in Peer.handle."""
    while not stop.is_set():
        r, _, _ = select.select([peer.tun], [], [], 0.2)
        if r:
            data = os.read(peer.tun, 2048)
            if data and data[0] >> 4 == 4:
                peer.line.send(IP, data, compress=True)


def linux_checks():
    ok = True
    ping = subprocess.run(["ping", "-c", "3", "-W", "3", "-s", "1000", HANDSET_IP],
                          capture_output=True, text=True)
    say("PING", "ok" if ping.returncode == 0 else "failed\n" + ping.stdout + ping.stderr)
    ok &= ping.returncode == 0
    u = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    u.settimeout(5)
    data = bytes((i * 7 + 3) & 0xFF for i in range(1400))
    u.sendto(data, (HANDSET_IP, 7))
    try:
        back, _ = u.recvfrom(2048)
    except socket.timeout:
        back = b""
    say("ECHOED-UDP", len(back) if back == data else "wrong")
    ok &= back == data
    t = socket.create_connection((HANDSET_IP, 7), timeout=10)
    data = bytes((i * 13 + 1) & 0xFF for i in range(20000))
    t.sendall(data)
    got = bytearray()
    while len(got) < len(data):
        piece = t.recv(8192)
        if not piece:
            break
        got += piece
    t.close()
    say("ECHOED-TCP", len(got) if bytes(got) == data else "wrong")
    ok &= bytes(got) == data
    return ok


def main():
    if len(sys.argv) != 5:
        print(__doc__)
        return 2
    path, mode, user, secret = sys.argv[1:]
    line = Line(path)
    peer = Peer(line, mode, user, secret)
    peer.lcp_request()
    if not peer.run(20, lambda: peer.lcp_open):
        say("NO-LCP", peer.events)
        return 1
    if mode == "chap-bad":
        # Refused: the handset must end the link itself (its Terminate-Request).
        got = peer.run(15, lambda: any(e[0] == "term-request" for e in peer.events))
        say("CHAP-REFUSED-TERMINATED" if got else "CHAP-REFUSED-NO-TERMINATE")
        return 0 if got else 1
    if not peer.run(20, lambda: peer.ipcp_open):
        say("NO-IPCP", peer.events)
        return 1
    # LCP echo and a link-quality report, answered by the handset.
    line.send(LCP, packet(9, 0x55, struct.pack(">I", peer.magic) + b"hello"))
    line.send(LQR, bytes(48))
    peer.run(5, lambda: any(e[0] == "echo-reply" for e in peer.events) and
             any(e[0] == "lqr" for e in peer.events))
    reply = [e for e in peer.events if e[0] == "echo-reply"]
    say("LCP-ECHO", "ok" if reply and reply[0][1] == 0x55 and reply[0][2][8:] == b"hello" else "none")
    say("LQR", "ok" if any(e[0] == "lqr" and len(e[1]) == 48 for e in peer.events) else "none")
    peer.tun = open_tun("pppx0")
    stop = threading.Event()
    pump = threading.Thread(target=lambda: peer.run(120, stop.is_set), daemon=True)
    pump.start()
    forward = threading.Thread(target=bridge, args=(peer, stop), daemon=True)
    forward.start()
    if mode == "bench":
        seconds = udp_transfer.transfer(HANDSET_IP, 7, int(os.environ.get("UDP_TRANSFER_BYTES",
                                                                          1 << 20)))
        say("UDP-SECONDS", "%.3f" % seconds if seconds is not None else "none")
        ok = seconds is not None
    else:
        ok = linux_checks()
    quiet_since = time.time()
    if mode == "idle":
        end = time.time() + 20
        while time.time() < end and not any(e[0] == "term-request" for e in peer.events):
            time.sleep(0.1)
        req = [e for e in peer.events if e[0] == "term-request"]
        say("IDLE-HANGUP", "%.1f" % (req[0][2] - quiet_since) if req else "none")
        ok &= bool(req)
    else:
        line.send(LCP, packet(5, 0x77))
        end = time.time() + 10
        while time.time() < end and not any(e[0] == "term-ack" for e in peer.events):
            time.sleep(0.1)
        got = any(e[0] == "term-ack" and e[1] == 0x77 for e in peer.events)
        say("TERMINATED" if got else "NO-TERMINATE-ACK")
        ok &= got
    stop.set()
    say("BAD-FCS", line.bad_fcs)
    return 0 if ok and line.bad_fcs == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
