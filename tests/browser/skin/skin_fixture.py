#!/usr/bin/env python3
"""skin_fixture.py OUTDIR: writes a skin document with its bitmaps (solid colour blocks made
with PIL, 24-bit BMP) into OUTDIR, variants of it that a skin reader must refuse or mend, and
"expected.txt" with the values the document gives (one "key value..." per line)."""
import os
import sys

from PIL import Image

# The dialog frame: eight parts, each a solid block of its own colour in bitmap 1.
FRAME = [("topleft", 4, 5), ("top", 2, 5), ("topright", 6, 2), ("right", 6, 3),
         ("bottomright", 6, 2), ("bottom", 2, 7), ("bottomleft", 4, 7), ("left", 4, 3)]
FRAME_COLOURS = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0),
                 (255, 0, 255), (0, 255, 255), (128, 0, 0), (0, 128, 0)]
DIALOG_BG = (40, 80, 120)
HIGHLIGHT = (200, 100, 0)


def group(name, w, h, states, xy=(0, 0), bitmap=None):
    extra = f' bitmap="{bitmap}"' if bitmap is not None else ""
    names = [s for s in states.split(",") if s]  # a comma-separated state list
    parts = "".join(f'<part state="{s}" xy="{xy[0]},{xy[1]}"{extra}/>' for s in names)
    return f'<{name} width="{w}" height="{h}">{parts}</{name}>'


def frame_groups(states):
    out, x = "", 0
    for (name, w, h) in FRAME:
        out += group(name, w, h, states, (x, 0), 1)
        x += 8
    return out


def four_way(bad=None):
    """The six pieces of a 4-way scroll indicator; bad gives the "N" piece other bounds."""
    pieces = ""
    for i, name in enumerate(["N", "S", "E", "W", "center", "bg"]):
        bounds = f"{i * 2},0,2,2"
        if name == "N" and bad:
            bounds = bad
        pieces += f'<piece state="{name}" bounds="{bounds}"/>'
    return f'<scrollindicator><scrollindicator-4way>{pieces}</scrollindicator-4way></scrollindicator>'


def elements(dialog_states="N,X,C,E,S", outset="1,2", normal=True, delay="40", bad_bitmap=False,
             indicator='<scrollindicator/>', dialog_alpha=""):
    fonts = ('<font font-type="normal" font-size="12" font-color="#102030"/>' if normal else "") + \
        '<font font-type="large" font-size="16.4"/>'
    balloon = "".join(group("balloon" + n, w, h, "U") for (n, w, h) in FRAME)
    bitmap = 5 if bad_bitmap else 0
    return {
        "button": f'<button font-size="10" text-y="11" icon-space="3">{group("left", 3, 14, "A", bitmap=bitmap)}'
                  f'{group("middle", 4, 14, "A")}{group("right", 3, 14, "A")}</button>',
        "checkbox": f'<checkbox height="12" text-xy="14,10" part-xy="1,1">{group("parts", 10, 10, "A,C")}'
                    f'{group("pad", 10, 10, "*")}</checkbox>',
        "color-types": f'<color-types><highlight color="#{HIGHLIGHT[0]:02X}{HIGHLIGHT[1]:02X}{HIGHLIGHT[2]:02X}"/>'
                       '<link color="#0000EE"/></color-types>',
        "dialog": f'<dialog font-size="11" inset="3,4" outset="{outset}" '
                  f'bg-color="#{dialog_alpha}{DIALOG_BG[0]:02X}{DIALOG_BG[1]:02X}{DIALOG_BG[2]:02X}">'
                  f'<title font-type="normal" text-anchor="middle"/>{frame_groups(dialog_states)}</dialog>',
        "font-types": f'<font-types>{fonts}</font-types>',
        "idle-clock": '<idle-clock radius="30" analog="no"/>',
        "menu": f'<menu><menu-parts>{balloon}{group("check", 8, 8, "N")}{group("child", 8, 8, "N")}'
                f'{group("indexpad", 8, 8, "N")}{group("selectcap", 4, 16, "L")}{group("selectmid", 4, 16, "N")}'
                '</menu-parts></menu>',
        "progress": f'<progress font-size="9" text-y="8" text-offset="2" animation-delay="{delay}">'
                    f'{group("activity-left", 3, 8, "*")}{group("activity-middle", 5, 8, "*")}'
                    f'{group("activity-right", 3, 8, "*")}</progress>',
        "progressview": '<progressview margin="4" font-size="9"><hline type="top" size="1" color="#404040"/>'
                        '<activity><animate-alpha full-ms="500" fade-ms="250" fade-min="64"/></activity>'
                        f'{group("left", 3, 8, "full")}{group("middle", 5, 8, "full")}{group("right", 3, 8, "full")}'
                        '</progressview>',
        "radiobutton": f'<radiobutton height="12" text-xy="14,10" part-xy="1,1">{group("parts", 10, 10, "A")}'
                       f'{group("pad", 10, 10, "*")}</radiobutton>',
        "scrollbar": '<scrollbar width="5"/>',
        "scrollindicator": indicator,
        "softkeys": '<softkeys height="18"><labels center-size="20,18" edge-margin="2">'
                    f'<softkey-parts>{group("left", 3, 18, "normal")}{group("middle", 4, 18, "normal")}'
                    f'{group("right", 3, 18, "normal")}</softkey-parts>'
                    '<label position="left" align="left" crop="ellipsis"/></labels>'
                    '<background><color-stack><solid-color color="#C0C0C0" height="0"/></color-stack></background></softkeys>',
        "textedit": '<textedit/>',
        "textview": '<textview font-type="large" margin="2,3"/>',
        "title": '<title height="20" text-size="13" text-offset="4"><color-stack><solid-color color="#3060C8" height="0"/>'
                 '</color-stack></title>',
    }


