#!/usr/bin/env python3
"""A remote Bluetooth host behind the chip model's tcp:PORT bridge, written from the L2CAP, SDP
and RFCOMM layouts of the published Bluetooth core standard. Each L2CAP frame (basic header included)
crosses the socket with a 2-byte little-endian length in front.

It listens on 127.0.0.1 (the port it got is its first output line: "port N"; every line also
goes to the log file its argument names; with --tcp-echo [BAUD] it only echoes one TCP
connection's bytes, as if over a serial line of BAUD bit/s each way), answers L2CAP
connections on PSM 0x1001 (echo), 1 (an SDP server with one serial-port record, RFCOMM channel 1)
and 3 (RFCOMM, channel 1 echoes); on the line "rfcomm CH TEXT" read from its input it opens a
multiplexer of its own to the handset, sends TEXT on server channel CH and prints "rfcomm got
ANSWER"; on the command line "search UUID16" read from its input it
asks the handset's SDP server for the records of that class and prints "found HANDLE NAME" for
each, then "search done N". L2CAP signalling is taken apart and built with scapy's layers.
"""
import select
import socket
import struct
import sys
import threading
import time

from scapy.layers.bluetooth import (L2CAP_CmdHdr, L2CAP_ConfReq, L2CAP_ConfResp, L2CAP_ConnReq,
                                    L2CAP_ConnResp, L2CAP_DisconnReq, L2CAP_DisconnResp,
                                    L2CAP_Hdr, L2CAP_InfoReq, L2CAP_InfoResp)

ECHO_PSM, SDP_PSM, RFCOMM_PSM = 0x1001, 0x0001, 0x0003
MY_MTU = 1024
out_lock = threading.Lock()
log = None


def connect_remote(h, port, transcript):
    """Adds this remote host, listening on the TCP port, to the booted handset's chip model and
    has it connect, asking again for up to 30 s while the handset is not connectable yet (the
    scan modes reach the chip shortly after the program set them); the last answer."""
    c = "bt remote add 00:11:22:33:44:55 Peer 0x1F00 tcp:%d" % port
    transcript.append(c + " -> " + h.control(c))
    for _ in range(30):
        answer = h.control("bt remote connect 00:11:22:33:44:55")
        if not answer.startswith("error the handset is not connectable"):
            break
        time.sleep(1)
    return answer


def say(*words):
    with out_lock:
        print(*words, flush=True)
        if log:
            print(*words, file=log, flush=True)


# ---- data elements (SDP) -------------------------------------------------------------------
def de_uint(v, size):
    idx = {1: 0, 2: 1, 4: 2, 8: 3}[size]
    return bytes([(1 << 3) | idx]) + v.to_bytes(size, 'big')


def de_uuid16(u):
    return bytes([(3 << 3) | 1]) + struct.pack('>H', u)


def de_text(s):
    b = s.encode()
    return bytes([(4 << 3) | 5, len(b)]) + b


def de_seq(*items):
    body = b''.join(items)
    if len(body) < 256:
        return bytes([(6 << 3) | 5, len(body)]) + body
    return bytes([(6 << 3) | 6]) + struct.pack('>H', len(body)) + body


def de_parse(b, at=0):
    """One data element at b[at:]: (type, value, next offset). Sequences give lists."""
    h = b[at]
    t, s = h >> 3, h & 7
    at += 1
    if s < 5:
        n = [1, 2, 4, 8, 16][s] if t else 0
    else:
        w = [1, 2, 4][s - 5]
        n = int.from_bytes(b[at:at + w], 'big')
        at += w
    body = b[at:at + n]
    if len(body) != n:
        raise ValueError('data element runs past its sequence')
    if t in (6, 7):
        items, i = [], 0
        while i < n:
            it, iv, i = de_parse(body, i)
            items.append((it, iv))
        return t, items, at + n
    if t in (1, 2):
        return t, int.from_bytes(body, 'big'), at + n
    if t == 3:
        if n == 16:
            return t, int.from_bytes(body[:4], 'big'), at + n
        return t, int.from_bytes(body, 'big'), at + n
    if t == 4:
        return t, body.decode('utf-8', 'replace'), at + n
    return t, body, at + n


BASE_UUID_TAIL = bytes.fromhex('00001000800000805F9B34FB')


def uuid16_of(item):
    return item[1] if item[0] == 3 else None


