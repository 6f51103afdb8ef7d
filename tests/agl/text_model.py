#!/usr/bin/python3
"""Text advances of `aglscene measure` beside cairo's unhinted advances of the same DejaVu faces.

cairo reads the faces through FreeType (found by fontconfig; the test checks that it finds the
same files); with metric hinting off its advances are FreeType's linear advances. Each
character's width and the text's advance must agree within 1/64 pixel per character.
"""
import subprocess
import sys

import cairo

FAMILIES = {"sans": "DejaVu Sans", "serif": "DejaVu Serif", "mono": "DejaVu Sans Mono"}
FILES = {"sans": "DejaVuSans.ttf", "serif": "DejaVuSerif.ttf", "mono": "DejaVuSansMono.ttf"}
TEXTS = [
    "Hello, World",
    "The quick brown fox jumps over the lazy dog.",
    "AVAWAY Tj ff fi 0123456789",
    "\u00e9t\u00e9 \u00fcber \u20ac5 \u00a9 \u03a9\u03b1\u03b2 \u0416\u0438\u0442\u044c",
    "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~",
    "iiiii WWWWW     .",
]


def cairo_widths(family, size, text):
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, 8, 8)
    ctx = cairo.Context(surface)
    ctx.select_font_face(FAMILIES[family], cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_NORMAL)
    ctx.set_font_size(size)
    opts = cairo.FontOptions()
    opts.set_hint_metrics(cairo.HINT_METRICS_OFF)
    opts.set_hint_style(cairo.HINT_STYLE_NONE)
    opts.set_antialias(cairo.ANTIALIAS_GRAY)
    ctx.set_font_options(opts)
    return [ctx.text_extents(c).x_advance for c in text], ctx.text_extents(text).x_advance


def escape(text):
    return "".join(c if 0x20 <= ord(c) < 0x7F and c not in '\\"' else "\\u{%X}" % ord(c) for c in text)


def main():
    aglscene = sys.argv[1]
    for family, file in FILES.items():
        found = subprocess.run(["fc-match", "-f", "%{file}", FAMILIES[family]], capture_output=True,
                               text=True).stdout
        if not found.endswith("/" + file):
            print("fontconfig finds %s for %s, not %s" % (found, FAMILIES[family], file))
            return 1
    failures = 0
    checked = 0
    for family in FILES:
        for size in (10, 12, 16):
            for text in TEXTS:
                out = subprocess.run([aglscene, "measure", family, str(size), escape(text)],
                                     capture_output=True, text=True, check=True).stdout.split()
                advance = int(out[0]) / 65536.0
                ours = [int(v) / 65536.0 for v in out[1:]]
                theirs, total = cairo_widths(family, size, text)
                if len(ours) != len(text):
                    print("%s %d %r: %d widths for %d characters" % (family, size, text, len(ours), len(text)))
                    failures += 1
                    continue
                for c, a, b in zip(text, ours, theirs):
                    checked += 1
                    if abs(a - b) > 1 / 64:
                        print("%s %d %r: width %.5f, cairo %.5f" % (family, size, c, a, b))
                        failures += 1
                if abs(advance - total) > len(text) / 64:
                    print("%s %d %r: advance %.4f, cairo %.4f" % (family, size, text, advance, total))
                    failures += 1
                if abs(advance - sum(ours)) > 1e-3:
                    print("%s %d %r: advance %.4f is not the sum of the widths" % (family, size, text, advance))
                    failures += 1
    print("%d widths checked, %d failures" % (checked, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
