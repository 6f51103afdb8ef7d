#!/usr/bin/env python3
"""The FreeType font natives under jrun (FontCheck) against Pillow's FreeType text on the same font.

DejaVu Sans is put on a flash image as /jre/lib/fonts/DejaVuSans.ttf. At sizes 8 to 48 every
character of a sample gives Pillow's advance (basic layout), and its grey glyph, placed at the
pen by its left and top, gives exactly the pixels Pillow draws from the baseline (both load the
glyph with the default flags and render it grey); the one-bit glyph's ink box lies within one
pixel of the grey glyph's. The metrics over a two-size chain are the larger size's (Pillow's
ascent and descent); the width of a string (and of a char[] asked from -3 to past its end) is
the sum of its advances (and each character's advance and left side bearing those of its one-bit
glyph); the face has no bitmap strikes; a character no size of a chain has comes from the first size. A copy
of the font renamed "Lucida Sans Typewriter" "Bold" draws four punctuation marks from built-in
bitmaps at any size; the font itself does not. Text drawn through the ARGB renderer shows the
cached glyphs at the pen. Icons: a framed icon at 14
pixels per em and above, the mapped character at 13 and below; an icon without a mapping prints
the missing-glyph line and frames the font's missing glyph. The 176th distinct character of a
list leaves 150 records in it (the one-bit list, also read for the string's width, is read twice
and cut again, never past 175). A missing font file raises InternalError."""
import os
import struct
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image, ImageDraw, ImageFont

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
ON_FLASH = "/jre/lib/fonts/DejaVuSans.ttf"
SAMPLE = "Ag%j@W.|fi\u00e9\u00df\u03a9"


class Run:
    def __init__(self, jrun, nand, classes):
        self.jrun, self.nand, self.classes, self.checks, self.failures = jrun, nand, classes, 0, 0

    def fontcheck(self, size, text, *more, path=ON_FLASH):
        p = subprocess.run([self.jrun, "--nand", self.nand, "com.veltra.grl.freetype.FontCheck",
                            path, str(size), text] + [str(m) for m in more],
                           capture_output=True, text=True, timeout=600)
        return p.returncode, p.stdout.splitlines(), p.stderr

    def check(self, what, ok, detail=""):
        self.checks += 1
        if not ok:
            self.failures += 1
            print("FAIL", what, detail)


def parse(lines):
    """metrics, {(kind, code): (advance, left, top, width, rows, pitch, mode, bitmap bytes)}"""
    metrics, glyphs, other = None, {}, []
    for line in lines:
        f = line.split()
        if f and f[0] == "metrics":
            metrics = [int(v) for v in f[1:5]] + [int(f[6]), int(f[8]), int(f[10]), int(f[11])]
        elif f and f[0] == "measure":
            glyphs[("measure", int(f[1], 16))] = [int(f[2]), int(f[3])]
        elif f and f[0] in ("mono", "grey"):
            code = int(f[1], 16)
            if f[2] == "none":
                glyphs[(f[0], code)] = None
            else:
                v = [int(x) for x in f[2:9]]
                glyphs[(f[0], code)] = v + [bytes.fromhex("" if f[9] == "-" else f[9])]
        else:
            other.append(line)
    return metrics, glyphs, other


def pixels(g):
    """The glyph's bitmap as an array of coverage (0..255; one-bit pixels as 0 or 255)."""
    adv, left, top, width, rows, pitch, mode, bits = g
    a = np.frombuffer(bits, dtype=np.uint8).reshape(rows, pitch) if rows else np.zeros((0, pitch), np.uint8)
    if mode == 1:
        a = np.unpackbits(a, axis=1)[:, :width] * 255
    return a[:, :width]


def ink_box(a, x0, y0):
    ys, xs = np.nonzero(a)
    if len(xs) == 0:
        return None
    return (x0 + xs.min(), y0 + ys.min(), x0 + xs.max(), y0 + ys.max())


