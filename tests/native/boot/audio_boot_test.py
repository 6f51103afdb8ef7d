#!/usr/bin/env python3
"""The audio natives on the booted image: an application archive with one application (the class
AudioOnImage) plays a 1 kHz tone of 500 ms, the DTMF key '5' and a WAV sound of pseudo-random
frames; the audio path's playback WAV (the EAC model, through the control socket) holds the tone
(its FFT peak at 1 kHz), the key (a window whose two strongest peaks are at 770 and 1336 Hz) and the sound (a
correlation peak with the frames the application made).

usage: audio_boot_test.py BUILD CLASSES_DIR"""
import os
import sys
import wave

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from booted_handset import BootedHandset  # noqa: E402

BUILD, CLASSES = sys.argv[1], sys.argv[2]


def noise(frames):
    x, out = 12345, []
    for _ in range(frames):
        x = (x * 1103515245 + 12345) & 0xFFFFFFFF
        out.append(((x >> 16) & 0x3FFF) - 0x2000)
    return np.array(out, dtype=float)


def spectrum_of(body):
    return np.abs(np.fft.rfft((body - body.mean()) * np.hanning(len(body))))


def has_key(x, rate, rows=(770, 1336), size=4096):
    """Whether a window of x holds the key: most of its power within 3 bins of each of the two
    frequencies (the playback holds no idle time, so the key follows the tone directly)."""
    for at in range(0, len(x) - size, size // 2):
        power = spectrum_of(x[at:at + size]) ** 2
        total = power.sum()
        if total < 1e-3:
            continue
        shares = []
        for want in rows:
            i = int(round(want * size / rate))
            shares.append(power[i - 3:i + 4].sum() / total)
        if min(shares) > 0.25 and sum(shares) > 0.9:
            return True
    return False


def main():
    h = BootedHandset(BUILD, "audio-boot-")
    failures = []
    try:
        h.put_app("audio", CLASSES, "AudioOnImage")
        out = os.path.join(h.work, "playback.wav")
        h.start(300)
        if not h.wait_log(b"audio: ready", 150):
            failures.append("the application did not start")
        else:
            got = h.control("audio playback " + out)
            if got != "ok":
                failures.append(f"audio playback: {got!r}")
            if not h.wait_log(b"audio: done", 60):
                failures.append("the application did not finish")
            h.control("audio playback none")
        text = open(h.logpath, "rb").read().decode(errors="replace")
        for want in ("audio: tone true", "audio: sound 1", "audio: played true",
                     "audio: dropped peers' tones 16", "audio: objects touched 0"):
            if want not in text:
                failures.append(f"no {want!r}")
        if not failures:
            with wave.open(out) as w:
                rate, channels = w.getframerate(), w.getnchannels()
                d = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(float)
            x = d[0::channels]
            loud = np.nonzero(np.abs(x) > 200)[0]
            if len(loud) == 0:
                failures.append("the playback is silent")
            else:
                start = loud[0]
                body = x[start + 1024:start + 1024 + 8192]
                spectrum = spectrum_of(body)
                peak = np.argmax(spectrum) * rate / len(body)
                if abs(peak - 1000) > 2 * rate / len(body):
                    failures.append(f"the tone's peak at {peak:.1f} Hz")
                if not has_key(x[start:], rate):
                    failures.append("no window with the key's peaks at 770 and 1336 Hz")
                ref = noise(22050)
                if rate != 44100:
                    failures.append(f"playback at {rate} Hz")
                else:
                    ref = ref - ref.mean()
                    n, size = len(ref), 1 << int(np.ceil(np.log2(len(x) + len(ref))))
                    c = np.fft.irfft(np.fft.rfft(x, size) * np.conj(np.fft.rfft(ref, size)), size)
                    c = c[:len(x) - n + 1]
                    # The normalised correlation: each window's energy from running sums.
                    e = np.concatenate(([0.0], np.cumsum(x * x)))
                    s1 = np.concatenate(([0.0], np.cumsum(x)))
                    energy = (e[n:] - e[:-n]) - (s1[n:] - s1[:-n]) ** 2 / n
                    energy = energy[:len(c)]
                    norm = np.linalg.norm(ref) * np.sqrt(np.maximum(energy, 1e-9))
                    best = float(np.max(c / norm))
                    if best < 0.95:
                        failures.append(f"the sound's best correlation {best:.3f}")
                    else:
                        print(f"tone peak {peak:.1f} Hz, key found, sound correlation {best:.3f}")
    finally:
        h.stop(bool(failures))
    for f in failures:
        print("FAIL", f)
    print("ok" if not failures else f"{len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
