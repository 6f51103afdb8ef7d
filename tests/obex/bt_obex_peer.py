#!/usr/bin/env python3
"""A remote Bluetooth host that uses the handset's OBEX servers: the L2CAP and SDP remote host of
the Bluetooth tests (bt_remote_host.py) with an RFCOMM initiator written from the RFCOMM and
TS 07.10 layouts (multiplexer start-up, parameter negotiation with credit-based flow, modem
status, data with credits), and the OBEX client of obex_client_peer.py over its channels. Its
one service record is an Object Push server on RFCOMM channel 1, which takes the handset's
pushes.

usage: bt_obex_peer.py LOGFILE, then commands on standard input, each answered on standard
output (every line also goes to LOGFILE; the first line is "port N", the bridge's port):
  find UUID16         search the handset's records of that class: "record CLASS channel N name
                      NAME obex yes|no extra HEX" per record, then "find done N"
  ft CHANNEL          Folder Browsing on that channel: ok lines, then "ft done"
  push CHANNEL        Object Push of a vCard: ok lines, then "push done"
  obexftp CHANNEL ARGS...  obexftp -n 127.0.0.1:P ARGS through a TCP bridge to the channel's
                      DLC; its output, "fetched NAME same|differs" for each file it wrote,
                      then "obexftp exit N"
  close CHANNEL       DISC of that channel's DLC: "closed CHANNEL"
  quit
A failed check prints "FAIL ..." and the command's done line is not printed.
"""
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "bluetooth"))
sys.path.insert(0, HERE)
import bt_remote_host as bh  # noqa: E402
import obex_client_peer as ob  # noqa: E402

SABM, UA, DM, DISC, UIH, PF = bh.SABM, bh.UA, bh.DM, bh.DISC, bh.UIH, bh.PF
FRAME = 1000  # the frame size this side proposes


class Failed(Exception):
    pass


class Mux:
    """The initiator's side of an RFCOMM multiplexer on an L2CAP channel to PSM 3."""

    def __init__(self, peer, cid):
        self.peer, self.cid = peer, cid
        self.cond = threading.Condition()
        self.acks = {}  # dlci -> 'ua' | 'dm'
        self.pn = {}    # dlci -> (frame, credits)
        self.dlcs = {}  # dlci -> dict(out, owed, frame, rx)

    def send(self, dlci, control, info=b'', cr=True, credits=None):
        addr = (dlci << 2) | (2 if cr else 0) | 1
        n = len(info)
        ln = bytes([(n << 1) | 1]) if n < 128 else struct.pack('<H', n << 1)
        head = bytes([addr, control | (PF if credits is not None else 0)]) + ln
        body = (bytes([credits]) if credits is not None else b'') + info
        f = bh.fcs(head[:2]) if control & 0xEF == UIH else bh.fcs(head)
        self.peer.send_frame(self.peer.channels[self.cid]['remote'], head + body + bytes([f]))

    def wait(self, what, timeout=40):
        with self.cond:
            if not self.cond.wait_for(what, timeout=timeout):
                raise Failed('rfcomm: no answer')

    def start(self):
        self.send(0, SABM | PF)
        self.wait(lambda: 0 in self.acks)
        if self.acks.pop(0) != 'ua':
            raise Failed('rfcomm: the multiplexer was refused')

    def open(self, channel):
        dlci = channel << 1  # the responder's channel, opened by the initiator
        pn = bytes([dlci, 0xF0, 0, 0]) + struct.pack('<H', FRAME) + bytes([0, 7])
        self.send(0, UIH, bytes([(0x20 << 2) | 3, (8 << 1) | 1]) + pn)
        self.wait(lambda: dlci in self.pn)
        frame, credits = self.pn.pop(dlci)
        with self.cond:
            self.dlcs[dlci] = {'out': credits, 'owed': 0, 'in': 7, 'frame': frame,
                               'rx': bytearray()}
        self.send(dlci, SABM | PF)
        self.wait(lambda: dlci in self.acks, timeout=60)  # authentication may come first
        if self.acks.pop(dlci) != 'ua':
            self.dlcs.pop(dlci, None)
            return None
        self.send(0, UIH, bytes([(0x38 << 2) | 3, (2 << 1) | 1, (dlci << 2) | 3, 0x8D]))
        return dlci

    def close(self, dlci):
        self.send(dlci, DISC | PF)
        self.wait(lambda: dlci in self.acks)
        self.acks.pop(dlci)
        self.dlcs.pop(dlci, None)

    def write(self, dlci, data):
        d = self.dlcs[dlci]
        while data:
            with self.cond:
                if not self.cond.wait_for(lambda: d['out'] > 0, timeout=40):
                    raise Failed('rfcomm: no credits from the handset')
                part, data = data[:d['frame']], data[d['frame']:]
                give = d['owed'] or None
                d['owed'] = 0
                d['in'] += give or 0
                d['out'] -= 1
            self.send(dlci, UIH, part, credits=give)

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
        if len(info) != n or len(b) != at + n + 1:
            bh.say('rfcomm frame length wrong', b.hex())
            return
        if not bh.fcs_ok(head[:2] if kind == UIH else head, b[-1]):
            bh.say('rfcomm fcs wrong', b.hex())
            return
        with self.cond:
            if kind in (UA, DM):
                self.acks[dlci] = 'ua' if kind == UA else 'dm'
            elif kind == DISC:
                self.send(dlci, UA | PF, cr=False)
                self.dlcs.pop(dlci, None)
                self.acks[dlci] = 'disc'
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
                        bh.say('rfcomm data beyond the credits given')
                        return
                    d['in'] -= 1
                    d['owed'] += 1
                    d['rx'] += info
                if d['owed'] >= 4:
                    give, d['owed'] = d['owed'], 0
                    d['in'] += give
                    self.send(dlci, UIH, b'', credits=give)
            self.cond.notify_all()

    def control(self, info):
        t, n = info[0], info[1] >> 1
        v = info[2:2 + n]
        cr, kind = (t >> 1) & 1, t >> 2
        if kind == 0x20 and not cr:  # our negotiation answered
            dlci, cl = v[0] & 0x3F, v[1]
            frame = struct.unpack('<H', v[4:6])[0]
            if cl != 0xE0:
                bh.say('rfcomm: no credit-based flow', hex(cl))
            self.pn[dlci] = (frame, v[7] & 7)
            bh.say('rfcomm pn', dlci, 'frame', frame, 'credits', v[7] & 7)
        elif kind == 0x38 and cr:  # the handset's modem status
            self.send(0, UIH, bytes([(0x38 << 2) | 1, info[1]]) + v)
        elif cr and kind != 0x38:
            self.send(0, UIH, bytes([(t & ~2) & 0xFF, info[1]]) + v)


