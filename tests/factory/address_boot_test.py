#!/usr/bin/env python3
"""The address station's link on the booted system image: the handset started with the left
soft key and '#' held opens the Self Test menu, the keys choose "Assign Addresses", and this
script speaks the station's frames on the USB console port's pty. Every complete frame is
answered "####" and a zero byte; the Bluetooth address and the serial number land in the modem
files' volume (read back from the NAND image with nandimg) as the bytes sent; a frame of 600
data bytes, an address with other characters than hex digits and ':' and a frame with a wrong
end byte get no answer, and the first two print "ERROR!!!"; 'E' after only 'B' and 'S' keeps
the console and PCO flag. A second session ('B', 'S', 'F', 'E') saves the modem's files
"/gsm/backup.ffs" and "/gsm/factory.ffs" and clears the flag; the last address and serial
number are the ones on the volume.

usage: address_boot_test.py BUILD"""
import os
import select
import subprocess
import sys
import time
import tty

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from booted_handset import BootedHandset, build_argument, verdict  # noqa: E402

ANSWER = b"####\x00"


def frame(command, data, end=0xF1):
    return bytes([0xF0, ord(command), len(data) >> 8, len(data) & 0xFF]) + data + bytes([end])


def answer(fd, seconds):
    got, end = b"", time.monotonic() + seconds
    while time.monotonic() < end and len(got) < len(ANSWER):
        r, _, _ = select.select([fd], [], [], 0.1)
        if r:
            got += os.read(fd, 64)
    return got


def nand_file(build, nand, path):
    r = subprocess.run([os.path.join(build, "bin", "nandimg"), "get", nand, "0", path],
                       capture_output=True)
    return r.stdout if r.returncode == 0 else None


def main():
    build = build_argument(__doc__)
    failure, transcript = None, []
    h = BootedHandset(build, "address-")
    fd = None
    try:
        h.start(300)
        if not h.hold_keys(("0xE0C1", "#"), b"Starting autotest detect", transcript):
            failure = "the start-up did not reach the factory step"
        for _ in range(11):  # "Assign Addresses" is the twelfth entry
            h.control("key 0xE0B3")
            time.sleep(0.3)
        h.control("key 0xE0B5")
        pty = h.control("usb host serial console", 60)
        transcript.append("usb host serial console -> " + pty)
        if not failure and not pty.startswith("ok /dev/"):
            failure = "no console pty"
        if not failure:
            fd = os.open(pty.split()[1], os.O_RDWR | os.O_NOCTTY)
            tty.setraw(fd)
            steps = [
                ("B 00:11:22:33:44:55", frame("B", b"00:11:22:33:44:55"), ANSWER),
                ("S SN-0042", frame("S", b"SN-0042"), ANSWER),
                ("600 data bytes", frame("S", b"y" * 600), b""),
                ("bad end byte", frame("S", b"SN-9999", 0xF2), b""),
                ("B with other characters", frame("B", b"00:11:22:33:44:GG"), b""),
                ("S SN-0042 again", frame("S", b"SN-0042"), ANSWER),
                ("E", frame("E", b""), ANSWER),
            ]
            for name, data, expected in steps:
                os.write(fd, data)
                got = answer(fd, 10 if expected else 2)
                transcript.append("%s -> %r" % (name, got))
                if got != expected:
                    failure = "%s: answered %r, expected %r" % (name, got, expected)
                    break
        if not failure and not h.wait_log(b"address link: finished, console and PCO kept", 10):
            failure = "'E' after 'B' and 'S' did not keep the console and PCO flag"
        # A key ends the screen; "Assign Addresses" is chosen again (the menu keeps it as its
        # default) for a whole station sequence: 'F' saves the modem's files, and 'E' after all
        # three clears the flag.
        if not failure:
            h.control("key 5")
            time.sleep(1.5)
            h.control("key 0xE0B5")
            time.sleep(1)
            for name, data in (("B", frame("B", b"00:11:22:33:44:66")), ("S", frame("S", b"SN-0043")),
                               ("F", frame("F", b"")), ("E", frame("E", b""))):
                os.write(fd, data)
                got = answer(fd, 30)
                transcript.append("second session %s -> %r" % (name, got))
                if got != ANSWER:
                    failure = "second session %s: answered %r" % (name, got)
                    break
        if not failure and not h.wait_log(b"address link: finished, console and PCO disabled", 60):
            failure = "'E' after 'B', 'S' and 'F' did not clear the console and PCO flag"
        log = open(h.logpath, "rb").read()
        if not failure and log.count(b"ERROR!!!") != 2:
            failure = "ERROR!!! printed %d times, expected 2" % log.count(b"ERROR!!!")
        if fd is not None:
            os.close(fd)
            fd = None
        h.process.kill()
        h.process.wait()
        h.process = None
        if not failure:
            bdaddr = nand_file(build, h.nand, "/diziv/hcdata/BDADDR")
            serial = nand_file(build, h.nand, "/SERIALNUM")
            transcript.append("BDADDR %s, SERIALNUM %r" % (bdaddr.hex(" ") if bdaddr else None,
                                                           serial))
            gsm = subprocess.run([os.path.join(build, "bin", "nandimg"), "ls", h.nand, "0", "/gsm"],
                                 capture_output=True, text=True).stdout
            transcript.append("/gsm: " + " ".join(gsm.split()))
            if bdaddr != bytes([0x66, 0x44, 0x33, 0x22, 0x11, 0x00]):
                failure = "BDADDR holds %r" % bdaddr
            elif serial != b"SN-0043\n":
                failure = "SERIALNUM holds %r" % serial
            elif "factory.ffs" not in gsm or "backup.ffs" not in gsm:
                failure = "'F' did not save the modem's files: " + gsm
    finally:
        if fd is not None:
            os.close(fd)
        h.stop(failure)
    return verdict("address_boot_test", failure, transcript)


if __name__ == "__main__":
    sys.exit(main())
