#!/usr/bin/python3
"""The far end of the handset's infrared air: SIR frames (BOF 0xC0, EOF 0xC1, escape 0x7D with
bit 5 flipped, FCS-16 of X.25 low byte first) over a TCP connection accepted on an inherited
listening socket. Written from the IrDA SIR wrapping rules; the FCS comes from crcmod.

usage: sir_peer.py LISTEN_FD SCRIPT
  driver   sends the receive-path cases, then echoes each frame the handset sends (every byte
           plus one) and sends six frames at once after the first echo.
  framer   sends frames of 516 and 515 bytes, an XID command and an I-frame, then echoes the
           first frame the handset sends.
  secondary  an IrLAP primary written from the IrLAP frame formats: discovers the handset (six
           slots), connects with SNRM (offering 9600-115200 bit/s, data sizes to 2048 bytes,
           3 s threshold), polls and takes the handset's I-frame, loses it once (polls again
           without acknowledging: it comes again), sends an I-frame twice (the second a
           duplicate), then DISC.
  silent   connects with SNRM (3 s threshold), polls once (and takes the handset's I-frame), then
           says nothing more.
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


def expect(conn, it, what, check):
    f = next(it, None)
    if f is None:
        raise SystemExit("peer: the handset sent nothing for %s" % what)
    if not check(f):
        raise SystemExit("peer: %s: unexpected frame %s" % (what, f.hex()))
    return f


def secondary(conn):
    import select
    import time
    it = frames(conn)
    me = bytes([0x11, 0x22, 0x33, 0x44])
    # Discovery: six slots 90 ms apart, then the final frame with our information.
    replies = []
    d = Deframer()
    for slot in list(range(6)) + [0xFF]:
        xid = bytes([0xFF, 0x3F, 0x01]) + me + b"\xff\xff\xff\xff" + bytes([0x01, slot, 0x00])
        if slot == 0xFF:
            xid += bytes([0x84, 0x00]) + b"peer"
        conn.sendall(wrap(xid))
        end = time.time() + 0.25
        while time.time() < end:
            r, _, _ = select.select([conn], [], [], max(0, end - time.time()))
            if not r:
                break
            for b in conn.recv(4096):
                f = d.take(b)
                if f is not None:
                    replies.append((slot, f))
    if len(replies) != 1:
        raise SystemExit("peer: %d discovery replies" % len(replies))
    slot, x = replies[0]
    if len(x) != 26 or x[:3] != bytes([0xFE, 0xBF, 0x01]) or x[7:11] != me:
        raise SystemExit("peer: XID response %s" % x.hex())
    if x[11] != 0x01 or x[12] != slot or x[12] > 5 or x[14:16] != bytes([0x92, 0x24]):
        raise SystemExit("peer: XID response fields %s" % x.hex())
    if x[17:] != b"Veltra OS":
        raise SystemExit("peer: nickname %r" % x[17:])
    handset = x[3:7]
    ca = 0x52
    params = bytes([0x01, 0x01, 0x3E, 0x82, 0x01, 0x01, 0x83, 0x01, 0x3F, 0x84, 0x01, 0x01,
                    0x85, 0x01, 0x80, 0x86, 0x01, 0x04, 0x08, 0x01, 0x01])
    conn.sendall(wrap(bytes([0xFF, 0x93]) + me + handset + bytes([ca]) + params))
    ua = expect(conn, it, "SNRM", lambda f: f[:2] == bytes([ca, 0x73]))
    want = bytes([0x01, 0x01, 0x20, 0x82, 0x01, 0x01, 0x83, 0x01, 0x08, 0x84, 0x01, 0x01,
                  0x85, 0x01, 0x80, 0x86, 0x01, 0x04, 0x08, 0x01, 0x01])
    if ua[2:6] != handset or ua[6:10] != me or ua[10:] != want:
        raise SystemExit("peer: UA %s" % ua.hex())
    cmd = ca | 1
    conn.sendall(wrap(bytes([cmd, 0x11])))  # RR with P, N(R) 0
    expect(conn, it, "poll", lambda f: f == bytes([ca, 0x10]) + b"world")  # N(S) 0 with F
    conn.sendall(wrap(bytes([cmd, 0x11])))  # as if it was lost: N(R) still 0
    expect(conn, it, "lost I-frame", lambda f: f == bytes([ca, 0x10]) + b"world")
    conn.sendall(wrap(bytes([cmd, 0x30]) + b"hello"))  # I-frame N(S) 0, N(R) 1 with P
    expect(conn, it, "I-frame", lambda f: f == bytes([ca, 0x31]))
    conn.sendall(wrap(bytes([cmd, 0x30]) + b"again"))  # the same N(S): a duplicate
    expect(conn, it, "duplicate I-frame", lambda f: f == bytes([ca, 0x31]))
    conn.sendall(wrap(bytes([cmd, 0x53])))  # DISC
    expect(conn, it, "DISC", lambda f: f == bytes([ca, 0x73]) + handset + me)


def silent(conn):
    it = frames(conn)
    params = bytes([0x01, 0x01, 0x02, 0x83, 0x01, 0x01, 0x08, 0x01, 0x01])  # 9600, 64, 3 s
    conn.sendall(wrap(bytes([0xFF, 0x93, 1, 2, 3, 4, 0, 0, 0, 0, 0x20]) + params))
    expect(conn, it, "SNRM", lambda f: f[:2] == bytes([0x20, 0x73]))
    conn.sendall(wrap(bytes([0x21, 0x11])))
    expect(conn, it, "poll", lambda f: f == bytes([0x20, 0x10]) + b"world")
    for f in it:  # nothing more may come
        raise SystemExit("peer: unexpected frame %s" % f.hex())


def main():
    if len(sys.argv) != 3 or sys.argv[1] in ("-h", "--help"):
        print(__doc__)
        return 0 if len(sys.argv) == 2 else 2
    listener = socket.socket(fileno=int(sys.argv[1]))
    listener.settimeout(60)
    conn, _ = listener.accept()
    conn.settimeout(60)
    {"driver": driver, "framer": framer, "secondary": secondary, "silent": silent}[sys.argv[2]](conn)
    conn.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
