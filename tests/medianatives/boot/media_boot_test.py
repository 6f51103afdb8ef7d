#!/usr/bin/env python3
"""The player and recorder natives on the booted image: an application (the class MediaOnImage)
plays a 1 kHz WAV that sox made from the card, once from the start and once from a media time set before
starting, each into a playback WAV of the audio model's; sox's statistics and an FFT give the
tone's length and pitch, ffprobe the clip's duration that getDuration must agree with, and the
media time during each play must lie past where it started. It then records 2 s of a 440 Hz capture
WAV to the card, which ffprobe must read as AMR at 8 kHz with the recorded 2 s to five 20 ms
frames, and whose decoding (ffmpeg) sox finds to be the 440 Hz tone. The engine threads are
announced to the Java objects while they run.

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


def frames(path):
    """The frames ffprobe counts in a file of one stream."""
    return int(subprocess.check_output(["ffprobe", "-v", "error", "-count_packets", "-show_entries",
                                        "stream=nb_read_packets", "-of", "default=nw=1:nk=1",
                                        path]).decode().strip())


def tone_of(path):
    """Seconds of loud signal, the FFT peak in Hz of a playback WAV's first channel, and the
    second at which the loud signal starts."""
    with wave.open(path) as w:
        rate, channels = w.getframerate(), w.getnchannels()
        d = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(float)
    x = d[0::channels]
    loud = np.nonzero(np.abs(x) > 2000)[0]
    if len(loud) == 0:
        return 0.0, 0.0, 0.0
    body = x[loud[0]:loud[-1] + 1]
    spectrum = np.abs(np.fft.rfft(body * np.hanning(len(body))))
    return len(body) / rate, np.argmax(spectrum) * rate / len(body), loud[0] / rate


def sox_rms(path, start, seconds):
    """sox's RMS amplitude of the tone itself: the silence the playback capture holds before and
    after the play (longer on a loaded host) is left out."""
    out = subprocess.run(["sox", path, "-n", "trim", f"{start:.4f}", f"{seconds:.4f}", "stat"],
                         capture_output=True, text=True).stderr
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
        os.remove(h.sd)  # a card of the test's own, as mkfs.fat makes it
        subprocess.run(["mkfs.fat", "-C", h.sd, "16384"], check=True, capture_output=True)
        subprocess.run(["mcopy", "-i", h.sd, tone, "::/tone.wav"], check=True)
        clip_us = float(probe(tone, "format=duration")) * 1e6
        h.put_app("media", CLASSES, "MediaOnImage", ["PlayerEvents"])
        h.start(300)
        done, end, text = 0, time.time() + 240, ""
        while time.time() < end and "media: done" not in text:
            text = open(h.logpath, "rb").read().decode(errors="replace")
            # The cues and the ends of the plays, in the order the program printed them.
            steps = re.findall(r"media: (cue \S+|\S+ silence)", text)
            for step in steps[done:]:
                if step.startswith("cue "):
                    name = step[4:]
                    transcript.append(f"{name}: " + h.control(
                        "audio playback " + os.path.join(h.work, name + ".wav")))
                    if name == "whole":
                        transcript.append("capture: " + h.control("audio capture " + mic))
                else:
                    h.control("audio playback none")
            done = len(steps)
            time.sleep(0.2)
        text = open(h.logpath, "rb").read().decode(errors="replace")
        h.process.kill()
        h.process.wait()
        h.process = None
        got = lines_of(text)
        transcript += [f"{k} = {v}" for k, v in got.items()]
        # What the audio model played and what the card holds, for the transcript first.
        played = {}
        for name in ("whole", "seek"):
            path = os.path.join(h.work, name + ".wav")
            if os.path.exists(path):
                length, peak, start = tone_of(path)
                played[name] = (length, peak, sox_rms(path, start, length))
            else:
                played[name] = None
            transcript.append(f"{name}.wav: " + ("none" if not played[name] else
                              "{:.3f} s of tone peaking at {:.1f} Hz, RMS {:.3f}".format(*played[name])))
        rec = os.path.join(h.work, "rec.amr")
        recorded = None
        if subprocess.run(["mcopy", "-i", h.sd, "::/rec.amr", rec]).returncode == 0:
            decoded = os.path.join(h.work, "rec.wav")
            subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", rec, "-ar", "8000", "-ac", "1",
                            "-c:a", "pcm_s16le", decoded], check=True)
            stat = subprocess.run(["sox", decoded, "-n", "stat"], capture_output=True,
                                  text=True).stderr
            hz = re.search(r"Rough\s+frequency:\s+([0-9]+)", stat)
            recorded = (probe(rec, "stream=codec_name"), probe(rec, "stream=sample_rate"),
                        probe(rec, "stream=channels"), frames(rec) * 0.02,
                        int(hz.group(1)) if hz else 0)
            transcript.append("rec.amr: {} {} Hz {} ch {:.2f} s, a {} Hz tone".format(*recorded))

        want = {"whole open": "0", "whole prefetch": "0", "whole start": "0", "whole ended": "true",
                "whole engine": "true", "whole engine after": "false",
                "seek open": "0", "seek prefetch": "0", "seek seek": "1000000",
                "seek start": "0", "seek ended": "true", "seek engine after": "false",
                "rec open": "0", "rec engine": "true", "rec locator": "0", "rec start": "0",
                "rec stop": "0", "rec engine after": "false"}
        for k, v in want.items():
            if got.get(k) != v and not failure:
                failure = f"{k}: {got.get(k)!r}, wanted {v!r}"
        for name, start_us in (("whole", 0), ("seek", 1000000)):
            d = got.get(name + " duration")
            if not failure and (d is None or abs(int(d) - clip_us) > 1000):
                failure = f"{name}: getDuration {d} µs, ffprobe {clip_us:.0f} µs"
            # During the play the media time lies between where it started and the clip's end
            # (how far it got depends on the host's speed; the playback WAVs give the lengths).
            t = got.get(name + " time")
            if not failure and (t is None or not start_us < int(t) < clip_us):
                failure = f"{name}: media time {t} µs during a play from {start_us} µs"
        for name, seconds in (("whole", SECONDS), ("seek", SECONDS - 1)):
            if failure:
                break
            if not played[name]:
                failure = f"no {name}.wav"
                break
            length, peak, rms = played[name]
            if abs(length - seconds) > 0.08 or abs(peak - 1000) > 5 or rms < 0.05:
                failure = (f"{name}.wav: {length:.3f} s at {peak:.1f} Hz, RMS {rms:.3f}, wanted "
                           f"{seconds} s at 1000 Hz, RMS 0.05 or more")
        if not failure:
            told = int(got.get("rec time", "0")) / 1e6
            if not recorded:
                failure = "no rec.amr on the card"
            # The file's 20 ms frames hold the 2 s between the start and the stop, to five frames
            # (the capture starts a little after the start; the handle counts until the stop
            # has ended).
            elif recorded[:3] != ("amr_nb", "8000", "1") or abs(recorded[3] - 2.0) > 0.1 or \
                    abs(told - 2.0) > 0.1 or abs(recorded[4] - 440) > 18:
                failure = f"rec.amr is not 2 s of the 440 Hz capture as AMR at 8 kHz mono " \
                          f"({recorded[3]:.2f} s, getTime {told:.2f} s)"
    except Exception as e:  # noqa: BLE001
        failure = f"{type(e).__name__}: {e}"
    finally:
        h.stop(failure)
    return verdict("media_boot_test", failure, transcript)


if __name__ == "__main__":
    sys.exit(main())
