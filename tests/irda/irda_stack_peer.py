#!/usr/bin/python3
"""An independent IrDA primary for the handset's infrared air: IrLAP (discovery, SNRM with the
negotiation, the poll discipline with window 1, retransmission, DISC), IrLMP's LM-PDUs, an IAS
client, TinyTP with credits and an IrCOMM DTE, written from the IrDA standards' frame formats.
SIR wrapping and the FCS come from sir_peer.py (crcmod's X.25).

usage: irda_stack_peer.py LISTEN_FD SCRIPT [BYTES]
  ircomm  discovers the handset, connects at 115200 bit/s with 512-byte frames, asks IAS for
          "OBEX"/"IrDA:TinyTP:LsapSel", "IrDA:IrCOMM"/"Parameters", a class prefix and an
          unknown class, opens TinyTP to LSAP 9 (credit 2), raises DTR and RTS, polls the line
          settings, sends BYTES (default 102400) of a pattern honouring the handset's credit,
          reads as many back (each byte + 1) granting credit as it takes frames, loses one
          frame each way on purpose, then DISC. Prints "peer: ok" and figures on success.
  ias     discovers, connects, asks IAS the same questions, then DISC.
  obex    asks IAS for OBEX, opens TinyTP to it, sends BYTES and reads them back (+1), then
          TinyTP's disconnect and DISC.
  sink    connects, opens IrCOMM, takes BYTES from the handset granting credit, then DISC.
  obex-secondary  the secondary for a handset that connects out: answers discovery in slot 2,
          accepts SNRM (115200 bit/s, 512 bytes, 3 s), answers IAS "OBEX" with LSAP 14,
          accepts TinyTP with credit 3, takes BYTES of the pattern granting credit, answers DISC.
"""
import os
import select
import sys
import time
import socket

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from sir_peer import Deframer, wrap  # noqa: E402

ME = bytes([0x51, 0x62, 0x73, 0x04])


def fail(text):
    raise SystemExit("peer: " + text)


class Air:
    def __init__(self, conn):
        self.conn, self.deframer, self.queue = conn, Deframer(), []

    def send(self, frame, bad_fcs=False):
        self.conn.sendall(wrap(frame, fcs=0x0BAD if bad_fcs else None))

    def receive(self, timeout):
        end = time.time() + timeout
        while not self.queue:
            left = end - time.time()
            if left <= 0:
                return None
            r, _, _ = select.select([self.conn], [], [], left)
            if not r:
                return None
            chunk = self.conn.recv(8192)
            if not chunk:
                fail("the air closed")
            for b in chunk:
                f = self.deframer.take(b)
                if f is not None:
                    self.queue.append(f)
        return self.queue.pop(0)


