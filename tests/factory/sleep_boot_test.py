#!/usr/bin/env python3
"""The Self Test's "Power Management" -> "Sleep" on the booted system image, woken by keys of the
keypad model: while the handset sleeps the backlight and the keypad light are off and it stays
asleep (the log does not fill with wake-ups); a key press wakes it, both lights come back within
10 s and the power menu is shown again; a second sleep is woken by another key the same way.

usage: sleep_boot_test.py BUILD"""
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from booted_handset import BootedHandset, build_argument, verdict  # noqa: E402
from dialog_keys import SELF_TEST  # noqa: E402
from selftest_lights_boot_test import DOWN, SELECT, Screens, hold_for_self_test  # noqa: E402

WOKE = b"Woke up due to RTC interrupt"
ASLEEP = {"backlight": "off", "keypad": "0"}
AWAKE = {"backlight": "on", "keypad": "1"}


def wakeups(h):
    return open(h.logpath, "rb").read().count(WOKE)


def matches(state, want):
    return all(state.get(k) == v for k, v in want.items())


def sleep_and_wake(s, wake_key):
    """From the power menu with "Sleep" chosen: None, or what failed."""
    s.key(SELECT, 0.2)
    end = time.time() + 10
    while time.time() < end and not matches(s.lights(), ASLEEP):
        time.sleep(0.2)
    asleep = s.lights()
    before = wakeups(s.h)
    time.sleep(3)
    woke = wakeups(s.h) - before
    s.transcript.append("asleep: %r; wake-ups in 3 s: %d" % (asleep, woke))
    if not matches(asleep, ASLEEP):
        return "the lights did not go off: %r" % asleep
    if woke > 3:
        return "the handset did not stay asleep: %d wake-ups in 3 s" % woke
    # The lights stay off while it sleeps.
    if not matches(s.lights(), ASLEEP):
        return "the lights came on without a key: %r" % s.lights()
    s.key(wake_key, 0.1)
    end = time.time() + 10
    while time.time() < end and not matches(s.lights(), AWAKE):
        time.sleep(0.2)
    awake = s.lights()
    s.transcript.append("after key %s: %r" % (wake_key, awake))
    if not matches(awake, AWAKE) or awake.get("backlight_level") in (None, "0"):
        return "key %s did not bring the lights back: %r" % (wake_key, awake)
    screen = s.wait_text(r"^\s*Sleep\s*$", 10, 6)
    if not screen:
        return "no power menu after the wake-up: %r" % [l for l in s.lines() if l.strip()]
    return None


def main():
    build = build_argument(__doc__)
    failure, transcript = None, []
    h = BootedHandset(build, "sleep-boot-")
    try:
        h.start(400)
        s = Screens(h, transcript)
        if not hold_for_self_test(h, b"Starting autotest detect"):
            failure = "the start-up did not reach the factory step"
        if not failure and not s.wait_text(r"Self Test", 60):
            failure = "no Self Test menu: %r" % [l for l in s.lines() if l.strip()]
        if not failure:
            s.choose(8, SELF_TEST)  # "Power Management"
            time.sleep(0.5)
            before = s.lights()
            transcript.append("power menu: %r" % before)
            if not matches(before, AWAKE):
                failure = "the lights before the sleep: %r" % before
        if not failure:
            s.key(DOWN, 0.3)  # "Sleep"
            for wake_key in ("5", "#"):
                time.sleep(3)  # no suspend within 2.5 s of the last resume
                failure = sleep_and_wake(s, wake_key)
                if failure:
                    break
    finally:
        h.stop(failure)
    return verdict("sleep_boot_test", failure, transcript)


if __name__ == "__main__":
    sys.exit(main())