# The serial-port record: handle, class, protocols (L2CAP, RFCOMM channel 1), name.
SPP_HANDLE = 0x00010001
SPP_RECORD = {
    0x0000: de_uint(SPP_HANDLE, 4),
    0x0001: de_seq(de_uuid16(0x1101)),
    0x0004: de_seq(de_seq(de_uuid16(0x0100)), de_seq(de_uuid16(0x0003), de_uint(1, 1))),
    0x0005: de_seq(de_uuid16(0x1002)),
    0x0100: de_text('Peer Serial'),
}
SPP_UUIDS = {0x1101, 0x0100, 0x0003, 0x1002}


def attribute_list(record, ranges):
    parts = []
    for aid in sorted(record):
        if any(lo <= aid <= hi for lo, hi in ranges):
            parts.append(de_uint(aid, 2) + record[aid])
    return de_seq(*parts)


def parse_id_list(b):
    """A sequence of 16-bit attribute ids (0x09) and 32-bit ranges (0x0A, first << 16 | last)."""
    t, items, end = de_parse(b)
    ranges = []
    at = 2 if b[0] == 0x35 else 3
    while at < end:
        if b[at] == 0x09:
            v = struct.unpack('>H', b[at + 1:at + 3])[0]
            ranges.append((v, v))
            at += 3
        elif b[at] == 0x0A:
            v = struct.unpack('>I', b[at + 1:at + 5])[0]
            ranges.append((v >> 16, v & 0xFFFF))
            at += 5
        else:
            raise ValueError('attribute id not a 16-bit id or a 32-bit range')
    return ranges, end


def parse_pattern(b):
    t, items, end = de_parse(b)
    return [iv for it, iv in items if it == 3], end


