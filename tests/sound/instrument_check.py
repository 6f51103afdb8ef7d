#!/usr/bin/env python3
"""Held notes of instruments that mkbank writes, played by sndrender --note, measured with numpy:
the envelope against a model slice by slice, the vibrato's rate and depth, fundamentals two
octaves around the root, key splits and the low-pass filter; and the same notes rendered by
fluidsynth from mkbank's SoundFont, compared by fundamental and duration.

usage: instrument_check.py MKBANK SNDRENDER
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wav_analysis import FAILED, RATE, check, fundamental, read_frames, write_wav  # noqa: E402


SLICE = 512  # output frames per slice at 44100 Hz


def read_wav(path):
    frames, rate = read_frames(path)
    return frames[:, 0], rate


# --- The engine's envelope, slice by slice ------------------------------------------------------


def envelope_model(stages, held_slices, total):
    """Levels after each slice's step (sustain scale constant), as the engine steps them."""
    lv = [s[0] for s in stages] + [0] * (8 - len(stages))
    tm = [s[1] for s in stages] + [0] * (8 - len(stages))
    fl = [s[2] for s in stages] + ["----"] * (8 - len(stages))
    level = start = elapsed = stage = 0
    mode = ""
    out = []
    for k in range(total):
        sustaining = k < held_slices
        if not sustaining and mode not in ("RELS", "LAST"):
            for i in range(8):
                if fl[i] in ("LAST", "RELS", "SUST"):
                    stage = (i + 1) % 8 if fl[i] == "SUST" else i
                    start = level
                    break
            elapsed, mode = 0, "RELS"

        def ramp(e):
            per = tm[stage] // 64
            if per == 0:
                return lv[stage]
            f = min(e * 64 // per, 4096)
            return start + (((lv[stage] - start) * f) >> 12)
        if fl[stage] == "SUST":
            mode = "SUST"
            elapsed = min(elapsed + 11000, tm[stage]) if tm[stage] > 0 else elapsed + 11000
            level = ramp(elapsed) if tm[stage] > 0 else lv[stage]
        else:
            e = elapsed + 11000
            if tm[stage] > 0 and e < tm[stage]:
                level, elapsed = ramp(e), e
            else:
                level = start = lv[stage]
                if fl[stage] == "LAST":
                    mode, elapsed = "LAST", 0
                else:
                    stage, elapsed = (stage + 1) % 8, e - max(tm[stage], 0)
        out.append(level)
    return np.array(out, dtype=np.float64)


def slice_rms(x):
    n = len(x) // SLICE
    return np.sqrt(np.mean(x[: n * SLICE].reshape(n, SLICE) ** 2, axis=1))


def check_envelope(render, bank, tmp):
    stages = [(4096, 100000, "----"), (2048, 200000, "SUST"), (0, 300000, "LAST")]
    held = 60
    out = os.path.join(tmp, "adsr.wav")
    render(bank, "1:60:127:%d" % int((held - 0.5) * SLICE * 1000 / RATE), out)
    x, _ = read_wav(out)
    rms = slice_rms(x)
    model = envelope_model(stages, held, len(rms) + 1)
    # Each slice ramps its gain from the last slice's target to its own in 128 steps of four
    # frames, each step a multiple of 16 (the 16-bit stereo routines' carry); the note volume
    # is sndrender's: velocity 127 through curve 4 (254) at the note scale of 9 voices (4096).
    note_volume = 254 * 4096 >> 8
    gain, ramp = 0, []
    for level in model[: len(rms)]:
        target = note_volume * ((int(level) >> 2) << 2) >> 6
        step = (int((target - gain) / 128) >> 4) << 4
        g = gain + step * np.arange(128)
        ramp.append(np.sqrt(np.mean(g.astype(np.float64) ** 2)))
        gain += 128 * step
    ramp = np.array(ramp)
    scale = np.dot(rms, ramp) / np.dot(ramp, ramp)
    sel = ramp > 0.1 * ramp.max()
    err = np.abs(rms[sel] - scale * ramp[sel]) / (scale * ramp[sel])
    worst = np.nonzero(sel)[0][np.argmax(err)]
    check(err.max() < 0.03, "ADSR: RMS per slice within 3%% of the model (worst %.2f%%, slice "
          "%d of %d)" % (100 * err.max(), worst, len(rms)))
    end = np.nonzero(rms > 0.01 * rms.max())[0][-1]
    want = np.nonzero(ramp > 0.01 * ramp.max())[0][-1]
    check(end == want and len(rms) - held <= 30,
          "ADSR: the release ends %d slices after note off, the model's %d" % (end - held, want - held))


def check_vibrato(render, bank, tmp):
    out = os.path.join(tmp, "vib.wav")
    render(bank, "2:60:127:3000", out)
    x, _ = read_wav(out)
    x = x[RATE // 2: RATE * 3]
    # Instantaneous frequency from the zero crossings.
    s = np.signbit(x)
    idx = np.nonzero(s[:-1] & ~s[1:])[0]
    t = idx + x[idx] / (x[idx] - x[idx + 1])
    f = RATE / np.diff(t)
    tc = (t[1:] + t[:-1]) / 2 / RATE
    cents = 1200 * np.log2(f / 441.0)
    grid = np.arange(tc[0], tc[-1], 0.002)
    c = np.interp(grid, tc, cents)
    c -= c.mean()
    mag = np.abs(np.fft.rfft(c * np.hanning(len(c)), 16 * len(c)))
    rate = (np.argmax(mag[1:]) + 1) / (16 * len(c) * 0.002)
    want_rate = 1e6 / (200000 * 11610 / 11000)
    check(abs(rate - want_rate) / want_rate < 0.03,
          "vibrato: %.3f Hz, asked %.3f Hz (the LFO clock's 11000 us a slice)" % (rate, want_rate))
    depth = (np.percentile(c, 99) - np.percentile(c, 1)) / 2
    check(abs(depth - 50) < 6, "vibrato: depth %.1f cents, asked 50" % depth)


def check_pitch(render, bank, tmp):
    for inst, note, want, what in ((3, 36, 441 / 4, "two octaves below the root"),
                                   (3, 84, 441 * 4, "two octaves above the root"),
                                   (4, 50, 300 * 2 ** (-10 / 12), "the low split"),
                                   (4, 70, 441 * 2 ** (10 / 12), "the high split")):
        out = os.path.join(tmp, "p%d_%d.wav" % (inst, note))
        render(bank, "%d:%d:127:1200" % (inst, note), out)
        x, _ = read_wav(out)
        f = fundamental(x[RATE // 10: RATE], RATE)
        check(abs(f - want) / want < 0.005, "pitch, %s: %.2f Hz, want %.2f" % (what, f, want))


def band_energy(x, lo, hi):
    mag = np.abs(np.fft.rfft(x * np.hanning(len(x)))) ** 2
    freq = np.fft.rfftfreq(len(x), 1 / RATE)
    return mag[(freq >= lo) & (freq < hi)].sum()


def check_filter(render, bank, tmp):
    plain, low = os.path.join(tmp, "plain.wav"), os.path.join(tmp, "lpf.wav")
    render(bank, "5:60:127:1000", plain)
    render(bank, "6:60:127:1000", low)
    a, _ = read_wav(plain)
    b, _ = read_wav(low)
    a, b = a[RATE // 10: RATE], b[RATE // 10: RATE]
    high = band_energy(b, 4000, 20000) / band_energy(a, 4000, 20000)
    base = band_energy(b, 300, 600) / band_energy(a, 300, 600)
    check(high < 0.25 * base, "low-pass: energy above 4 kHz %.3f of the unfiltered, the "
          "fundamental's %.3f" % (high, base))


# --- The peer: fluidsynth ----------------------------------------------------------------------

def midi_file(path, program, note, hold_ms):
    def var(n):
        b = [n & 0x7F]
        n >>= 7
        while n:
            b.insert(0, 0x80 | (n & 0x7F))
            n >>= 7
        return bytes(b)
    ticks = hold_ms  # 500 ticks a quarter at 500000 us: one tick a millisecond
    track = (var(0) + bytes([0xC0, program]) + var(0) + bytes([0x90, note, 127]) +
             var(ticks) + bytes([0x80, note, 0]) + var(1000) + bytes([0xFF, 0x2F, 0]))
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 500))
        f.write(b"MTrk" + struct.pack(">I", len(track)) + track)


def duration(x):
    """Seconds from the first to the last 5 ms window within 20 dB of the loudest."""
    w = int(RATE * 0.005)
    n = len(x) // w
    rms = np.sqrt(np.mean(x[: n * w].reshape(n, w) ** 2, axis=1))
    on = np.nonzero(rms > 0.1 * rms.max())[0]
    return (on[-1] - on[0] + 1) * w / RATE


def check_peer(render, bank, font, tmp):
    fluid = shutil.which("fluidsynth")
    check(fluid is not None, "fluidsynth is installed")
    if not fluid:
        return
    for inst, note in ((7, 60), (7, 48), (8, 70), (8, 50)):
        mid, theirs, ours = (os.path.join(tmp, n) for n in ("n.mid", "fs.wav", "ours.wav"))
        midi_file(mid, inst, note, 510)
        said = subprocess.run([fluid, "-ni", "-q", "-R", "0", "-C", "0", "-g", "1", "-r",
                               str(RATE), "-F", theirs, font, mid], check=True,
                              capture_output=True, text=True)
        loaded = "error" not in (said.stdout + said.stderr).lower()
        check(loaded, "fluidsynth loads the SoundFont" + ("" if loaded else ": " + said.stderr))
        render(bank, "%d:%d:127:510" % (inst, note), ours)  # 44 slices: 510.8 ms
        a, _ = read_wav(ours)
        b, _ = read_wav(theirs)
        fa, fb = fundamental(a[RATE // 20: RATE * 45 // 100], RATE), \
            fundamental(b[RATE // 20: RATE * 45 // 100], RATE)
        check(abs(fa - fb) / fb < 0.01, "peer, instrument %d note %d: %.2f Hz here, %.2f Hz "
              "in fluidsynth" % (inst, note, fa, fb))
        da, db = duration(a), duration(b)
        check(abs(da - db) < 0.020, "peer, instrument %d note %d: %.3f s here, %.3f s in "
              "fluidsynth" % (inst, note, da, db))


def main():
    mkbank, sndrender = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as tmp:
        t = np.arange(RATE * 2)
        sine = np.round(12000 * np.sin(2 * np.pi * 441 * t / RATE))
        write_wav(os.path.join(tmp, "s441.wav"), sine)
        write_wav(os.path.join(tmp, "s300.wav"), np.round(12000 * np.sin(2 * np.pi * 300 * t / RATE)))
        square = np.where((t % 100) < 50, 8000, -8000)
        write_wav(os.path.join(tmp, "sq.wav"), square)
        desc = os.path.join(tmp, "bank.txt")
        with open(desc, "w") as f:
            f.write("""bank 1 test
sample 1 s441.wav root 60 loop 100 88000
sample 2 s300.wav root 60 loop 147 88200
sample 3 sq.wav root 60 loop 100 88000
instrument 1 1 rate nomod adsr 4096:100000:-,2048:200000:SUST,0:300000:LAST
instrument 2 1 rate nomod lfo PITC:SINE:200000:0:128
instrument 3 1 rate nomod
instrument 4 1 rate nomod split 0:59:2 split 60:127:1
instrument 5 3 rate nomod
instrument 6 3 rate nomod filter 16384:0:200
instrument 7 1 rate nomod adsr 4096:10000:-,4096:0:SUST,0:20000:LAST
instrument 8 1 rate nomod split 0:59:2 split 60:127:1 adsr 4096:10000:-,4096:0:SUST,0:20000:LAST
""")
        bank, font = os.path.join(tmp, "bank.irez"), os.path.join(tmp, "bank.sf2")
        subprocess.run([mkbank, "--sf2", font, desc, bank], check=True)

        def render(b, note, out):
            subprocess.run([sndrender, "--bank", b, "--note", note, out], check=True)

        check_envelope(render, bank, tmp)
        check_vibrato(render, bank, tmp)
        check_pitch(render, bank, tmp)
        check_filter(render, bank, tmp)
        check_peer(render, bank, font, tmp)
    return 1 if FAILED else 0


if __name__ == "__main__":
    sys.exit(main())
