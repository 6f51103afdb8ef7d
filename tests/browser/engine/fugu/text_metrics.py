"""Reference text metrics of the handset's body font (and of its fixed-pitch and serif faces) for
the layout peer tests: DejaVu Sans read by FreeType (python3-freetype), unhinted advances in 16.16 summed and rounded up, ascent and
descent rounded up from the face's metrics; a line is both and 2 px of leading."""
import math

import freetype

FONT_DIR = "/usr/share/fonts/truetype/dejavu/"
_faces = {}


def _face(bold, family="DejaVuSans"):
    name = family + ("-Bold.ttf" if bold else ".ttf")
    if name not in _faces:
        _faces[name] = freetype.Face(FONT_DIR + name)
    return _faces[name]


def width(text, size=12, bold=False, family="DejaVuSans"):
    face = _face(bold, family)
    face.set_char_size(size * 64)
    total = 0
    for ch in text:
        face.load_char(ch, freetype.FT_LOAD_NO_HINTING | freetype.FT_LOAD_NO_BITMAP)
        total += face.glyph.linearHoriAdvance  # 16.16
    return (total + 0xFFFF) >> 16


def line(size=12, bold=False, family="DejaVuSans"):
    face = _face(bold, family)
    upem = face.units_per_EM
    ascent = math.ceil(face.ascender * size / upem)
    descent = math.ceil(-face.descender * size / upem)
    return ascent + descent + 2