class Peer:
    def __init__(self, sock):
        self.sock = sock
        self.send_lock = threading.Lock()
        self.ident = 0x40
        self.channels = {}  # our cid -> dict(psm, remote, out_mtu, state)
        self.next_cid = 0x0080
        self.waiters = {}
        self.cond = threading.Condition()
        self.rfcomm = None
        self.responder = None  # the RFCOMM responder's class (Rfcomm's echo when None)
        self.record, self.uuids = SPP_RECORD, SPP_UUIDS  # what our SDP server offers
        self.initiator = None
        self.sdp_reply = None

    # -- the bridge --
    def send_frame(self, cid, payload):
        frame = bytes(L2CAP_Hdr(cid=cid, len=len(payload))) + payload
        with self.send_lock:
            self.sock.sendall(struct.pack('<H', len(frame)) + frame)

    def signal(self, cmd):
        self.send_frame(1, bytes(cmd))

    def next_id(self):
        self.ident = self.ident % 255 + 1
        return self.ident

    def run(self):
        buf = b''
        while True:
            data = self.sock.recv(65536)
            if not data:
                break
            buf += data
            while len(buf) >= 2:
                n = struct.unpack('<H', buf[:2])[0]
                if len(buf) < 2 + n:
                    break
                frame, buf = buf[2:2 + n], buf[2 + n:]
                self.frame(frame)
        say('bridge closed')

    def frame(self, frame):
        length, cid = struct.unpack('<HH', frame[:4])
        payload = frame[4:]
        if length != len(payload):
            say('bad frame length', length, len(payload))
            return
        if cid == 1:
            return self.signalling(payload)
        ch = self.channels.get(cid)
        if not ch or ch['state'] != 'open':
            say('frame for no channel', hex(cid))
            return
        if len(payload) > MY_MTU:
            say('frame over our MTU', len(payload))
            return
        if ch['psm'] == RFCOMM_PSM and ch.get('client'):
            self.initiator.frame(payload)
        elif ch['psm'] == ECHO_PSM:
            ch['echoed'] = ch.get('echoed', 0) + len(payload)
            self.send_frame(ch['remote'], payload)
        elif ch.get('client') and ch['psm'] != SDP_PSM:
            say('got', payload.decode('latin-1'))
        elif ch['psm'] == SDP_PSM and ch.get('client'):
            with self.cond:
                self.sdp_reply = payload
                self.cond.notify_all()
        elif ch['psm'] == SDP_PSM:
            self.send_frame(ch['remote'], self.sdp_answer(payload))
        elif ch['psm'] == RFCOMM_PSM:
            self.rfcomm.frame(payload)

    def signalling(self, payload):
        at = 0
        while at + 4 <= len(payload):
            code, ident, n = struct.unpack('<BBH', payload[at:at + 4])
            body = payload[at + 4:at + 4 + n]
            at += 4 + n
            pkt = L2CAP_CmdHdr(payload[at - 4 - n:at])
            if code == 0x02:  # connection request
                req = pkt[L2CAP_ConnReq]
                psm, scid = req.psm, req.scid
                if psm not in (ECHO_PSM, SDP_PSM, RFCOMM_PSM):
                    self.signal(L2CAP_CmdHdr(code=3, id=ident) /
                                L2CAP_ConnResp(dcid=0, scid=scid, result=2, status=0))
                    continue
                cid = self.next_cid
                self.next_cid += 1
                self.channels[cid] = {'psm': psm, 'remote': scid, 'out_mtu': 672,
                                      'state': 'config', 'conf': set()}
                self.signal(L2CAP_CmdHdr(code=3, id=ident) /
                            L2CAP_ConnResp(dcid=cid, scid=scid, result=0, status=0))
                self.send_config(cid)
                say('l2cap incoming psm', hex(psm))
            elif code == 0x03:  # connection response
                resp = pkt[L2CAP_ConnResp]
                ch = self.channels.get(resp.scid)
                if ch is None or resp.result == 1:
                    continue
                if resp.result != 0:
                    ch['state'] = 'refused'
                    self.wake()
                    continue
                ch['remote'] = resp.dcid
                self.send_config(resp.scid)
            elif code == 0x04:  # configure request
                req = pkt[L2CAP_ConfReq]
                ch = self.channels.get(req.dcid)
                opts = body[4:]
                i = 0
                while i + 2 <= len(opts):
                    t, ln = opts[i], opts[i + 1]
                    if t == 1 and ln == 2:
                        ch['out_mtu'] = struct.unpack('<H', opts[i + 2:i + 4])[0]
                    i += 2 + ln
                self.signal(L2CAP_CmdHdr(code=5, id=ident) /
                            L2CAP_ConfResp(scid=ch['remote'], flags=0, result=0))
                ch['conf'].add('theirs')
                self.configured(req.dcid)
            elif code == 0x05:  # configure response
                resp = pkt[L2CAP_ConfResp]
                ch = self.channels.get(resp.scid)
                if ch and resp.result == 0:
                    ch['conf'].add('ours')
                    self.configured(resp.scid)
            elif code == 0x06:  # disconnection request
                req = pkt[L2CAP_DisconnReq]
                self.signal(L2CAP_CmdHdr(code=7, id=ident) /
                            L2CAP_DisconnResp(dcid=req.dcid, scid=req.scid))
                ch = self.channels.pop(req.dcid, None)
                if ch:
                    say('l2cap closed psm', hex(ch['psm']), 'echoed', ch.get('echoed', 0))
                    if ch['psm'] == RFCOMM_PSM:
                        self.rfcomm = None
            elif code == 0x07:
                self.channels.pop(pkt[L2CAP_DisconnResp].scid, None)
                self.wake()
            elif code == 0x0A:
                self.signal(L2CAP_CmdHdr(code=0x0B, id=ident) /
                            L2CAP_InfoResp(type=pkt[L2CAP_InfoReq].type, result=1))
            elif code == 0x01:
                say('command reject', body.hex())
        if at != len(payload):
            say('signalling ran past its frame')

    def wake(self):
        with self.cond:
            self.cond.notify_all()

    def send_config(self, cid):
        opt = struct.pack('<BBH', 1, 2, MY_MTU)
        ch = self.channels[cid]
        self.signal(L2CAP_CmdHdr(code=4, id=self.next_id()) /
                    L2CAP_ConfReq(dcid=ch['remote'], flags=0) / opt)

    def configured(self, cid):
        ch = self.channels[cid]
        if ch['conf'] == {'ours', 'theirs'} and ch['state'] == 'config':
            ch['state'] = 'open'
            if ch['psm'] == RFCOMM_PSM and not ch.get('client'):
                self.rfcomm = (self.responder or Rfcomm)(self, cid)
            self.wake()

    def garbage(self):
        """Frames whose lengths run past them: a signalling command, an RFCOMM frame, and an
        RFCOMM frame with a wrong check byte."""
        self.send_frame(1, struct.pack('<BBH', 0x08, 0x77, 40) + b'short')
        r = self.rfcomm
        remote = self.channels[r.cid]['remote']
        self.send_frame(remote, bytes([0x09, UIH, (60 << 1) | 1]) + b'abc' + bytes([fcs(bytes([0x09, UIH]))]))
        self.send_frame(remote, bytes([0x09, UIH, (3 << 1) | 1]) + b'abc' + bytes([0x00]))
        say('garbage sent')

    # -- SDP server --
    def sdp_answer(self, pdu):
        pid, tid, plen = struct.unpack('>BHH', pdu[:5])
        p = pdu[5:]
        if plen != len(p):
            return self.sdp_error(tid, 4)
        try:
            if pid == 0x06 and 0x9999 in parse_pattern(p)[0]:
                # A reply whose byte count runs past the PDU.
                body = struct.pack('>H', 200) + de_seq() + b'\0'
                return struct.pack('>BHH', 0x07, tid, len(body)) + body
            if pid == 0x02:
                uuids, at = parse_pattern(p)
                found = all(u in self.uuids for u in uuids)
                handles = struct.pack('>I', SPP_HANDLE) if found else b''
                n = 1 if found else 0
                body = struct.pack('>HH', n, n) + handles + b'\0'
                return struct.pack('>BHH', 0x03, tid, len(body)) + body
            if pid in (0x04, 0x06):
                if pid == 0x04:
                    handle, maxb = struct.unpack('>IH', p[:6])
                    ranges, at = parse_id_list(p[6:])
                    cont = p[6 + at:]
                    if handle != SPP_HANDLE:
                        return self.sdp_error(tid, 2)
                    whole = attribute_list(self.record, ranges)
                else:
                    uuids, at = parse_pattern(p)
                    maxb = struct.unpack('>H', p[at:at + 2])[0]
                    ranges, at2 = parse_id_list(p[at + 2:])
                    cont = p[at + 2 + at2:]
                    found = all(u in self.uuids for u in uuids)
                    whole = de_seq(attribute_list(self.record, ranges)) if found else de_seq()
                offset = int.from_bytes(cont[1:1 + cont[0]], 'big') if cont and cont[0] else 0
                part = whole[offset:offset + min(maxb, 48)]  # pieces, as servers may send
                rest = offset + len(part)
                state = b'\x02' + struct.pack('>H', rest) if rest < len(whole) else b'\0'
                body = struct.pack('>H', len(part)) + part + state
                return struct.pack('>BHH', pid + 1, tid, len(body)) + body
        except (ValueError, IndexError, struct.error):
            return self.sdp_error(tid, 3)
        return self.sdp_error(tid, 3)

    def sdp_error(self, tid, code):
        return struct.pack('>BHHH', 0x01, tid, 2, code)

    # -- SDP client: the handset's records of a class --
    def open_channel(self, psm):
        cid = self.next_cid
        self.next_cid += 1
        self.channels[cid] = {'psm': psm, 'remote': 0, 'out_mtu': 672, 'state': 'config',
                              'conf': set(), 'client': True}
        self.signal(L2CAP_CmdHdr(code=2, id=self.next_id()) / L2CAP_ConnReq(psm=psm, scid=cid))
        with self.cond:
            self.cond.wait_for(lambda: self.channels[cid]['state'] != 'config', timeout=10)
        return cid if self.channels[cid]['state'] == 'open' else None

    def search(self, uuid16):
        cid = self.open_channel(SDP_PSM)
        if cid is None:
            say('search failed: no channel')
            return
        ch = self.channels[cid]
        pattern = de_seq(de_uuid16(uuid16))
        ids = de_seq(de_uint(0x0000FFFF, 4))
        cont, whole, tid = b'\0', b'', 0
        while True:
            tid += 1
            p = pattern + struct.pack('>H', 32) + ids + cont  # in pieces
            with self.cond:
                self.sdp_reply = None
                self.send_frame(ch['remote'], struct.pack('>BHH', 0x06, tid, len(p)) + p)
                self.cond.wait_for(lambda: self.sdp_reply is not None, timeout=10)
            r = self.sdp_reply
            if r is None or r[0] != 0x07 or struct.unpack('>H', r[1:3])[0] != tid:
                say('search failed: reply', r.hex() if r else None)
                return
            n = struct.unpack('>H', r[5:7])[0]
            whole += r[7:7 + n]
            cont = r[7 + n:]
            if cont[0] == 0:
                break
        t, records, _ = de_parse(whole)
        for rt, attrs in records:
            handle = name = None
            for i in range(0, len(attrs) - 1, 2):
                aid, val = attrs[i][1], attrs[i + 1]
                if aid == 0:
                    handle = val[1]
                elif aid == 0x100:
                    name = val[1]
            say('found', '0x%08x' % handle, name)
        say('search done', len(records))
        self.signal(L2CAP_CmdHdr(code=6, id=self.next_id()) /
                    L2CAP_DisconnReq(dcid=ch['remote'], scid=cid))