def place(g, canvas_size, origin):
    out = np.zeros(canvas_size, np.uint8)
    a = pixels(g)
    x, y = origin[0] + g[1], origin[1] - g[2]
    out[y:y + a.shape[0], x:x + a.shape[1]] = a
    return out


def glyphs_against_pillow(run):
    for size in range(8, 49):
        rc, lines, err = run.fontcheck(size, SAMPLE)
        if rc != 0:
            run.check(f"FontCheck {size}", False, err[-400:])
            continue
        _, glyphs, _ = parse(lines)
        font = ImageFont.truetype(FONT, size, layout_engine=ImageFont.Layout.BASIC)
        shape, origin = (3 * size + 8, 3 * size + 8), (size + 4, 2 * size + 4)
        for ch in SAMPLE:
            mono, grey = glyphs.get(("mono", ord(ch))), glyphs.get(("grey", ord(ch)))
            if not mono or not grey:
                run.check(f"{size} {ch!r} glyphs", False)
                continue
            run.check(f"{size} {ch!r} measured", glyphs.get(("measure", ord(ch))) == mono[:2],
                      f"{glyphs.get(('measure', ord(ch)))} {mono[:2]}")
            run.check(f"{size} {ch!r} advance", grey[0] == mono[0] == round(font.getlength(ch)),
                      f"{mono[0]} {grey[0]} pillow {font.getlength(ch)}")
            img = Image.new("L", (shape[1], shape[0]), 0)
            ImageDraw.Draw(img).text(origin, ch, font=font, fill=255, anchor="ls")
            want = np.array(img)
            got = place(grey, shape, origin)
            run.check(f"{size} {ch!r} grey pixels", np.array_equal(got, want),
                      f"boxes {ink_box(got, 0, 0)} pillow {ink_box(want, 0, 0)}")
            mb, gb = ink_box(place(mono, shape, origin), 0, 0), ink_box(got, 0, 0)
            run.check(f"{size} {ch!r} mono ink box", mb is not None and gb is not None and
                      all(abs(int(a) - int(b)) <= 1 for a, b in zip(mb, gb)), f"{mb} grey {gb}")


def metrics_and_widths(run):
    for size, fallback in ((10, 20), (20, 10), (13, 13)):
        rc, lines, err = run.fontcheck(size, SAMPLE, fallback)
        metrics, _, _ = parse(lines)
        big = ImageFont.truetype(FONT, max(size, fallback), layout_engine=ImageFont.Layout.BASIC)
        ascent, descent = big.getmetrics()
        own = ImageFont.truetype(FONT, size, layout_engine=ImageFont.Layout.BASIC)
        width = sum(round(own.getlength(c)) for c in SAMPLE)
        run.check(f"metrics {size} over {fallback}", rc == 0 and metrics is not None and
                  metrics[0] == ascent and metrics[1] == descent and metrics[3] == 1 and
                  metrics[4] == metrics[5] == width and metrics[6:] == [0, 0],
                  f"{metrics} pillow {ascent} {descent} width {width}")


FRAME = bytes([0x55, 0x55] + [b for r in range(1, 15) for b in ((0x80, 0) if r & 1 else (0, 1))] +
              [0xAA, 0xAA])


def icons(run):
    # U+EF89 maps to U+5341, which DejaVu Sans lacks: its missing glyph in the frame. U+EF88 has
    # no mapping.
    rc, lines, err = run.fontcheck(14, "\\uef89\\uef88\\u5341")
    _, glyphs, other = parse(lines)
    framed, bare = glyphs.get(("mono", 0xEF89)), glyphs.get(("mono", 0xEF88))
    run.check("framed icon", framed is not None and framed[:7] == [17, 0, 14, 16, 16, 2, 1] and
              all(a & b == b for a, b in zip(framed[7], FRAME)) and framed[7] != FRAME,
              str(framed))
    # No mapping: the index of U+0000, the font's missing glyph, as for the unmapped ideograph.
    run.check("icon without mapping", bare is not None and framed is not None and bare == framed,
              f"{bare} {framed}")
    run.check("missing glyph line", "Missing glyph requested orig ef88 mapped 0000" in other,
              str(other))
    rc, lines, err = run.fontcheck(13, "\\uef89\\u5341")
    _, glyphs, _ = parse(lines)
    small, mapped = glyphs.get(("mono", 0xEF89)), glyphs.get(("mono", 0x5341))
    run.check("icon at 13 pixels: the mapped character", small is not None and small == mapped and
              small[3] != 16, f"{small} {mapped}")


