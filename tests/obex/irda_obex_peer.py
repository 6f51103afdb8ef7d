#!/usr/bin/env python3
"""The OBEX client of obex_client_peer.py over IrDA: the independent IrLAP/IrLMP/TinyTP primary
of the IrDA tests (irda_stack_peer.py) finds the handset, asks IAS for "OBEX", opens TinyTP to
that access point and runs Folder Browsing through it: Connect with the target, a Put of BYTES
in several packets, a Get of the same name, a folder listing and a refused name; then the
Disconnect, TinyTP's disconnect and IrLAP's DISC.

The push-server script is the other way round, for a handset that connects out: an IrLAP
secondary that answers the handset's discovery and SNRM, its IAS query for "OBEX" and its TinyTP
connection, and an Object Push server on that connection. It prints each request it answers and
then "pushed NAME TYPE LENGTH", and succeeds when the object pushed is "beam.bin" of type
"application/octet-stream" holding BYTES of the pattern, and the Disconnect came before TinyTP's
disconnect and IrLAP's DISC. push-drop is the same server that, at the first packet of the Put,
disconnects TinyTP instead of answering, and then waits for the handset's DISC.

usage: irda_obex_peer.py LISTENING_FD obex|push-server|push-drop [BYTES]"""
import os
import struct
import sys
import time
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "irda"))
sys.path.insert(0, HERE)
import irda_stack_peer as ir  # noqa: E402
import obex_client_peer as ob  # noqa: E402


class TtpLink:
    """obex_client_peer's link over a TinyTP connection: requests go out in frames of at most
    500 bytes, responses are read from what the handset sends back."""

    def __init__(self, ttp):
        self.ttp = ttp

    def request(self, data, connect=False):
        for at in range(0, len(data), 500):
            self.ttp.outgoing.append(data[at:at + 500])
        while True:
            self.ttp.turn()
            back = self.ttp.back
            if len(back) >= 3 and len(back) >= struct.unpack(">H", back[1:3])[0]:
                n = struct.unpack(">H", back[1:3])[0]
                packet = bytes(back[:n])
                del back[:n]
                break
        code, rest = packet[0], packet[3:]
        if connect and code == ob.OK:
            maxlen = struct.unpack(">H", rest[2:4])[0]
            return code, n, ob.parse_headers(rest[4:]), maxlen
        return code, n, ob.parse_headers(rest), None


class PushServer:
    """Object Push over a byte stream: requests are gathered from what arrives, each answered
    whole (Connect with our 1 KB packet size, Put with continue until its final packet)."""

    def __init__(self, drop=False):
        self.drop, self.dropped = drop, False
        self.inbox, self.name, self.mime, self.body = bytearray(), None, None, bytearray()
        self.pushed, self.connected, self.disconnected = False, False, False

    def take(self, data):
        self.inbox += data
        answers = []
        while len(self.inbox) >= 3:
            n = struct.unpack(">H", self.inbox[1:3])[0]
            if n < 3:
                ir.fail("OBEX length %d" % n)
            if len(self.inbox) < n:
                break
            request = bytes(self.inbox[:n])
            del self.inbox[:n]
            answers.append(self.answer(request))
        return answers

    def answer(self, request):
        code = request[0]
        print("peer: request 0x%02x of %d bytes" % (code, len(request)), flush=True)
        if code == ob.CONNECT:
            if len(request) < 7 or request[3] != 0x10:
                ir.fail("connect %s" % request.hex())
            self.connected = True
            return ob.packet(ob.OK, struct.pack(">BBH", 0x10, 0, 0x400))
        if not self.connected:
            ir.fail("request 0x%02x before Connect" % code)
        if code & 0x7F == ob.PUT:
            h = ob.parse_headers(request[3:])
            self.name = h.get(ob.NAME, self.name)
            if ob.TYPE in h:
                if h[ob.TYPE][-1:] != b"\0":
                    ir.fail("a type without its NUL")
                self.mime = h[ob.TYPE][:-1].decode()
            self.body += h.get(ob.BODY, b"") + h.get(ob.EOB, b"")
            if self.drop:
                self.dropped = True
                return None  # no answer: TinyTP's disconnect instead
            if code & ob.FINAL == 0:
                return ob.packet(ob.CONTINUE)
            self.pushed = True
            print("peer: pushed %s %s %d" % (self.name, self.mime, len(self.body)), flush=True)
            return ob.packet(ob.OK)
        if code == ob.DISCONNECT:
            self.disconnected = True
            return ob.packet(ob.OK)
        return ob.packet(ob.BAD_REQUEST)