# ---- RFCOMM ----------------------------------------------------------------------------------
def crc_table():
    t = []
    for i in range(256):
        c = i
        for _ in range(8):
            c = (c >> 1) ^ 0xE0 if c & 1 else c >> 1
        t.append(c)
    return t


CRC = crc_table()


def fcs(data):
    c = 0xFF
    for b in data:
        c = CRC[c ^ b]
    return 0xFF - c


def fcs_ok(data, f):
    c = 0xFF
    for b in data:
        c = CRC[c ^ b]
    return CRC[c ^ f] == 0xCF


SABM, UA, DM, DISC, UIH = 0x2F, 0x63, 0x0F, 0x43, 0xEF
PF = 0x10


class Rfcomm:
    """The responder's side of a multiplexer: channel 1 echoes what it gets."""

    def __init__(self, peer, cid):
        self.peer, self.cid = peer, cid
        self.dlcs = {}  # dlci -> dict(credits_out, credits_given, frame)
        self.echoed = 0

    def send(self, dlci, control, info=b'', cr=False, credits=None):
        addr = (dlci << 2) | (2 if cr else 0) | 1
        n = len(info) + (0 if credits is None else 0)
        ln = bytes([(n << 1) | 1]) if n < 128 else struct.pack('<H', n << 1)
        head = bytes([addr, control | (PF if credits is not None else 0)]) + ln
        body = (bytes([credits]) if credits is not None else b'') + info
        f = fcs(head[:2]) if control & 0xEF == UIH else fcs(head)
        self.peer.send_frame(self.peer.channels[self.cid]['remote'], head + body + bytes([f]))

    def frame(self, b):
        addr, control = b[0], b[1]
        dlci, cr = addr >> 2, (addr >> 1) & 1
        if b[2] & 1:
            n, at = b[2] >> 1, 3
        else:
            n, at = (b[2] >> 1) | (b[3] << 7), 4
        kind = control & ~PF
        pf = control & PF
        head = b[:at]
        credits = None
        if kind == UIH and pf and dlci:
            credits = b[at]
            at += 1
        info = b[at:at + n]
        if len(info) != n or len(b) != at + n + 1:
            say('rfcomm frame length wrong', b.hex())
            return
        if not fcs_ok(head[:2] if kind == UIH else head, b[-1]):
            say('rfcomm fcs wrong', b.hex())
            return
        if kind == SABM:
            if dlci in (0, 2):
                self.dlcs.setdefault(dlci, {'out': 0, 'frame': 127, 'in': 0, 'owed': 0,
                                            'queue': b''})
                self.send(dlci, UA | PF, cr=True)
                say('rfcomm sabm', dlci)
            else:
                self.send(dlci, DM | PF, cr=True)
        elif kind == DISC:
            self.send(dlci, UA | PF, cr=True)
            self.dlcs.pop(dlci, None)
            if dlci:
                say('rfcomm closed', dlci, 'echoed', self.echoed)
        elif kind == UIH and dlci == 0:
            self.control(info)
        elif kind == UIH:
            d = self.dlcs.get(dlci)
            if d is None:
                return
            if credits is not None:
                d['out'] += credits
            if info:
                if d['in'] <= 0:
                    say('rfcomm data beyond the credits given')
                    return
                d['in'] -= 1
                d['owed'] += 1
                self.echoed += len(info)
                d['queue'] += info
            self.flush(dlci)

    def flush(self, dlci):
        """Echoes while the handset's credits allow, giving back the credits of what arrived."""
        d = self.dlcs[dlci]
        while d['queue'] and d['out'] > 0:
            part, d['queue'] = d['queue'][:d['frame']], d['queue'][d['frame']:]
            give = d['owed'] or None
            d['owed'] = 0
            d['in'] += give or 0
            d['out'] -= 1
            self.send(dlci, UIH, part, cr=False, credits=give)
        if d['owed'] >= 4 and not d['queue']:
            give, d['owed'] = d['owed'], 0
            d['in'] += give
            self.send(dlci, UIH, b'', cr=False, credits=give)

    def control(self, info):
        t, n = info[0], info[1] >> 1
        v = info[2:2 + n]
        cr = (t >> 1) & 1
        kind = t >> 2
        if kind == 0x20 and cr:  # parameter negotiation
            dlci, cl, prio, t1 = v[0] & 0x3F, v[1], v[2], v[3]
            n1 = struct.unpack('<H', v[4:6])[0]
            frame = min(n1, MY_MTU - 6)
            self.dlcs[dlci] = {'out': v[7] & 7 if cl == 0xF0 else 0, 'frame': frame, 'in': 7,
                               'owed': 0, 'queue': b''}
            resp = bytes([dlci, 0xE0 if cl == 0xF0 else 0, prio, t1]) + struct.pack('<H', frame) \
                + bytes([0, 7])
            self.send(0, UIH, bytes([0x81, (8 << 1) | 1]) + resp, cr=False)
            say('rfcomm pn', dlci, 'cl', hex(cl), 'frame', n1, 'credits', v[7] & 7)
        elif kind == 0x38 and cr:  # modem status
            self.send(0, UIH, bytes([0xE1, info[1]]) + v, cr=False)
            self.send(0, UIH, bytes([0xE3, (2 << 1) | 1, v[0], 0x8D]), cr=False)
        elif kind == 0x24 and cr:  # remote port negotiation
            self.send(0, UIH, bytes([(0x24 << 2) | 1, info[1]]) + v, cr=False)
        elif cr:
            self.send(0, UIH, bytes([(0x04 << 2) | 1, (1 << 1) | 1, t]), cr=False)


