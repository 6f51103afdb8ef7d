#!/usr/bin/env python3
"""The OBEX client of obex_client_peer.py over IrDA: the independent IrLAP/IrLMP/TinyTP primary
of the IrDA tests (irda_stack_peer.py) finds the handset, asks IAS for "OBEX", opens TinyTP to
that access point and runs Folder Browsing through it: Connect with the target, a Put of BYTES
in several packets, a Get of the same name, a folder listing and a refused name; then the
Disconnect, TinyTP's disconnect and IrLAP's DISC.

usage: irda_obex_peer.py LISTENING_FD obex [BYTES]"""
import os
import struct
import sys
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


def main():
    if len(sys.argv) < 3 or sys.argv[1] in ("-h", "--help"):
        print(__doc__)
        return 0 if len(sys.argv) == 2 else 2
    listener = ir.socket.socket(fileno=int(sys.argv[1]))
    listener.settimeout(60)
    conn, _ = listener.accept()
    total = int(sys.argv[3]) if len(sys.argv) > 3 else 3000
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
