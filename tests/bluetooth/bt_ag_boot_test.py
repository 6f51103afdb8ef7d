#!/usr/bin/env python3
"""The handset as audio gateway on the booted image. Two independent remote hosts (the Peer of
bt_remote_host.py, written from the L2CAP, SDP and RFCOMM layouts) sit behind the chip model's
tcp:PORT bridge: a hands-free unit, whose SDP server offers a hands-free record on RFCOMM
channel 1, and a headset with a headset record only. Each plays its unit from the hands-free
and headset profiles on the DLC the handset opens: the hands-free unit makes the service-level
connection (AT+BRSF, AT+CIND=?, AT+CIND?, AT+CMER), turns caller identity and call waiting
on, sends an unknown command and an overlong line (both must get ERROR), and answers a +CLIP
with ATA. The Java program (java/AgOnImage) connects each and drives the gateway natives; the
test compares what each unit read on its stream with what the program asked for.

usage: bt_ag_boot_test.py BUILD CLASSES_DIR"""
import os
import socket
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, HERE)
from booted_handset import BootedHandset, verdict  # noqa: E402
import bt_remote_host as rh  # noqa: E402


def record(uuid, name):
    return {
        0x0000: rh.de_uint(rh.SPP_HANDLE, 4),
        0x0001: rh.de_seq(rh.de_uuid16(uuid), rh.de_uuid16(0x1203)),
        0x0004: rh.de_seq(rh.de_seq(rh.de_uuid16(0x0100)),
                          rh.de_seq(rh.de_uuid16(0x0003), rh.de_uint(1, 1))),
        0x0005: rh.de_seq(rh.de_uuid16(0x1002)),
        0x0009: rh.de_seq(rh.de_seq(rh.de_uuid16(uuid), rh.de_uint(0x0105, 2))),
        0x0100: rh.de_text(name),
    }


class Unit(rh.Rfcomm):
    """A headset or hands-free unit on server channel 1: the lines the gateway sent, in order,
    and AT commands of its own within the gateway's credits."""
    hands_free = True
    units = []

    def __init__(self, peer, cid):
        super().__init__(peer, cid)
        self.lines, self.cond, self.buf = [], threading.Condition(), b""
        self.started = False
        Unit.units.append(self)

    def frame(self, b):
        super().frame(b)
        if (b[1] & ~rh.PF) == rh.SABM and b[0] >> 2 == 2 and not self.started:
            self.started = True
            if self.hands_free:
                threading.Thread(target=self.service_level, daemon=True).start()

    def flush(self, dlci):
        d = self.dlcs[dlci]
        data, d["queue"] = d["queue"], b""
        if d["owed"]:
            give, d["owed"] = d["owed"], 0
            d["in"] += give
            self.send(dlci, rh.UIH, b"", cr=False, credits=give)
        self.buf += data
        while b"\r\n" in self.buf:
            line, _, self.buf = self.buf.partition(b"\r\n")
            if not line:
                continue
            text = line.decode("latin-1")
            rh.say("unit got", repr(text))
            with self.cond:
                self.lines.append(text)
                self.cond.notify_all()
            if text.startswith("+CLIP") and self.hands_free:
                threading.Thread(target=self.at, args=("ATA",), daemon=True).start()

    def at(self, text):
        d = self.dlcs.get(2)
        end = time.monotonic() + 10
        while (d is None or d["out"] <= 0) and time.monotonic() < end:
            time.sleep(0.05)
            d = self.dlcs.get(2)
        if d is None or d["out"] <= 0:
            rh.say("unit: no credits for", text)
            return
        d["out"] -= 1
        self.send(2, rh.UIH, (text + "\r").encode(), cr=False)

    def answer(self, text, seconds=10):
        """Sends the command and waits for its final result (OK or ERROR): the lines up to it."""
        with self.cond:
            start = len(self.lines)
        self.at(text)
        end = time.monotonic() + seconds
        with self.cond:
            while time.monotonic() < end:
                got = self.lines[start:]
                if got and got[-1] in ("OK", "ERROR"):
                    return got
                self.cond.wait(0.2)
        return self.lines[start:] + ["<none>"]

    def service_level(self):
        time.sleep(0.3)  # the DLC's modem status first
        self.dialogue = [(c, self.answer(c)) for c in (
            "AT+BRSF=16", "AT+CIND=?", "AT+CIND?", "AT+CMER=3,0,0,1", "AT+CLIP=1", "AT+CCWA=1",
            "AT+COPS?", "AT+VGS=" + "1" * 300, "AT+VGM=5")]
        rh.say("unit dialogue", self.dialogue)


class Headset(Unit):
    hands_free = False


