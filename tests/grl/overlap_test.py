#!/usr/bin/env python3
"""Self-overlapping blits against numpy: grl_probe overlap blits a buffer onto itself (every
direction of the overlap, all eight rotations, random clips) and prints the buffer before and
after; the model copies the source first and pastes it through the clip."""
import subprocess
import sys

import numpy as np

W, H = 16, 12


def inverse(flags, x, y):
    """The source element for a target step (x, y): swap takes the other axis, each mirror
    negates its own result."""
    a, b = (y, x) if flags & 4 else (x, y)
    return (-a if flags & 1 else a), (-b if flags & 2 else b)


def model(before, flags, px, py, s, boxes):
    src = before.reshape(H, W).copy()
    out = src.copy()
    clip = np.zeros((H, W), dtype=bool)
    for x0, y0, x1, y1 in boxes:
        clip[y0:y1, x0:x1] = True
    sx0, sy0, sx1, sy1 = max(s[0], 0), max(s[1], 0), min(s[2], W), min(s[3], H)
    for y in range(H):
        for x in range(W):
            if not clip[y, x]:
                continue
            ix, iy = inverse(flags, x - px, y - py)
            if sx0 <= ix < sx1 and sy0 <= iy < sy1:
                out[y, x] = src[iy, ix]
    return out.reshape(-1)


def main():
    out = subprocess.run([sys.argv[1], "overlap"], check=True, capture_output=True,
                         text=True).stdout.splitlines()
    cases = failures = moved = 0
    for i in range(0, len(out), 3):
        head = out[i].split()
        kind, nums = head[1], [int(v) for v in head[2:]]
        flags, px, py = nums[0], nums[1], nums[2]
        s, flat = nums[3:7], nums[7:]
        boxes = [flat[k:k + 4] for k in range(0, len(flat), 4)]
        before = np.array(out[i + 1].split()[1:], dtype=np.uint64)
        after = np.array(out[i + 2].split()[1:], dtype=np.uint64)
        want = model(before, flags, px, py, s, boxes)
        cases += 1
        moved += int(np.any(want != before))
        if not np.array_equal(want, after):
            failures += 1
            bad = np.nonzero(want != after)[0]
            print(f"{kind} flags {flags} at {px},{py} from {s} clip {boxes}: {len(bad)} pixels "
                  f"differ, first at {bad[0] % W},{bad[0] // W}")
    print(f"{cases} self-overlapping blits, {moved} moving pixels, {failures} wrong")
    # The cases must exercise the overlap: many of them move pixels within the buffer.
    if cases < 200 or moved < cases // 3:
        print("too few cases move pixels")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
