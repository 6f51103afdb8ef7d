#!/usr/bin/env python3
"""The Self Test screens whose outcome is outside the LCD, on the booted system image: the lights
and the vibrator read back from the board models ("lights state" on the control socket), the
modem model's AT state, the infrared air and the audio model's output.
- "LEDs": each of the six toggles lights or darkens its own light and only it, the second
  press undoes the first, and leaving puts everything back.
- "GSM": "Verify SIM card" shows "Sim Card OK" after the modem took its four AT commands, and
  a call's "Hangup" row shows while the modem hangs up.
- "Bluetooth": without a running Bluetooth service (the development image) the chip test says
  "Test FAIL"; on a flash in factory mode, where the service runs, it fails with nobody on the
  air and passes once the chip model's air holds a device.
- "Burn": one whole iteration, in which the LED pass lights every light at once and puts them
  back, the sound pass plays on the speaker and the IrDA pass sends its eleven test frames;
  then a key ends the second iteration.
- "Power Management" -> "Sleep" (last): the backlight goes dark while the system sleeps.

usage: selftest_lights_boot_test.py BUILD"""
import array
import os
import re
import select
import socket
import subprocess
import sys
import threading
import time
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from booted_handset import BootedHandset, build_argument, verdict  # noqa: E402
from dialog_keys import GSM, LEDS, SELF_TEST, DialogKeys  # noqa: E402
from screen_text import ScreenText  # noqa: E402
from sir_air import sir_frames  # noqa: E402

DOWN, SELECT, END = "0xE0B3", "0xE0B5", "0xE0A7"
TEST_FRAME = bytes(range(0xA5, 0xB1))
# The LED menu's toggles: the field of "lights state" each one moves, after the first press
# and after the second.
TOGGLES = [("backlight", "off", "on"), ("keypad", "0", "1"), ("led", "green", "off"),
           ("led", "red", "off"), ("vibrator", "on", "off"), ("flash", "1", "0")]
PUT_BACK = {"backlight": "on", "backlight_level": "250", "keypad": "0", "flash": "0",
            "vibrator": "off", "led": "off"}
ALL_ON = {"backlight": "off", "keypad": "0", "led": "red", "vibrator": "on", "flash": "1"}


def fields(reply):
    return dict(w.split("=", 1) for w in reply.split()[1:] if "=" in w)


def loud_samples(path):
    """Of the audio model's WAV file, read while the sound pass plays: the samples above
    1000."""
    try:
        with wave.open(path) as w:
            samples = array.array("h", w.readframes(w.getnframes()))
    except (OSError, EOFError, wave.Error):
        return 0
    return sum(1 for s in samples if abs(s) > 1000)


class Screens:
    """Keys in, screen text and model state out."""

    def __init__(self, h, transcript):
        self.h, self.transcript, self.text = h, transcript, ScreenText()
        self.dialog = DialogKeys(h, self.text)

    def lines(self):
        path = self.h.screenshot()
        got = self.text.lines(path)
        os.unlink(path)
        return got

    def key(self, code, pause=0.25):
        self.h.key(code, pause)

    def choose(self, index, choices):
        self.dialog.choose(index, choices)

    def wait_text(self, pattern, seconds, row=None):
        """The first screen (as lines) on which the row, or any row, matches; else None."""
        end = time.time() + seconds
        while time.time() < end:
            lines = self.lines()
            rows = [lines[row] if row < len(lines) else ""] if row is not None else lines
            if any(re.search(pattern, r) for r in rows):
                return lines
            time.sleep(0.1)
        return None

    def lights(self):
        return fields(self.h.control("lights state"))


def hold_for_self_test(h, marker):
    return h.hold_keys(("0xE0C1", "#"), marker)


