#!/usr/bin/env python3
"""Dial-up networking over Bluetooth on the booted image, in a network namespace of the test's
own (run under unshare -rn). A Java program (java/DunOnImage) starts the serial profiles; the
independent remote host of bt_remote_host.py, behind the chip model's tcp:PORT bridge, pages
the handset, finds the modem service by an SDP search, opens a multiplexer and a DLC of its own
to the record's RFCOMM channel and bridges the DLC to a pty. The handset's PPP runs on the
Bluetooth port ("net ppp MODEM"); the RFC-written PPP peer of ppp_peer.py on the pty opens LCP
and IPCP, bridges the link to a TUN device, and Linux pings the handset through it. The
system's OS event reader logs the port's "OSAdd" at the connection and "OSDel" once the peer
closed the DLC.

usage: bt_dun_boot_test.py BUILD CLASSES_DIR"""
import os
import re
import select
import socket
import struct
import subprocess
import sys
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "ip"))
sys.path.insert(0, HERE)
from booted_handset import BootedHandset, verdict  # noqa: E402
import bt_remote_host as rh  # noqa: E402
import ppp_peer  # noqa: E402

DUN = 0x1103


def dun_records(peer):
    """The handset's dial-up records: [(name, RFCOMM channel)] from its SDP server."""
    cid = peer.open_channel(rh.SDP_PSM)
    if cid is None:
        return None
    ch = peer.channels[cid]
    pattern = rh.de_seq(rh.de_uuid16(DUN))
    ids = rh.de_seq(rh.de_uint(0x0000FFFF, 4))
    cont, whole, tid = b"\0", b"", 0
    while True:
        tid += 1
        p = pattern + struct.pack(">H", 64) + ids + cont
        with peer.cond:
            peer.sdp_reply = None
            peer.send_frame(ch["remote"], struct.pack(">BHH", 0x06, tid, len(p)) + p)
            peer.cond.wait_for(lambda: peer.sdp_reply is not None, timeout=10)
        r = peer.sdp_reply
        if r is None or r[0] != 0x07:
            return None
        n = struct.unpack(">H", r[5:7])[0]
        whole += r[7:7 + n]
        cont = r[7 + n:]
        if cont[0] == 0:
            break
    found = []
    for _, attrs in rh.de_parse(whole)[1]:
        name = channel = None
        classes = []
        for i in range(0, len(attrs) - 1, 2):
            aid, (vt, val) = attrs[i][1], attrs[i + 1]
            if aid == 0x100:
                name = val.decode() if isinstance(val, bytes) else val
            elif aid == 0x0001:
                classes = [rh.uuid16_of(u) for u in val]
            elif aid == 0x0004:
                for _, proto in val:
                    if rh.uuid16_of(proto[0]) == 0x0003 and len(proto) > 1:
                        channel = proto[1][1]
        found.append((name, channel, classes))
    peer.signal(rh.L2CAP_CmdHdr(code=6, id=peer.next_id()) /
                rh.L2CAP_DisconnReq(dcid=ch["remote"], scid=cid))
    return found


class DunLink(rh.RfcommInitiator):
    """Our DLC to the handset's modem channel, its data carried to and from a pty."""

    def __init__(self, peer, cid):
        super().__init__(peer, cid)
        self.dlci = None
        self.credits = 0
        self.frame_size = 127
        self.master = None
        self.bytes_in = self.bytes_out = 0
        self.signals = []  # the handset's V.24 bytes, in order

    def frame(self, b):
        addr, control = b[0], b[1]
        dlci = addr >> 2
        at = 3 if b[2] & 1 else 4
        kind, pf = control & ~rh.PF, control & rh.PF
        if self.master is not None and kind == rh.UIH and dlci == self.dlci:
            n = b[2] >> 1 if b[2] & 1 else (b[2] >> 1) | (b[3] << 7)
            if pf:
                with self.cond:
                    self.credits += b[at]
                    self.cond.notify_all()
                at += 1
            info = b[at:at + n]
            if info:
                os.write(self.master, info)
                self.bytes_in += len(info)
                self.send(self.dlci, rh.UIH, b"", cr=True, credits=1)
            return
        if kind == rh.UIH and dlci == 0 and len(b) > at + 3 and b[at] >> 2 == 0x38 and b[at] & 2:
            self.signals.append(b[at + 3])
        super().frame(b)

    def open(self, channel, frame_size=127):
        """Opens the multiplexer and the DLC to the channel, proposing frames of frame_size
        bytes; "open" or what failed."""
        self.send(0, rh.SABM | rh.PF, cr=True)
        if not self.wait(lambda d, k, i, c: d == 0 and k == rh.UA, 10):
            return "no UA for the multiplexer"
        dlci = channel << 1
        pn = bytes([dlci, 0xF0, 0, 0]) + struct.pack("<H", frame_size) + bytes([0, 7])
        self.send(0, rh.UIH, bytes([0x83, (8 << 1) | 1]) + pn, cr=True)
        r = self.wait(lambda d, k, i, c: d == 0 and k == rh.UIH and i[:1] == b"\x81", 10)
        if not r:
            return "no PN answer"
        self.credits = r[2][2 + 7] & 7 if r[2][2 + 1] == 0xE0 else 0
        self.frame_size = struct.unpack("<H", r[2][2 + 4:2 + 6])[0] or 127
        self.send(dlci, rh.SABM | rh.PF, cr=True)
        r = self.wait(lambda d, k, i, c: d == dlci and k in (rh.UA, rh.DM), 40)
        if not r or r[1] != rh.UA:
            return "refused" if r else "no answer to the DLC"
        self.dlci = dlci
        # DTR and RTS on: ready to communicate and to receive, data valid.
        self.send(0, rh.UIH, bytes([0xE3, (2 << 1) | 1, (dlci << 2) | 3, 0x8D]), cr=True)
        return "open"

    def carry(self, master, stop):
        """pty to the DLC, within the handset's credits."""
        self.master = master
        while not stop.is_set():
            r, _, _ = select.select([master], [], [], 0.2)
            if not r:
                continue
            data = os.read(master, self.frame_size)
            with self.cond:
                if not self.cond.wait_for(lambda: self.credits > 0 or stop.is_set(), 20):
                    ppp_peer.say("DLC: no credits")
                    return
                self.credits -= 1
            self.send(self.dlci, rh.UIH, data, cr=True)
            self.bytes_out += len(data)

    def close(self):
        self.send(self.dlci, rh.DISC | rh.PF, cr=True)
        return self.wait(lambda d, k, i, c: d == self.dlci and k == rh.UA, 10) is not None


