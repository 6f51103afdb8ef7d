#!/usr/bin/env python3
"""A BlueCore chip played on a serial line: BCSP (SLIP frames, 4-byte header with checksum,
optional CRC, reliable packets with sequence numbers and acks, link establishment), BCCMD answers
on channel 2 and HCI command completions on channel 5. Written from the BCSP description alone.
Every event goes to the log file as one JSON line.

usage: bcsp_chip_peer.py TTY LOG [SECONDS]"""
import json
import os
import select
import sys
import termios
import time
import tty

END, ESC, ESC_END, ESC_ESC = 0xC0, 0xDB, 0xDC, 0xDD
SYNC, SYNC_RESP = bytes.fromhex("dadceded"), bytes.fromhex("acafefee")
CONF, CONF_RESP = bytes.fromhex("adefaced"), bytes.fromhex("deadd0d0")


def crc_ccitt_lsb_first(data):
    reg = 0xFFFF
    for byte in data:
        for bit in range(8):
            fb = (reg ^ (byte >> bit)) & 1
            reg >>= 1
            if fb:
                reg ^= 0x8408
    # The register goes on the line bit-reversed, most significant byte first.
    return int(format(reg, "016b")[::-1], 2)


def slip(packet):
    out = bytearray([END])
    for b in packet:
        if b == END:
            out += bytes([ESC, ESC_END])
        elif b == ESC:
            out += bytes([ESC, ESC_ESC])
        else:
            out.append(b)
    out.append(END)
    return bytes(out)


def packet(seq, ack, reliable, channel, payload, with_crc=True):
    n = len(payload)
    b0 = seq | ack << 3 | (0x40 if with_crc else 0) | (0x80 if reliable else 0)
    b1 = channel | (n & 0x0F) << 4
    b2 = n >> 4
    head = bytes([b0, b1, b2, (~(b0 + b1 + b2)) & 0xFF])
    body = head + bytes(payload)
    if with_crc:
        c = crc_ccitt_lsb_first(body)
        body += bytes([c >> 8, c & 0xFF])
    return slip(body)