class RfcommInitiator(Rfcomm):
    """The initiator's side of a multiplexer of our own making: a DLC to one of the handset's
    server channels, which sends a text and waits for the handset's answer."""

    def __init__(self, peer, cid):
        super().__init__(peer, cid)
        self.cond = threading.Condition()
        self.seen = []  # (dlci, kind, info, credits)

    def frame(self, b):
        addr, control = b[0], b[1]
        dlci = addr >> 2
        if b[2] & 1:
            n, at = b[2] >> 1, 3
        else:
            n, at = (b[2] >> 1) | (b[3] << 7), 4
        kind, pf = control & ~PF, control & PF
        head = b[:at]
        credits = None
        if kind == UIH and pf and dlci:
            credits = b[at]
            at += 1
        info = b[at:at + n]
        if len(info) != n or len(b) != at + n + 1 or \
                not fcs_ok(head[:2] if kind == UIH else head, b[-1]):
            say('rfcomm initiator: bad frame', b.hex())
            return
        if kind == UIH and dlci == 0 and info and (info[0] >> 1) & 1 and info[0] >> 2 != 0x20:
            # A command of the handset's: modem status is answered, others are not understood.
            t = info[0]
            if t >> 2 == 0x38:
                self.send(0, UIH, bytes([t & ~2]) + info[1:], cr=True)
            else:
                self.send(0, UIH, bytes([(0x04 << 2) | 1, (1 << 1) | 1, t]), cr=True)
            return
        with self.cond:
            self.seen.append((dlci, kind, info, credits))
            self.cond.notify_all()

    def wait(self, match, seconds):
        with self.cond:
            end = time.monotonic() + seconds
            while time.monotonic() < end:
                for i, f in enumerate(self.seen):
                    if match(*f):
                        return self.seen.pop(i)
                self.cond.wait(0.2)
        return None

    def exchange(self, channel, text):
        self.send(0, SABM | PF, cr=True)
        if not self.wait(lambda d, k, i, c: d == 0 and k == UA, 10):
            return 'no UA for the multiplexer'
        dlci = channel << 1  # the responder's server channel, direction bit clear
        pn = bytes([dlci, 0xF0, 0, 0]) + struct.pack('<H', 127) + bytes([0, 7])
        self.send(0, UIH, bytes([0x83, (8 << 1) | 1]) + pn, cr=True)
        r = self.wait(lambda d, k, i, c: d == 0 and k == UIH and i[:1] == b'\x81', 10)
        if not r:
            return 'no PN answer'
        credits = r[2][2 + 7] & 7 if r[2][2 + 1] == 0xE0 else 0
        self.send(dlci, SABM | PF, cr=True)
        r = self.wait(lambda d, k, i, c: d == dlci and k in (UA, DM), 40)
        if not r or r[1] != UA:
            return 'the handset refused the DLC' if r else 'no answer to the DLC'
        self.send(0, UIH, bytes([0xE3, (2 << 1) | 1, (dlci << 2) | 3, 0x8D]), cr=True)
        if credits < 1:
            return 'no credits'
        self.send(dlci, UIH, text.encode(), cr=True, credits=7)
        got = b''
        while len(got) < len(text):
            r = self.wait(lambda d, k, i, c: d == dlci and k == UIH and i, 30)
            if not r:
                break
            got += r[2]
        self.send(dlci, DISC | PF, cr=True)
        self.wait(lambda d, k, i, c: d == dlci and k == UA, 10)
        return 'got ' + got.decode('latin-1')


