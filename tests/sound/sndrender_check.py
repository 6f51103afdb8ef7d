#!/usr/bin/env python3
"""sndrender_check.py SNDRENDER BANK: sox makes a full-scale sine sample; sndrender plays it at
rate codes 0, 3, 6 and 7 and sox reads each WAV back (rate, channels, length) and measures its
RMS against the level of the engine's volume chain; rate code 4 writes every mixed frame twice;
a resource of the image's bank plays; bad input is refused."""
import math
import os
import subprocess
import sys
import tempfile
import wave

import numpy as np

RATES = {0: (8000, 96), 3: (22000, 256), 4: (44100, 256), 6: (44100, 512), 7: (48000, 576)}


def settled_gain(volume, mix_frames):
    # A sample voice starts at its target gain.
    target = ((((768 * volume) // 256) * 256) // 256 * 4096) >> 6
    return target / 131072


def sox_stat(path, label, trim):
    out = subprocess.run(["sox", path, "-n", "trim", trim, "stat"], capture_output=True,
                         text=True).stderr
    for line in out.splitlines():
        if line.startswith(label):
            return float(line.split(":")[1])
    return float("nan")


def main():
    render, bank = sys.argv[1], sys.argv[2]
    failures, passed = 0, 0

    def check(what, ok):
        nonlocal failures, passed
        passed += 1 if ok else 0
        if not ok:
            failures += 1
            print("FAILED:", what)

    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "sine.wav")
        subprocess.run(["sox", "-n", "-r", "22050", "-c", "1", "-b", "16", "-e", "signed-integer",
                        src, "synth", "1", "sine", "441", "vol", "0.99"], check=True)
        source_rms = sox_stat(src, "RMS     amplitude", "0")
        check(f"a full-scale source ({source_rms:.4f})", abs(source_rms - 0.99 / math.sqrt(2)) < 0.005)
        for code, (rate, mix) in RATES.items():
            out = os.path.join(tmp, f"out{code}.wav")
            r = subprocess.run([render, "--rate", str(code), "--seconds", "0.5", src, out],
                               capture_output=True, text=True)
            check(f"code {code} ran: {r.stderr}", r.returncode == 0)
            if r.returncode:
                continue
            info = subprocess.run(["sox", "--i", out], capture_output=True, text=True).stdout
            check(f"code {code} rate", f"Sample Rate    : {rate}" in info)
            check(f"code {code} channels", "Channels       : 2" in info)
            check(f"code {code} length", f"= {rate // 2} samples" in info)
            rms = sox_stat(out, "RMS     amplitude", "0.1")
            expected = settled_gain(127, mix) * source_rms
            check(f"code {code} RMS {rms:.4f}, expected {expected:.4f}",
                  abs(rms - expected) < 0.01 * expected)
            with wave.open(out) as w:
                d = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2")
            if code == 4:
                left = d[0::2]
                check("code 4 doubles every mixed frame",
                      len(left) % 2 == 0 and np.array_equal(left[0::2], left[1::2]))
        out = os.path.join(tmp, "bank.wav")
        r = subprocess.run([render, "--resource", "csnd:2", "--seconds", "0.3", bank, out],
                           capture_output=True, text=True)
        check("a compressed bank sample plays: " + r.stderr,
              r.returncode == 0 and sox_stat(out, "RMS     amplitude", "0.05") > 0.01)
        for args in (["--resource", "csnd:99", bank, out], [bank, out], ["--rate", "9", src, out],
                     [os.path.join(tmp, "missing.wav"), out]):
            r = subprocess.run([render] + args, capture_output=True, text=True)
            check(f"refused: {args}", r.returncode == 1 and "sndrender:" in r.stderr)
        r = subprocess.run([render, "--help"], capture_output=True, text=True)
        check("--help", r.returncode == 0 and "usage: sndrender" in r.stdout)
    print(f"{passed} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