class Chip:
    def __init__(self, fd, log):
        self.fd, self.log = fd, log
        self.start_link()
        self.links_up = 0
        self.bad = 0
        self.reset_pending = None

    def start_link(self):
        self.state = "shy"
        self.txseq = 0  # next new sequence number
        self.rxseq = 0  # next expected from the handset
        self.outq = []  # reliable payloads (channel, bytes), the first in flight
        self.sent_at = None
        self.next_le = 0.0

    def note(self, **kw):
        kw["t"] = round(time.monotonic(), 3)
        self.log.write(json.dumps(kw) + "\n")
        self.log.flush()

    def write(self, frame):
        os.write(self.fd, frame)

    def send_le(self, msg):
        self.write(packet(0, self.rxseq, False, 1, msg))

    def send_reliable(self, channel, payload):
        self.outq.append((channel, bytes(payload)))
        if len(self.outq) == 1:
            self.transmit()

    def transmit(self):
        channel, payload = self.outq[0]
        self.write(packet(self.txseq, self.rxseq, True, channel, payload))
        self.sent_at = time.monotonic()

    def tick(self):
        now = time.monotonic()
        if self.state != "garrulous" and now >= self.next_le:
            self.send_le(SYNC if self.state == "shy" else CONF)
            self.next_le = now + 0.25
        if self.outq and self.sent_at and now - self.sent_at > 0.25:
            self.note(event="resend")
            self.transmit()
        if self.reset_pending and now >= self.reset_pending and not self.outq:
            self.reset_pending = None
            self.note(event="chip_restarted")
            self.start_link()

    def frame(self, raw):
        if len(raw) < 4:
            self.bad += 1
            return
        b0, b1, b2, b3 = raw[:4]
        if (b0 + b1 + b2 + b3) & 0xFF != 0xFF:
            self.bad += 1
            self.note(event="bad_checksum")
            return
        seq, ack, has_crc, reliable = b0 & 7, (b0 >> 3) & 7, bool(b0 & 0x40), bool(b0 & 0x80)
        channel, length = b1 & 0x0F, (b1 >> 4) | b2 << 4
        if len(raw) != 4 + length + (2 if has_crc else 0):
            self.bad += 1
            self.note(event="bad_length")
            return
        if has_crc:
            want = crc_ccitt_lsb_first(raw[: 4 + length])
            if raw[4 + length] << 8 | raw[5 + length] != want:
                self.bad += 1
                self.note(event="bad_crc")
                return
        payload = raw[4 : 4 + length]
        if channel == 1 and not reliable:
            self.link_message(payload)
            return
        if self.state != "garrulous":
            return
        # Acknowledgement: the handset expects ack next.
        if self.outq and ack == (self.txseq + 1) & 7:
            self.outq.pop(0)
            self.txseq = (self.txseq + 1) & 7
            self.sent_at = None
            if self.outq:
                self.transmit()
        if reliable:
            if seq == self.rxseq:
                self.rxseq = (self.rxseq + 1) & 7
                self.deliver(channel, payload)
            else:
                self.note(event="out_of_order", seq=seq)
            self.write(packet(0, self.rxseq, False, 0, b""))

    def link_message(self, msg):
        if msg == SYNC:
            if self.state == "garrulous":
                self.note(event="handset_restarted")
                self.start_link()
            self.send_le(SYNC_RESP)
        elif msg == SYNC_RESP and self.state == "shy":
            self.state = "curious"
            self.send_le(CONF)
            self.next_le = time.monotonic() + 0.25
        elif msg == CONF and self.state != "shy":
            self.send_le(CONF_RESP)
        elif msg == CONF_RESP and self.state == "curious":
            self.state = "garrulous"
            self.links_up += 1
            self.note(event="link_up", count=self.links_up)

    def deliver(self, channel, p):
        if channel == 2:
            self.bccmd(p)
        elif channel == 5:
            self.hci(p)
        else:
            self.note(event="channel", channel=channel, data=p.hex())

    def bccmd(self, p):
        w = lambda i: p[i] | p[i + 1] << 8
        kind, words, seq, varid = w(0), w(2), w(4), w(6)
        answer = bytearray(p)
        answer[0:2] = (1).to_bytes(2, "little")  # get-response
        if varid == 0x7003:
            key, length = w(10), w(12)
            value = [w(16 + 2 * i) for i in range(length)]
            self.note(event="ps_set" if kind == 2 else "ps_get", key=key, words=value, seq=seq,
                      length_words=words, bytes=len(p))
        else:
            self.note(event="bccmd", kind=kind, varid=varid, seq=seq, length_words=words,
                      bytes=len(p))
            if varid == 0x4002 and kind == 2:
                self.reset_pending = time.monotonic() + 0.02
        self.send_reliable(2, answer)

    def hci(self, p):
        op = p[0] | p[1] << 8
        self.note(event="hci", op=op, params=p[3:3 + p[2]].hex() if len(p) >= 3 else "")
        ret = {0x1005: bytes([0x36, 0x01, 0x40, 0x08, 0, 0, 0]),
               0x1009: bytes([0x01, 0x02, 0x03, 0x04, 0x05, 0x06]),
               0x1001: bytes([3, 0, 0, 3, 10, 0, 0, 0])}.get(op, b"")
        ev = bytes([0x0E, 4 + len(ret), 1, op & 0xFF, op >> 8, 0]) + ret
        self.send_reliable(5, ev)


def main():
    path, log_path = sys.argv[1], sys.argv[2]
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 60
    fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
    tty.setraw(fd)
    attrs = termios.tcgetattr(fd)
    attrs[2] &= ~termios.CRTSCTS
    termios.tcsetattr(fd, termios.TCSANOW, attrs)
    with open(log_path, "w") as log:
        chip = Chip(fd, log)
        chip.note(event="start")
        buf, in_frame, esc = bytearray(), False, False
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            chip.tick()
            r, _, _ = select.select([fd], [], [], 0.01)
            if not r:
                continue
            try:
                data = os.read(fd, 4096)
            except OSError:
                break
            for b in data:
                if b == END:
                    if in_frame and buf:
                        chip.frame(bytes(buf))
                    buf, in_frame, esc = bytearray(), True, False
                elif not in_frame:
                    continue
                elif esc:
                    esc = False
                    if b == ESC_END:
                        buf.append(END)
                    elif b == ESC_ESC:
                        buf.append(ESC)
                    else:
                        chip.note(event="bad_escape")
                        buf, in_frame = bytearray(), False
                elif b == ESC:
                    esc = True
                else:
                    buf.append(b)
        chip.note(event="end", bad=chip.bad)


if __name__ == "__main__":
    main()
