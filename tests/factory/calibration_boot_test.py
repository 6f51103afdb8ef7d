#!/usr/bin/env python3
"""The calibration screen of an uncalibrated handset on the booted system image, reached as a
person does with the keypad model: the handset started with the left soft key and '*' held opens
"RF Service", whose "Enable Console/PCO ports" puts it on the calibration line. After the
power is removed and given back, the start-up shows the calibration screen after the autotest
detection (read back from screenshots); keys other than VolUp and VolDn change nothing, VolUp
continues the boot and saves nothing. A third start-up on the same flash shows the screen
again, and VolDn has the modem's file system saved as "/gsm/factory.ffs" (listed on the flash
image afterwards) and the modem told to switch its serial output, and the screen says so.

usage: calibration_boot_test.py BUILD"""
import os
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from booted_handset import BootedHandset, build_argument, verdict  # noqa: E402
from screen_text import ScreenText  # noqa: E402

UP, DOWN, SELECT, VOLUP, VOLDN = "0xE0B2", "0xE0B3", "0xE0B5", "0xE073", "0xE072"
SCREEN = {1: "Factory Calibration", 2: "Waiting for calibration", 9: "Press:",
          11: "VolUp: exit without save", 12: "VolDn: save GSM settings"}


def main():
    build = build_argument(__doc__)
    failure, transcript = None, []
    text = ScreenText()
    h = BootedHandset(build, "calibration-")

    def lines():
        return [l.strip() for l in text.lines(h.screenshot())]

    def key(code, pause=0.25):
        h.key(code, pause)

    def calibration_screen(what):
        """None once the screen shows all its rows within 120 s, else what it shows."""
        end, seen = time.time() + 120, []
        while time.time() < end:
            seen = lines()
            if all(seen[r] == t for r, t in SCREEN.items()):
                transcript.append("%s: the calibration screen" % what)
                return None
            time.sleep(1)
        return "%s: no calibration screen: %r" % (what, [l for l in seen if l])

    def power_cycle(prefix, fresh=False):
        """The power removed and given back: the same flash in a handset started again. fresh:
        without the modem's saved file system, which the development image's first start-up
        wrote when it reloaded the audio profiles, which happens while the detection waits (a
        handset from the line has none yet)."""
        nonlocal h
        h.process.kill()
        h.process.wait()
        h.process = None
        if fresh:
            subprocess.call([os.path.join(build, "bin", "nandimg"), "rm", h.nand, "0",
                             "/gsm/backup.ffs"], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
        again = BootedHandset(build, prefix)
        os.replace(h.nand, again.nand)
        h.stop(None)
        h = again
        h.start(600)
        if not h.wait_log(b"Starting autotest detect", 120):
            return prefix + " the start-up did not reach the factory step"
        return None

    def factory_ffs():
        listing = subprocess.run([os.path.join(build, "bin", "nandimg"), "ls", h.nand, "0",
                                  "/gsm"], capture_output=True, text=True)
        return "factory.ffs" in listing.stdout, " ".join(listing.stdout.split())

    try:
        # A development image boots on after the detection: its flag was never written.
        h.start(600)
        if not h.hold_keys(("0xE0C1", "*"), b"Starting autotest detect"):
            failure = "the start-up did not reach the factory step"
        if not failure and "RF Service" not in " ".join(lines()):
            failure = "no RF Service menu"
        if not failure:
            for _ in range(5):
                key(UP, 0.3)
            for _ in range(2):
                key(DOWN, 0.3)
            key(SELECT, 1.0)
            if not h.wait_log(b"Console and PCO enabled", 10):
                failure = "the console and PCO ports were not enabled"
            time.sleep(1)
        if not failure:
            failure = power_cycle("calibration-2-", fresh=True)
        if not failure:
            failure = calibration_screen("the second start-up")
        if not failure and b"Init: the Java platform starts" in open(h.logpath, "rb").read():
            failure = "the boot went on while the calibration screen waited"
        if not failure:
            key("5", 1.0)
            key(DOWN, 1.0)
            after = lines()
            if after[14] or after[15]:
                failure = "other keys changed the screen: %r %r" % (after[14], after[15])
            elif b"Init: the Java platform starts" in open(h.logpath, "rb").read():
                failure = "other keys let the boot go on"
        if not failure:
            # The boot's pictures follow at once, so the log shows that the boot went on.
            key(VOLUP, 0.3)
            if not h.wait_log(b"Init: the Java platform starts", 120):
                failure = "the boot did not go on after VolUp"
        if not failure:
            failure = power_cycle("calibration-3-", fresh=True)
        if not failure and factory_ffs()[0]:
            failure = "VolUp saved the modem's file system"
        if not failure:
            failure = calibration_screen("the third start-up")
        if not failure:
            before = h.control("modem state")
            key(VOLDN, 1.0)
            end, seen = time.time() + 60, []
            while time.time() < end:
                seen = lines()
                if seen[16] == "Remove power from phone":
                    break
                time.sleep(1)
            transcript += ["VolDn: " + seen[r] for r in (14, 15, 16)]
            after = h.control("modem state")
            if seen[14:17] != ["Saving factory.FFS", "Done with Calibration",
                               "Remove power from phone"]:
                failure = "VolDn: rows 14-16 read %r" % seen[14:17]
            elif "serial_config=-1" not in before or "serial_config=0" not in after:
                # The zeroed parameter block: serial output switched to its first setting.
                failure = "the modem was not told to switch its serial output: %s / %s" % (
                    before, after)
        if not failure:
            h.process.kill()
            h.process.wait()
            h.process = None
            saved, listing = factory_ffs()
            transcript.append("nandimg ls /gsm: " + listing)
            if not saved:
                failure = "no /gsm/factory.ffs after saving"
    finally:
        h.stop(failure)
    return verdict("calibration_boot_test", failure, transcript)


if __name__ == "__main__":
    sys.exit(main())
