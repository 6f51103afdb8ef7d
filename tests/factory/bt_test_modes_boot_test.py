#!/usr/bin/env python3
"""The "BT DUT Menu"'s test modes on the booted system image, each in a boot of its own (neither
returns): on a flash in factory mode (the Bluetooth service runs), the left soft key and '*'
held at start-up open "RF Service", and "Bluetooth Service Menu" the "BT DUT Menu".
- "Enable BT DUT": the chip model, warm-reset once, holds the fixed test address (NAP 0x0605,
  UAP 0x04, LAP 0x010302), scans for pages and inquiries, accepts connections by itself and is
  in its device-under-test mode; the screen says "Bluetooth DUT Active".
- "HCI->USB Console" hands the Bluetooth UART to the bridge. A BCSP
host written here from the protocol's description (SLIP frames, the 4-byte header and its
checksum, the CRC, link establishment, reliable packets with acknowledgements) talks through
the USB console's pty to the chip model: HCI Reset gets its Command Complete, and the screen's
counters show the bytes sent exactly and at least the bytes received.

usage: bt_test_modes_boot_test.py BUILD"""
import os
import re
import select
import subprocess
import sys
import time
import tty

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "bluetooth"))
from bcsp_chip_peer import (CONF, CONF_RESP, END, ESC, ESC_END, ESC_ESC, SYNC,  # noqa: E402
                            SYNC_RESP, crc_ccitt_lsb_first, packet)
from booted_handset import BootedHandset, verdict  # noqa: E402
from screen_text import ScreenText  # noqa: E402

UP, DOWN, SELECT = "0xE0B2", "0xE0B3", "0xE0B5"
HCI_RESET = bytes([0x03, 0x0C, 0x00])
RESET_COMPLETE = bytes([0x0E, 0x04, 0x01, 0x03, 0x0C, 0x00])


class Host:
    """The host's end of BCSP: what it sent, and the packets that came with a good header and
    CRC (seq, ack, reliable, channel, payload)."""

    def __init__(self, fd):
        self.fd, self.sent, self.received, self.buf = fd, 0, 0, bytearray()
        self.txseq, self.rxseq = 0, 0

    def write(self, frame):
        os.write(self.fd, frame)
        self.sent += len(frame)

    def packets(self, seconds):
        end, out = time.monotonic() + seconds, []
        while time.monotonic() < end and not out:
            if select.select([self.fd], [], [], 0.05)[0]:
                chunk = os.read(self.fd, 4096)
                self.received += len(chunk)
                self.buf += chunk
            while END in self.buf:
                i = self.buf.index(END)
                raw, self.buf = bytes(self.buf[:i]), self.buf[i + 1:]
                p = self.decode(raw)
                if p:
                    out.append(p)
        return out

    @staticmethod
    def decode(raw):
        body, esc = bytearray(), False
        for b in raw:
            if esc:
                body.append({ESC_END: END, ESC_ESC: ESC}.get(b, b))
                esc = False
            elif b == ESC:
                esc = True
            else:
                body.append(b)
        if len(body) < 4 or sum(body[:4]) & 0xFF != 0xFF:
            return None
        b0, b1, b2 = body[:3]
        length, has_crc = b1 >> 4 | b2 << 4, bool(b0 & 0x40)
        if len(body) != 4 + length + (2 if has_crc else 0):
            return None
        if has_crc and (body[4 + length] << 8 | body[5 + length]) != \
                crc_ccitt_lsb_first(bytes(body[:4 + length])):
            return None
        return b0 & 7, b0 >> 3 & 7, bool(b0 & 0x80), b1 & 0x0F, bytes(body[4:4 + length])

    def establish(self, seconds):
        """SYNC until SYNC_RESP, then CONF until CONF_RESP, answering the chip's own."""
        state, end, last = SYNC, time.monotonic() + seconds, 0.0
        while time.monotonic() < end:
            if time.monotonic() - last > 0.25:
                self.write(packet(0, 0, False, 1, state))
                last = time.monotonic()
            for _, _, _, channel, payload in self.packets(0.05):
                if channel != 1:
                    continue
                if payload == SYNC:
                    self.write(packet(0, 0, False, 1, SYNC_RESP))
                elif payload == CONF:
                    self.write(packet(0, 0, False, 1, CONF_RESP))
                elif payload == SYNC_RESP and state == SYNC:
                    state = CONF
                elif payload == CONF_RESP and state == CONF:
                    return True
        return False

    def command(self, payload, seconds):
        """A reliable HCI command (channel 5); the first HCI event that comes back, acked."""
        self.write(packet(self.txseq, self.rxseq, True, 5, payload))
        self.txseq = (self.txseq + 1) % 8
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            for seq, _, reliable, channel, data in self.packets(0.1):
                if reliable and seq == self.rxseq:
                    self.rxseq = (self.rxseq + 1) % 8
                    self.write(packet(0, self.rxseq, False, 0, b""))
                    if channel == 5:
                        return data
        return None