BACKGROUNDS = ('<app-background><color-stack><solid-color color="#FFFFFF" height="0"/></color-stack></app-background>'
               '<idle-background><color-stack><solid-color color="#000000" height="0"/></color-stack></idle-background>'
               '<menu-background><color-stack><solid-color color="#EEEEEE" height="0"/><solid-color color="#DDDDDD" height="40"/>'
               '</color-stack></menu-background>')


# The background picture: four quadrants of their own colours (top left, top right, bottom
# left, bottom right).
BG_SIZE = 8
BG_QUADS = [(250, 10, 10), (10, 250, 10), (10, 10, 250), (250, 250, 10)]
# The application background as that picture, the idle background a translucent colour stack.
IMAGE_BACKGROUNDS = ('<app-background><bg-image src="file://bgimage.bmp"/></app-background>'
                     '<idle-background><color-stack><solid-color color="#80000000" height="0"/></color-stack>'
                     '</idle-background>' + BACKGROUNDS[BACKGROUNDS.index("<menu-background>"):])


# The application background as a translucent colour stack.
TRANSLUCENT_BACKGROUNDS = ('<app-background><color-stack><solid-color color="#80000000" height="0"/></color-stack>'
                           '</app-background>' + BACKGROUNDS[BACKGROUNDS.index("<idle-background>"):])
# The application background as three bands, the middle one translucent.
BANDED_BACKGROUNDS = ('<app-background><color-stack><solid-color color="#C02040" height="0"/>'
                      '<solid-color color="#8000A000" height="100"/><solid-color color="#2040C0" height="50"/></color-stack>'
                      '</app-background>' +
                      BACKGROUNDS[BACKGROUNDS.index("<idle-background>"):])
SCALED = [(24, 40), (176, 208)]


def document(name="fixture", leave_out=None, backgrounds=BACKGROUNDS, **kw):
    els = elements(**kw)
    body = "".join(v for k, v in els.items() if k != leave_out)
    return (f'<?xml version="1.0"?>\n<skin name="{name}"><bitmaps><bitmap src="blocks0.bmp"/>'
            f'<bitmap src="blocks1.bmp"/></bitmaps>{backgrounds}{body}</skin>\n')


def main():
    if len(sys.argv) != 2 or sys.argv[1] in ("-h", "--help"):
        print(__doc__)
        return 0 if len(sys.argv) == 2 else 2
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    Image.new("RGB", (16, 16), (90, 90, 90)).save(os.path.join(out, "blocks0.bmp"))
    frame = Image.new("RGB", (64, 8), (0, 0, 0))
    for i, ((_, w, h), colour) in enumerate(zip(FRAME, FRAME_COLOURS)):
        frame.paste(colour, (i * 8, 0, i * 8 + w, h))
    frame.save(os.path.join(out, "blocks1.bmp"))
    half = BG_SIZE // 2
    picture = Image.new("RGB", (BG_SIZE, BG_SIZE))
    for i, colour in enumerate(BG_QUADS):
        x, y = (i % 2) * half, (i // 2) * half
        picture.paste(colour, (x, y, x + half, y + half))
    picture.save(os.path.join(out, "bgimage.bmp"))
    # Pillow's nearest enlargements of the picture: into a background rectangle, and to the
    # size of the screen the containers fill.
    for w, h in SCALED:
        picture.resize((w, h), Image.NEAREST).save(os.path.join(out, f"bgimage-{w}x{h}.ppm"))

    def write(name, text):
        with open(os.path.join(out, name), "w") as f:
            f.write(text)

    write("ok.xml", document())
    names = list(elements().keys())
    for n in names:
        write(f"without-{n}.xml", document(leave_out=n))
    write("outset3.xml", document(outset="1,2,3"))
    write("nonormal.xml", document(normal=False))
    write("dialog-noE.xml", document(dialog_states="N,X,C,S"))
    write("dialog-noS.xml", document(name="noS", dialog_states="N,X,C,E"))
    write("delay-5.xml", document(name="delay", delay="-5"))
    write("badbitmap.xml", document(bad_bitmap=True))
    write("fourway.xml", document(indicator=four_way()))
    write("fourway-negative.xml", document(indicator=four_way("-1,0,2,2")))
    write("fourway-empty.xml", document(indicator=four_way("0,0,0,2")))
    write("bgimage.xml", document(name="bgimage", backgrounds=IMAGE_BACKGROUNDS))
    write("translucent.xml", document(name="translucent", backgrounds=TRANSLUCENT_BACKGROUNDS))
    write("banded.xml", document(name="banded", backgrounds=BANDED_BACKGROUNDS))
    # The dialog's fill at half alpha: the frame lets what lies under it through.
    write("dialog-clear.xml", document(name="clear", dialog_alpha="80"))
    with open(os.path.join(out, "expected.txt"), "w") as f:
        f.write("name fixture\n")
        f.write(f"required {' '.join(names)}\n")
        for i, ((_, w, h), colour) in enumerate(zip(FRAME, FRAME_COLOURS)):
            f.write(f"framepart {i} {w} {h} {i * 8} 0 {colour[0]} {colour[1]} {colour[2]}\n")
        f.write(f"dialogbg {DIALOG_BG[0]} {DIALOG_BG[1]} {DIALOG_BG[2]}\n")
        f.write(f"highlight {HIGHLIGHT[0]} {HIGHLIGHT[1]} {HIGHLIGHT[2]}\n")
        f.write(f"bgsize {BG_SIZE}\n")
        for colour in BG_QUADS:
            f.write(f"bgquad {colour[0]} {colour[1]} {colour[2]}\n")
        f.write("inset 3 4\noutset 1 2 1 2\nnormalfont 12 16\nlargefont 16\ndelay 40\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