class Link:
    """IrLAP primary, window 1."""

    def __init__(self, air):
        self.air, self.vs, self.vr, self.ca = air, 0, 0, 0x5A
        self.lose_next_received = False
        self.resent_by_handset = 0
        self.frames_out = self.frames_in = 0
        self.pending = None  # our unacknowledged information field

    def discover(self):
        replies = []
        for slot in list(range(6)) + [0xFF]:
            xid = bytes([0xFF, 0x3F, 0x01]) + ME + b"\xff\xff\xff\xff" + bytes([0x01, slot, 0x00])
            if slot == 0xFF:
                xid += bytes([0x84, 0x00]) + b"peer"
            self.air.send(xid)
            end = time.time() + 0.09
            while True:
                f = self.air.receive(max(0, end - time.time()))
                if f is None:
                    break
                replies.append((slot, f))
        if len(replies) != 1:
            fail("%d discovery replies" % len(replies))
        slot, x = replies[0]
        # the answer may reach us after the next slot's command went out
        if x[:3] != bytes([0xFE, 0xBF, 0x01]) or x[7:11] != ME or x[12] > min(slot, 5):
            fail("XID response %s" % x.hex())
        if x[14:16] != bytes([0x92, 0x24]) or x[16] != 0 or x[17:] != b"Veltra OS":
            fail("hints or nickname %s" % x[14:].hex())
        self.handset = x[3:7]

    def connect(self):
        # 2400-115200 bit/s, 500 ms turnaround, data sizes to 2048, window 1, 16 s and below
        params = bytes([0x01, 0x01, 0x3F, 0x82, 0x01, 0x01, 0x83, 0x01, 0x3F, 0x84, 0x01, 0x01,
                        0x85, 0x01, 0x80, 0x86, 0x01, 0x04, 0x08, 0x01, 0x0F])
        self.air.send(bytes([0xFF, 0x93]) + ME + self.handset + bytes([self.ca]) + params)
        ua = self.air.receive(2)
        if ua is None or ua[:2] != bytes([self.ca, 0x73]) or ua[2:6] != self.handset:
            fail("no UA: %s" % (ua.hex() if ua else None))
        chosen = {}
        at = 10
        while at + 2 <= len(ua):
            pi, pl = ua[at], ua[at + 1]
            chosen[pi] = ua[at + 2:at + 2 + pl]
            at += 2 + pl
        if chosen.get(0x01, b"")[:1] != b"\x20" or chosen.get(0x83) != b"\x08":
            fail("negotiated %s" % ua[10:].hex())
        time.sleep(0.01)  # the handset moves to 115200 bit/s after its UA

    def exchange(self, info=None):
        """One turn: our I-frame (or RR) with P; the handset's answer with F. Returns the
        information field the handset sent in sequence, or None."""
        for attempt in range(20):
            if info is not None:
                self.pending = info
            if self.pending is not None:
                lose = getattr(self, "lose_next_sent", False)
                self.lose_next_sent = False
                ctl = self.vr << 5 | 0x10 | self.vs << 1
                self.air.send(bytes([self.ca | 1, ctl]) + self.pending, bad_fcs=lose)
            else:
                self.air.send(bytes([self.ca | 1, self.vr << 5 | 0x11]))
            f = self.air.receive(0.5)
            info = None
            if f is None:
                continue  # lost: the same frame again
            if f[0] != self.ca or not f[1] & 0x10:
                fail("answer %s" % f.hex())
            ctl = f[1]
            nr = ctl >> 5
            if self.pending is not None and nr == (self.vs + 1) & 7:
                self.vs = (self.vs + 1) & 7
                self.pending = None
                self.frames_out += 1
            if ctl & 1 == 0:
                ns = (ctl >> 1) & 7
                if self.lose_next_received:
                    self.lose_next_received = False
                    self.lost = f[2:]
                    return None  # as if never received: N(R) stays
                if ns != self.vr:
                    return None
                if getattr(self, "lost", None) is not None:
                    if f[2:] != self.lost:
                        fail("the resent frame differs")
                    self.resent_by_handset += 1
                    self.lost = None
                self.vr = (self.vr + 1) & 7
                self.frames_in += 1
                return f[2:]
            return None
        fail("no answer after 20 polls")

    def disconnect(self):
        self.air.send(bytes([self.ca | 1, 0x53]))
        f = self.air.receive(1)
        if f is None or f[:2] != bytes([self.ca, 0x73]):
            fail("DISC answered %s" % (f.hex() if f else None))


class Lmp:
    def __init__(self, link):
        self.link, self.inbox = link, []

    def turn(self, info=None):
        got = self.link.exchange(info)
        if got is not None:
            self.inbox.append(got)

    def wait(self, match, polls=40):
        for _ in range(polls):
            for i, pdu in enumerate(self.inbox):
                if match(pdu):
                    return self.inbox.pop(i)
            self.turn()
        fail("no PDU came")

    def connect(self, dlsap, slsap, data=b""):
        self.turn(bytes([0x80 | dlsap, slsap, 0x01, 0x00]) + data)
        return self.wait(lambda p: p[0] == 0x80 | slsap and p[1] == dlsap and p[2] == 0x81)

    def disconnect(self, dlsap, slsap):
        self.turn(bytes([0x80 | dlsap, slsap, 0x02, 0x01]))


