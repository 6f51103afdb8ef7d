#!/usr/bin/env python3
"""The factory autotest on the booted system image: the station tool (build/bin/autostation)
on the host end of the Bluetooth UART answers the handset's detection at start-up and sends
command frames; this test decodes every reply the station prints with a decoder of its own
(start byte, length, checksum) and compares it with what the command must answer: the LCD
frame 02 21 01 01 25 answered 03 21 01 00 25, a wrong checksum answered by nothing, the key
letters after keys pressed through the control socket, manufacturing data written and read
back, the RTC after its reset, the SIM questions answered, the test tone answered once it ended
with the audio path on the loudspeaker (route word 0x22, the amplifier on) and its frames
played. A station that never answers sees the handset offer itself
for 450 ms, after which the boot goes on.

usage: autotest_boot_test.py BUILD"""
import os
import re
import select
import subprocess
import sys
import time
import tty

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from booted_handset import BootedHandset, build_argument, verdict  # noqa: E402


def decode(line):
    """The reply frame of one station line ("03 21 01 00 25  ..."): (command, data), or a text
    saying what is wrong with it."""
    m = re.match(r"((?:[0-9a-f]{2} )*[0-9a-f]{2})  ", line)
    if not m:
        return "no frame in %r" % line
    b = bytes(int(x, 16) for x in m.group(1).split())
    if len(b) < 4 or b[0] != 3:
        return "not a reply frame: %s" % b.hex(" ")
    if b[2] != len(b) - 4:
        return "count %d for %d data bytes" % (b[2], len(b) - 4)
    if sum(b[:-1]) & 0xFF != b[-1]:
        return "checksum 0x%02x, the bytes add up to 0x%02x" % (b[-1], sum(b[:-1]) & 0xFF)
    return b[1], b[3:-1]


def silent_station(log):
    """Listens on the BTUART pty without answering: (offers, seconds from the first to the
    last), or what went wrong."""
    end = time.monotonic() + 60
    path = None
    while time.monotonic() < end and not path:
        m = re.search(rb"uart1: (/dev/pts/\d+)", open(log, "rb").read())
        path = m.group(1).decode() if m else None
        time.sleep(0.05)
    if not path:
        return "no BTUART pty in the log"
    fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
    tty.setraw(fd)
    times = []
    try:
        while time.monotonic() < end:
            r, _, _ = select.select([fd], [], [], 2.0 if times else 60)
            if not r:
                break
            for b in os.read(fd, 64):
                if b != ord("O"):
                    return "the handset sent 0x%02x while offering itself" % b
                times.append(time.monotonic())
    finally:
        os.close(fd)
    if not times:
        return "no offer on the BTUART"
    return len(times), times[-1] - times[0]


def station(build, log, commands, detect=False, timeout=60):
    args = [os.path.join(build, "bin", "autostation"), "--log", log, "--detect",
            "60" if detect else "0", "--timeout", "30", commands]
    r = subprocess.run(args, capture_output=True, timeout=timeout + 60)
    return r.returncode, r.stdout.decode(errors="replace").splitlines(), r.stderr.decode()


