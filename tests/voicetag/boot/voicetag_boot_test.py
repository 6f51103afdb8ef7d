#!/usr/bin/env python3
"""Voice tags on the booted image: an application archive with one application (the class
VoiceOnImage) trains two words that espeak-ng speaks, written to the audio model's capture WAV
before each listening run, and matches third utterances of them, faster or slower, higher or
lower; an unknown word, silence and a
deleted tag are refused; the raw capture of a 1 kHz tone is played back into the playback WAV at
the voice rate.

usage: voicetag_boot_test.py BUILD CLASSES_DIR"""
import os
import re
import subprocess
import sys
import time
import wave

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from booted_handset import BootedHandset  # noqa: E402

BUILD, CLASSES = sys.argv[1], sys.argv[2]

# Spoken words (text, words a minute, pitch, level), and a buzz no tag was trained on, between
# half a second of silence before and one and a half after.
SPOKEN = {
    "a1": ("telephone", 150, 45, 0.9), "a2": ("telephone", 170, 55, 0.7),
    "a3": ("telephone", 160, 50, 0.8),
    "b1": ("music", 150, 45, 0.9), "b2": ("music", 170, 55, 0.7), "b3": ("music", 160, 50, 0.8),
}
BUZZ = "synth 0.60 square 200 sine mix 3000-3200 fade 0.05 0.60 0.05 vol 0.30"


def make_wavs(work):
    paths = {}
    for name, (text, speed, pitch, level) in SPOKEN.items():
        path = os.path.join(work, name + ".wav")
        spoken = subprocess.run(["espeak-ng", "--stdout", "-s", str(speed), "-p", str(pitch), text],
                                check=True, capture_output=True).stdout
        subprocess.run(["sox", "-t", "wav", "-", "-r", "8000", "-b", "16", "-c", "1", path,
                        "vol", str(level), "pad", "0.5", "1.5"], input=spoken, check=True)
        paths[name] = path
    paths["c1"] = os.path.join(work, "c1.wav")
    subprocess.check_call(["sox", "-n", "-r", "8000", "-b", "16", "-c", "1", paths["c1"]]
                          + BUZZ.split() + ["pad", "0.5", "1.5"])
    paths["silence"] = "silence"
    paths["tone"] = os.path.join(work, "tone.wav")
    subprocess.check_call(["sox", "-n", "-r", "8000", "-b", "16", "-c", "1", paths["tone"],
                           "synth", "10", "sine", "1000", "vol", "0.5"])
    return paths


def main():
    phone = BootedHandset(BUILD, "voicetag-boot-")
    failures = []
    try:
        wavs = make_wavs(phone.work)
        phone.put_app("voice", CLASSES, "VoiceOnImage")
        out = os.path.join(phone.work, "playback.wav")
        phone.start(400)
        seen, end = 0, time.time() + 330
        while time.time() < end:
            text = open(phone.logpath, "rb").read().decode(errors="replace")
            cues = re.findall(r"voice: listen (\S+)", text)
            for name in cues[seen:]:
                if name == "tone":  # the playback that follows is recorded from its start
                    phone.control("audio playback " + out)
                got = phone.control("audio capture " + wavs[name])
                if got != "ok":
                    failures.append(f"audio capture {name}: {got!r}")
            seen = len(cues)
            if "voice: done" in text:
                break
            time.sleep(0.2)
        phone.control("audio playback none")
        text = open(phone.logpath, "rb").read().decode(errors="replace")
        for want in ("voice: open true false", "voice: not the owner true true",
                     "voice: match silence IOException too soft",
                     "voice: match a1 IOException no matches were found",
                     "voice: train mixed IOException voice recordings too dissimilar",
                     "voice: dissimilar refused", "voice: train alpha 183", "voice: add alpha true",
                     "voice: train bravo 183", "voice: add bravo true",
                     "voice: match a3 alpha", "voice: match b3 bravo",
                     "voice: match c1 IOException no matches were found",
                     "voice: replace alpha true", "voice: short template false",
                     "voice: long name false", "voice: delete bravo true false",
                     "voice: capture true true", "voice: reopened true", "voice: done",
                     "VoiceTag: Successfully added voicetag alpha",
                     "VoiceTag: Error -- unable to delete voicetag bravo"):
            if want not in text:
                failures.append(f"no {want!r}")
        if text.count("voice: match b3 ") != 2 or \
                "voice: match b3 IOException no matches were found" not in text:
            failures.append("the deleted tag still matched")
        if not failures:
            with wave.open(out) as w:
                rate, channels = w.getframerate(), w.getnchannels()
                d = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(float)
            x = d[0::channels]
            loud = np.nonzero(np.abs(x) > 2000)[0]
            if rate != 8000 or len(loud) == 0:
                failures.append(f"playback at {rate} Hz with {len(loud)} loud samples")
            else:
                body = x[loud[0]:loud[-1] + 1]
                seconds = len(body) / rate
                spectrum = np.abs(np.fft.rfft(body * np.hanning(len(body))))
                peak = np.argmax(spectrum) * rate / len(body)
                print(f"playback: {seconds:.2f} s of tone, peak {peak:.1f} Hz")
                # 64000 bytes are 32000 samples: 4 s at 8 kHz.
                if abs(seconds - 4.0) > 0.1 or abs(peak - 1000) > 5:
                    failures.append(f"played {seconds:.2f} s peaking at {peak:.1f} Hz")
    finally:
        phone.stop(bool(failures), tail=5000)
    for f in failures:
        print("FAIL", f)
    print("ok" if not failures else f"{len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
