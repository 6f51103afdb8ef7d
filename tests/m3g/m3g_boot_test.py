#!/usr/bin/env python3
"""m3g_boot_test.py BUILD M3GRENDER: the booted system image runs the scene viewer as its one
application over a card made by mkfs.fat holding a lit cube written by the independent Python
writer; the screen, as the control socket's "lcd screenshot" takes it, is what m3grender makes
of the same file at the screen's size and matches the numpy reference."""
import os
import subprocess
import sys
import time
import zipfile

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from booted_handset import BootedHandset, verdict  # noqa: E402
import m3g_reference as ref  # noqa: E402
import m3g_render_check as scenes  # noqa: E402

BUILD, TOOL = sys.argv[1], sys.argv[2]
W, H = 176, 220
VIEWER = "com/veltra/apps/m3g/SceneViewer"


def main():
    transcript = []
    scenes.W, scenes.H, scenes.ASPECT = W, H, W / H
    scenes.PROJ = ref.perspective(60, W / H, 1, 100)
    data, target = scenes.cube_scene()
    h = BootedHandset(BUILD, "m3g-boot-")
    failure = None
    try:
        scene = os.path.join(h.work, "scene.m3g")
        open(scene, "wb").write(data)
        os.remove(h.sd)
        subprocess.run(["mkfs.fat", "-C", h.sd, "8192"], check=True, capture_output=True)
        subprocess.run(["mcopy", "-i", h.sd, scene, "::/scene.m3g"], check=True)
        jar = os.path.join(h.work, "apps.jar")
        with zipfile.ZipFile(jar, "w") as z:
            z.writestr("apps/table", "m3g com.veltra.apps.m3g.SceneViewer /sd/scene.m3g 0\n")
            z.write(os.path.join(BUILD, "javalib", "apps", VIEWER + ".class"), VIEWER + ".class")
        h.put("/jre/lib/ext/apps.jar", jar)
        expected_png = os.path.join(h.work, "expected.png")
        subprocess.run([TOOL, "--size", f"{W}x{H}", scene, expected_png], check=True)
        expected = np.asarray(Image.open(expected_png).convert("RGB")).astype(int)
        h.start(200)
        if not h.wait_log(b"m3g: frame 1 shown", 180):
            failure = "the viewer showed no frame"
        else:
            shot = os.path.join(h.work, "screen.png")
            for attempt in range(5):
                got = h.control(f"lcd screenshot {shot}")
                transcript.append(f"lcd screenshot -> {got.strip()}")
                time.sleep(0.5)
                if os.path.exists(shot):
                    break
            screen = np.asarray(Image.open(shot).convert("RGB")).astype(int)
            transcript.append(f"screen {screen.shape[1]}x{screen.shape[0]}")
            if screen.shape != expected.shape:
                failure = f"the screen is {screen.shape}, not {expected.shape}"
            elif not (screen == expected).all():
                failure = f"{np.count_nonzero((screen != expected).any(-1))} pixels differ from m3grender's"
            else:
                psnr = ref.psnr(screen, target.rgb8())
                transcript.append(f"PSNR against the reference {psnr:.1f} dB")
                if psnr < 30:
                    failure = "the screen does not match the reference"
    finally:
        h.stop(failure)
    return verdict("m3g_boot_test", failure, transcript)


if __name__ == "__main__":
    sys.exit(main())