def tcp_echo(baud):
    """The same program's TCP echo, the yardstick of the RFCOMM bench. With a rate (bit/s) the
    bytes cross two lines of that rate, 10 bits a byte, one each way, as the handset's bytes
    cross its HCI UART to the chip and back: what the client writes is echoed once it has come
    in over the inbound line and has then gone out over the outbound one. Both lines run at
    the same time, as a UART's two directions do. Without a rate it echoes at once."""
    srv = socket.socket()
    srv.bind(('127.0.0.1', 0))
    srv.listen(1)
    say('port', srv.getsockname()[1])
    conn, _ = srv.accept()
    conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    per_byte = 10.0 / baud if baud else 0.0
    inbound_free = outbound_free = 0.0  # when each line has carried what it was given
    due = []  # (time the echo has crossed the outbound line, bytes), in order
    while True:
        wait = max(0.0, due[0][0] - time.monotonic()) if due else None
        readable, _, _ = select.select([conn], [], [], wait)
        if readable:
            data = conn.recv(65536)
            if not data:
                break
            # In pieces, as a line streams its bytes: a piece goes back once it has come in,
            # not after all that one read took.
            now = time.monotonic()
            for at in range(0, len(data), 256):
                piece = data[at:at + 256]
                inbound_free = max(now, inbound_free) + len(piece) * per_byte
                outbound_free = max(inbound_free, outbound_free) + len(piece) * per_byte
                due.append((outbound_free, piece))
        while due and due[0][0] <= time.monotonic():
            conn.sendall(due.pop(0)[1])


