#!/usr/bin/env python3
"""Keys pressed with ./handset key (through the running handset's control socket and its keypad
matrix) on the booted image, as a Java key listener on the platform's input thread reads them: a short press of a digit
gives its press and release; a digit held past the long-press time gives its long code 0xE0xx
between them; the right soft key and the escape key are remapped by the queue's own pairs; an
escape key's press waits for its release; an arrow key held repeats.

usage: keys_boot_test.py ROOT BUILD CLASSES_DIR"""
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from booted_handset import BootedHandset, verdict  # noqa: E402

ROOT, BUILD, CLASSES = sys.argv[1], sys.argv[2], sys.argv[3]
EVENT = re.compile(rb"keys: (\d+) code (0x[0-9a-f]+) char (0x[0-9a-f]+) timed (\w+) remapped (0x[0-9a-f]+)")


def event(kind, char, remapped=None):
    """A key event as the listener prints it: the key layer posts the character as the key code
    too, and a remap pair only changes the key code."""
    return (kind, char, char, "true", remapped or char)


# (./handset key arguments, the events the listener reads, in order)
PRESSES = [
    ("5", [event(401, 0x35), event(402, 0x35)]),
    ("5 --hold 1.3s", [event(401, 0x35), event(401, 0xE025), event(402, 0xE025), event(402, 0x35)]),
    ("0xE0C4", [event(401, 0xE0C4, 0xE044), event(402, 0xE0C4, 0xE044)]),
    ("0xE0A7 --hold 100ms", [event(401, 0xE0A7, 0x1B), event(402, 0xE0A7, 0x1B)]),
]


def key(h, args):
    """./handset key with args on the handset h; its output."""
    env = dict(os.environ, HANDSET_CONTROL=h.sock, HANDSET_CONTROL_WAIT="30")
    r = subprocess.run([os.path.join(ROOT, "handset"), "key"] + args.split(), env=env,
                       capture_output=True, text=True, timeout=60)
    return (r.stdout + r.stderr).strip() + ("" if r.returncode == 0 else f" (exit {r.returncode})")


def read_events(h, start):
    text = open(h.logpath, "rb").read()[start:]
    return [(int(m[1]), int(m[2], 16), int(m[3], 16), m[4].decode(), int(m[5], 16))
            for m in EVENT.finditer(text)]


def wait_events(h, start, count, seconds, until_release=False):
    """The events from the log offset start once count of them (and with until_release, a
    release) came, and half a second more in which nothing else may follow."""
    end = time.time() + seconds
    while time.time() < end:
        got = read_events(h, start)
        if len(got) >= count and (not until_release or got[-1][0] == 402):
            time.sleep(0.5)
            return read_events(h, start)
        time.sleep(0.1)
    return read_events(h, start)


def show(events):
    return [f"{k} code {c:#x} char {ch:#x} timed {t} remapped {r:#x}" for k, c, ch, t, r in events]


def main():
    h = BootedHandset(BUILD, "keys-boot-")
    h.put_app("keys", CLASSES, "KeysOnImage", also=["KeysOnImage$1"])
    h.start(300)
    failure, transcript = None, []
    try:
        if not h.wait_log(b"keys: listening, 19 remap pairs, first 0xe0c1 to 0xe041", 120):
            failure = "the listener did not start with the keypad's 19 remap pairs"
        for line, want in PRESSES:
            if failure:
                break
            start = os.path.getsize(h.logpath)
            got = key(h, line)
            transcript.append(f"./handset key {line} -> {got}")
            events = wait_events(h, start, len(want), 30)
            transcript += ["  " + e for e in show(events)]
            if events != want:
                failure = f"key {line}: {show(events)}, want {show(want)}"
        if not failure:
            # An arrow key held 1.5 s: its press, repeats every 150 ms after the first 400 ms, and
            # its release (how many repeats depends on the host's timing).
            start = os.path.getsize(h.logpath)
            transcript.append("./handset key 0xE0B2 --hold 1500ms -> " + key(h, "0xE0B2 --hold 1500ms"))
            events = wait_events(h, start, 4, 30, until_release=True)
            transcript += ["  " + e for e in show(events)]
            kinds = [e[0] for e in events]
            if (len(events) < 4 or kinds[0] != 401 or kinds[-1] != 402
                    or set(kinds[1:-1]) != {403} or any(e[2] != 0xE0B2 for e in events)):
                failure = f"arrow key held: {show(events)}"
    finally:
        h.stop(failure)
    return verdict("keys_boot_test", failure, transcript)


if __name__ == "__main__":
    sys.exit(main())