def ias_query(lmp, cls, attr):
    lmp.turn(bytes([0x00, 0x10, 0x84, len(cls)]) + cls + bytes([len(attr)]) + attr)
    r = lmp.wait(lambda p: p[0] == 0x10 and p[1] == 0x00)
    if r[2] != 0x84:
        fail("IAS control %s" % r.hex())
    code = r[3]
    if code != 0:
        return code, None
    if r[4:8] != bytes([0, 1, 0, 1]):
        fail("IAS list %s" % r.hex())
    kind = r[8]
    if kind == 1:
        return 0, int.from_bytes(r[9:13], "big")
    if kind == 2:
        n = int.from_bytes(r[9:11], "big")
        return 0, bytes(r[11:11 + n])
    if kind == 3:
        return 0, bytes(r[11:11 + r[10]])
    fail("IAS value type %d" % kind)


def pattern(n):
    return bytes((i * 7 + (i >> 9)) & 0xFF for i in range(n))


def ias(lmp):
    lmp.connect(0x00, 0x10)
    checks = [(b"OBEX", b"IrDA:TinyTP:LsapSel", (0, 7)),
              (b"IrDA:IrCOMM", b"IrDA:TinyTP:LsapSel", (0, 9)),
              (b"IrDA:IrCOMM", b"Parameters", (0, bytes([0, 1, 4, 1, 1, 1]))),
              (b"Dev", b"DeviceName", (0, b"DuVor Description\x00")),
              (b"Device", b"Nothing", (2, None)),
              (b"Printer", b"IrDA:IrLMP:LsapSel", (1, None))]
    for cls, attr, want in checks:
        got = ias_query(lmp, cls, attr)
        if got != want:
            fail("IAS %s/%s gave %r" % (cls, attr, got))
    lmp.disconnect(0x00, 0x10)


def ias_only(air):
    link = Link(air)
    link.discover()
    link.connect()
    ias(Lmp(link))
    link.disconnect()
    print("peer: ok", flush=True)


def ircomm(air, total):
    link = Link(air)
    link.discover()
    link.connect()
    lmp = Lmp(link)
    ias(lmp)
    # TinyTP to IrCOMM, our credit 2
    conf = lmp.connect(0x09, 0x11, bytes([0x02]))
    ttp = Ttp(link, send_credit=conf[4] & 0x7F, handset_credit=2)
    # IrCOMM: DTR and RTS on (with their deltas), then a poll of the line settings
    ttp.outgoing.append(bytes([0x03, 0x20, 0x01, 0x0F]))
    ttp.outgoing.append(bytes([0x02, 0x22, 0x00]))
    while not ttp.controls:
        ttp.turn()
    want = bytes.fromhex("1004 0001c200 1101 03 1201 00 1302 1113 1402 1113 2101 30".replace(" ", ""))
    if ttp.controls[0] != want:
        fail("poll answer %s" % ttp.controls[0].hex())
    data = pattern(total)
    for at in range(0, total, 500):
        ttp.outgoing.append(b"\x00" + data[at:at + 500])
    start = time.time()
    lost_out = lost_in = False
    while len(ttp.back) < total:
        if not lost_out and len(ttp.outgoing) < len(data) // 1500:
            link.lose_next_sent = True  # the handset drops it for its FCS: we send it again
            lost_out = True
        if not lost_in and len(ttp.back) > total // 2:
            link.lose_next_received = True
            lost_in = True
        ttp.turn()
    elapsed = time.time() - start
    want_back = bytes((b + 1) & 0xFF for b in data)
    if bytes(ttp.back) != want_back:
        n = min(len(ttp.back), total)
        first = next((i for i in range(n) if ttp.back[i] != want_back[i]), n)
        fail("echo differs at byte %d of %d" % (first, len(ttp.back)))
    if link.resent_by_handset != 1:
        fail("the handset resent %d frames" % link.resent_by_handset)
    link.disconnect()
    print("peer: ok %d bytes each way in %.1f s, %d frames out, %d in, most credit %d" %
          (total, elapsed, link.frames_out, link.frames_in, ttp.most_credit), flush=True)


