"""Reads the LCD console's text back from a screenshot: each cell of 7 x 9 pixels is compared
with the glyphs of the console's font (read from its data table), whatever the cell's colours."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "display"))
from console_model import font, read_png  # noqa: E402

CELL_W, CELL_H = 7, 9
FONT_SOURCE = os.path.join(HERE, "..", "..", "ruda", "grl", "surface", "font_data.cpp")


class ScreenText:
    def __init__(self):
        glyphs = font(FONT_SOURCE)
        self.shapes = {}
        for code in range(33, 127):
            shape = tuple(glyphs[code * 8 + gy] & 0xFE for gy in range(8))
            self.shapes.setdefault(shape, chr(code))

    def cell(self, rows, column, row):
        y0, x0 = row * CELL_H, column * CELL_W
        bg = tuple(rows[y0][3 * x0:3 * x0 + 3])
        shape = []
        for gy in range(8):
            line, bits = rows[y0 + 1 + gy], 0
            for gx in range(CELL_W):
                x = x0 + gx
                if tuple(line[3 * x:3 * x + 3]) != bg:
                    bits |= 0x80 >> gx
            shape.append(bits)
        if not any(shape):
            return " "
        return self.shapes.get(tuple(shape), "?")

    def lines(self, path):
        return self.read(path)[0]

    def read(self, path, ink=None):
        """The lines, and the indexes of the rows that hold a pixel of the ink colour (an RGB
        tuple; none without one)."""
        width, height, rows = read_png(path)
        lines = ["".join(self.cell(rows, c, r) for c in range(width // CELL_W)).rstrip()
                 for r in range(height // CELL_H)]
        inked = []
        if ink is not None:
            pixel = bytes(ink)
            for r in range(height // CELL_H):
                band = rows[r * CELL_H:(r + 1) * CELL_H]
                if any(any(line[i:i + 3] == pixel for i in range(0, 3 * width, 3))
                       for line in band):
                    inked.append(r)
        return lines, inked