def renamed(font, family, style):
    """The font with a name table of its family and style only (the old table left unreferenced)."""
    data = bytearray(font)
    tables = struct.unpack(">H", data[4:6])[0]
    strings, records = b"", b""
    for name_id, text in ((1, family), (2, style), (4, family + " " + style)):
        raw = text.encode("utf-16-be")
        records += struct.pack(">6H", 3, 1, 0x409, name_id, len(raw), len(strings))
        strings += raw
    table = struct.pack(">3H", 0, 3, 6 + len(records)) + records + strings
    while len(data) % 4:
        data += b"\0"
    for i in range(tables):
        at = 12 + 16 * i
        if data[at:at + 4] == b"name":
            data[at + 8:at + 16] = struct.pack(">II", len(data), len(table))
    return bytes(data + table)


def punctuation(run):
    want = {0x3001: "8060703818", 0x3002: "7088888870", 0x300C: "fc808080808080808080",
            0x300D: "040404040404040404fc"}
    shapes = {0x3001: (5, 5, 2, 8), 0x3002: (5, 5, 2, 8), 0x300C: (6, 10, 1, 10), 0x300D: (6, 10, 1, 10)}
    for size in (9, 30):
        rc, lines, err = run.fontcheck(size, "\\u3001\\u3002\\u300c\\u300d", path="/jre/lib/fonts/Renamed.ttf")
        _, glyphs, _ = parse(lines)
        for code, bits in want.items():
            g = glyphs.get(("mono", code))
            w, r, left, top = shapes[code]
            run.check(f"built-in {code:04x} at {size}", rc == 0 and g is not None and
                      g[:7] == [8, left, top, w, r, 1, 1] and g[7].hex() == bits, f"{g} {err[-200:]}")
        rc, lines, err = run.fontcheck(size, "\\u3002")
        _, glyphs, _ = parse(lines)
        g = glyphs.get(("mono", 0x3002))
        run.check(f"3002 of the font itself at {size}", g is not None and g[7].hex() != want[0x3002], str(g))


def chain_first_size(run):
    """U+5341, which DejaVu Sans lacks, comes from the first size of a chain (its missing glyph)."""
    _, alone, _ = parse(run.fontcheck(12, "\\u5341")[1])
    _, chained, _ = parse(run.fontcheck(12, "\\u5341", 30)[1])
    _, big, _ = parse(run.fontcheck(30, "\\u5341")[1])
    key = ("mono", 0x5341)
    run.check("missing character from the first size", alone.get(key) is not None and
              chained.get(key) == alone.get(key) and big.get(key) != alone.get(key),
              f"{chained.get(key)} {alone.get(key)}")


def renderer_text(run):
    """Text drawn through the ARGB renderer: its one-bit pixels are FontCheck's one-bit glyphs at
    the pen, which moves by their advances; anti-aliased, the pixels are dark where the grey
    glyphs have no coverage and white where they cover fully."""
    text, size, x, y = "Ag@W", 20, 3, 40
    p = subprocess.run([run.jrun, "--nand", run.nand, "-cp", run.classes, "FontTextCheck", ON_FLASH,
                        str(size), text, str(x), str(y)], capture_output=True, text=True, timeout=600)
    lines = p.stdout.split()
    if p.returncode != 0 or len(lines) != 130:
        run.check("FontTextCheck", False, p.stderr[-400:])
        return
    drawn = {k: np.array([list(bytes.fromhex(l)) for l in rows], np.uint8)
             for k, rows in (("mono", lines[1:65]), ("grey", lines[66:130]))}
    _, glyphs, _ = parse(run.fontcheck(size, text)[1])
    for kind in ("mono", "grey"):
        want = np.zeros((64, 96), np.int32)
        pen = x
        for ch in text:
            g = glyphs[(kind, ord(ch))]
            a = pixels(g).astype(np.int32)
            top, left = y - g[2], pen + g[1]
            want[top:top + a.shape[0], left:left + a.shape[1]] = np.maximum(
                want[top:top + a.shape[0], left:left + a.shape[1]], a)
            pen += g[0]
        got = drawn[kind].astype(np.int32)
        if kind == "mono":
            run.check("renderer's one-bit text", np.array_equal(got, want),
                      f"{int((got != want).sum())} pixels differ")
        else:
            run.check("renderer's grey text", bool(np.all(got[want == 0] == 0)) and
                      bool(np.all(got[want == 255] == 255)) and int((got > 0).sum()) > 50,
                      f"{int((got[want == 0] != 0).sum())} {int((got[want == 255] != 255).sum())}")


