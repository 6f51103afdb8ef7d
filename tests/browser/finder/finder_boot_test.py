#!/usr/bin/env python3
"""finder_boot_test.py BUILD CONVERT: the booted system image started with `--ui-scene finder`
runs the file finder from the suite's table. Its first screen (the control socket's screenshot,
decoded with PIL) is the home folder: rows over white with the selected row's blue bar, not the
idle screen. A 400 x 300 red PNG made by ImageMagick and put in a sub-folder "trip" of the
picture category on the suite's volume with `nandimg put` is reached with the keypad (down twice
to My Stuff, select, select Pictures, select trip, select the picture): the sub-folder's row
shows the folder picture and the picture's row its type's icon, the image viewer shows it red
over much of the LCD, and the zoom key makes the red area larger. Exit 77 without ImageMagick."""
import os
import shutil
import subprocess
import sys
import time

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "support"))
from booted_handset import BootedHandset, verdict  # noqa: E402

BUILD = sys.argv[1]
CONVERT = sys.argv[2] if len(sys.argv) > 2 else "convert"
DOWN, SELECT = "0xE0B3", "0xE0A5"
# The suite's files lie below this folder of the flash's browser volume.
SUITE_ROOT, VOLUME = "/kelvane", 1


def counts(path):
    """Pixels that are pure blue, white and red in the screenshot (None without one)."""
    if not os.path.exists(path):
        return None
    img = np.asarray(Image.open(path).convert("RGB"), dtype=np.int32)
    flat = img.reshape(-1, 3)

    def count(colour):
        return int(np.count_nonzero((flat == colour).all(axis=1)))

    rows_blue = int(np.count_nonzero(((img == (0, 0, 255)).all(axis=2)).sum(axis=1) > 100))
    return {"blue_rows": rows_blue, "white": count((255, 255, 255)), "red": count((255, 0, 0)),
            "all": len(flat)}


def folder_look(path):
    c = counts(path)
    if c is None:
        return False, "no screenshot"
    # A selected row's bar (some 20 lines of blue across most of the width) over a white page.
    done = 12 <= c["blue_rows"] <= 60 and c["white"] > 0.4 * c["all"] and c["red"] == 0
    return done, "blue bar lines %d, white %d of %d" % (c["blue_rows"], c["white"], c["all"])


PICTURE_ICON, FOLDER_ICON = (0x30, 0x90, 0x30), (0xE8, 0xB0, 0x30)


def icon_pixels(path, colour):
    """Pixels of an icon's colour (give or take the LCD's depth)."""
    if not path or not os.path.exists(path):
        return 0
    img = np.asarray(Image.open(path).convert("RGB"), dtype=np.int32)
    near = (np.abs(img - np.array(colour)) <= 12).all(axis=2)
    return int(np.count_nonzero(near))


def red_look(least):
    def look(path):
        c = counts(path)
        if c is None:
            return False, "no screenshot"
        return c["red"] >= least * c["all"], "red %d of %d" % (c["red"], c["all"])
    return look


def main():
    if not shutil.which(CONVERT):
        print("skipped: no ImageMagick")
        return 77
    transcript, failure = [], None
    h = BootedHandset(BUILD, "finder-boot-")
    try:
        red = os.path.join(h.work, "red.png")
        subprocess.run([CONVERT, "-size", "400x300", "xc:#FF0000", red], check=True)
        for folder in (SUITE_ROOT, SUITE_ROOT + "/Photos", SUITE_ROOT + "/Photos/trip"):
            try:
                h.mkdir(folder, VOLUME)
            except subprocess.CalledProcessError:
                pass  # the image has the folder already
        # In a sub-folder of the picture category: listed through the device's file layer.
        h.put(SUITE_ROOT + "/Photos/trip/red.png", red, VOLUME)
        h.start(400, ["--ui-scene", "finder"])
        if not h.wait_log(b"uiscene: finder shown", 200):
            failure = "the suite did not show the finder"
        if not failure:
            done, what = h.await_screen(folder_look, 90)
            transcript.append("home folder: " + what)
            if not done:
                failure = "the first screen is not the finder's home folder"
        steps = [("My Stuff", [DOWN, DOWN, SELECT], folder_look),
                 ("Pictures", [SELECT], folder_look),
                 ("trip", [SELECT], folder_look),
                 ("the picture", [SELECT], red_look(0.3))]
        for name, keys, look in steps:
            if failure:
                break
            time.sleep(1)
            for k in keys:
                h.key(k, 0.6)
            done, what = h.await_screen(look, 60)
            transcript.append("%s: %s" % (name, what))
            if not done:
                failure = "%s is not shown after %s" % (name, " ".join(keys))
            elif name in ("Pictures", "trip"):
                # The sub-folder's row begins with the folder picture, the picture's row with
                # its type's icon (the icon registry's green page).
                shot = h.screenshot()
                icons = icon_pixels(shot, FOLDER_ICON if name == "Pictures" else PICTURE_ICON)
                transcript.append("%s: row icon %d pixels" % (name, icons))
                if icons < 100:
                    failure = "%s: the first row shows no icon" % name
        if not failure:
            before = counts(h.screenshot())["red"]
            h.key("*", 0.6)
            done, what = h.await_screen(red_look(min(0.95, (before + 2000) / (176 * 220))), 60)
            transcript.append("zoomed in: " + what)
            if not done:
                failure = "the zoom key did not make the picture larger"
    finally:
        h.stop(failure)
    return verdict("finder_boot_test", failure, transcript)


if __name__ == "__main__":
    sys.exit(main())