def led_menu(s):
    s.choose(4, SELF_TEST)
    before = s.lights()
    s.transcript.append("lights at the LED menu: %r" % before)
    prev = before
    for i, (field, first, second) in enumerate(TOGGLES):
        for press, want in ((1, first), (2, second)):
            s.choose(i, LEDS)
            got = s.lights()
            s.transcript.append("toggle %d press %d: %s=%s" % (i, press, field, got.get(field)))
            if got.get(field) != want:
                return "toggle %d, press %d: %s is %r, not %r (%r)" % (
                    i, press, field, got.get(field), want, got)
            # Only the toggle's own light moved (the LED's two toggles share one field).
            def others(state):
                return {k: v for k, v in state.items() if k not in (field, "backlight_level")}
            if others(got) != others(prev):
                return "toggle %d moved other lights: %r, before %r" % (i, got, prev)
        prev = got
    s.choose(0, LEDS)  # the backlight off, then left that way ...
    s.choose(4, LEDS)  # ... and the vibrator on
    s.choose(6, LEDS)  # "Back to Self-test Menu" puts everything back
    got = s.lights()
    s.transcript.append("after the LED menu: %r" % got)
    wrong = {k: got.get(k) for k, v in PUT_BACK.items() if got.get(k) != v}
    return "not put back on leaving: %r" % wrong if wrong else None


def power_sleep(s):
    """Last, as the handset is left asleep (sleep_boot_test wakes it with keys)."""
    s.choose(8, SELF_TEST)
    time.sleep(0.5)
    awake = s.lights()
    screen = s.lines()
    if screen[6].strip() != "Sleep":
        return "the power menu's second item reads %r" % screen[6]
    s.key(DOWN, 0.3)
    s.key(SELECT, 0.2)
    time.sleep(2.5)  # the 1 s wait, then the levels and the sleep
    asleep = s.lights()
    s.transcript.append("power menu awake: %r; asleep: %r" % (awake, asleep))
    # (The LED menu and the burn-in left the keypad light off already.)
    if awake.get("backlight") != "on" or asleep.get("backlight") != "off" or \
            asleep.get("keypad") != "0":
        return "the lights before the sleep %r, while asleep %r" % (awake, asleep)
    return None


def gsm_screens(s):
    s.choose(9, SELF_TEST)
    lines_before = int(re.search(r"lines=(\d+)", s.h.control("modem at")).group(1))
    s.choose(0, GSM)  # "Verify SIM card"
    screen = s.wait_text(r"Sim Card OK", 6, 12)
    state = s.h.control("modem at")
    s.transcript.append("verify sim: %r; modem %s" % (screen and screen[12].strip(), state))
    if not screen or screen[10].strip() != "Checking SIM ...":
        return "no \"Sim Card OK\" under \"Checking SIM ...\": %r" % (screen or s.lines())
    lines = int(re.search(r"lines=(\d+)", state).group(1))
    if lines - lines_before != 4 or "cfun=1" not in state or "cmee=2" not in state:
        return "the modem took %d lines (ATE, CMEE, CFUN, ATH expected): %s" % (
            lines - lines_before, state)
    time.sleep(1.5)
    s.choose(1, GSM)  # "Make a Call"
    if not s.wait_text(r"Dial and Send", 20, 10):
        return "no dial screen"
    time.sleep(1)
    for code in ("4", "2", "0xE0A6"):
        s.key(code, 0.5)
    if "call=1" not in s.h.control("modem at"):
        return "no call: " + s.h.control("modem at")
    s.h.control("key " + END)
    screen = s.wait_text(r"Hangup", 3, 13)
    state = s.h.control("modem at")
    s.transcript.append("end: %r; modem %s" % (screen and screen[12:14], state))
    if not screen or screen[12].strip() != "Calling 42":
        return "no \"Hangup\" row under the call: %r" % (screen or s.lines())
    time.sleep(1.5)
    if "call=0" not in s.h.control("modem at"):
        return "not hung up: " + s.h.control("modem at")
    s.choose(3, GSM)  # "Return"
    return None


def bluetooth_result(s, want):
    s.choose(3, SELF_TEST)
    screen = s.wait_text(r"Test (PASS|FAIL)", 45)
    got = [l.strip() for l in screen or s.lines() if l.strip()]
    s.transcript.append("bluetooth: %r" % got)
    if not screen or "Bluetooth Results" not in got or want not in got:
        return "the chip test's message, %r expected: %r" % (want, got)
    s.key(SELECT, 1.0)
    return None