def main():
    if len(sys.argv) != 3 or sys.argv[1] in ("-h", "--help"):
        print(__doc__)
        return 0 if len(sys.argv) == 2 else 2
    build, classes = sys.argv[1], sys.argv[2]
    # The chip model's bridge reaches the remote host on the namespace's own loopback.
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    srv = socket.socket()
    srv.bind(("127.0.0.1", 0))
    srv.listen(1)
    port = srv.getsockname()[1]
    h = BootedHandset(build, "bt-dun-")
    ffs = os.path.join(h.work, "factory.ffs")  # factory mode keeps the Bluetooth UART
    subprocess.check_call([os.path.join(build, "bin", "modemfw"), "ffs", ffs, "65536"])
    h.put("/gsm/factory.ffs", ffs)
    h.put_app("dun", classes, "DunOnImage")
    h.start(400)
    failure, transcript = None, []
    stop = threading.Event()
    link = None
    try:
        if not h.wait_log(b"dun: ready", 180):
            failure = "the program did not start the profiles"
        if not failure:
            answer = rh.connect_remote(h, port, transcript)
            transcript.append("bt remote connect -> " + answer)
            srv.settimeout(60)
            try:
                conn, _ = srv.accept()
            except socket.timeout:
                failure = "the link to the remote host did not come up"
                transcript.append("bt state -> " + h.control("bt state"))
        if not failure:
            peer = rh.Peer(conn)
            threading.Thread(target=peer.run, daemon=True).start()
            records = dun_records(peer)
            transcript.append("dial-up records: %r" % (records,))
            if not records or records[0][0] != "MODEM" or not records[0][1] or \
                    records[0][2][:1] != [DUN]:
                failure = "no modem record found by SDP"
        if not failure:
            cid = peer.open_channel(rh.RFCOMM_PSM)
            link = peer.initiator = DunLink(peer, cid)
            opened = link.open(records[0][1])
            transcript.append("DLC to channel %d: %s" % (records[0][1], opened))
            if opened != "open":
                failure = "the DLC did not open"
        if not failure and not h.wait_log(b"OS event: BluetoothDUNPort OSAdd ", 30):
            failure = "no OSAdd"
        if not failure:
            answer = h.control("net ppp MODEM")
            transcript.append("net ppp MODEM -> " + answer)
            if not answer.startswith("ok ppp"):
                failure = "PPP did not open on the Bluetooth port"
        if not failure:
            master, slave = os.openpty()
            threading.Thread(target=link.carry, args=(master, stop), daemon=True).start()
            line = ppp_peer.Line(os.ttyname(slave))
            ppp = ppp_peer.Peer(line, "none", "", "")
            ppp.lcp_request()
            if not ppp.run(60, lambda: ppp.lcp_open):
                failure = "no LCP: %r" % ppp.events[-5:]
            elif not ppp.run(60, lambda: ppp.ipcp_open):
                failure = "no IPCP: %r" % ppp.events[-5:]
        if not failure:
            ppp.tun = ppp_peer.open_tun("pppbt0")
            threading.Thread(target=lambda: ppp.run(120, stop.is_set), daemon=True).start()
            threading.Thread(target=ppp_peer.bridge, args=(ppp, stop), daemon=True).start()
            ping = subprocess.run(["ping", "-c", "3", "-W", "5", "-s", "600", ppp_peer.HANDSET_IP],
                                  capture_output=True, text=True)
            transcript.append(ping.stdout.strip().splitlines()[-2] if ping.stdout else ping.stderr)
            if ping.returncode != 0:
                failure = "Linux's ping through the Bluetooth link failed"
            transcript.append("DLC bytes in %d out %d" % (link.bytes_in, link.bytes_out))
        if not failure:
            stop.set()
            if not link.close():
                failure = "the handset did not answer the DLC's close"
        if not failure and not h.wait_log(b"OS event: BluetoothDUNPort OSDel ", 30):
            failure = "no OSDel"
        text = open(h.logpath, errors="replace").read()
        lines = [l.strip() for l in text.splitlines() if "dun: " in l or "BluetoothDUNPort" in l]
        transcript += lines
        # Both events name the same port record.
        ports = re.findall(r"OS event: BluetoothDUNPort (OSAdd|OSDel) (\d+)", text)
        if not failure and (len(ports) != 2 or ports[0][1] != ports[1][1] or ports[0][1] == "0"):
            failure = "OSAdd and OSDel do not name one port: %r" % ports
        for w in ("dun: init 0", "dun: serial profiles 0", "dun: scan 0", "dun: done"):
            if not failure and w not in lines and not any(l.endswith(w) for l in lines):
                failure = "missing line " + w
        if not failure and link and not link.signals:
            failure = "the handset sent no modem status"
    finally:
        stop.set()
        h.stop(failure)
    return verdict("bt_dun_boot_test", failure, transcript)


if __name__ == "__main__":
    sys.exit(main())
