#!/usr/bin/env python3
"""mix_peer.py SLICES: numpy mixing 32 looping 16-bit voices into a stereo 512-frame slice (rate
code 6), SLICES times: linear interpolation at each voice's 20.12 step, the product with a gain
ramped per group of four frames, added into both channels. Prints the nanoseconds per slice."""
import sys
import time

import numpy as np

FRAMES, VOICES = 512, 32


def main():
    slices = int(sys.argv[1])
    n = np.arange(2001)
    sample = (30000 * np.sin(2 * np.pi * n / 50)).astype(np.int64)
    steps = [(0x10000 + 977 * v) >> 5 for v in range(VOICES)]
    positions = [0] * VOICES
    loop_start, loop_end = 50 << 12, 1950 << 12
    k = np.arange(FRAMES, dtype=np.int64)
    ramp = np.repeat(np.arange(FRAMES // 4, dtype=np.int64), 4)
    start = time.perf_counter()
    for _ in range(slices):
        acc = np.zeros((FRAMES, 2), dtype=np.int64)
        for v in range(VOICES):
            pos = positions[v] + k * steps[v]
            over = pos >= loop_end
            pos[over] = loop_start + (pos[over] - loop_start) % (loop_end - loop_start)
            i, frac = pos >> 12, pos & 0xFFF
            a, b = sample[i], sample[i + 1]
            value = a + (((b - a) * frac) >> 12)
            gain = (1000 + 3 * ramp) >> 4
            wet = (value * gain) >> 4
            acc[:, 0] += wet
            acc[:, 1] += wet
            last = int(pos[-1]) + steps[v]
            positions[v] = last if last < loop_end else loop_start + (last - loop_start) % (
                loop_end - loop_start)
    elapsed = time.perf_counter() - start
    print(f"{elapsed * 1e9 / slices:.0f}")


if __name__ == "__main__":
    main()
