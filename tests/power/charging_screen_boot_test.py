#!/usr/bin/env python3
"""The charging screen on the booted image: started with --charger-start (the charger's cable in
from the power-on), the handset shows the battery on white instead of going on into the Java
platform; every screenshot holds one of the battery pictures, as splashgen decodes the image's
own JPEG files, centred (the battery's bars and the caption "Charger connected"): the empty
battery while the battery monitor has no state yet, the full one once it reports CHARGED. The
power key lets the start-up go on into the Java platform and its idle screen. A second run
pulls the cable instead: the handset switches itself off, the run ends, and the Java platform
never starts.

usage: charging_screen_boot_test.py BUILD"""
import os
import struct
import subprocess
import sys
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "display"))
from booted_handset import BootedHandset, build_argument, verdict  # noqa: E402
from console_model import read_png  # noqa: E402

JAVA = b"Init: the Java platform starts"
CHARGED = b"batteryState = CHARGED"
POWER_OFF = 66  # the launcher's exit status when the system powered off


def rgb565(r, g, b):
    return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)


def decoded(build, work, name):
    """The picture as splashgen decodes it: (width, height, pixels in RGB565 row by row)."""
    jpeg = os.path.join(build, "ruda", "omap", "3.2", "factory-crvl", "charging", name + ".jpg")
    ppm = os.path.join(work, name + ".ppm")
    subprocess.check_call([os.path.join(build, "bin", "splashgen"), "decode", jpeg, ppm])
    data = open(ppm, "rb").read()
    magic, w, h, maxval, rest = data.split(maxsplit=4)
    assert magic == b"P6" and maxval == b"255"
    w, h = int(w), int(h)
    return w, h, [rgb565(*rest[i:i + 3]) for i in range(0, w * h * 3, 3)]


def shown(shot, pictures):
    """The name of the picture that the screenshot shows centred on white, None, or False when
    no whole screenshot was taken (the handset starting, or a screenshot cut by the run's end)."""
    try:
        width, height, rows = read_png(shot)
    except (OSError, ValueError, AssertionError, zlib.error, struct.error):
        return False
    at = lambda x, y: rgb565(*rows[y][3 * x:3 * x + 3])  # noqa: E731
    if at(0, 0) != 0xFFFF or at(width - 1, height - 1) != 0xFFFF:
        return None
    for name, (w, h, px) in pictures.items():
        left, top = width // 2 - w // 2, height // 2 - h // 2
        if all(at(left + x, top + y) == px[y * w + x] for y in range(h) for x in range(w)):
            return name
    return None


def main():
    build = build_argument(__doc__)
    failure, transcript = None, []
    h = BootedHandset(build, "charging-")
    try:
        pictures = {"frame%d" % i: decoded(build, h.work, "frame%d" % i) for i in (0, 7)}
        h.start(300, ["--charger-start"])
        seen, end = [], time.time() + 120
        while not failure and time.time() < end and "frame7" not in seen:
            charged_before = CHARGED in open(h.logpath, "rb").read()
            name = shown(h.screenshot(), pictures)
            if name is False or (name is None and not seen):
                time.sleep(0.5)  # the start-up has not drawn the screen yet
                continue
            if not seen or seen[-1] != name:
                seen.append(name)
                transcript.append("screen: %s (CHARGED logged before: %s)" % (name, charged_before))
            if name is None:
                failure = "a screenshot without a battery picture after %s" % seen[:-1]
            elif name == "frame7" and not charged_before:
                failure = "the full battery before the monitor reported CHARGED"
            time.sleep(0.5)
        if not failure and "frame7" not in seen:
            failure = "no full battery on the screen: %s" % seen
        if not failure and JAVA in open(h.logpath, "rb").read():
            failure = "the start-up went on without the power key"
        if not failure:
            transcript.append("key 0xE0AF -> " + h.control("key 0xE0AF"))
            if not h.wait_log(JAVA, 120) or not h.wait_log(b"idle: screen shown", 120):
                failure = "the start-up did not go on after the power key"
    finally:
        h.stop(failure)
    if failure:
        return verdict("charging_screen_boot_test", failure, transcript)

    h = BootedHandset(build, "charging-off-")
    try:
        pictures = {"frame%d" % i: decoded(build, h.work, "frame%d" % i) for i in (0, 7)}
        h.start(300, ["--charger-start"])
        end = time.time() + 120
        while time.time() < end and not shown(h.screenshot(), pictures):
            time.sleep(0.5)
        transcript.append("usb cable out -> " + h.control("usb cable out"))
        try:
            code = h.process.wait(60)
        except subprocess.TimeoutExpired:
            code = None
        transcript.append("the run ended with %s" % code)
        log = open(h.logpath, "rb").read()
        if code != POWER_OFF:
            failure = "the handset did not switch off when the cable was pulled"
        elif JAVA in log:
            failure = "the Java platform started"
    finally:
        h.stop(failure)
    return verdict("charging_screen_boot_test", failure, transcript)


if __name__ == "__main__":
    sys.exit(main())
