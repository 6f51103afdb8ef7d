"""finder_scene.py: what the key sessions through `uidemo finder` share: the command line
(UIDEMO [CONVERT]) with the skip when PIL or ImageMagick is missing, pictures made by
ImageMagick, one session of keys with the told lines and the frames it saved, pixel counts in a
region of a frame, and the exit code from the failures found."""
import os
import shutil
import subprocess
import sys

SKIP = 77

# The icon registry's picture type icon: a 16 x 16 green page.
PICTURE_ICON = (0x30, 0x90, 0x30)
RED, BLUE = (255, 0, 0), (0, 0, 255)


def tools(argv):
    """(uidemo, convert) from the command line; exits SKIP without PIL or ImageMagick."""
    uidemo, convert = argv[1], argv[2] if len(argv) > 2 else "convert"
    try:
        import PIL.Image  # noqa: F401
    except ImportError:
        print("skipped: no PIL")
        sys.exit(SKIP)
    if not shutil.which(convert):
        print("skipped: no ImageMagick")
        sys.exit(SKIP)
    return uidemo, convert


def picture(convert, path, size, colour):
    """A plain picture of SIZE ("WxH") in COLOUR ("#RRGGBB") at PATH, made by ImageMagick."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    subprocess.run([convert, "-size", size, "xc:" + colour, path], check=True)
    return path


def session(uidemo, out, keys, args):
    """Runs `uidemo finder ARGS` over the key script KEYS saving its frames in OUT; the told
    lines without their time and without repaints. A failing uidemo ends the test."""
    os.makedirs(out, exist_ok=True)
    script = os.path.join(out, "keys")
    with open(script, "w") as f:
        f.write(keys)
    r = subprocess.run([uidemo, "finder", "--keys", script, "--out", out] + args,
                       capture_output=True, text=True, timeout=120)
    if r.returncode != 0:
        sys.exit("uidemo: exit %d: %s" % (r.returncode, r.stderr))
    return [l.split(" ", 1)[1] for l in r.stdout.splitlines() if " repaint " not in l]


def frame(out, name):
    """The frame NAME the key script saved in OUT, as RGB."""
    from PIL import Image
    return Image.open(os.path.join(out, name + ".png")).convert("RGB")


def count(im, xs, ys, match):
    """How many pixels at the X positions XS and Y positions YS (ranges) MATCH (a predicate of
    an RGB triple)."""
    return sum(1 for x in xs for y in ys if match(im.getpixel((x, y))))


def near(colour, tolerance):
    """A predicate: every channel within TOLERANCE of COLOUR."""
    return lambda p: all(abs(a - b) <= tolerance for a, b in zip(p, colour))


def report(failures):
    """Prints the failures; the exit code."""
    for f in failures:
        print(f)
    return 1 if failures else 0
