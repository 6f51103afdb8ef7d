#!/usr/bin/env python3
"""The player and recorder natives on the booted image: an application (the class MediaOnImage)
plays a 1 kHz WAV that sox made from the card, once from the start and once from a media time set
before starting, each into a playback WAV of the audio model's; sox's statistics and an FFT give
the tone's length and pitch, and ffprobe the clip's duration that getDuration must agree with.
It then records 2 s of a 440 Hz capture WAV to the card, which ffprobe must read as AMR at 8 kHz
with the recorded length. The engine threads are announced to the Java objects while they run.

usage: media_boot_test.py BUILD CLASSES_DIR"""
import os
import re
import subprocess
import sys
import time
import wave

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from booted_handset import BootedHandset, verdict  # noqa: E402

BUILD, CLASSES = sys.argv[1], sys.argv[2]
SECONDS = 3.0


def probe(path, entry):
    return subprocess.check_output(["ffprobe", "-v", "error", "-show_entries", entry, "-of",
                                    "default=nw=1:nk=1", path]).decode().strip()


def tone_of(path):
    """Seconds of loud signal and the FFT peak in Hz of a playback WAV's first channel."""
    with wave.open(path) as w:
        rate, channels = w.getframerate(), w.getnchannels()
        d = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(float)
    x = d[0::channels]
    loud = np.nonzero(np.abs(x) > 2000)[0]
    if len(loud) == 0:
        return 0.0, 0.0
    body = x[loud[0]:loud[-1] + 1]
    spectrum = np.abs(np.fft.rfft(body * np.hanning(len(body))))
    return len(body) / rate, np.argmax(spectrum) * rate / len(body)


def sox_rms(path):
    out = subprocess.run(["sox", path, "-n", "stat"], capture_output=True, text=True).stderr
    m = re.search(r"RMS\s+amplitude:\s+([0-9.]+)", out)
    return float(m.group(1)) if m else 0.0


def lines_of(text):
    return dict(re.findall(r"media: (.+?) (\S*)\r?$", text, re.M))


def main():
    transcript, failure = [], None
    h = BootedHandset(BUILD, "media-boot-")
    try:
        tone = os.path.join(h.work, "tone.wav")
        subprocess.check_call(["sox", "-n", "-r", "8000", "-b", "16", "-c", "1", tone, "synth",
                               str(SECONDS), "sine", "1000", "vol", "0.5"])
        mic = os.path.join(h.work, "mic.wav")
        subprocess.check_call(["sox", "-n", "-r", "8000", "-b", "16", "-c", "1", mic, "synth",
                               "10", "sine", "440", "vol", "0.5"])
        subprocess.run(["mcopy", "-i", h.sd, tone, "::/tone.wav"], check=True)
        clip_us = float(probe(tone, "format=duration")) * 1e6
        h.put_app("media", CLASSES, "MediaOnImage", ["MediaOnImage$Events"])
        h.start(300)
        seen, end, text = set(), time.time() + 240, ""
        while time.time() < end and "media: done" not in text:
            text = open(h.logpath, "rb").read().decode(errors="replace")
            for name in re.findall(r"media: cue (\S+)", text):
                if name not in seen:
                    seen.add(name)
                    transcript.append(f"{name}: " + h.control(
                        "audio playback " + os.path.join(h.work, name + ".wav")))
                    if name == "whole":
                        transcript.append("capture: " + h.control("audio capture " + mic))
            for name in re.findall(r"media: (\S+) silence", text):
                if name + " stopped" not in seen:
                    seen.add(name + " stopped")
                    h.control("audio playback none")
            time.sleep(0.2)
        text = open(h.logpath, "rb").read().decode(errors="replace")
        got = lines_of(text)
        transcript += [f"{k} = {v}" for k, v in got.items()]
        want = {"whole open": "0", "whole prefetch": "0", "whole start": "0", "whole ended": "true",
                "whole engine": "true", "whole engine after": "false",
                "seek open": "0", "seek prefetch": "0", "seek seek": "1000000",
                "seek start": "0", "seek ended": "true", "seek engine after": "false",
                "rec open": "0", "rec engine": "true", "rec locator": "0", "rec start": "0",
                "rec stop": "0", "rec engine after": "false"}
        for k, v in want.items():
            if got.get(k) != v and not failure:
                failure = f"{k}: {got.get(k)!r}, wanted {v!r}"
        for name in ("whole", "seek"):
            d = got.get(name + " duration")
            if not failure and (d is None or abs(int(d) - clip_us) > 1000):
                failure = f"{name}: getDuration {d} µs, ffprobe {clip_us:.0f} µs"
            t = got.get(name + " time")
            if not failure and (t is None or abs(int(t) - clip_us) > 50000):
                failure = f"{name}: media time at the end {t} µs, the clip {clip_us:.0f} µs"
        h.process.kill()
        h.process.wait()
        h.process = None
        if not failure:
            for name, seconds in (("whole", SECONDS), ("seek", SECONDS - 1)):
                path = os.path.join(h.work, name + ".wav")
                length, peak = tone_of(path)
                rms = sox_rms(path)
                transcript.append(f"{name}.wav: {length:.3f} s of tone peaking at {peak:.1f} Hz, "
                                  f"RMS {rms:.3f}")
                if abs(length - seconds) > 0.08 or abs(peak - 1000) > 5 or rms < 0.05:
                    failure = f"{name}.wav: {length:.3f} s at {peak:.1f} Hz, wanted {seconds} s"
                    break
        if not failure:
            rec = os.path.join(h.work, "rec.amr")
            subprocess.run(["mcopy", "-i", h.sd, "::/rec.amr", rec], check=True)
            codec, rate = probe(rec, "stream=codec_name"), probe(rec, "stream=sample_rate")
            channels, seconds = probe(rec, "stream=channels"), float(probe(rec, "format=duration"))
            told = int(got.get("rec time", "0")) / 1e6
            transcript.append(f"rec.amr: {codec} {rate} Hz {channels} ch {seconds:.2f} s, "
                              f"getTime {told:.2f} s")
            if codec != "amr_nb" or rate != "8000" or channels != "1" or \
                    abs(seconds - 2.0) > 0.3 or abs(seconds - told) > 0.2:
                failure = "rec.amr is not 2 s of AMR at 8 kHz mono"
    except Exception as e:  # noqa: BLE001
        failure = f"{type(e).__name__}: {e}"
    finally:
        h.stop(failure)
    return verdict("media_boot_test", failure, transcript)


if __name__ == "__main__":
    sys.exit(main())
