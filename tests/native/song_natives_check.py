#!/usr/bin/env python3
"""The song natives under jrun with the audio path and a copy of the image's flash (which holds
the soundbank): SongNativesTest's own checks, then what others make of its song. mido parses the
MIDI file the program built (printed in hex) and its length must equal the engine's duration
within a slice; the EAC playback WAV must begin with the song's two tones, 440 Hz and then
880 Hz for a second each (numpy's FFT). A run without the flash loads no song.

usage: song_natives_check.py JRUN CLASSES NAND_IMAGE WORK_DIR"""
import io
import os
import shutil
import subprocess
import sys

import mido
import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sound"))
from wav_analysis import FAILED, check, fundamental, read_frames  # noqa: E402

JRUN, CLASSES, NAND, WORK = sys.argv[1:5]
SLICE_US = 11610


def run(*args):
    p = subprocess.run([JRUN, *args], capture_output=True, text=True, timeout=600)
    out = p.stdout + p.stderr
    lines = p.stdout.strip().splitlines()
    ok = p.returncode == 0 and lines and lines[-1].endswith(" checks passed, 0 failed")
    check(ok, "jrun " + " ".join(args[-2:]) + ": " + (lines[-1] if lines else "no output"))
    if not ok:
        print(out)
    return p.stdout


def main():
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    nand, wav = os.path.join(WORK, "nand.img"), os.path.join(WORK, "playback.wav")
    shutil.copy(NAND, nand)
    out = run("--nand", nand, "--sound", wav, "-cp", CLASSES, "SongNativesTest")
    run("--sound", os.path.join(WORK, "nobank.wav"), "-cp", CLASSES, "SongNativesTest", "nobank")
    fields = dict(line.split(" ", 1) for line in out.splitlines() if " " in line)
    if "midi" in fields and "duration-us" in fields:
        length = mido.MidiFile(file=io.BytesIO(bytes.fromhex(fields["midi"]))).length
        ours = int(fields["duration-us"])
        check(abs(ours - length * 1e6) < SLICE_US,
              "duration %d us beside mido's %.0f us" % (ours, length * 1e6))
    else:
        check(False, "the program printed its file and duration")
    if os.path.exists(wav):
        frames, rate = read_frames(wav)
        x = frames.mean(axis=1)
        window = rate // 100
        rms = np.sqrt(np.convolve(x * x, np.ones(window) / window, mode="valid"))
        onset = int(np.argmax(rms > 0.1 * rms.max())) if rms.max() > 0 else 0
        check(rms.max() > 100, "the playback holds sound (peak rms %.0f)" % rms.max())
        for start, end, want in ((0.2, 0.8, 440.0), (1.2, 1.8, 880.0)):
            part = x[onset + int(start * rate): onset + int(end * rate)]
            got = fundamental(part, rate) if len(part) > rate // 4 else 0
            check(abs(got - want) < want * 0.01,
                  "%.1f-%.1f s after the onset: %.1f Hz, want %.0f" % (start, end, got, want))
    else:
        check(False, "the playback WAV was written")
    shutil.rmtree(WORK, ignore_errors=True)
    return 1 if FAILED else 0


if __name__ == "__main__":
    sys.exit(main())