def burn_in(s):
    h = s.h
    srv = socket.socket()
    srv.bind(("127.0.0.1", 0))
    srv.listen(1)
    srv.settimeout(10)
    h.control("irda air tcp:%d" % srv.getsockname()[1])
    air = srv.accept()[0]
    heard, stop = bytearray(), threading.Event()

    def listen():
        while not stop.is_set():
            if select.select([air], [], [], 0.2)[0]:
                chunk = air.recv(4096)
                if not chunk:
                    break
                heard.extend(chunk)

    listener = threading.Thread(target=listen)
    listener.start()
    wav = os.path.join(h.work, "burn.wav")
    h.control("audio playback " + wav)
    h.control("audio capture tone 1000 8000")  # what the pass records and plays back
    loud = 0
    try:
        s.choose(10, SELF_TEST)
        all_on, put_back, end = None, None, time.time() + 240
        while time.time() < end:
            got = s.lights()
            if not all_on and all(got.get(k) == v for k, v in ALL_ON.items()):
                all_on = got
            elif all_on and not put_back and all(got.get(k) == v for k, v in PUT_BACK.items()):
                put_back = got
            loud = max(loud, loud_samples(wav))
            screen = s.lines()
            if len(screen) > 7 and screen[6].strip() == "Iteration: 2":
                second = screen[7].strip()
                break
            time.sleep(0.2)
        else:
            return "no second iteration: %r" % [l for l in s.lines() if l]
        s.transcript.append("burn LED pass: all on %r, then %r" % (all_on, put_back))
        s.transcript.append("burn second iteration: %r" % second)
        if not all_on or not put_back:
            return "the LED pass: all lit %r, put back %r" % (all_on, put_back)
        if second != "Tests run: 6":
            return "after the first iteration: %r" % second
        # A stop during the iteration's first 3 s starts no further test; later, the display
        # test runs to its stop.
        s.key("0", 1.0)
        done = s.wait_text(r"Burn Test Complete", 15, 1)
        rows = [done[r].strip() for r in (6, 7)] if done else None
        s.transcript.append("burn done: %r" % rows)
        if rows not in (["Iterations: 2", "Tests run: 6"], ["Iterations: 2", "Tests run: 7"]):
            return "the burn-in's last screen: %r" % [l for l in (done or s.lines()) if l]
    finally:
        stop.set()
        listener.join()
        air.close()
        srv.close()
        h.control("audio playback none")
    frames = sir_frames(heard)
    s.transcript.append("burn IrDA pass: %d frames; sound pass: %d loud samples" %
                        (len(frames), loud))
    if frames != [(TEST_FRAME, True)] * 11:
        return "the IrDA pass sent %r" % frames[:3]
    if loud < 8000:
        return "the sound pass played %d loud samples" % loud
    s.key("0", 1.0)
    return None


def main():
    build = build_argument(__doc__)
    failure, transcript = None, []

    # The development image: run mode 0, the Bluetooth UART given to the autotest.
    h = BootedHandset(build, "selftest-lights-")
    try:
        h.start(900)
        s = Screens(h, transcript)
        if not hold_for_self_test(h, b"Starting autotest detect"):
            failure = "the start-up did not reach the factory step"
        for step in (led_menu, gsm_screens, lambda s: bluetooth_result(s, "Test FAIL"),
                     burn_in, power_sleep):
            if failure:
                break
            failure = step(s)
    finally:
        h.stop(failure)
    if failure:
        return verdict("selftest_lights_boot_test", failure, transcript)

    # A flash in factory mode: the Bluetooth service runs beside the Self Test.
    h = BootedHandset(build, "selftest-bt-")
    ffs = os.path.join(h.work, "factory.ffs")
    subprocess.check_call([os.path.join(build, "bin", "modemfw"), "ffs", ffs, "65536"])
    h.put("/gsm/factory.ffs", ffs)
    try:
        h.start(400)
        s = Screens(h, transcript)
        if not hold_for_self_test(h, b"ffs_mountall"):
            failure = "the start-up did not go on"
        if not failure and not s.wait_text(r"Self Test", 60):
            failure = "no Self Test menu: %r" % [l for l in s.lines() if l]
        if not failure:
            failure = bluetooth_result(s, "Test FAIL")
        if not failure:
            transcript.append("bt remote add -> " +
                              h.control("bt remote add 00:11:22:33:44:55 Alpha 0x5A020C"))
            failure = bluetooth_result(s, "Test PASS")
    finally:
        h.stop(failure)
    return verdict("selftest_lights_boot_test", failure, transcript)


if __name__ == "__main__":
    sys.exit(main())
