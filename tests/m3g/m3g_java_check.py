#!/usr/bin/env python3
"""m3g_java_check.py JRUN CLASSES M3GRENDER: a Java program under jrun loads a scene file written
by the independent Python writer through javax.microedition.m3g and renders it into a short[];
its pixels equal m3grender's and match the numpy reference, and a scene built through the classes
renders as the same scene written to a file; a damaged file raises IOException with an empty
message, offsets and counts outside their arrays raise IndexOutOfBoundsException, a matrix comes
back as written; finalizing a peer compacts the peer table."""
import glob
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import m3g_render_check as scenes  # noqa: E402
import m3g_reference as ref  # noqa: E402

JRUN, CLASSES, TOOL = sys.argv[1:4]
W, H, T = 88, 104, 500
failures = []


def check(cond, what):
    print(("ok   " if cond else "FAIL ") + what)
    if not cond:
        failures.append(what)


def main():
    scenes.W, scenes.H = W, H  # the same aspect as the full screen
    counts = []  # the number of objects of each file the writer builds
    build = scenes.w.SceneFile.build
    scenes.w.SceneFile.build = lambda self: counts.append(len(self.objects)) or build(self)
    data, target = scenes.animation_scene(T)
    objects = counts[0]
    with tempfile.TemporaryDirectory() as d:
        for f in glob.glob(os.path.join(CLASSES, "M3gJavaCheck*.class")):
            shutil.copy(f, d)
        with open(os.path.join(d, "scene.m3g"), "wb") as f:
            f.write(data)
        r = subprocess.run([JRUN, "-cp", d, "M3gJavaCheck", str(W), str(H), str(T), data.hex(),
                            "/ramfs/scene.m3g"],
                           capture_output=True, text=True, timeout=240)
        lines = r.stdout.splitlines()
        check(r.returncode == 0, f"jrun status {r.returncode} {r.stderr[-500:]}")
        subprocess.run([TOOL, "--size", f"{W}x{H}", "--time", str(T),
                        os.path.join(d, "scene.m3g"), os.path.join(d, "out.png")], check=True)
        tool = np.asarray(Image.open(os.path.join(d, "out.png")).convert("RGB")).astype(int)
        # The quad the program builds through the classes, as the writer puts it in a file.
        s, cam, bg = scenes.base_file()
        mesh = scenes.quad_file(s, color=0xFF30D0A0,
                                node_kw=dict(translation=(0.3, 0.2, -4), scale=(0.7, 0.7, 1)))
        fog = s.fog(0x8090A0, mode=80, density=0.18)
        back = scenes.quad_file(s, color=0x80FF4020, fog=fog, compositing=s.compositing(64),
                                polygon=s.polygon_mode(culling=162),
                                node_kw=dict(translation=(-0.4, -0.3, -6), angle=-60,
                                             axis=(1, 0, 0), scale=(1.5, 2, 1)))
        s.world([cam, mesh, back], cam, bg)
        with open(os.path.join(d, "built.m3g"), "wb") as f:
            f.write(s.build())
        subprocess.run([TOOL, "--size", f"{W}x{H}", os.path.join(d, "built.m3g"),
                        os.path.join(d, "built.png")], check=True)
        built = np.asarray(Image.open(os.path.join(d, "built.png")).convert("RGB")).astype(int)
    def pixels(tag):
        rows = [l[len(tag):] for l in lines if l.startswith(tag)]
        check(len(rows) == H, f"{len(rows)} rows of {tag.strip()} pixels")
        if len(rows) != H:
            return None
        px = np.array([[int(row[i:i + 4], 16) for i in range(0, 4 * W, 4)] for row in rows])
        r5, g6, b5 = px >> 11, (px >> 5) & 63, px & 31
        return np.stack([(r5 << 3) | (r5 >> 2), (g6 << 2) | (g6 >> 4), (b5 << 3) | (b5 >> 2)], -1)

    made = pixels("built ")
    if made is not None:
        check((made == built).all() and (made != made[0, 0]).any(),
              "the scene built through the classes renders as the written file")
    java = pixels("row ")
    if java is not None:
        check((java == tool).all(), "the Java program's pixels are m3grender's")
        reference = target.rgb8()
        bg = ref.to565(ref.image565(np.array([0x20, 0x40, 0x60])))
        cover = np.count_nonzero((java != bg).any(-1) ^ (reference != bg).any(-1)) / java[..., 0].size
        check(ref.psnr(java, reference) >= 30 and cover < 0.01 and (java != bg).any(),
              f"the Java program's pixels match the reference (PSNR {ref.psnr(java, reference):.1f})")
    expected = {
        "roots": "roots 1 world true",
        "damaged": "damaged java.io.IOException:",
        "set in range": "set in range none",
        "set past the array": "set past the array java.lang.IndexOutOfBoundsException:",
        "set past the vertices": "set past the vertices java.lang.IndexOutOfBoundsException:",
        "set null": "set null java.lang.NullPointerException:",
        "bind past the array": "bind past the array java.lang.IndexOutOfBoundsException:",
        "argb in range": "argb in range none",
        "argb outside": "argb outside java.lang.IndexOutOfBoundsException:",
        "argb short array": "argb short array java.lang.IndexOutOfBoundsException:",
        "matrix round trip": "matrix round trip true 22.5 0.0",
        "matrix short": "matrix short java.lang.IndexOutOfBoundsException:",
        "user id": "user id none",
        "positions": "positions true 1.0 0.0 0.0 0.0",
        "by name": "by name 1 true",
        "loader took": f"loader took {len(data)} roots 1 objects {objects} refused false",
        "not a scene file": "not a scene file java.io.IOException refused true",
    }
    for key, line in expected.items():
        got = [l for l in lines if l.startswith(key + " ")]
        check(got == [line], f"{key}: {got}")
    # The finalizers' walk of the peer table, and a second engine start.
    r = subprocess.run([JRUN, "-cp", CLASSES, "PeerTableCheck"], capture_output=True, text=True,
                       timeout=240)
    want = ["peers before 3", "finalized handle 0 type 0 clean true",
            "peers after 2 first true second true third true",
            "finalized object used java.lang.NullPointerException",
            "dead handle java.lang.NullPointerException",
            "stray word java.lang.NullPointerException",
            "camera's handle java.lang.IllegalArgumentException",
            "own handle none",
            "null camera java.lang.NullPointerException",
            "after a second start 5"]
    check(r.stdout.splitlines() == want, f"peer table: {r.stdout.splitlines()} {r.stderr[-300:]}")
    if failures:
        sys.exit(1)


if __name__ == "__main__":
    main()
