#!/usr/bin/python3
"""The far end of the handset's infrared air: SIR frames (BOF 0xC0, EOF 0xC1, escape 0x7D with
bit 5 flipped, FCS-16 of X.25 low byte first) over a TCP connection accepted on an inherited
listening socket. Written from the IrDA SIR wrapping rules; the FCS comes from crcmod.

usage: sir_peer.py LISTEN_FD SCRIPT
  driver   sends the receive-path cases, then echoes each frame the handset sends (every byte
           plus one) and sends six frames at once after the first echo.
  framer   sends frames of 516 and 515 bytes, an XID command and an I-frame, then echoes the
           first frame the handset sends.
"""
import socket
import sys

import crcmod.predefined

fcs16 = crcmod.predefined.mkCrcFun("x-25")
BOF, EOF, ESC = 0xC0, 0xC1, 0x7D


def escaped(data):
    out = bytearray()
    for b in data:
        if b in (BOF, EOF, ESC):
            out += bytes([ESC, b ^ 0x20])
        else:
            out.append(b)
    return out


def wrap(data, fcs=None):
    if fcs is None:
        fcs = fcs16(bytes(data))
    return bytes([BOF, BOF]) + escaped(bytes(data) + bytes([fcs & 0xFF, fcs >> 8])) + bytes([EOF])


class Deframer:
    def __init__(self):
        self.frame, self.inside, self.esc = None, False, False

    def take(self, b):
        if b == BOF:
            self.frame, self.inside, self.esc = bytearray(), True, False
        elif not self.inside:
            pass
        elif b == EOF:
            self.inside = False
            f = bytes(self.frame)
            if len(f) < 2 or fcs16(f[:-2]) != (f[-2] | f[-1] << 8):
                raise SystemExit("peer: a frame with a bad FCS: %s" % f.hex())
            return f[:-2]
        elif b == ESC:
            self.esc = True
        else:
            self.frame.append(b ^ 0x20 if self.esc else b)
            self.esc = False
        return None


def frames(conn):
    d = Deframer()
    while True:
        chunk = conn.recv(4096)
        if not chunk:
            return
        for b in chunk:
            f = d.take(b)
            if f is not None:
                yield f


def driver(conn):
    pattern = bytes((i * 7 + 0xBE) & 0xFF for i in range(1024))  # holds 0xC0, 0xC1 and 0x7D
    out = wrap(b"\x42")  # one byte: queued with length 1
    out += wrap(b"")  # the FCS alone: dropped
    out += wrap(b"\x01\x02\x03", fcs=0x1234)  # a bad FCS: dropped
    out += wrap(pattern + b"\x00")  # 1025 bytes and the FCS: over-length, dropped
    out += bytes([BOF, 1, 2, 3, ESC, EOF])  # aborted
    out += wrap(pattern)  # the longest frame the slots take
    conn.sendall(out)
    seen = 0
    for f in frames(conn):
        conn.sendall(wrap(bytes((b + 1) & 0xFF for b in f)))
        seen += 1
        if seen == 1:
            conn.sendall(b"".join(wrap(bytes([0x10 + i])) for i in range(6)))
        if seen == 2:
            return


def framer(conn):
    out = wrap(bytes([0x03, 0x13]) + bytes(514))  # 516 bytes: not shorter than the limit
    out += wrap(bytes([0x03, 0x13]) + bytes(range(256)) * 2 + b"\x55")  # 515 bytes
    out += wrap(bytes([0xFF, 0x3F, 0x01, 1, 2, 3, 4, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00]))
    out += wrap(bytes([0x03, 0x10, 0xCC]))  # I-frame, N(S) 0
    conn.sendall(out)
    for f in frames(conn):
        conn.sendall(wrap(bytes((b + 1) & 0xFF for b in f)))
        return


def main():
    if len(sys.argv) != 3 or sys.argv[1] in ("-h", "--help"):
        print(__doc__)
        return 0 if len(sys.argv) == 2 else 2
    listener = socket.socket(fileno=int(sys.argv[1]))
    listener.settimeout(60)
    conn, _ = listener.accept()
    conn.settimeout(60)
    {"driver": driver, "framer": framer}[sys.argv[2]](conn)
    conn.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