class Ttp:
    """TinyTP over the link, IrCOMM's frames in it: our queue goes out only on the handset's
    credit; the handset may send only on ours, which we give back as we take its frames."""

    def __init__(self, link, send_credit, handset_credit, lsap=0x09, ircomm=True):
        self.link, self.send_credit, self.handset_credit = link, send_credit, handset_credit
        self.lsap, self.ircomm = lsap, ircomm
        self.outgoing, self.controls, self.back = [], [], bytearray()
        self.owed, self.turns, self.most_credit = 0, 0, 0

    def turn(self):
        self.turns += 1
        if self.turns > 40000:
            fail("too many turns: %d frames wait, %d bytes back" % (len(self.outgoing), len(self.back)))
        info = None
        if self.outgoing and self.send_credit > 0 and self.link.pending is None:
            give = min(self.owed, 127)
            info = bytes([self.lsap, 0x11, give]) + self.outgoing.pop(0)
            self.owed -= give
            self.handset_credit += give
            self.send_credit -= 1
        elif self.owed and self.handset_credit <= 1 and self.link.pending is None:
            give = min(self.owed, 127)
            info = bytes([self.lsap, 0x11, give])
            self.owed -= give
            self.handset_credit += give
        got = self.link.exchange(info)
        if got is None:
            return
        if got[:2] != bytes([0x11, self.lsap]) or len(got) < 3:
            fail("PDU %s" % got.hex())
        self.send_credit += got[2] & 0x7F
        self.most_credit = max(self.most_credit, self.send_credit)
        if len(got) == 3:
            return
        self.handset_credit -= 1
        if self.handset_credit < 0:
            fail("the handset sent without credit")
        self.owed += 1
        if not self.ircomm:
            self.back += got[3:]
            return
        clen = got[3]
        if clen:
            self.controls.append(bytes(got[4:4 + clen]))
        self.back += got[4 + clen:]


def obex_secondary(air, total):
    """The handset is the primary: answer its discovery, accept its SNRM, serve its IAS query
    for OBEX and its TinyTP connection, take BYTES of data on the connection granting credit,
    then answer its disconnection."""
    me = bytes([0x0A, 0x0B, 0x0C, 0x0D])
    my_slot = 2
    ca = None
    obex_lsap = 0x0E
    got = bytearray()
    outbox = []
    vs = vr = 0
    handset_credit = 0  # what the handset may still send us
    ttp_disconnected = False
    start = time.time()
    while time.time() - start < 60:
        f = air.receive(5)
        if f is None:
            fail("the handset went quiet (%d bytes so far)" % len(got))
        a, ctl = f[0], f[1]
        if ca is None:
            if a == 0xFF and ctl == 0x3F and len(f) >= 14 and f[12] == my_slot:
                air.send(bytes([0xFE, 0xBF, 0x01]) + me + f[3:7] + bytes([f[11], f[12], 0x00, 0x84, 0x00])
                         + b"peer")
            elif a == 0xFF and ctl == 0x93:
                if f[6:10] != me or len(f) < 11:
                    fail("SNRM %s" % f.hex())
                ca = f[10] & 0xFE
                ua_params = bytes([0x01, 0x01, 0x20, 0x82, 0x01, 0x01, 0x83, 0x01, 0x08, 0x84, 0x01,
                                   0x01, 0x85, 0x01, 0x80, 0x86, 0x01, 0x04, 0x08, 0x01, 0x01])
                air.send(bytes([ca, 0x73]) + me + f[2:6] + ua_params)
            continue
        if a != ca | 1:
            fail("frame for another link %s" % f.hex())
        if ctl & 0x03 == 0x03 and ctl & ~0x10 == 0x43:  # DISC
            air.send(bytes([ca, 0x73]) + me)
            if not ttp_disconnected:
                fail("DISC came before TinyTP's disconnect")
            if len(got) != total or bytes(got) != pattern(total):
                fail("took %d bytes, pattern %s" % (len(got), bytes(got) == pattern(total)[:len(got)]))
            print("peer: ok %d bytes in %.1f s, TinyTP disconnect %s" %
                  (len(got), time.time() - start, ttp_disconnected), flush=True)
            return
        nr = ctl >> 5
        if nr == (vs + 1) & 7 and outbox:
            outbox.pop(0)
            vs = (vs + 1) & 7
        if ctl & 1 == 0 and (ctl >> 1) & 7 == vr:
            vr = (vr + 1) & 7
            pdu = f[2:]
            if pdu[:4] == bytes([0x80, 0x01, 0x01, 0x00]):  # IAS connect from LSAP 1
                outbox.append(bytes([0x81, 0x00, 0x81, 0x00]))
            elif pdu[:3] == bytes([0x00, 0x01, 0x84]):
                n = pdu[3]
                cls = pdu[4:4 + n]
                attr = pdu[5 + n:5 + n + pdu[4 + n]]
                if cls == b"OBEX" and attr == b"IrDA:TinyTP:LsapSel":
                    outbox.append(bytes([0x01, 0x00, 0x84, 0x00, 0, 1, 0, 1, 1, 0, 0, 0, obex_lsap]))
                else:
                    outbox.append(bytes([0x01, 0x00, 0x84, 0x01]))
            elif pdu[:3] == bytes([0x80 | obex_lsap, 0x07, 0x01]):
                handset_credit = 3
                outbox.append(bytes([0x87, obex_lsap, 0x81, 0x00, handset_credit]))
            elif pdu[:3] == bytes([0x80 | obex_lsap, 0x07, 0x02]):
                ttp_disconnected = True
            elif pdu[:2] == bytes([obex_lsap, 0x07]):
                if len(pdu) > 3:
                    handset_credit -= 1
                    if handset_credit < 0:
                        fail("the handset sent without credit")
                    got += pdu[3:]
                    if handset_credit <= 1:
                        handset_credit += 2
                        outbox.append(bytes([0x07, obex_lsap, 2]))
        if outbox:
            air.send(bytes([ca, vr << 5 | 0x10 | vs << 1]) + outbox[0])
        else:
            air.send(bytes([ca, vr << 5 | 0x11]))
    fail("no DISC within a minute")