def cache_trim(run):
    text = "".join(chr(0x21 + i) for i in range(94)) + "".join(chr(0xA1 + i) for i in range(82))
    rc, lines, err = run.fontcheck(12, text)
    counts = [l.split() for l in lines if l.startswith("cache ")]
    run.check("176 distinct characters leave 150 records", len(counts) == 1 and
              counts[0][4] == "150" and 150 <= int(counts[0][2]) <= 175, str(counts))
    rc, lines, err = run.fontcheck(12, text[:175])
    counts = [l for l in lines if l.startswith("cache ")]
    run.check("175 characters stay cached", counts == ["cache mono 175 grey 175"], str(counts))


def missing_file(run):
    rc, lines, err = run.fontcheck(12, "A", path="/jre/lib/fonts/None.ttf")
    run.check("missing font file", rc == 1 and "InternalError" in err and
              "can not find font file" in err, err[-300:])


def finalizers(run):
    """Faces, with and without a size, dropped in rounds of 40 with System.gc and
    Runtime.runFinalization between rounds (a request the collector may decline): 1600 faces open
    in turn, three times what the kernel heap holds at once (some 500 of this font). When the heap
    runs out, the collection waits for the finalizers to close the dead faces' streams and free
    them, and an open that ran out of memory is tried once more."""
    for extra, what in (([], "faces with sizes"), (["faces"], "faces alone")):
        p = subprocess.run([run.jrun, "--nand", run.nand, "-cp", run.classes, "FontFinalizeCheck",
                            ON_FLASH, "40", "40"] + extra, capture_output=True, text=True, timeout=600)
        run.check("finalizers free " + what, p.returncode == 0 and "finalized faces 1600" in p.stdout,
                  (p.stdout + p.stderr)[-400:])


def main():
    jrun, nandimg, classes = sys.argv[1], sys.argv[2], sys.argv[3]
    with tempfile.TemporaryDirectory() as tmp:
        nand = os.path.join(tmp, "nand.img")
        subprocess.check_call([nandimg, "mkfs", nand, "39"], stdout=subprocess.DEVNULL)
        for d in ("/jre", "/jre/lib", "/jre/lib/fonts"):
            subprocess.check_call([nandimg, "mkdir", nand, "0", d])
        subprocess.check_call([nandimg, "put", nand, "0", ON_FLASH, FONT])
        fixture = os.path.join(tmp, "Renamed.ttf")
        with open(FONT, "rb") as f, open(fixture, "wb") as out:
            out.write(renamed(f.read(), "Lucida Sans Typewriter", "Bold"))
        subprocess.check_call([nandimg, "put", nand, "0", "/jre/lib/fonts/Renamed.ttf", fixture])
        run = Run(jrun, nand, classes)
        for step in (missing_file, icons, punctuation, chain_first_size, renderer_text, metrics_and_widths,
                     cache_trim, finalizers,
                     glyphs_against_pillow):
            step(run)
    print(f"{run.checks - run.failures} checks passed, {run.failures} failed")
    return 1 if run.failures else 0


sys.exit(main())
