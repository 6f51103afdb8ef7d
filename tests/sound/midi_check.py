#!/usr/bin/env python3
"""MIDI files written by python's mido (and one by a small writer using running status) played
by sndrender --midi with mkbank's instruments, beside fluidsynth playing the same files from
mkbank's SoundFont: note onsets, pitches and lengths, per-100 ms energy envelopes, pan, pitch
bend with an RPN range of 12, the sustain pedal and tempo changes; the song's length beside the
length mido computes, and a render after a seek beside the tail of the whole render.

usage: midi_check.py MKBANK SNDRENDER
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

import mido

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wav_analysis import FAILED, RATE, check, fundamental, read_frames, write_wav  # noqa: E402

SLICE_S = 512 / RATE


def read_wav(path):
    return read_frames(path)[0]


def rms_frames(x, seconds):
    w = int(RATE * seconds)
    n = len(x) // w
    return np.sqrt(np.mean(x[: n * w].reshape(n, w) ** 2, axis=1))


def onsets(x):
    """Times (s) where the 5 ms envelope rises through a tenth of its maximum."""
    env = rms_frames(x, 0.005)
    on = env > 0.1 * env.max()
    rise = np.nonzero(on[1:] & ~on[:-1])[0] + 1
    return ([0.0] if on[0] else []) + [r * 0.005 for r in rise]


def sounding(x):
    """Seconds from the first to the last 5 ms window above a tenth of the loudest."""
    env = rms_frames(x, 0.005)
    on = np.nonzero(env > 0.1 * env.max())[0]
    return on[0] * 0.005, (on[-1] + 1) * 0.005


def note_times(path):
    """(start s, end s, note, channel) of every note of a file, by mido."""
    t, held, out = 0.0, {}, []
    for msg in mido.MidiFile(path):
        t += msg.time
        if msg.type == "note_on" and msg.velocity > 0:
            held[(msg.channel, msg.note)] = t
        elif msg.type in ("note_off", "note_on"):
            start = held.pop((msg.channel, msg.note), None)
            if start is not None:
                out.append((start, t, msg.note, msg.channel))
    return sorted(out)


# --- The files ------------------------------------------------------------------------------

def melody(path):
    """Staccato notes on two channels and tracks, a tempo change half-way."""
    m = mido.MidiFile(type=1, ticks_per_beat=480)
    a, b = mido.MidiTrack(), mido.MidiTrack()
    m.tracks += [a, b]
    a.append(mido.MetaMessage("set_tempo", tempo=500000))
    a.append(mido.Message("program_change", channel=0, program=0))
    for i, n in enumerate([60, 64, 67, 72, 62, 65]):
        if i == 3:
            a.append(mido.MetaMessage("set_tempo", tempo=375000))
        a.append(mido.Message("note_on", channel=0, note=n, velocity=100, time=0 if i == 0 else 240))
        a.append(mido.Message("note_on", channel=0, note=n, velocity=0, time=480))
    b.append(mido.Message("program_change", channel=1, program=1, time=0))
    b.append(mido.Message("note_on", channel=1, note=48, velocity=100, time=1440))
    b.append(mido.Message("note_off", channel=1, note=48, velocity=0, time=960))
    m.save(path)


def expressive(path):
    """RPN 0 = 12 and a bend of 6 semitones, the sustain pedal holding a note, hard pans."""
    m = mido.MidiFile(type=0, ticks_per_beat=100)
    t = mido.MidiTrack()
    m.tracks.append(t)
    t.append(mido.MetaMessage("set_tempo", tempo=500000))
    t.append(mido.Message("program_change", channel=2, program=0))
    for c, v in ((101, 0), (100, 0), (6, 12)):
        t.append(mido.Message("control_change", channel=2, control=c, value=v))
    t.append(mido.Message("pitchwheel", channel=2, pitch=4096))  # +6 semitones at range 12
    t.append(mido.Message("note_on", channel=2, note=60, velocity=100, time=0))
    t.append(mido.Message("note_off", channel=2, note=60, time=100))
    t.append(mido.Message("pitchwheel", channel=2, pitch=0, time=0))
    # Sustain: the note is let go after 0.3 s, the pedal at 0.8 s.
    t.append(mido.Message("control_change", channel=2, control=64, value=127, time=50))
    t.append(mido.Message("note_on", channel=2, note=64, velocity=100, time=0))
    t.append(mido.Message("note_off", channel=2, note=64, time=60))
    t.append(mido.Message("control_change", channel=2, control=64, value=0, time=100))
    # Hard left, then hard right.
    t.append(mido.Message("control_change", channel=2, control=10, value=0, time=50))
    t.append(mido.Message("note_on", channel=2, note=67, velocity=100, time=0))
    t.append(mido.Message("note_off", channel=2, note=67, time=60))
    t.append(mido.Message("control_change", channel=2, control=10, value=127, time=40))
    t.append(mido.Message("note_on", channel=2, note=67, velocity=100, time=0))
    t.append(mido.Message("note_off", channel=2, note=67, time=60))
    m.save(path)


def running_status(path):
    """A format-0 file written byte by byte: notes and note-offs by running status (a text
    event, after which the standard asks for a status again), and a tempo of 600000 us."""
    def var(n):
        b = [n & 0x7F]
        n >>= 7
        while n:
            b.insert(0, 0x80 | (n & 0x7F))
            n >>= 7
        return bytes(b)
    ev = var(0) + bytes([0xFF, 0x51, 3, 0x09, 0x27, 0xC0]) + var(0) + bytes([0xC3, 1])
    ev += var(0) + bytes([0x93, 57, 100])
    ev += var(96) + bytes([57, 0])  # running status note on, velocity 0
    ev += var(0) + bytes([0xFF, 0x01, 2]) + b"hi"
    ev += var(48) + bytes([0x93, 69, 100])
    ev += var(96) + bytes([69, 0]) + var(48) + bytes([62, 90]) + var(144) + bytes([62, 0])
    ev += var(0) + bytes([0xFF, 0x2F, 0])
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 96))
        f.write(b"MTrk" + struct.pack(">I", len(ev)) + ev)


# --- The checks -----------------------------------------------------------------------------

def compare(name, mid, ours, theirs):
    a, b = read_wav(ours), read_wav(theirs)
    am, bm = a.mean(axis=1), b.mean(axis=1)
    n = min(len(am), len(bm))
    ea, eb = rms_frames(am[:n], 0.1), rms_frames(bm[:n], 0.1)
    r = np.corrcoef(ea, eb)[0, 1]
    check(r > 0.9, "%s: per-100 ms energy envelopes correlate %.3f" % (name, r))
    # Notes sound two slices after their time here: the sequencer's first step only reads the
    # first delta, and a note started in a step sounds from the next slice on.
    oa, ob = onsets(am), onsets(bm)
    same = len(oa) == len(ob) and len(oa) > 0
    lag = oa[0] - ob[0] if same else 1
    check(same and 0 <= lag <= 2 * SLICE_S + 0.005, "%s: %d onsets here, %d in fluidsynth, the "
          "first %.1f ms later here" % (name, len(oa), len(ob), lag * 1000))
    worst = max(abs(x - y - lag) for x, y in zip(oa, ob)) if same else 1
    check(same and worst <= 0.020, "%s: onsets after the first within %.1f ms of fluidsynth's"
          % (name, worst * 1000))
    (sa, fa), (sb, fb) = sounding(am), sounding(bm)
    check(abs((fa - sa) - (fb - sb)) <= max(0.01 * (fb - sb), 0.012),
          "%s: sounds %.3f s here, %.3f s in fluidsynth" % (name, fa - sa, fb - sb))
    for start, end, note, _ in note_times(mid):
        if end - start < 0.15:
            continue
        lo, hi = int((start + 0.05) * RATE), int((end - 0.02) * RATE)
        fa, fb = fundamental(am[lo:hi]), fundamental(bm[lo:hi])
        check(abs(fa - fb) / fb < 0.01, "%s: note %d at %.2f s: %.1f Hz here, %.1f Hz in "
              "fluidsynth" % (name, note, start, fa, fb))
    return a, b


def main():
    mkbank, sndrender = sys.argv[1], sys.argv[2]
    fluid = shutil.which("fluidsynth")
    check(fluid is not None, "fluidsynth is installed")
    if not fluid:
        return 1
    with tempfile.TemporaryDirectory() as tmp:
        t = np.arange(RATE * 2)
        write_wav(os.path.join(tmp, "s441.wav"), np.round(12000 * np.sin(2 * np.pi * 441 * t / RATE)))
        desc = os.path.join(tmp, "bank.txt")
        env = "adsr 4096:10000:-,4096:0:SUST,0:20000:LAST"
        with open(desc, "w") as f:
            f.write("bank 1 test\nsample 1 s441.wav root 60 loop 100 88000\n")
            for i in range(4):
                f.write("instrument %d 1 rate nomod %s\n" % (i, env))
        bank, font = os.path.join(tmp, "bank.irez"), os.path.join(tmp, "bank.sf2")
        subprocess.run([mkbank, "--sf2", font, desc, bank], check=True)
        files = {"melody": melody, "expressive": expressive, "running status": running_status}
        renders = {}
        for name, make in files.items():
            mid = os.path.join(tmp, name.replace(" ", "_") + ".mid")
            make(mid)
            ours, theirs = mid + ".ours.wav", mid + ".fs.wav"
            subprocess.run([sndrender, "--bank", bank, "--midi", mid, ours], check=True)
            said = subprocess.run([fluid, "-ni", "-q", "-R", "0", "-C", "0", "-g", "1", "-r",
                                   str(RATE), "-F", theirs, font, mid], check=True,
                                  capture_output=True, text=True)
            renders[name] = (mid, compare(name, mid, ours, theirs))
            # The length mido computes, within a slice.
            out = subprocess.run([sndrender, "--bank", bank, "--midi", mid, "--length"],
                                 check=True, capture_output=True, text=True).stdout.split()
            ours_s, theirs_s = int(out[1]) / 1e6, mido.MidiFile(mid).length
            check(abs(ours_s - theirs_s) <= SLICE_S, "%s: %.4f s long here, %.4f s by mido"
                  % (name, ours_s, theirs_s))

        # Pitch bend of 6 semitones at range 12, the pedal's hold, the pans.
        mid, (a, b) = renders["expressive"]
        for x, who in ((a, "here"), (b, "in fluidsynth")):
            m = x.mean(axis=1)
            f = fundamental(m[int(0.1 * RATE): int(0.45 * RATE)])
            want = 441 * 2 ** (6 / 12)
            check(abs(f - want) / want < 0.01, "bent note %s: %.1f Hz, %.1f wanted" % (who, f, want))
            env = rms_frames(m, 0.01)
            held = env[int(0.85 / 0.01): int(1.25 / 0.01)]
            check(held.min() > 0.3 * env.max(), "the pedal holds the note %s" % who)
            left, right = x[int(1.88 * RATE): int(2.08 * RATE)].T
            check(np.sqrt(np.mean(left ** 2)) > 4 * np.sqrt(np.mean(right ** 2)),
                  "pan 0 sounds left %s" % who)
            left, right = x[int(2.38 * RATE): int(2.58 * RATE)].T
            check(np.sqrt(np.mean(right ** 2)) > 4 * np.sqrt(np.mean(left ** 2)),
                  "pan 127 sounds right %s" % who)

        # Seeking 1.5 s into the melody, then rendering, matches the tail of the whole render.
        mid, (a, _) = renders["melody"]
        tail = os.path.join(tmp, "tail.wav")
        subprocess.run([sndrender, "--bank", bank, "--midi", mid, "--seek", "1500", tail],
                       check=True)
        c = read_wav(tail).mean(axis=1)
        whole = a.mean(axis=1)[int(1.5 * RATE):]
        n = min(len(c), len(whole))
        oc, ow = onsets(c[:n]), onsets(whole[:n])
        worst = max(abs(x - y) for x, y in zip(oc, ow)) if len(oc) == len(ow) and oc else 1
        check(len(oc) == len(ow) and worst <= 0.025,
              "after a seek to 1.5 s: %d onsets, the tail %d, worst %.1f ms apart"
              % (len(oc), len(ow), worst * 1000))
        r = np.corrcoef(rms_frames(c[:n], 0.1), rms_frames(whole[:n], 0.1))[0, 1]
        check(r > 0.9, "after a seek to 1.5 s: energy envelopes correlate %.3f" % r)
    return 1 if FAILED else 0


if __name__ == "__main__":
    sys.exit(main())