def main():
    build = build_argument(__doc__)
    failure, transcript = None, []

    def expect(lines, index, command, data, what):
        nonlocal failure
        if failure:
            return
        if index >= len(lines):
            failure = "%s: no line" % what
            return
        got = decode(lines[index])
        transcript.append("%s -> %s" % (what, lines[index]))
        if isinstance(got, str):
            failure = "%s: %s" % (what, got)
        elif got != (command, bytes(data)):
            failure = "%s: reply %r, expected %r" % (what, got, (command, bytes(data)))

    # A silent station: the handset offers itself every 10 ms for 450 ms, gives up and boots on.
    h = BootedHandset(build, "autotest-silent-")
    try:
        h.start(240, ["--uart1", "pty"])
        offers = silent_station(h.logpath)
        if isinstance(offers, str):
            failure = offers
        else:
            count, span = offers
            transcript.append("silent station: %d offers over %.3f s" % (count, span))
            # 46 at most in 450 ms; a loaded host stretches the waits, so fewer may come.
            if not 5 <= count <= 46 or not 0.40 <= span <= 1.5:
                failure = "detection: %d offers over %.3f s" % (count, span)
        if not failure and b"Entering autotest mode" in open(h.logpath, "rb").read():
            failure = "autotest mode entered without a station"
        if not failure and not h.wait_log(b"Init: the Java platform starts", 120):
            failure = "the boot did not go on after the detection"
    finally:
        h.stop(failure)
    if failure:
        return verdict("autotest_boot_test", failure, transcript)

    h = BootedHandset(build, "autotest-")
    try:
        h.start(400, ["--uart1", "pty"])
        rc, lines, err = station(build, h.logpath,
                                 "raw 02 21 01 01 25; raw 02 21 01 01 26; lcd off; cmd 0x30; "
                                 "cmd 0x11; cmd 0x93; cmd 0x94 " + " ".join(["7"] * 20) +
                                 "; cmd 0xEE; rtc", detect=True, timeout=120)
        transcript += ["station: " + l for l in lines]
        if rc != 0 or not lines or not lines[0].startswith("detected on "):
            failure = "station: exit %d %s" % (rc, err.strip())
        else:
            if not h.wait_log(b"Entering autotest mode!", 10) or not h.wait_log(b"Resetting RTC", 1):
                failure = "no autotest mode in the log"
            expect(lines, 1, 0x21, [0], "02 21 01 01 25")
            if not failure and lines[2] != "raw 02 21 01 01 26: no reply":
                failure = "a frame with a wrong checksum was answered: " + lines[2]
            if not failure and b"sum: c:0x26, a:0x25" not in open(h.logpath, "rb").read():
                failure = "the wrong checksum was not logged"
            expect(lines, 3, 0x21, [0], "lcd off")
            expect(lines, 4, 0x30, [2], "0x30")
            expect(lines, 5, 0x11, [0] * 5, "0x11")
            expect(lines, 6, 0x93, [0] * 7, "0x93")
            expect(lines, 7, 0x94, [0], "0x94 with 20 bytes")
            expect(lines, 8, 0xEE, [0], "an unknown command")
            if not failure:
                got = decode(lines[9])
                # The RTC was reset to midnight a few seconds ago.
                if isinstance(got, str) or got[0] != 0x70 or len(got[1]) != 4 or \
                        got[1][0] != 0 or got[1][1] != 0 or got[1][2] > 59 or got[1][3] != 0:
                    failure = "rtc after the reset: " + lines[9]
                transcript.append("rtc -> " + lines[9])

        # Keys pressed on the keypad model, read back as letters.
        for code, letter in (("5", b"5"), ("0xE0C4", b"X"), ("#", b"#"), ("0xE073", b"+"),
                             ("0xE0B2", b"U")):
            if failure:
                break
            transcript.append("key %s -> %s" % (code, h.control("key " + code)))
            time.sleep(0.5)
            rc, lines, err = station(build, h.logpath, "key")
            expect(lines, 0, 0x41, letter + b"\0", "key letter after %s" % code)

        # Manufacturing data written and read back; the stored text ends at 127 characters.
        text = "SN4711 line 3 " + "x" * 130
        if not failure:
            rc, lines, err = station(build, h.logpath, "mfdata write %s; mfdata read" % text)
            expect(lines, 0, 0xB2, [0], "mfdata write")
            stored = text.encode()[:127]
            expect(lines, 1, 0xB1, list(stored.ljust(128, b"\0")) + [0], "mfdata read")
        # The SIM questions reach the modem through its AT channel, beside the AT-command
        # console that runs from boot: a SIM (result 1) and the modem model's IMSI.
        if not failure:
            rc, lines, err = station(build, h.logpath, "sim; imsi")
            transcript += ["sim: " + l for l in lines]
            expect(lines, 0, 0x91, [1, 0], "sim")
            expect(lines, 1, 0x92, list(b"001010123456789\0") + [0], "imsi")
        # The audio step: the test tone asks the audio driver for the loudspeaker path and plays.
        if not failure:
            before = h.control("audio state")
            rc, lines, err = station(build, h.logpath, "cmd 0x80 1")
            after = h.control("audio state")
            transcript += ["audio before: " + before, "audio after: " + after]
            expect(lines, 0, 0x80, [0], "tone")
            got = dict(re.findall(r"(\w+)=(\S+)", after))
            played = lambda answer: int(re.search(r" played=(\d+)", answer or " played=0").group(1))  # noqa: E731
            if not failure and (got.get("route") != "0x22" or got.get("amp") != "1" or
                                played(after) <= played(before)):
                failure = "the audio path after the tone: " + after
    finally:
        h.stop(failure)
    return verdict("autotest_boot_test", failure, transcript)


if __name__ == "__main__":
    sys.exit(main())
