#!/usr/bin/env python3
"""The sound engine's mix of one looping 16-bit mono voice, modelled from the mixer's rules
(the 16.16 step turned into the 20.12 step per output frame for the rate code, linear
interpolation between frames, the gain ramped once per group of four frames towards
(note volume x 4096) >> 6, 16-bit products at gain / 16, the accumulator shifted right by 9 and
clipped), and the checks that compare the engine's output with it.

  snd_model.py golden RATE_CODE PITCH_16_16 SLICES RAW   raw 16-bit stereo output of the engine
      rendering the sine sample of `sine_sample` at that pitch: RMS difference at most 1 LSB,
      and the FFT peak at the expected frequency.
  snd_model.py tone WAV HZ     a kernel tone of HZ played through the engine into the EAC
      model's WAV (read with the wave module): the model's first slices found in it within
      1 LSB RMS, the FFT peak at HZ and the level the volume chain gives.
"""
import math
import sys
import wave

import numpy as np

RATES = {0: (8000, 96), 3: (22000, 256), 6: (44100, 512), 7: (48000, 576)}
DIVISORS = {0: 381300, 5: 1143901, 7: 2287802}
SHIFTS = {1: 3, 2: 3, 3: 4, 4: 4, 6: 5}


def fix_div(a, b):
    # Unsigned 16.16 quotient, lowest fraction bit 0.
    return ((a << 16) // b) & ~1


def output_step(code, pitch):
    if code in DIVISORS:
        return fix_div(pitch, DIVISORS[code])
    return pitch >> SHIFTS[code]


def mix(sample, loop_start, loop_end, step, frames_per_slice, slices, target):
    """Output samples (one channel) of a voice looping for ever, starting at its target gain
    (a sample voice starts with its gains set)."""
    out = []
    pos = 0
    gain = target
    groups = frames_per_slice // 4
    limit, length = loop_end << 12, (loop_end - loop_start) << 12
    for _ in range(slices):
        delta = int((target - gain) / groups)  # C division: towards zero
        g16, d16 = gain >> 4, delta >> 4
        for _ in range(groups):
            for _ in range(4):
                while pos >= limit:
                    pos -= length
                i, frac = pos >> 12, pos & 0xFFF
                a, b = sample[i], sample[i + 1]
                v = a + (((b - a) * frac) >> 12)
                word = (v * g16) >> 4
                out.append(max(-32768, min(32767, word >> 9)))
                pos += step
            g16 += d16
        gain = g16 << 4
    return np.array(out, dtype=np.int64)


def sine_sample():
    # 441 Hz at 22050 Hz: 50 frames a period, 40 periods and one frame, looped over 38 periods.
    s = [int(round(30000 * math.sin(2 * math.pi * n / 50))) for n in range(50 * 40 + 1)]
    return s, 50, 1950


def peak_hz(x, rate):
    x = x - x.mean()
    spectrum = np.abs(np.fft.rfft(x * np.hanning(len(x))))
    k = int(np.argmax(spectrum))
    return k * rate / len(x)


def note_target(volume, effects=768, master=256):
    note = ((effects * volume) // 256 * master) // 256
    return (note * 4096) >> 6


def golden(code, pitch, slices, raw):
    rate, frames = RATES[code]
    sample, ls, le = sine_sample()
    model = mix(sample, ls, le, output_step(code, pitch), frames, slices, note_target(127))
    data = np.fromfile(raw, dtype="<i2").astype(np.int64)
    if len(data) != 2 * len(model):
        print(f"length {len(data) // 2} frames, expected {len(model)}")
        return 1
    for ch in (0, 1):
        rms = math.sqrt(np.mean((data[ch::2] - model) ** 2))
        if rms > 1.0:
            print(f"channel {ch}: RMS difference {rms:.3f} LSB")
            return 1
    expected = 441.0 * pitch / 65536 * 22050 / 22050
    got = peak_hz(data[0::2][frames:].astype(float), rate)
    resolution = rate / (len(model) - frames)
    if abs(got - expected) > max(2 * resolution, expected * 0.01):
        print(f"peak at {got:.1f} Hz, expected {expected:.1f} Hz")
        return 1
    print(f"ok: {len(model)} frames, peak {got:.1f} Hz")
    return 0


def tone(path, hz):
    with wave.open(path, "rb") as w:
        rate, channels, width = w.getframerate(), w.getnchannels(), w.getsampwidth()
        frames = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.int64)
    if (rate, channels, width) != (44100, 2, 2):
        print(f"format {rate} Hz, {channels} channels, {width} bytes")
        return 1
    left, right = frames[0::2], frames[1::2]
    if not np.array_equal(left, right):
        print("the channels differ for a centred voice")
        return 1
    # The tone's sample: whole periods of the rounded sine table, played at period x HZ.
    period = 32768 // hz
    table = [int(round(32767 * math.sin(d * math.pi / 180))) for d in range(360)]
    per_loop = 1024 // period
    sample = [table[(i % period * 360) // period] for i in range(period * (per_loop + 2))]
    pitch = fix_div((period * hz) << 16, 22050 << 16)
    slices = 12
    model = mix(sample, period, period * (per_loop + 1), output_step(6, pitch), 512, slices,
                note_target(100))
    best = None
    for at in range(0, min(len(left) - len(model), 44100)):
        if left[at] != model[0] or left[at + 1] != model[1]:
            continue
        rms = math.sqrt(np.mean((left[at:at + len(model)] - model) ** 2))
        if best is None or rms < best[1]:
            best = (at, rms)
        if rms == 0:
            break
    if best is None or best[1] > 1.0:
        print(f"the engine's slices are not in the WAV (best {best})")
        return 1
    start = best[0]
    body = left[start + 512:start + 512 + 16384].astype(float)
    got = peak_hz(body, rate)
    if abs(got - hz) > 2 * rate / len(body):
        print(f"peak at {got:.1f} Hz, expected {hz} Hz")
        return 1
    # The level the ramp settles at: the 16-bit members carry the gain step divided by 16, so a
    # step that comes below 16 stops the ramp short of the target.
    level = np.max(np.abs(body)) / 32767
    expected = np.max(np.abs(model[-512:])) / 32767
    if abs(level - expected) > 0.02 * expected:
        print(f"level {level:.4f}, expected {expected:.4f}")
        return 1
    print(f"ok: the model's {len(model)} frames at frame {start}, peak {got:.1f} Hz, level {level:.4f}")
    return 0


def main(argv):
    if len(argv) >= 2 and argv[1] in ("-h", "--help"):
        print(__doc__)
        return 0
    if len(argv) == 6 and argv[1] == "golden":
        return golden(int(argv[2]), int(argv[3]), int(argv[4]), argv[5])
    if len(argv) == 4 and argv[1] == "tone":
        return tone(argv[2], int(argv[3]))
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