def push_server(air, total, drop=False):
    """The handset is the IrLAP primary: discovery answered in slot 2, SNRM accepted at 115200
    bit/s with 512-byte frames, IAS "OBEX" answered with LSAP 14, TinyTP accepted with credit
    3, and the OBEX requests on it answered in frames sent on the handset's credit."""
    me = bytes([0x0A, 0x0B, 0x0C, 0x0D])
    ca, lsap = None, 0x0E
    outbox, replies = [], []  # LM-PDUs waiting for IrLAP; OBEX answers waiting for credit
    vs = vr = 0
    my_credit, handset_credit = 0, 0  # what we may send; what the handset may send
    server = PushServer(drop)
    ttp_gone = False
    start = time.time()
    while time.time() - start < 60:
        f = air.receive(5)
        if f is None:
            ir.fail("the handset went quiet")
        a, ctl = f[0], f[1]
        if ca is None:
            if a == 0xFF and ctl == 0x3F and len(f) >= 14 and f[12] == 2:
                air.send(bytes([0xFE, 0xBF, 0x01]) + me + f[3:7] + bytes([f[11], f[12], 0, 0x84, 0])
                         + b"peer")
            elif a == 0xFF and ctl == 0x93:
                if f[6:10] != me or len(f) < 11:
                    ir.fail("SNRM %s" % f.hex())
                ca = f[10] & 0xFE
                ua = bytes([0x01, 0x01, 0x20, 0x82, 0x01, 0x01, 0x83, 0x01, 0x08, 0x84, 0x01, 0x01,
                            0x85, 0x01, 0x80, 0x86, 0x01, 0x04, 0x08, 0x01, 0x01])
                air.send(bytes([ca, 0x73]) + me + f[2:6] + ua)
            continue
        if a != ca | 1:
            ir.fail("frame for another link %s" % f.hex())
        if ctl & ~0x10 == 0x43:  # DISC
            air.send(bytes([ca, 0x73]) + me)
            if drop:
                if not server.dropped or server.disconnected:
                    ir.fail("DISC with dropped %s, OBEX disconnect %s" % (server.dropped,
                                                                        server.disconnected))
                print("peer: ok, dropped after %d bytes" % len(server.body), flush=True)
                return
            ok = (server.pushed and server.disconnected and ttp_gone and not replies
                  and (server.name, server.mime) == ("beam.bin", "application/octet-stream")
                  and bytes(server.body) == bytes(ir.pattern(total)))
            if not ok:
                ir.fail("DISC with pushed %s %s %s (%d bytes, pattern %s), disconnected %s, "
                        "TinyTP gone %s" % (server.pushed, server.name, server.mime, len(server.body),
                           bytes(server.body) == bytes(ir.pattern(len(server.body))),
                           server.disconnected, ttp_gone))
            print("peer: ok", flush=True)
            return
        if ctl >> 5 == (vs + 1) & 7 and outbox:
            outbox.pop(0)
            vs = (vs + 1) & 7
        if ctl & 1 == 0 and (ctl >> 1) & 7 == vr:
            vr = (vr + 1) & 7
            pdu = f[2:]
            if pdu[:4] == bytes([0x80, 0x01, 0x01, 0x00]):  # IAS connect
                outbox.append(bytes([0x81, 0x00, 0x81, 0x00]))
            elif pdu[:3] == bytes([0x00, 0x01, 0x84]):
                n = pdu[3]
                cls, attr = pdu[4:4 + n], pdu[5 + n:5 + n + pdu[4 + n]]
                if cls == b"OBEX" and attr == b"IrDA:TinyTP:LsapSel":
                    outbox.append(bytes([0x01, 0x00, 0x84, 0x00, 0, 1, 0, 1, 1, 0, 0, 0, lsap]))
                else:
                    outbox.append(bytes([0x01, 0x00, 0x84, 0x01]))
            elif pdu[:3] == bytes([0x80 | lsap, 0x07, 0x01]):
                my_credit = pdu[4] & 0x7F if len(pdu) > 4 else 0
                handset_credit = 3
                outbox.append(bytes([0x87, lsap, 0x81, 0x00, handset_credit]))
            elif pdu[:3] == bytes([0x80 | lsap, 0x07, 0x02]):
                ttp_gone = True
            elif pdu[:2] == bytes([lsap, 0x07]) and len(pdu) >= 3:
                my_credit += pdu[2] & 0x7F
                if len(pdu) > 3:
                    handset_credit -= 1
                    if handset_credit < 0:
                        ir.fail("the handset sent without credit")
                    for answer in server.take(pdu[3:]):
                        if answer is None:
                            outbox.append(bytes([0x87, lsap, 0x02, 0x01]))  # TinyTP disconnect
                        elif not server.dropped:
                            replies.append(answer)
                    if handset_credit <= 1 and not (replies and my_credit > 0):
                        handset_credit += 2
                        outbox.append(bytes([0x07, lsap, 2]))
        # An answer goes out on credit, and gives the handset more with it.
        while replies and my_credit > 0:
            give = 2 if handset_credit <= 1 else 0
            handset_credit += give
            my_credit -= 1
            outbox.append(bytes([0x07, lsap, give]) + replies.pop(0))
        if outbox:
            air.send(bytes([ca, vr << 5 | 0x10 | vs << 1]) + outbox[0])
        else:
            air.send(bytes([ca, vr << 5 | 0x11]))
    ir.fail("no DISC within a minute")


