#!/usr/bin/env python3
"""Sound a person can hear on the booted image, as the audio model's playback WAV holds it:
"audio playback FILE" makes the file at once (a WAV of no frames) and refuses a path that cannot
be written; a held '5' sounds its DTMF pair (770 and 1336 Hz) as the key sounds that the
platform's start turns on; a Java program's tone (ToneOnImage, the only application, on the
select key, which has no DTMF tone) sounds at 1000 Hz. The parts of the file are told apart by
the codec's count of played frames after each sound, and each part's tones by their power
(Goertzel) against the other DTMF frequencies.

usage: sound_boot_test.py BUILD CLASSES"""
import math
import os
import re
import sys
import time
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from booted_handset import BootedHandset, verdict  # noqa: E402

BUILD, CLASSES = sys.argv[1], sys.argv[2]
DTMF = (697, 770, 852, 941, 1209, 1336, 1477, 1633)


def power(samples, rate, hz):
    """The samples' power at hz (Goertzel), per sample."""
    k = 2 * math.cos(2 * math.pi * hz / rate)
    s1 = s2 = 0.0
    for x in samples:
        s1, s2 = x + k * s1 - s2, s1
    return (s1 * s1 + s2 * s2 - k * s1 * s2) / max(len(samples), 1)


def loudest(samples, rate, candidates):
    """The candidates by their power in the samples, loudest first."""
    return sorted(candidates, key=lambda hz: -power(samples, rate, hz))


def main():
    h = BootedHandset(BUILD, "sound-boot-")
    h.put_app("tones", CLASSES, "ToneOnImage")
    wav = os.path.join(h.work, "played.wav")
    failure, transcript = None, []

    def state():
        got = h.control("audio state")
        m = re.search(r" played=(\d+) ", got)
        return got, int(m.group(1)) if m else -1

    def settled(seconds, above):
        """The played count once it is above `above` and stays for 0.6 s, within seconds;
        None otherwise (the codec took nothing, or never stopped)."""
        end, last, same = time.time() + seconds, -1, 0
        while time.time() < end:
            got, n = state()
            same = same + 1 if n == last else 0
            last = n
            if n > above and same >= 3:
                transcript.append("audio state -> " + got)
                return n
            time.sleep(0.2)
        transcript.append("audio state -> " + state()[0])
        return None

    h.start(200)
    try:
        if not h.wait_log(b"tone: ready", 120):
            failure = "the tone program did not start"
        if not failure:
            got = h.control("audio playback " + wav)
            transcript.append("audio playback FILE -> " + got)
            exists = os.path.exists(wav)
            frames = wave.open(wav).getnframes() if exists else -1
            if got != "ok" or frames != 0:
                failure = "the playback file was not made at once: %s, frames %d" % (got, frames)
        if not failure:
            got = h.control("audio playback /nonexistent-dir/x.wav")
            transcript.append("audio playback /nonexistent-dir/x.wav -> " + got)
            if not got.startswith("error") or "No such file or directory" not in got:
                failure = "an unwritable playback path was taken: " + got
        if not failure:
            h.control("key press 5")
            n1 = None
            end = time.time() + 30
            while time.time() < end and state()[1] <= 0:  # the tone plays while the key is held
                time.sleep(0.1)
            time.sleep(0.5)
            h.control("key release 5")
            n1 = settled(30, 0)
            if not n1:
                failure = "the key's sound never reached the codec"
        if not failure:
            h.control("key 0xE0A5")
            if not h.wait_log(b"tone: 1000 Hz started", 30):
                failure = "the program's tone did not start"
            n2 = settled(30, n1) if not failure else None
            if not failure and not n2:
                failure = "the program's tone never reached the codec"
        if not failure:
            h.control("audio playback none")
            w = wave.open(wav)
            rate, channels, total = w.getframerate(), w.getnchannels(), w.getnframes()
            raw = w.readframes(total)
            left = [int.from_bytes(raw[i:i + 2], "little", signed=True)
                    for i in range(0, len(raw), 2 * channels)]
            transcript.append("played.wav: %d frames at %d Hz, key part %d, tone part %d" % (
                total, rate, n1, n2 - n1))
            if total != n2:
                failure = "the file holds %d frames, the codec played %d" % (total, n2)
            else:
                key = loudest(left[:n1], rate, DTMF)[:2]
                tone = loudest(left[n1:n2], rate, DTMF + (1000,))[0]
                transcript.append("loudest in the key's part %s, in the tone's %s" % (key, tone))
                if sorted(key) != [770, 1336]:
                    failure = "the key '5' sounds %s, not its DTMF pair 770 and 1336 Hz" % key
                elif tone != 1000:
                    failure = "the program's tone sounds at %s Hz, not 1000" % tone
    finally:
        h.stop(failure)
    return verdict("sound_boot_test", failure, transcript)


if __name__ == "__main__":
    sys.exit(main())
