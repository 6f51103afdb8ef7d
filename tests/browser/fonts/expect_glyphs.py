#!/usr/bin/python3
"""Glyphs and bounds of the device fonts' faces as FreeType renders them, driven on its own
through Python's freetype binding: one-bit glyphs at the character size (at least 10 pixels,
72 dpi), the missing-glyph shape for characters no face has, and the Chinese faces for
characters the Latin face lacks under a Chinese locale.

usage: expect_glyphs.py FONT_DIR OUTPUT"""
import sys

import freetype

RENDER, MONOCHROME, NO_HINTING = 4, 0x1000, 2
SLOTS = {1: "LucidaSansRegular", 4: "LucidaSansDemiOblique", 6: "LucidaBrightItalic",
         9: "LucidaTypewriterRegular", 12: "LucidaTypewriterBoldOblique"}
CHARS = [0x41, 0x67, 0x57, 0x40, 0xE9, 0x20AC, 0x4E2D, 0x20]
SIZES = [6, 9, 10, 12, 16, 23]
CJK = [0x4E2D, 0x9AD4, 0x41]


def face(font_dir, name, px):
    f = freetype.Face(f"{font_dir}/{name}.ttf", 0)
    f.select_charmap(freetype.FT_ENCODING_UNICODE)
    f.set_char_size(0, px * 64, 72, 72)
    return f


def glyph_line(main, fallback, code, flags):
    f, index, shown = main, main.get_char_index(code), code
    if index == 0 and fallback is not None and fallback.get_char_index(code):
        f, index = fallback, fallback.get_char_index(code)
    if index == 0:
        shown = 0
    f.load_glyph(index, flags)
    g = f.glyph
    b = g.bitmap
    row_bytes = (b.width + 7) // 8
    data = bytes(b.buffer)
    bits = b"".join(data[r * b.pitch:r * b.pitch + row_bytes] for r in range(b.rows))
    return (f"{shown} {b.width} {b.rows} {g.bitmap_left} {g.bitmap_top} {g.advance.x} "
            f"{bits.hex() or '-'}")


def main():
    font_dir, out = sys.argv[1], sys.argv[2]
    lines = []
    for slot, name in SLOTS.items():
        for size in SIZES:
            px = max(size, 10)
            for style in (0, 2):
                flags = RENDER | MONOCHROME | (NO_HINTING if style & 2 else 0)
                f = face(font_dir, name, px)
                for code in CHARS:
                    lines.append(f"glyph {slot} {style} {size} en_US {code} "
                                 f"{glyph_line(f, None, code, flags)}")
    # A Chinese locale: the first fall-back is its own face (both are one file here).
    for locale, first in (("zh_TW", "traditionalChinese"), ("zh_CN", "simplifiedChinese")):
        for size in (8, 12, 16):
            px = max(size, 10)
            main_face = face(font_dir, SLOTS[1], px)
            fallback = face(font_dir, first, px)
            for code in CJK:
                lines.append(f"glyph 1 0 {size} {locale} {code} "
                             f"{glyph_line(main_face, fallback, code, RENDER | MONOCHROME)}")
            m = fallback.size
            lines.append(f"cjkmetrics {size} {locale} {m.ascender} {m.height}")
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
