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
import sys
import tempfile

import finder_scene as scene


def main():
    uidemo, convert = scene.tools(sys.argv)
    failures = []
    with tempfile.TemporaryDirectory() as d:
        red = scene.picture(convert, os.path.join(d, "in", "red.png"), "400x300", "#FF0000")
        lines = scene.session(uidemo, d,
                              "wait 300\nkey down\nkey down\nkey select\nwait 300\n"  # My Stuff
                              "frame stuff\n"
                              "key select\nwait 3000\nframe pictures\n"  # Pictures
                              "key select\nwait 400\nframe picture\n"  # red.png
                              "key *\nwait 400\n"
                              "key clear\nwait 300\nkey clear\nwait 300\nkey clear\nwait 300\n"
                              "frame home\n", ["--add-image", red])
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
        is_red = scene.near(scene.RED, 0)
        # 400 x 300 fitted at 1/3: 133 x 100 around the viewer's centre.
        cx, cy = 88, 110
        reds = scene.count(scene.frame(d, "picture"), range(cx - 50, cx + 50, 5),
                           range(cy - 35, cy + 35, 5), is_red)
        if reds < 0.9 * 20 * 14:
            failures.append("the picture is not red inside the fitted rectangle: %d" % reds)
        # The preview image: 48 x 48 at the bottom right of the folder view, the picture's red
        # faded over the white rows; none for the rows of My Stuff.
        def preview_reds(name):
            return scene.count(scene.frame(d, name), range(128, 168, 4), range(140, 180, 4),
                               lambda p: p[0] > 200 and max(p[1:]) < 160)
        if preview_reds("pictures") < 60:
            failures.append("no red preview of red.png: %d" % preview_reds("pictures"))
        if preview_reds("stuff") > 0:
            failures.append("a preview under My Stuff: %d" % preview_reds("stuff"))
        # The first row (y 18-38) begins with the type icon of a picture (0x309030).
        icon = scene.count(scene.frame(d, "pictures"), range(0, 22), range(18, 38),
                           scene.near(scene.PICTURE_ICON, 8))
        if icon < 120:
            failures.append("no picture icon in red.png's row: %d pixels" % icon)
        if scene.count(scene.frame(d, "home"), range(0, 176, 4), range(120, 180, 4), is_red) > 0:
            failures.append("the picture is still shown under the home folder")
    return scene.report(failures)


if __name__ == "__main__":
    sys.exit(main())