class DlcLink:
    """obex_client_peer's link over one DLC: whole OBEX packets out and back."""

    def __init__(self, mux, dlci):
        self.mux, self.dlci = mux, dlci
        self.rx = mux.dlcs[dlci]['rx']

    def write(self, data):
        self.mux.write(self.dlci, data)

    def read_exact(self, n, timeout=40):
        self.mux.wait(lambda: len(self.rx) >= n, timeout)
        with self.mux.cond:
            out = bytes(self.rx[:n])
            del self.rx[:n]
        return out

    def request(self, data, connect=False):
        self.write(data)
        head = self.read_exact(3)
        code, length = head[0], struct.unpack('>H', head[1:3])[0]
        rest = self.read_exact(length - 3)
        if connect and code == ob.OK:
            maxlen = struct.unpack('>H', rest[2:4])[0]
            return code, length, ob.parse_headers(rest[4:]), maxlen
        return code, length, ob.parse_headers(rest), None


class PushRfcomm(bh.Rfcomm):
    """The responder's multiplexer of bt_remote_host with an OBEX Object Push server on channel
    1 in place of its echo: the handset's pushes are printed as "pushed NAME TYPE LENGTH HEX"."""

    def __init__(self, peer, cid):
        super().__init__(peer, cid)
        self.inbuf, self.outq, self.objects = {}, {}, {}

    def flush(self, dlci):
        d = self.dlcs[dlci]
        if dlci:
            self.inbuf[dlci] = self.inbuf.get(dlci, b'') + d['queue']
            d['queue'] = self.outq.get(dlci, b'') + self.serve(dlci)
        super().flush(dlci)
        if dlci:
            self.outq[dlci], d['queue'] = d['queue'], b''

    def serve(self, dlci):
        out, buf = b'', self.inbuf[dlci]
        while len(buf) >= 3 and len(buf) >= struct.unpack('>H', buf[1:3])[0]:
            n = struct.unpack('>H', buf[1:3])[0]
            pkt, buf = buf[:n], buf[n:]
            code = pkt[0]
            if code == ob.CONNECT:
                out += ob.packet(ob.OK, struct.pack('>BBH', 0x10, 0, PUSH_PACKET))
            elif code & 0x7F == ob.PUT:
                h = ob.parse_headers(pkt[3:])
                o = self.objects.setdefault(dlci, {'name': None, 'type': None, 'body': b''})
                o['name'] = o['name'] or h.get(ob.NAME)
                o['type'] = o['type'] or h.get(ob.TYPE)
                o['body'] += h.get(ob.BODY, b'') + h.get(ob.EOB, b'')
                if code & ob.FINAL:
                    del self.objects[dlci]
                    kind = (o['type'] or b'-').rstrip(b'\0').decode()
                    bh.say('pushed', o['name'], kind, len(o['body']), o['body'].hex())
                    out += ob.packet(ob.OK)
                else:
                    out += ob.packet(ob.CONTINUE)
            elif code == ob.DISCONNECT:
                out += ob.packet(ob.OK)
                bh.say('obex disconnect')
            else:
                out += ob.packet(ob.NOT_FOUND)
        self.inbuf[dlci] = buf
        return out