def main():
    global log
    if sys.argv[1:2] == ['--tcp-echo']:
        return tcp_echo(int(sys.argv[2]) if len(sys.argv) > 2 else 0)
    if len(sys.argv) > 1:
        log = open(sys.argv[1], 'w')
    srv = socket.socket()
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    srv.bind(('127.0.0.1', 0))
    srv.listen(1)
    say('port', srv.getsockname()[1])
    conn, _ = srv.accept()
    conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    peer = Peer(conn)
    t = threading.Thread(target=peer.run, daemon=True)
    t.start()
    for line in sys.stdin:
        w = line.split()
        if w[:1] == ['search']:
            peer.search(int(w[1], 0))
        elif w[:1] == ['send']:
            cid = peer.open_channel(int(w[1], 0))
            if cid is None:
                say('send failed: no channel')
            else:
                peer.send_frame(peer.channels[cid]['remote'], w[2].encode())
                say('sent', w[2])
        elif w[:1] == ['rfcomm']:
            cid = peer.open_channel(RFCOMM_PSM)
            if cid is None:
                say('rfcomm failed: no channel')
            else:
                peer.initiator = RfcommInitiator(peer, cid)
                say('rfcomm', peer.initiator.exchange(int(w[1]), w[2]))
        elif w[:1] == ['garbage']:
            peer.garbage()
        elif w[:1] == ['quit']:
            conn.close()
            return
    t.join()  # no more commands: serve until the handset ends the link


if __name__ == '__main__':
    main()
