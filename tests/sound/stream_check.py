#!/usr/bin/env python3
"""stream_check.py SNDRENDER: sox makes a 1 kHz sine; sndrender plays it through a sample voice
and through a PCM stream whose fill callback copies 16 frames at a time. numpy finds the two
renderings identical in content (cross-correlation peak at lag 0, residual within 1 LSB RMS),
the stream at rates 0.5 and 2.0 peaks at 500 Hz and 2 kHz, and reverberation type 2 at rate
code 6 echoes an impulse 1800, 2528 and 3192 frames later; sox reads every WAV's rate, length
and RMS."""
import os
import subprocess
import sys
import tempfile
import wave

import numpy as np

RATE = 44100
AMPLITUDE = 0.3
# A sample voice at volume 127: note volume 381, gain 381 x 4096 / 64; a 16-bit product is the
# value times gain / 256 and the accumulator is shifted right by 9.
GAIN = (381 * 4096 // 64) / 256 / 512


def left_channel(path):
    with wave.open(path) as w:
        d = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2")
        return d[0::2].astype(np.int64), w.getframerate()


def sox_info(path):
    return subprocess.run(["sox", "--i", path], capture_output=True, text=True).stdout


def sox_rms(path, trim):
    err = subprocess.run(["sox", path, "-n", "trim"] + trim + ["stat"], capture_output=True,
                         text=True).stderr
    for line in err.splitlines():
        if line.startswith("RMS     amplitude"):
            return float(line.split(":")[1])
    return float("nan")


def peak_hz(x, rate):
    x = x - x.mean()
    spectrum = np.abs(np.fft.rfft(x * np.hanning(len(x))))
    return np.argmax(spectrum) * rate / len(x)


def main():
    if len(sys.argv) != 2 or sys.argv[1] in ("-h", "--help"):
        print(__doc__)
        return 0 if len(sys.argv) == 2 else 2
    render = sys.argv[1]
    failures = passed = 0

    def check(what, ok):
        nonlocal failures, passed
        passed += 1 if ok else 0
        if not ok:
            failures += 1
            print("FAILED:", what)

    def run(args):
        r = subprocess.run([render] + args, capture_output=True, text=True)
        check(f"sndrender {' '.join(args)}: {r.stderr}", r.returncode == 0)
        return r.returncode == 0

    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "sine.wav")
        subprocess.run(["sox", "-n", "-r", str(RATE), "-c", "1", "-b", "16", "-e",
                        "signed-integer", src, "synth", "1", "sine", "1000", "vol",
                        str(AMPLITUDE)], check=True)
        voice, stream = os.path.join(tmp, "voice.wav"), os.path.join(tmp, "stream.wav")
        if run(["--seconds", "1.2", src, voice]) and \
                run(["--stream", "--buffer", "4000", "--seconds", "1.2", src, stream]):
            a, ra = left_channel(voice)
            b, rb = left_channel(stream)
            check("both at 44100 Hz", ra == RATE and rb == RATE)
            n = min(len(a), len(b), RATE) - 1
            check(f"a second of sound each ({len(a)}, {len(b)})", n >= RATE - 2)
            a, b = a[:n], b[:n]
            lags = range(-64, 65)
            corr = [np.dot(a[64:n - 64], b[64 + k:n - 64 + k]) for k in lags]
            best = list(lags)[int(np.argmax(corr))]
            check(f"cross-correlation peak at lag {best}", best == 0)
            residual = np.sqrt(np.mean((a - b).astype(float) ** 2))
            check(f"residual {residual:.3f} LSB RMS", residual <= 1.0)
            for path in (voice, stream):
                info = sox_info(path)
                check(f"{path}: sox rate", f"Sample Rate    : {RATE}" in info)
                rms = sox_rms(path, ["0.1", "0.8"])
                expected = AMPLITUDE * GAIN / np.sqrt(2)
                check(f"{path}: RMS {rms:.4f}, expected {expected:.4f}",
                      abs(rms - expected) < 0.02 * expected)
        # The rates at a 22050 Hz source (a 16.16 rate stays below 65536 Hz).
        src22 = os.path.join(tmp, "sine22.wav")
        subprocess.run(["sox", "-n", "-r", "22050", "-c", "1", "-b", "16", "-e",
                        "signed-integer", src22, "synth", "1", "sine", "1000", "vol",
                        str(AMPLITUDE)], check=True)
        for step, hz in ((0.5, 500), (2.0, 2000)):
            out = os.path.join(tmp, f"rate{step}.wav")
            if not run(["--stream", "--buffer", "8000", "--pitch", str(step), "--seconds", "0.4",
                        src22, out]):
                continue
            x, rate = left_channel(out)
            body = x[2048:2048 + 8192].astype(float)
            got = peak_hz(body, rate)
            check(f"rate {step}: peak at {got:.1f} Hz, expected {hz}",
                  abs(got - hz) <= 2 * rate / len(body))
            info = sox_info(out)
            check(f"rate {step}: sox rate and length",
                  "Sample Rate    : 44100" in info and "= 17640 samples" in info)
        # An impulse through reverberation type 2 at rate code 6.
        impulse = os.path.join(tmp, "impulse.wav")
        with wave.open(impulse, "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(RATE)
            w.writeframes(np.array([8000] + [0] * 99, dtype="<i2").tobytes())
        out = os.path.join(tmp, "reverb.wav")
        if run(["--reverb", "2", "--seconds", "0.2", impulse, out]):
            x, _ = left_channel(out)
            check("sox reads the reverberated WAV", "= 8820 samples" in sox_info(out))
            t0 = int(np.argmax(np.abs(x) > 0))
            quiet = x[t0 + 2:t0 + 1800]
            check("silence before the first echo", np.all(quiet == 0))
            steps = np.diff(x[t0:t0 + 4000])
            for lag in (1800, 2528, 3192):
                check(f"an echo {lag} frames after the impulse ({steps[lag - 1]})",
                      steps[lag - 1] > 8)
    print(f"{passed} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