def serve(uuid, name, responder):
    srv = socket.socket()
    srv.bind(("127.0.0.1", 0))
    srv.listen(1)
    state = {}

    def run():
        conn, _ = srv.accept()
        peer = rh.Peer(conn)
        peer.record, peer.uuids = record(uuid, name), {uuid, 0x1203, 0x0100, 0x0003, 0x1002}
        peer.responder = responder
        state["peer"] = peer
        peer.run()

    threading.Thread(target=run, daemon=True).start()
    return srv.getsockname()[1], state


WANT = [
    "ag: init 0",
    "ag: before roles ring 7fffffff gain 7fffffff connect 7fffffff",
    "ag: serial profiles 0",
    "ag: handsfree connect 7fff",
    "ag: gain 0",
    "ag: indicator 7fffffff",
    "ag: waiting call 0",
    "ag: ring 0",
    "ag: event 50004",
    "ag: answered true",
    "ag: null number 7fffffff",
    "ag: audio request 7fffffff",
    "ag: handsfree disconnect 0",
    "ag: headset connect 7ffe",
    "ag: headset gain 0",
    "ag: headset disconnect 0",
]
DIALOGUE = [
    ("AT+BRSF=16", ["+BRSF: 44", "OK"]),
    ("AT+CIND=?", ['+CIND: ("service",(0,1)),("call",(0,1)),("callsetup",(0-3))', "OK"]),
    ("AT+CIND?", ["+CIND: 1,0,0", "OK"]),
    ("AT+CMER=3,0,0,1", ["OK"]),
    ("AT+CLIP=1", ["OK"]),
    ("AT+CCWA=1", ["OK"]),
    ("AT+COPS?", ["ERROR"]),
    ("AT+VGS=" + "1" * 300, ["ERROR"]),
    ("AT+VGM=5", ["OK"]),
]


def main():
    if len(sys.argv) != 3 or sys.argv[1] in ("-h", "--help"):
        print(__doc__)
        return 0 if len(sys.argv) == 2 else 2
    build, classes = sys.argv[1], sys.argv[2]
    hf_port, hf = serve(0x111E, "Peer Handsfree", Unit)
    hs_port, hs = serve(0x1108, "Peer Headset", Headset)
    h = BootedHandset(build, "bt-ag-")
    ffs = os.path.join(h.work, "factory.ffs")  # factory mode keeps the Bluetooth UART
    subprocess.check_call([os.path.join(build, "bin", "modemfw"), "ffs", ffs, "65536"])
    h.put("/gsm/factory.ffs", ffs)
    inner = [f[:-6] for f in sorted(os.listdir(classes)) if f.startswith("AgOnImage$")]
    h.put_app("ag", classes, "AgOnImage", also=inner)
    h.start(400)
    failure, transcript = None, []
    try:
        if not h.wait_log(b"ag: waiting", 180):
            failure = "the program did not start the profiles"
        if not failure:
            for c in ("bt remote add 00:11:22:33:44:55 Handsfree 0x200408 tcp:%d" % hf_port,
                      "bt remote add 00:11:22:33:44:66 Headset 0x200404 tcp:%d" % hs_port):
                transcript.append(c + " -> " + h.control(c))
        if not failure and not h.wait_log(b"ag: done", 240):
            failure = "the program did not end"
        lines = [l.strip() for l in open(h.logpath, errors="replace").read().splitlines()
                 if "ag: " in l or "bt ag" in l]
        transcript += lines
        for w in WANT:
            if not failure and not any(l.endswith(w) for l in lines):
                failure = "missing line " + w
        units = {u.hands_free: u for u in Unit.units if u.started}
        unit, headset = units.get(True), units.get(False)
        if not failure and (not unit or not headset):
            failure = "a unit saw no DLC"
        if not failure:
            transcript.append("hands-free unit dialogue: %r" % getattr(unit, "dialogue", None))
            transcript.append("hands-free unit read: %r" % unit.lines)
            transcript.append("headset read: %r" % headset.lines)
            if getattr(unit, "dialogue", None) != DIALOGUE:
                failure = "the service-level dialogue differs"
        if not failure:
            for want in ("+VGS: 9", '+CCWA: "+447",145,1', "RING", '+CLIP: "+4912345",145'):
                if want not in unit.lines:
                    failure = "the hands-free unit did not read " + want
                    break
            if not failure and "+CIEV: 2,1" not in unit.lines:
                failure = "the indicator did not reach the unit"
            ring = unit.lines.index("RING") if "RING" in unit.lines else -1
            if not failure and unit.lines[ring + 1] != '+CLIP: "+4912345",145':
                failure = "+CLIP does not follow RING"
        if not failure and "+VGS=7" not in headset.lines:
            failure = "the headset did not read +VGS=7"
    finally:
        h.stop(failure)
    return verdict("bt_ag_boot_test", failure, transcript)


if __name__ == "__main__":
    sys.exit(main())
