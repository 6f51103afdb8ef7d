"""What the sound checks share: 16-bit WAV files written and read with Python's wave module,
the fundamental of a stretch of samples by numpy's FFT, and the ok/FAIL lines of a check."""
import wave

import numpy as np

RATE = 44100
FAILED = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        FAILED.append(what)


def write_wav(path, pcm, rate=RATE):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(np.asarray(pcm, dtype="<i2").tobytes())


def read_frames(path):
    """The samples as an array of frames (one column a channel) and the rate."""
    with wave.open(path, "rb") as w:
        ch, rate = w.getnchannels(), w.getframerate()
        data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.float64)
    return data.reshape(-1, ch), rate


def fundamental(x, rate=RATE):
    """The strongest spectral peak, interpolated on the log magnitude."""
    n = len(x)
    mag = np.abs(np.fft.rfft(x * np.hanning(n), 8 * n))
    k = int(np.argmax(mag[1:])) + 1
    a, b, c = np.log(mag[k - 1: k + 2] + 1e-12)
    k = k + 0.5 * (a - c) / (a - 2 * b + c)
    return k * rate / (8 * n)
