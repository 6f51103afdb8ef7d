#!/usr/bin/env python3
"""Whether a screenshot shows a full-screen picture: every pixel from row FIRST_ROW down equal to
the picture's (a PPM as splashgen decodes it) in the LCD's RGB565 bits. The rows above are left
to the console, whose threads may print over the picture.

usage: screen_is.py SCREENSHOT.png PICTURE.ppm FIRST_ROW"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "display"))
from console_model import read_png, read_ppm  # noqa: E402


def main():
    width, height, rows = read_png(sys.argv[1])
    pw, ph, pixels = read_ppm(sys.argv[2])
    if (width, height) != (pw, ph):
        print("screen %dx%d, picture %dx%d" % (width, height, pw, ph))
        return 1
    wrong = 0
    for y in range(int(sys.argv[3]), height):
        for x in range(width):
            s = rows[y][x * 3:x * 3 + 3]
            p = pixels[(y * width + x) * 3:(y * width + x) * 3 + 3]
            if (s[0] >> 3, s[1] >> 2, s[2] >> 3) != (p[0] >> 3, p[1] >> 2, p[2] >> 3):
                wrong += 1
    if wrong:
        print("%d pixels differ" % wrong)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
