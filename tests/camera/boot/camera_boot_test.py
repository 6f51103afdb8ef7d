#!/usr/bin/env python3
"""The camera natives on the booted image: an application archive with one application (the class
CameraOnImage) takes pictures of the camera model's scene (a PNG made here) and runs the viewfinder
on the LCD. The RGB565 picture equals the scene within 2 LSB a channel; the JPEG pictures are JPEGs
of the chosen size to ffprobe and decode with PIL to the scene (scaled by area averaging as the
sensor does) within a PSNR of 30 dB; the LCD's screenshot holds the scene turned as the sensor's
orientation says, centred, and then with a keyed overlay over it (opaque where the overlay is, the
scene through its key-coloured hole); the program's own lines (format and zoom rules, one
viewfinder in the system) are as expected.

usage: camera_boot_test.py BUILD CLASSES_DIR"""
import io
import json
import os
import subprocess
import sys

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from booted_handset import BootedHandset  # noqa: E402

BUILD, CLASSES = sys.argv[1], sys.argv[2]


def scene(w, h):
    """Smooth colour ramps with a soft disc: no edges sharper than the chroma pairs can carry."""
    y, x = np.mgrid[0:h, 0:w].astype(float)
    r = 40 + 180 * x / (w - 1)
    g = 30 + 200 * y / (h - 1)
    d = np.hypot(x - w * 0.3, y - h * 0.6)
    b = 60 + 150 * np.exp(-(d / (0.25 * w)) ** 2)
    return np.clip(np.dstack([r, g, b]), 0, 255).astype(np.uint8)


def psnr(a, b):
    mse = np.mean((a.astype(float) - b.astype(float)) ** 2)
    return float("inf") if mse == 0 else 10 * np.log10(255 ** 2 / mse)


def area_scale(rgb, w, h):
    """The sensor's scaling: each output pixel the mean of the source pixels it covers."""
    sh, sw = rgb.shape[:2]
    out = np.zeros((h, w, 3))
    for j in range(h):
        y0 = int(j * sh / h)
        y1 = min(max(y0 + 1, int(np.ceil((j + 1) * sh / h))), sh)
        for i in range(w):
            x0 = int(i * sw / w)
            x1 = min(max(x0 + 1, int(np.ceil((i + 1) * sw / w))), sw)
            out[j, i] = rgb[y0:y1, x0:x1].reshape(-1, 3).mean(axis=0)
    return np.clip(np.floor(out + 0.5), 0, 255).astype(np.uint8)


def rgb565(words):
    w = words.astype(np.uint32)
    return np.dstack([(w >> 11 & 31) << 3, (w >> 5 & 63) << 2, (w & 31) << 3]).astype(np.uint8)


def pictures(text):
    got, lines = {}, {}
    for line in text.splitlines():
        if line.startswith("cam: data "):
            _, _, name, hexes = line.split(" ", 3)
            lines.setdefault(name, []).append(hexes.strip())
        elif line.startswith("cam: end "):
            name = line.split(" ", 2)[2].strip()
            got[name] = bytes.fromhex("".join(lines.pop(name, [])))
    return got


def ffprobe(data, work):
    path = os.path.join(work, "picture.jpg")
    open(path, "wb").write(data)
    out = subprocess.run(["ffprobe", "-v", "error", "-show_streams", "-of", "json", path],
                         capture_output=True, text=True)
    if out.returncode != 0:
        return None
    return json.loads(out.stdout)["streams"][0]


# The overlay the program sets (its place in the picture's box, its size, and its hole of the
# key colour), and the red it is drawn in (0xF800, which the screenshot widens to 255).
OVERLAY = (20, 30, 40, 30)
HOLE = (10, 8, 20, 14)
RED = (255, 0, 0)


def overlay_faults(lcd, turned, x0, y0):
    """The screenshot with the overlay: red where the overlay is opaque, the scene through its
    hole and everywhere else in the box."""
    faults = []
    th, tw = turned.shape[:2]
    box = lcd[y0:y0 + th, x0:x0 + tw].astype(int)
    ox, oy, ow, oh = OVERLAY
    hx, hy, hw, hh = HOLE
    covered = np.zeros((th, tw), bool)
    covered[oy:oy + oh, ox:ox + ow] = True
    hole = np.zeros((th, tw), bool)
    hole[oy + hy:oy + hy + hh, ox + hx:ox + hx + hw] = True
    opaque = covered & ~hole
    red_off = int(np.abs(box[opaque] - np.array(RED)).max())
    q_hole = psnr(box[hole], turned[hole])
    q_rest = psnr(box[~covered], turned[~covered])
    print(f"overlay: opaque part at most {red_off} off red, hole {q_hole:.1f} dB, "
          f"rest of the box {q_rest:.1f} dB")
    if red_off > 8:
        faults.append(f"the overlay's opaque part is {red_off} off its red")
    if q_hole < 30:
        faults.append(f"the scene shows through the overlay's key hole at {q_hole:.1f} dB")
    if q_rest < 30:
        faults.append(f"the box around the overlay shows the scene at {q_rest:.1f} dB")
    return faults


