#!/usr/bin/env python3
"""The song natives on the booted image: mido writes a MIDI file (A4, then E5, a second each,
at 96 ticks a quarter with a tempo change to 100 bpm before the second note), mtools puts it on
the SD card, and an application (the class SongOnImage) loads it from the card and plays it to
its end. Its duration must be mido's length within one slice, and the audio path's playback WAV
(the EAC model, through the control socket) must hold the two notes in order (numpy's FFT).

usage: song_boot_test.py BUILD CLASSES_DIR"""
import os
import subprocess
import sys

import mido
import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "sound"))
from booted_handset import BootedHandset  # noqa: E402
from wav_analysis import fundamental, read_frames  # noqa: E402

BUILD, CLASSES = sys.argv[1], sys.argv[2]
SLICE_US = 11610
PARTITION = 2048 * 512  # the card's first partition


def song(path):
    mid = mido.MidiFile(type=0, ticks_per_beat=96)
    t = mido.MidiTrack()
    mid.tracks.append(t)
    t.append(mido.MetaMessage("set_tempo", tempo=500000, time=0))
    t.append(mido.Message("program_change", program=0, time=0))
    t.append(mido.Message("note_on", note=69, velocity=100, time=0))
    t.append(mido.Message("note_off", note=69, velocity=0, time=192))
    t.append(mido.MetaMessage("set_tempo", tempo=600000, time=0))
    t.append(mido.Message("note_on", note=76, velocity=100, time=0))
    t.append(mido.Message("note_off", note=76, velocity=0, time=160))
    mid.save(path)
    return mid.length


def main():
    h = BootedHandset(BUILD, "song-boot-")
    failures = []
    try:
        midi = os.path.join(h.work, "song.mid")
        length = song(midi)
        subprocess.run(["mcopy", "-i", "%s@@%d" % (h.sd, PARTITION), midi, "::/song.mid"],
                       check=True, capture_output=True, env=dict(os.environ, MTOOLS_SKIP_CHECK="1"))
        h.put_app("song", CLASSES, "SongOnImage")
        out = os.path.join(h.work, "playback.wav")
        h.start(300)
        if not h.wait_log(b"song: ready", 150):
            failures.append("the application did not start")
        else:
            got = h.control("audio playback " + out)
            if got != "ok":
                failures.append(f"audio playback: {got!r}")
            if not h.wait_log(b"song: done", 60):
                failures.append("the application did not finish")
            h.control("audio playback none")
        text = open(h.logpath, "rb").read().decode(errors="replace")
        loaded = [l for l in text.splitlines() if l.startswith("song: loaded ")]
        if not loaded or not loaded[0].startswith("song: loaded true"):
            failures.append("the song did not load")
        else:
            ours = int(loaded[0].split()[-1])
            if abs(ours - length * 1e6) >= SLICE_US:
                failures.append(f"duration {ours} us, mido says {length * 1e6:.0f} us")
        if "song: ended true" not in text:
            failures.append("no end event")
        if not failures:
            frames, rate = read_frames(out)
            x = frames.mean(axis=1)
            loud = np.nonzero(np.abs(x) > 200)[0]
            if len(loud) == 0:
                failures.append("the playback is silent")
            else:
                start = loud[0]
                found = []
                for a, b, want in ((0.2, 0.8, 440.0), (1.2, 1.8, 659.26)):
                    part = x[start + int(a * rate): start + int(b * rate)]
                    got = fundamental(part, rate) if len(part) > rate // 4 else 0
                    found.append(f"{got:.1f} Hz")
                    if abs(got - want) > want * 0.01:
                        failures.append(f"{a}-{b} s after the onset: {got:.1f} Hz, want {want}")
                print("notes at", ", ".join(found))
    finally:
        h.stop(bool(failures))
    for f in failures:
        print("FAIL", f)
    print("ok" if not failures else f"{len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