def main():
    if len(sys.argv) < 3 or sys.argv[1] in ("-h", "--help"):
        print(__doc__)
        return 0 if len(sys.argv) == 2 else 2
    listener = ir.socket.socket(fileno=int(sys.argv[1]))
    listener.settimeout(60)
    conn, _ = listener.accept()
    total = int(sys.argv[3]) if len(sys.argv) > 3 else 3000
    if sys.argv[2] in ("push-server", "push-drop"):
        push_server(ir.Air(conn), total, drop=sys.argv[2] == "push-drop")
        conn.close()
        return 0
    link = ir.Link(ir.Air(conn))
    link.discover()
    link.connect()
    lmp = ir.Lmp(link)
    lmp.connect(0x00, 0x10)
    code, lsap = ir.ias_query(lmp, b"OBEX", b"IrDA:TinyTP:LsapSel")
    lmp.disconnect(0x00, 0x10)
    conf = lmp.connect(lsap, 0x11, bytes([0x02]))
    ttp = ir.Ttp(link, send_credit=conf[4] & 0x7F, handset_credit=2, lsap=lsap, ircomm=False)
    c = ob.Client(TtpLink(ttp))
    code, h = c.connect(ob.FBS, mine=0x400)
    ob.expect("connect over IrDA", (code, h.get(ob.WHO)), (ob.OK, ob.FBS))
    data = bytes(ir.pattern(total))
    code, packets = c.put("ir.bin", data)
    ob.expect("put over IrDA in several packets", (code, packets > 1), (ob.OK, True))
    code, back, largest = c.get("ir.bin")
    ob.expect("get over IrDA", (code, back == data, largest <= 0x400), (ob.OK, True, True))
    code, listing, _ = c.get(mime="x-obex/folder-listing")
    names = [e.get("name") for e in ET.fromstring(listing).findall("file")]
    ob.expect("listing over IrDA", (code, "ir.bin" in names), (ob.OK, True))
    ob.expect("../x over IrDA is refused", c.put("../x", b"no")[0], ob.FORBIDDEN)
    ob.expect("disconnect over IrDA", c.disconnect(), ob.OK)
    link.exchange(bytes([0x80 | lsap, 0x11, 0x02, 0x01]))
    link.exchange(None)
    link.disconnect()
    print("peer: ok", flush=True)
    conn.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