# The remote host's one record becomes an Object Push service (RFCOMM channel 1, OBEX).
PUSH_PACKET = 1024
bh.SPP_RECORD[0x0001] = bh.de_seq(bh.de_uuid16(0x1105))
bh.SPP_RECORD[0x0004] = bh.de_seq(bh.de_seq(bh.de_uuid16(0x0100)),
                                  bh.de_seq(bh.de_uuid16(0x0003), bh.de_uint(1, 1)),
                                  bh.de_seq(bh.de_uuid16(0x0008)))
bh.SPP_RECORD[0x0100] = bh.de_text('Peer Object Push')
bh.SPP_UUIDS.clear()
bh.SPP_UUIDS.update({0x1105, 0x0100, 0x0003, 0x0008, 0x1002})
bh.Rfcomm = PushRfcomm


class ObexPeer(bh.Peer):
    def __init__(self, sock):
        super().__init__(sock)
        self.mux = None

    def frame(self, frame):
        length, cid = struct.unpack('<HH', frame[:4])
        ch = self.channels.get(cid)
        if ch and ch.get('client') and ch['psm'] == bh.RFCOMM_PSM and ch['state'] == 'open':
            if length != len(frame) - 4:
                bh.say('bad frame length')
                return
            return self.mux.frame(frame[4:])
        return super().frame(frame)

    def multiplexer(self):
        if self.mux is None:
            cid = self.open_channel(bh.RFCOMM_PSM)
            if cid is None:
                raise Failed('no L2CAP channel to RFCOMM')
            self.mux = Mux(self, cid)
            self.mux.start()
        return self.mux

    def records(self, uuid16):
        """The attribute lists of the handset's records of a class, as parsed elements."""
        cid = self.open_channel(bh.SDP_PSM)
        if cid is None:
            raise Failed('no SDP channel')
        ch = self.channels[cid]
        pattern = bh.de_seq(bh.de_uuid16(uuid16))
        ids = bh.de_seq(bh.de_uint(0x0000FFFF, 4))
        cont, whole, tid = b'\0', b'', 0
        while True:
            tid += 1
            p = pattern + struct.pack('>H', 64) + ids + cont
            with self.cond:
                self.sdp_reply = None
                self.send_frame(ch['remote'], struct.pack('>BHH', 0x06, tid, len(p)) + p)
                self.cond.wait_for(lambda: self.sdp_reply is not None, timeout=10)
            r = self.sdp_reply
            if r is None or r[0] != 0x07:
                raise Failed('sdp reply %s' % (r.hex() if r else None))
            n = struct.unpack('>H', r[5:7])[0]
            whole += r[7:7 + n]
            cont = r[7 + n:]
            if cont[0] == 0:
                break
        self.signal(bh.L2CAP_CmdHdr(code=6, id=self.next_id()) /
                    bh.L2CAP_DisconnReq(dcid=ch['remote'], scid=cid))
        _, records, _ = bh.de_parse(whole)
        out = []
        for _, attrs in records:
            out.append({attrs[i][1]: attrs[i + 1] for i in range(0, len(attrs) - 1, 2)})
        return out


def describe(rec):
    """A record's class, RFCOMM channel, name, whether OBEX is in its protocols, and the bytes of
    its supported-formats or data-stores list."""
    cls = rec[0x0001][1][0][1]
    channel, obex = None, False
    for _, proto in rec[0x0004][1]:
        uuid = proto[0][1]
        if uuid == 0x0003:
            channel = proto[1][1]
        if uuid == 0x0008:
            obex = True
    extra = rec.get(0x0303) or rec.get(0x0301)
    extra_hex = bytes(v for _, v in extra[1]).hex() if extra else '-'
    return 'record 0x%04x channel %s name %s obex %s extra %s' % (
        cls, channel, rec[0x0100][1], 'yes' if obex else 'no', extra_hex)