def boot(build, prefix, transcript):
    """A handset on a factory-mode flash showing the "BT DUT Menu"; (handset, failure)."""
    h = BootedHandset(build, prefix)
    ffs = os.path.join(h.work, "factory.ffs")
    subprocess.check_call([os.path.join(build, "bin", "modemfw"), "ffs", ffs, "65536"])
    h.put("/gsm/factory.ffs", ffs)
    h.start(300)
    for code in ("0xE0C1", "*"):
        h.control("key press " + code, 60)
    if not h.wait_log(b"ffs_mountall", 120):
        return h, "the start-up did not reach the factory step"
    time.sleep(2)
    for code in ("0xE0C1", "*"):
        h.control("key release " + code)
    time.sleep(2)
    h.control("key " + SELECT)  # "Bluetooth Service Menu"
    time.sleep(1.0)
    return h, None


def screen(h, text):
    path = os.path.join(h.work, "shot.png")
    h.control("lcd screenshot " + path)
    return [l.strip() for l in text.lines(path) if l.strip()]


def bt_state(h):
    return dict(w.split("=", 1) for w in h.control("bt state").split() if "=" in w)


def dut_mode(build, transcript, text):
    h, failure = boot(build, "bt-dut-", transcript)
    try:
        if not failure:
            time.sleep(3)  # the stack's own start-up settles
            before = bt_state(h)
            h.control("key " + SELECT)  # "Enable BT DUT"
            end, lines = time.time() + 20, []
            while time.time() < end and "Bluetooth DUT Active" not in lines:
                time.sleep(0.5)
                lines = screen(h, text)
            after = bt_state(h)
            keys = ("address", "warm_resets", "scan", "dut", "auto_accept")
            transcript.append("dut: screen %r" % lines)
            transcript.append("dut: before %r" % {k: before.get(k) for k in keys})
            transcript.append("dut: after %r" % {k: after.get(k) for k in keys})
            if "Bluetooth DUT Active" not in lines:
                failure = "no \"Bluetooth DUT Active\": %r" % lines
            elif before.get("dut") != "0" or after.get("dut") != "1":
                failure = "the chip's test mode: before %r, after %r" % (
                    before.get("dut"), after.get("dut"))
            elif int(after["warm_resets"]) != int(before["warm_resets"]) + 1:
                failure = "warm resets %s -> %s" % (before["warm_resets"], after["warm_resets"])
            elif after.get("address") != "06:05:04:01:03:02":
                failure = "the chip's address is %r" % after.get("address")
            elif after.get("scan") != "3" or after.get("auto_accept") != "2":
                failure = "scan %r, auto-accept %r" % (after.get("scan"), after.get("auto_accept"))
    finally:
        h.stop(failure)
    return failure


def hci_bridge(build, transcript, text):
    h, failure = boot(build, "hci-bridge-", transcript)
    fd = None
    try:
        if not failure:
            h.control("key " + DOWN)
            time.sleep(0.3)
            h.control("key " + SELECT)  # "HCI->USB Console"
            time.sleep(2.0)
            lines = screen(h, text)
            transcript.append("bridge: screen %r" % lines)
            if "Bluetooth HCI Active" not in lines:
                failure = "the bridge did not start: %r" % lines
        if not failure:
            pty = h.control("usb host serial console", 60)
            transcript.append("usb host serial console -> " + pty)
            if not pty.startswith("ok /dev/"):
                failure = "no console pty: " + pty
        if not failure:
            fd = os.open(pty.split()[1], os.O_RDWR | os.O_NOCTTY)
            tty.setraw(fd)
            host = Host(fd)
            if not host.establish(15):
                failure = "no BCSP link with the chip through the bridge"
        if not failure:
            event = host.command(HCI_RESET, 10)
            transcript.append("HCI Reset -> %s" % (event.hex() if event else None))
            if event != RESET_COMPLETE:
                failure = "HCI Reset answered %r" % event
        if not failure:
            time.sleep(1)
            got = {m.group(1): int(m.group(2)) for l in screen(h, text)
                   for m in [re.search(r"(BT->USB|USB->BT): (\d+) bytes", l)] if m}
            transcript.append("counters %r; the host sent %d and read %d bytes" %
                              (got, host.sent, host.received))
            if got.get("USB->BT") != host.sent or got.get("BT->USB", 0) < host.received:
                failure = "the counters %r, the host sent %d and read %d" % (
                    got, host.sent, host.received)
    finally:
        if fd is not None:
            os.close(fd)
        h.stop(failure)
    return failure


def main():
    if len(sys.argv) != 2 or sys.argv[1] in ("-h", "--help"):
        print(__doc__)
        return 0 if len(sys.argv) == 2 else 2
    build = sys.argv[1]
    transcript, text = [], ScreenText()
    failure = dut_mode(build, transcript, text) or hci_bridge(build, transcript, text)
    return verdict("bt_test_modes_boot_test", failure, transcript)


if __name__ == "__main__":
    sys.exit(main())
