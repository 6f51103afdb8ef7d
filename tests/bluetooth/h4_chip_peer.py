#!/usr/bin/python3
"""A controller on the H4 UART transport, on a pty: it takes the host's command packets apart
and builds its events with scapy's Bluetooth layers, and drives the sleep handshake.

Its script, each step waiting for the host:
  answer reset, buffer size, address and version, with a rejected byte, an ACL and a SCO packet
  sent before the first answer and every event written a few bytes at a time;
  ask to sleep ('0') and see the host agree ('1');
  see the host wake it ('2') to send, answer with '3', then answer the commands that follow;
  after the read of the scan mode, wake up on its own ('2') and see the host acknowledge ('3');
  report a hardware error and answer what comes after the host's restart.
Every line of its log is one JSON object."""
import json
import os
import select
import sys
import termios
import time
import tty

from scapy.layers.bluetooth import (HCI_ACL_Hdr, HCI_Cmd_Complete_Read_BD_Addr, HCI_Event_Command_Complete,
                                    HCI_Event_Hdr, HCI_Hdr, L2CAP_Hdr)
from scapy.packet import Raw

RETURNS = {
    0x1005: bytes([0x36, 0x01, 0x40, 0x08, 0, 0, 0]),  # 310-byte ACL buffers, 8 of them
    0x1001: bytes([3, 0x34, 0x12, 3, 10, 0, 0, 0]),    # version 3, revision 0x1234, maker 10
    0x0C19: bytes([0]),
}


class Controller:
    def __init__(self, fd, log):
        self.fd, self.log = fd, log
        self.step = "startup"
        self.commands = 0

    def note(self, **kw):
        kw["t"] = round(time.monotonic(), 3)
        self.log.write(json.dumps(kw) + "\n")
        self.log.flush()

    def send(self, data, piece=3):
        for i in range(0, len(data), piece):
            os.write(self.fd, data[i:i + piece])
            time.sleep(0.002)

    def complete(self, op):
        if op == 0x1009:
            body = HCI_Cmd_Complete_Read_BD_Addr(addr="06:05:04:03:02:01")
        else:
            body = Raw(RETURNS.get(op, b""))
        ev = HCI_Hdr() / HCI_Event_Hdr() / HCI_Event_Command_Complete(number=1, opcode=op, status=0) / body
        self.send(bytes(ev))

    def command(self, packet):
        cmd = HCI_Hdr(packet)
        op = cmd.opcode
        params = bytes(cmd.payload.payload)
        self.note(event="command", op=op, params=params.hex(), step=self.step)
        self.commands += 1
        if self.commands == 1:
            self.send(b"\x07")  # no indicator: the host reports it and goes on
            acl = HCI_Hdr() / HCI_ACL_Hdr(handle=1, PB=2) / L2CAP_Hdr(cid=0x40) / Raw(b"x" * 300)
            self.send(bytes(acl), piece=64)
            self.send(bytes([3, 0x02, 0x00, 3, 1, 2, 3]))  # SCO: handle, 8-bit length
        self.complete(op)
        if op == 0x1001 and self.step == "startup":
            self.step = "sleep_asked"
            self.send(b"0")
        elif op == 0x0C19 and self.step == "woken":
            self.step = "chip_woke"
            self.send(b"2")
        elif self.step == "restarted":
            self.note(event="after_restart", op=op)

    def sleep_byte(self, b):
        self.note(event="sleep_byte", byte=chr(b), step=self.step)
        if b == ord("1") and self.step == "sleep_asked":
            self.step = "asleep"
        elif b == ord("2") and self.step == "asleep":
            self.step = "woken"
            self.send(b"3")
        elif b == ord("3") and self.step == "chip_woke":
            self.step = "restarted"
            self.send(bytes(HCI_Hdr() / HCI_Event_Hdr(code=0x10) / Raw(b"\x00")))


def main():
    path, log_path = sys.argv[1], sys.argv[2]
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 60
    fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
    tty.setraw(fd, termios.TCSANOW)
    with open(log_path, "w") as log:
        c = Controller(fd, log)
        c.note(event="start")
        buf = bytearray()
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            r, _, _ = select.select([fd], [], [], 0.05)
            if not r:
                continue
            try:
                buf += os.read(fd, 4096)
            except OSError:
                break
            while buf:
                if buf[0] == 1:
                    if len(buf) < 4 or len(buf) < 4 + buf[3]:
                        break
                    n = 4 + buf[3]
                    packet, buf = bytes(buf[:n]), buf[n:]
                    c.command(packet)
                elif buf[0] in b"0123":
                    c.sleep_byte(buf[0])
                    buf = buf[1:]
                else:
                    c.note(event="bad_byte", byte=buf[0])
                    buf = buf[1:]
        c.note(event="end")


if __name__ == "__main__":
    main()