def main():
    phone = BootedHandset(BUILD, "camera-boot-")
    failures = []
    try:
        src = scene(176, 144)
        png = os.path.join(phone.work, "scene.png")
        Image.fromarray(src).save(png)
        phone.put_app("camera", CLASSES, "CameraOnImage")
        phone.start(300)
        shot = os.path.join(phone.work, "lcd.png")
        overlaid = os.path.join(phone.work, "overlay.png")
        if not phone.wait_log(b"cam: ready", 150):
            failures.append("the application did not start")
        else:
            got = phone.control("camera source " + png)
            if got != "ok":
                failures.append(f"camera source: {got!r}")
            if not phone.wait_log(b"cam: viewfinder shown", 120):
                failures.append("the viewfinder did not start")
            else:
                got = phone.control("lcd screenshot " + shot)
                if not got.startswith("ok"):
                    failures.append(f"lcd screenshot: {got!r}")
                if not phone.wait_log(b"cam: overlay shown", 60):
                    failures.append("the overlay was not set")
                else:
                    got = phone.control("lcd screenshot " + overlaid)
                    if not got.startswith("ok"):
                        failures.append(f"lcd screenshot: {got!r}")
            if not phone.wait_log(b"cam: done", 60):
                failures.append("the application did not finish")
        text = open(phone.logpath, "rb").read().decode(errors="replace")
        for want in ("cam: open true", "cam: orientation 2",
                     "cam: sizes 176,144,352,288,320,240,640,480,1280,1024",
                     "cam: default format 9", "cam: frame rates 5,8,10,12,15",
                     "cam: viewfinder sizes 176,144,176,144", "cam: effects 1 normal",
                     "cam: format outside false false kept true",
                     "cam: zoom small true 100,200,400",
                     "cam: zoom largest 100 0 100 false false", "cam: ranged 70 70",
                     "cam: setters true true true", "cam: setters read 4 3",
                     "cam: picture rgb565 176x144 length 50688 format 8 shorts 25344 bytes -1",
                     "cam: picture raw565 176x144 length 50688 format 8 shorts -1 bytes 50688",
                     "cam: viewfinders true false", "cam: after other's stop true",
                     "cam: viewfinder format 0 176x144", "cam: attach true", "cam: stopped false"):
            if want not in text:
                failures.append(f"no {want!r}")
        got = pictures(text)
        if "rgb565" in got:
            pic = rgb565(np.frombuffer(got["rgb565"], dtype="<u2").reshape(144, 176))
            want = rgb565(((src[..., 0].astype(np.uint32) >> 3) << 11)
                          | ((src[..., 1].astype(np.uint32) >> 2) << 5)
                          | (src[..., 2].astype(np.uint32) >> 3))
            worst = int(np.max(np.abs(pic.astype(int) - want.astype(int)) >> np.array([3, 2, 3])))
            if worst > 2:
                failures.append(f"the RGB565 picture is {worst} LSB off the scene")
            if got.get("raw565") != got["rgb565"]:
                failures.append("the raw picture's bytes are not the RGB565 picture's")
        else:
            failures.append("no RGB565 picture")
        for name, (w, h) in (("jpeg176", (176, 144)), ("jpeg352", (352, 288))):
            if name not in got:
                failures.append(f"no picture {name}")
                continue
            if f"cam: picture {name} {w}x{h} length {len(got[name])} format 0 shorts -1" \
                    not in text:
                failures.append(f"{name}'s fields")
            stream = ffprobe(got[name], phone.work)
            if not stream or stream.get("codec_name") != "mjpeg" or \
                    (stream.get("width"), stream.get("height")) != (w, h):
                failures.append(f"ffprobe reads {name} as {stream}")
                continue
            decoded = np.asarray(Image.open(io.BytesIO(got[name])).convert("RGB"))
            q = psnr(decoded, area_scale(src, w, h))
            print(f"{name}: PSNR {q:.1f} dB")
            if q < 30:
                failures.append(f"{name} is {q:.1f} dB from the scene")
        if os.path.exists(shot):
            lcd = np.asarray(Image.open(shot).convert("RGB"))
            lh, lw = lcd.shape[:2]
            # Orientation 2 turns the frame by 270 degrees: 144 wide, 176 high, centred.
            turned = np.rot90(src, 1)
            th, tw = turned.shape[:2]
            x0, y0 = (lw - tw) // 2, (lh - th) // 2
            box = lcd[y0:y0 + th, x0:x0 + tw]
            q = psnr(box, turned)
            other = psnr(box, np.rot90(src, 3)) if box.shape == turned.shape else 0
            print(f"viewfinder: {lw}x{lh} LCD, PSNR {q:.1f} dB turned, {other:.1f} dB the other way")
            if q < 30 or other >= q:
                failures.append(f"the viewfinder shows the scene at {q:.1f} dB "
                                f"({other:.1f} dB turned the other way)")
            outside = np.concatenate([lcd[:y0].reshape(-1, 3), lcd[y0 + th:].reshape(-1, 3)])
            if outside.size and outside.max() > 8:
                failures.append("the viewfinder drew outside its centred box")
            if os.path.exists(overlaid):
                failures += overlay_faults(np.asarray(Image.open(overlaid).convert("RGB")),
                                           turned, x0, y0)
    finally:
        phone.stop(bool(failures), tail=4000)
    for f in failures:
        print("FAIL", f)
    print("ok" if not failures else f"{len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
