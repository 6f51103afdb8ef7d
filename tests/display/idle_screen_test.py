#!/usr/bin/env python3
"""The default image's idle screen, as ./handset screenshot takes it, against what the test
computes from the screen's layout: the bar with the battery filled to the level the battery
monitor reported, the clock in its band, the card line that follows the card through the
control socket. A digit pressed with ./handset key reaches the idle screen's key listener; the
card's removal and insertion reach Java as hard-drive states 0, then 1 and 2. A short message
handed to the modem model reaches the SMS layer and leaves the modem's store. Each look at the
screen waits until it shows what is expected (screenshot after screenshot, up to a deadline)."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from console_model import read_png  # noqa: E402

ROOT, BUILD = sys.argv[1], sys.argv[2]
HANDSET = os.path.join(ROOT, "handset")
BACKGROUND, BAR, WHITE = (8, 8, 8), (0, 0, 132), (255, 255, 255)
failures = []


def check(what, ok, detail=""):
    if not ok:
        failures.append(what)
        print("FAIL:", what, detail)


def handset(env, *args):
    return subprocess.run([HANDSET] + list(args), env=env, capture_output=True, text=True,
                          timeout=60)


def wait_log(path, pattern, seconds=120, start=0):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        text = open(path, "rb").read()  # offsets in bytes, as the callers count them
        m = re.compile(pattern.encode()).search(text, start)
        if m:
            return m
        time.sleep(0.2)
    return None


def screen(env, path):
    p = handset(env, "screenshot", path)
    if p.returncode != 0:
        return None
    w, h, rows = read_png(path)

    def pixel(x, y):
        return tuple(rows[y][x * 3:x * 3 + 3])
    return w, h, pixel


def await_screen(env, path, faults, seconds=60):
    """Screenshots one after another until faults(pixel) finds none in one, or seconds have
    passed (what the screen shows, not a time, ends the wait): the last shot, or None when none
    could be taken, and the faults it had."""
    end = time.monotonic() + seconds
    while True:
        shot = screen(env, path)
        found = faults(shot[2]) if shot else ["no screenshot"]
        if not found or time.monotonic() >= end:
            return shot, found
        time.sleep(0.2)


def region(pixel, x0, y0, x1, y1):
    return {pixel(x, y) for y in range(y0, y1) for x in range(x0, x1)}


def rightmost_white(pixel, y0, y1, width):
    xs = [x for y in range(y0, y1) for x in range(width) if pixel(x, y) == WHITE]
    return max(xs) if xs else -1


def main():
    work = tempfile.mkdtemp(prefix="idle-screen-")
    for name in ("nand.img", "sd.img"):
        shutil.copy(os.path.join(BUILD, "images", name), os.path.join(work, name))
    env = dict(os.environ, HANDSET_CONTROL=os.path.join(work, "control.sock"),
               HANDSET_CONTROL_WAIT="30")
    logpath = os.path.join(work, "log")
    log = open(logpath, "wb")
    p = subprocess.Popen([os.path.join(BUILD, "bin", "jcrvl"), "--nand", os.path.join(work, "nand.img"),
                          "--sd", os.path.join(work, "sd.img"), "--limit", "250"],
                         stdout=log, stderr=log, stdin=subprocess.DEVNULL, env=env)
    try:
        shown = wait_log(logpath, r"idle: screen shown")
        power = wait_log(logpath, r"power event: source (\d) battery \S+ (\d+)%")
        check("the idle screen starts and the battery reports", shown and power)
        if not (shown and power):
            return
        level, charger = int(power.group(2)), power.group(1) == b"2"
        fill = level * 28 // 100
        want = (0, 255, 0) if charger else WHITE
        # What the idle screen must show, each a name and a test of the pixels; the screen is
        # taken again until all hold (the next redraw shows the reported level).
        expected = [
            ("the bar beside the operator line", lambda px: region(px, 80, 0, 138, 20) == {BAR}),
            ("the operator line is drawn", lambda px: WHITE in region(px, 4, 6, 64, 13)),
            ("the battery's outline", lambda px: region(px, 140, 5, 172, 6) == {WHITE} and
             region(px, 171, 5, 172, 15) == {WHITE}),
            ("the battery filled to %d%%" % level, lambda px:
             (fill == 0 or region(px, 142, 7, 142 + fill, 13) == {want}) and
             region(px, 142 + fill, 7, 170, 13) == {BAR}),
            ("the background above and below the clock", lambda px:
             region(px, 0, 20, 176, 64) == {BACKGROUND} and
             region(px, 0, 96, 176, 200) == {BACKGROUND}),
            ("the clock in its band, centred", lambda px: WHITE in region(px, 28, 66, 148, 94) and
             region(px, 0, 66, 28, 94) == {BACKGROUND} and
             region(px, 148, 66, 176, 94) == {BACKGROUND}),
            # "SD CARD: READY": its last glyph's rightmost dot; "SD CARD: NONE" after the removal.
            ("the card line says ready",
             lambda px: rightmost_white(px, 204, 211, 176) == 4 + 13 * 6 + 4),
        ]
        shot, found = await_screen(env, os.path.join(work, "idle.png"),
                                   lambda px: [name for name, ok in expected if not ok(px)])
        check("a screenshot", shot is not None)
        if shot is None:
            return
        w, h, pixel = shot
        check("the screen's size", (w, h) == (176, 220), repr((w, h)))
        for name in found:
            check(name, False, repr(region(pixel, 142, 7, 170, 13)) if "battery" in name else "")

        # The operator line asked of the modem (the model's network is "Model Net"): its last
        # glyph's rightmost dot left of the battery, where "NO SERVICE" would end further right.
        check("the modem's operator reaches the idle screen",
              wait_log(logpath, r"idle: operator Model Net", 60) is not None)

        def operator_end(px):
            return max([x for x in range(0, 138) for y in range(6, 13) if px(x, y) == WHITE] or [-1])
        shot, found = await_screen(env, os.path.join(work, "operator.png"),
                                   lambda px: [] if operator_end(px) == 4 + 8 * 6 + 4 else ["end"])
        check("the operator line says MODEL NET", not found,
              repr(operator_end(shot[2]) if shot else None))

        # A short message the modem received (./handset control modem sms HEX: a 7-bit
        # SMS-DELIVER of "a" from 1234) reaches the browser suite's SMS layer through the
        # handset's receiver, and leaves the modem's store.
        at = len(open(logpath, "rb").read())
        sms = handset(env, "control", "modem", "sms", "0404812143000062107261924540016131")
        check("the modem takes the message", sms.stdout.startswith("ok "), sms.stdout + sms.stderr)
        arrived = wait_log(logpath, r"sms: (\d+) octets to the SMS layer, answer (-?\d+)", 60, at)
        check("the message reaches the SMS layer whole", arrived is not None and
              arrived.group(1) == b"17", repr(arrived.group(0) if arrived else None))
        stored = None
        for _ in range(100):
            stored = handset(env, "control", "modem", "at").stdout
            if "stored=0" in stored:
                break
            time.sleep(0.2)
        check("the handset deletes it from the modem's store", "stored=0" in (stored or ""), stored)

        at = len(open(logpath, "rb").read())
        handset(env, "key", "5")
        check("a digit reaches the key listener",
              wait_log(logpath, r"idle: key 0x35 ignored", 30, at) is not None)

        at = len(open(logpath, "rb").read())
        check("sd remove", handset(env, "control", "sd", "remove").returncode == 0)
        check("the removal reaches Java as state 0",
              wait_log(logpath, r"device event: HD 0", 60, at) is not None)
        shot, found = await_screen(
            env, os.path.join(work, "removed.png"),
            lambda px: [] if rightmost_white(px, 204, 211, 176) == 4 + 12 * 6 + 4 else ["ready"])
        check("the card line says none", not found)
        at = len(open(logpath, "rb").read())
        check("sd insert", handset(env, "control", "sd", "insert", os.path.join(work, "sd.img")).returncode == 0)
        states = wait_log(logpath, r"device event: HD 1\r?\n(?:.*\n)*?device event: HD 2", 60, at)
        check("the insertion reaches Java as states 1 and 2 in order", states is not None,
              open(logpath, errors="replace").read()[at:][-2000:])
    finally:
        p.kill()
        p.wait()
        if failures:
            print(open(logpath, errors="replace").read()[-4000:])
        shutil.rmtree(work, ignore_errors=True)
    print("idle_screen_test:", "FAIL: " + ", ".join(failures) if failures else "passed")


if __name__ == "__main__":
    main()
    sys.exit(1 if failures else 0)