def sink(air, total):
    """The bench's far end: connect, open IrCOMM with DTR up, then take BYTES from the handset
    granting credit as it comes, and DISC."""
    link = Link(air)
    link.discover()
    link.connect()
    lmp = Lmp(link)
    conf = lmp.connect(0x09, 0x11, bytes([0x02]))
    ttp = Ttp(link, send_credit=conf[4] & 0x7F, handset_credit=2)
    ttp.outgoing.append(bytes([0x03, 0x20, 0x01, 0x05]))
    while len(ttp.back) < total:
        ttp.turn()
    link.disconnect()
    print("peer: ok", flush=True)


def obex(air, total):
    """TinyTP to the IrOBEX access point found by IAS: BYTES of the pattern out, as many back
    (each byte + 1), then TinyTP's disconnect and DISC."""
    link = Link(air)
    link.discover()
    link.connect()
    lmp = Lmp(link)
    lmp.connect(0x00, 0x10)
    code, lsap = ias_query(lmp, b"OBEX", b"IrDA:TinyTP:LsapSel")
    lmp.disconnect(0x00, 0x10)
    conf = lmp.connect(lsap, 0x11, bytes([0x02]))
    ttp = Ttp(link, send_credit=conf[4] & 0x7F, handset_credit=2, lsap=lsap, ircomm=False)
    data = pattern(total)
    for at in range(0, total, 500):
        ttp.outgoing.append(data[at:at + 500])
    while len(ttp.back) < total:
        ttp.turn()
    if bytes(ttp.back) != bytes((b + 1) & 0xFF for b in data):
        fail("the OBEX echo differs")
    link.exchange(bytes([0x80 | lsap, 0x11, 0x02, 0x01]))
    link.exchange(None)
    link.disconnect()
    print("peer: ok", flush=True)


def main():
    if len(sys.argv) < 3 or sys.argv[1] in ("-h", "--help"):
        print(__doc__)
        return 0 if len(sys.argv) == 2 else 2
    listener = socket.socket(fileno=int(sys.argv[1]))
    listener.settimeout(60)
    conn, _ = listener.accept()
    total = int(sys.argv[3]) if len(sys.argv) > 3 else 102400
    {"ircomm": lambda: ircomm(Air(conn), total), "ias": lambda: ias_only(Air(conn)),
     "obex-secondary": lambda: obex_secondary(Air(conn), total),
     "sink": lambda: sink(Air(conn), total),
     "obex": lambda: obex(Air(conn), total)}[sys.argv[2]]()
    conn.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