def payload():
    return bytes((i * 13 + i // 241) & 0xFF for i in range(100 * 1024))


def folder_browsing(link):
    c = ob.Client(link)
    code, h = c.connect(ob.FBS)
    ob.expect('bt connect with the folder-browsing target', (code, h.get(ob.WHO)), (ob.OK, ob.FBS))
    payload = globals()['payload']()
    code, packets = c.put('bt.bin', payload)
    ob.expect('bt put of 100 KB in several packets', (code, packets > 10), (ob.OK, True))
    code, data, largest = c.get('bt.bin')
    ob.expect('bt get returns the same bytes', (code, data == payload, largest <= c.max),
              (ob.OK, True, True))
    code, listing, _ = c.get(mime='x-obex/folder-listing')
    files = {e.get('name'): e.get('size') for e in ET.fromstring(listing).findall('file')}
    ob.expect('bt listing names the file', (code, files.get('bt.bin')), (ob.OK, str(len(payload))))
    ob.expect('bt setpath up from the root is refused', c.setpath(backup=True), ob.FORBIDDEN)
    ob.expect('bt put of ../x is refused', c.put('../x', b'no')[0], ob.FORBIDDEN)
    ob.expect('bt disconnect', c.disconnect(), ob.OK)


def object_push(link):
    p = ob.Client(link)
    code, _ = p.connect()
    ob.expect('bt object push connect', (code, p.conn_id), (ob.OK, None))
    card = b'BEGIN:VCARD\r\nVERSION:2.1\r\nN:Air;Peer\r\nTEL:+15550199\r\nEND:VCARD\r\n'
    ob.expect('bt push of a vcard', p.put('air.vcf', card, 'text/x-vcard')[0], ob.OK)
    ob.expect('bt object push disconnect', p.disconnect(), ob.OK)


def obexftp(peer, channel, args, dlcs):
    """obexftp through a TCP bridge to the channel's DLC (the one open already, or a new one),
    one connection."""
    mux = peer.multiplexer()
    dlci = dlcs.get(channel) or mux.open(channel)
    if dlci is None:
        raise Failed('channel %d refused' % channel)
    dlcs[channel] = dlci
    srv = socket.socket()
    srv.bind(('127.0.0.1', 0))
    srv.listen(1)
    port = srv.getsockname()[1]
    work = tempfile.mkdtemp(prefix='bt_obexftp_')
    proc = subprocess.Popen(['obexftp', '-n', '127.0.0.1:%d' % port] + args, cwd=work,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    srv.settimeout(30)
    conn, _ = srv.accept()
    rx = mux.dlcs[dlci]['rx']
    done = threading.Event()

    def to_handset():
        while True:
            try:
                data = conn.recv(65536)
            except OSError:
                data = b''
            if not data:
                done.set()
                return
            mux.write(dlci, data)

    threading.Thread(target=to_handset, daemon=True).start()
    while not done.is_set() and proc.poll() is None:
        with mux.cond:
            mux.cond.wait_for(lambda: len(rx) > 0, timeout=0.2)
            data = bytes(rx)
            del rx[:]
        if data:
            conn.sendall(data)
    out = proc.communicate(timeout=60)[0].decode('utf-8', 'replace')
    conn.close()
    srv.close()
    for line in out.splitlines():
        bh.say('obexftp:', line)
    for name in sorted(os.listdir(work)):
        with open(os.path.join(work, name), 'rb') as f:
            same = f.read() == payload()
        bh.say('fetched', name, 'same' if same else 'differs')
    shutil.rmtree(work)
    bh.say('obexftp exit', proc.returncode)


def main():
    if len(sys.argv) != 2 or sys.argv[1] in ('-h', '--help'):
        print(__doc__)
        return 0 if len(sys.argv) == 2 else 2
    bh.log = open(sys.argv[1], 'w')
    srv = socket.socket()
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    srv.bind(('127.0.0.1', 0))
    srv.listen(1)
    bh.say('port', srv.getsockname()[1])
    conn, _ = srv.accept()
    conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    peer = ObexPeer(conn)
    threading.Thread(target=peer.run, daemon=True).start()
    dlcs = {}
    for line in sys.stdin:
        w = line.split()
        try:
            if w[:1] == ['find']:
                recs = peer.records(int(w[1], 0))
                for rec in recs:
                    bh.say(describe(rec))
                bh.say('find done', len(recs))
            elif w[:1] in (['ft'], ['push']):
                mux = peer.multiplexer()
                channel = int(w[1])
                dlci = dlcs.get(channel) or mux.open(channel)
                if dlci is None:
                    bh.say('refused', channel)
                    continue
                dlcs[channel] = dlci
                (folder_browsing if w[0] == 'ft' else object_push)(DlcLink(mux, dlci))
                bh.say(w[0], 'done')
            elif w[:1] == ['obexftp']:
                obexftp(peer, int(w[1]), w[2:], dlcs)
            elif w[:1] == ['close']:
                peer.mux.close(dlcs.pop(int(w[1])))
                bh.say('closed', w[1])
            elif w[:1] == ['quit']:
                conn.close()
                return 0
        except (Failed, SystemExit, TimeoutError, KeyError, IndexError) as e:
            bh.say('FAIL', w[0] if w else '-', repr(e))
    return 0


if __name__ == '__main__':
    sys.exit(main())
