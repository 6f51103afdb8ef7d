#!/usr/bin/env python3
"""finder_home_uidemo_test.py UIDEMO CONVERT: a key session through `uidemo finder --add-image
red.png` from the home folder: the first `T rows` line lists the home folder's rows, My Stuff
lists the categories, the picture category ("cat:/Photos") holds red.png, select on it pushes
the image viewer (the frame red inside the fitted rectangle), `*` zooms in to a larger scale,
and clear pops back down to the home folder, one layer at a time. While the picture's row is
selected in the category, its preview (fetched after the preview delay) shows in the folder's
preview image, and the home folder's rows have none. The picture's row shows the picture
type's icon (the icon registry's 16 x 16 green page) at its left. Exit 77 without ImageMagick
or PIL."""
import os
import shutil
import subprocess
import sys
import tempfile


def main():
    uidemo, convert = sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else "convert"
    try:
        from PIL import Image
    except ImportError:
        print("skipped: no PIL")
        return 77
    if not shutil.which(convert):
        print("skipped: no ImageMagick")
        return 77
    failures = []
    with tempfile.TemporaryDirectory() as d:
        red = os.path.join(d, "in", "red.png")
        os.makedirs(os.path.dirname(red))
        subprocess.run([convert, "-size", "400x300", "xc:#FF0000", red], check=True)
        keys = os.path.join(d, "keys")
        with open(keys, "w") as f:
            f.write("wait 300\nkey down\nkey down\nkey select\nwait 300\n"  # My Stuff
                    "frame stuff\n"
                    "key select\nwait 3000\nframe pictures\n"  # Pictures
                    "key select\nwait 400\nframe picture\n"  # red.png
                    "key *\nwait 400\n"
                    "key clear\nwait 300\nkey clear\nwait 300\nkey clear\nwait 300\n"
                    "frame home\n")
        out = subprocess.run([uidemo, "finder", "--add-image", red, "--keys", keys, "--out", d],
                             capture_output=True, text=True, timeout=120)
        if out.returncode != 0:
            sys.exit("uidemo: exit %d: %s" % (out.returncode, out.stderr))
        lines = [l.split(" ", 1)[1] for l in out.stdout.splitlines() if " repaint " not in l]
        rows = [l for l in lines if l.startswith("rows ")]
        pushes = [l for l in lines if l.startswith("layer push ")]
        zooms = [l for l in lines if l.startswith("zoom ")]
        if rows[:3] != ["rows Games|Applications|My Stuff|Settings",
                        "rows Pictures|Sounds|Videos|Other Files", "rows red"]:
            failures.append("rows: %r" % rows)
        if pushes != ["layer push view resource:home", "layer push view resource:stuff",
                      "layer push view cat:/Photos", "layer push image file:/Photos/red.png"]:
            failures.append("pushes: %r" % pushes)
        scales = [float(z.split()[2]) for z in zooms]
        if len(scales) < 2 or not scales[1] > scales[0]:
            failures.append("zoom in did not grow the scale: %r" % zooms)
        if lines.count("layer pop") != 3:
            failures.append("pops: %r" % [l for l in lines if l == "layer pop"])
        pic = Image.open(os.path.join(d, "picture.png")).convert("RGB")
        # 400 x 300 fitted at 1/3: 133 x 100 around the viewer's centre.
        cx, cy = 88, 110
        reds = sum(1 for x in range(cx - 50, cx + 50, 5) for y in range(cy - 35, cy + 35, 5)
                   if pic.getpixel((x, y)) == (255, 0, 0))
        if reds < 0.9 * 20 * 14:
            failures.append("the picture is not red inside the fitted rectangle: %d" % reds)
        # The preview image: 48 x 48 at the bottom right of the folder view, the picture's red
        # faded over the white rows; none for the rows of My Stuff.
        def preview_reds(name):
            im = Image.open(os.path.join(d, name + ".png")).convert("RGB")
            return sum(1 for x in range(128, 168, 4) for y in range(140, 180, 4)
                       if im.getpixel((x, y))[0] > 200 and max(im.getpixel((x, y))[1:]) < 160)
        if preview_reds("pictures") < 60:
            failures.append("no red preview of red.png: %d" % preview_reds("pictures"))
        if preview_reds("stuff") > 0:
            failures.append("a preview under My Stuff: %d" % preview_reds("stuff"))
        # The first row (y 18-38) begins with the type icon of a picture (0x309030).
        pics = Image.open(os.path.join(d, "pictures.png")).convert("RGB")
        icon = sum(1 for x in range(0, 22) for y in range(18, 38)
                   if all(abs(a - b) <= 8 for a, b in zip(pics.getpixel((x, y)), (0x30, 0x90, 0x30))))
        if icon < 120:
            failures.append("no picture icon in red.png's row: %d pixels" % icon)
        home = Image.open(os.path.join(d, "home.png")).convert("RGB")
        if sum(1 for x in range(0, 176, 4) for y in range(120, 180, 4)
               if home.getpixel((x, y)) == (255, 0, 0)) > 0:
            failures.append("the picture is still shown under the home folder")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
