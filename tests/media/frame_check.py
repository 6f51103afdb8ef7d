#!/usr/bin/python3
"""Compares a frame on the LCD screenshot with ffmpeg's own RGB565 conversion of it.

    frame_check.py SHOT.png FRAMES.rgb565 WIDTH HEIGHT INDEX ROTATION X Y [MIN_PSNR]

FRAMES.rgb565 holds ffmpeg's rgb565le conversion of the YUV 4:2:0 frames. Frame INDEX, turned
by ROTATION degrees (0, or 270 as numpy's rot90 once), should show on the screenshot with its
top-left corner at (X, Y), cut at the screen's edges; the PSNR over that box must reach MIN_PSNR
(default 40 dB).
"""
import sys

import numpy as np
from PIL import Image


def rgb_of_565(p):
    r = (p >> 11) & 31
    g = (p >> 5) & 63
    b = p & 31
    return np.stack([r * 255.0 / 31, g * 255.0 / 63, b * 255.0 / 31], axis=-1)


def main():
    shot, frames, w, h, index, rotation, x, y = sys.argv[1:9]
    w, h, index, rotation, x, y = map(int, (w, h, index, rotation, x, y))
    bound = float(sys.argv[9]) if len(sys.argv) > 9 else 40.0
    raw = np.fromfile(frames, dtype="<u2")
    frame = raw[index * w * h : (index + 1) * w * h].reshape(h, w)
    if rotation == 270:
        frame = np.rot90(frame, 1)
    elif rotation != 0:
        print("rotation %d not handled" % rotation)
        return
    screen = np.asarray(Image.open(shot).convert("RGB"), dtype=np.uint32)
    sh, sw = screen.shape[:2]
    # The screenshot's 8-bit channels back to the frame buffer's 565 pixels.
    shot565 = ((screen[..., 0] >> 3) << 11) | ((screen[..., 1] >> 2) << 5) | (screen[..., 2] >> 3)
    fh, fw = frame.shape
    x0, y0 = max(x, 0), max(y, 0)
    x1, y1 = min(x + fw, sw), min(y + fh, sh)
    if x1 <= x0 or y1 <= y0:
        print("the frame's box is off the screen")
        return
    got = rgb_of_565(shot565[y0:y1, x0:x1].astype(np.int64))
    want = rgb_of_565(frame[y0 - y : y1 - y, x0 - x : x1 - x].astype(np.int64))
    mse = np.mean((got - want) ** 2)
    psnr = 99.0 if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)
    if psnr < bound:
        print("PSNR %.2f dB below %.1f over (%d, %d)-(%d, %d)" % (psnr, bound, x0, y0, x1, y1))
        return
    print("ok: PSNR %.2f dB over (%d, %d)-(%d, %d)" % (psnr, x0, y0, x1, y1))


if __name__ == "__main__":
    if len(sys.argv) < 9:
        print(__doc__)
    else:
        main()
