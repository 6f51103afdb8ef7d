#!/usr/bin/env python3
"""m3g_immediate_check.py JRUN CLASSES: a Java program under jrun renders in immediate mode (a
camera and lights set by hand, a lit mesh through render(Node), a quad through render of a
submesh, a morphing mesh) into a picture of the handset's graphics and into an Image2D, picks
through rays and a camera, animates a node with a track built from Java, composes transforms
and makes images from bytes, a palette and a picture. Everything it prints is recomputed here
independently: pixels by the numpy reference rasteriser, picks by ray/triangle intersection,
animation by the controller's and sequence's formulas, matrices by numpy, image planes by the
RGB565 packing."""
import math
import os
import subprocess
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import m3g_reference as ref  # noqa: E402

JRUN, CLASSES = sys.argv[1:3]
W, H = 64, 72
failures = []


def check(cond, what):
    print(("ok   " if cond else "FAIL ") + what)
    if not cond:
        failures.append(what)


def floats(line, tag):
    return np.array([float(v) for v in line[len(tag):].split()])


def pixels(lines, tag):
    rows = [l[len(tag):] for l in lines if l.startswith(tag)]
    if len(rows) != H:
        return None
    px = np.array([[int(row[i:i + 4], 16) for i in range(0, 4 * W, 4)] for row in rows])
    r5, g6, b5 = px >> 11, (px >> 5) & 63, px & 31
    return np.stack([(r5 << 3) | (r5 >> 2), (g6 << 2) | (g6 >> 4), (b5 << 3) | (b5 >> 2)], -1)


QUAD = np.array([[-1, -1, 0, 1], [1, -1, 0, 1], [-1, 1, 0, 1], [1, 1, 0, 1]], float)
STRIP = ((0, 1, 2), (2, 1, 3))


def draw_quad(target, proj, eye_from_model, rgba, positions=QUAD):
    eye = (eye_from_model @ positions.T).T
    clip = (proj @ eye.T).T
    attrs = np.tile(rgba, (4, 1))
    for tri in STRIP:
        target.triangle(clip[list(tri)], attrs[list(tri)],
                        lambda v: (v[:, :3], v[:, 3], "replace"))


def rgba(c):
    return np.r_[ref.unpack(c), ((c >> 24) & 255) / 255]


def scene_reference():
    proj = ref.perspective(60, W / H, 1, 100)
    view = np.linalg.inv(ref.trs(translation=(0.25, 0.5, 2)))
    t = ref.Target(W, H, 0x204060)
    model = ref.trs(translation=(-0.6, 0, -5)) @ ref.rotation(25, (0, 1, 0))
    eye_from_model = view @ model
    normal = eye_from_model[:3, :3] @ np.array([0, 0, 1.0])
    normal /= np.linalg.norm(normal)
    sun_dir = (view @ ref.rotation(-30, (1, 1, 0)) @ np.array([0, 0, -1, 0.0]))[:3]
    lights = [dict(mode="ambient", color=0x808080, intensity=1.0),
              dict(mode="directional", color=0xFFE0C0, intensity=0.9, direction=sun_dir)]
    material = dict(emissive=0, ambient=0x406080, diffuse=0xC08040, specular=0, shininess=0)
    pos_eye = (eye_from_model @ QUAD.T).T[:, :3]
    lit = ref.light_vertices(pos_eye, np.tile(normal, (4, 1)), material, lights)[0]
    draw_quad(t, proj, eye_from_model, np.r_[lit, 1.0])
    plain = QUAD.copy()
    plain[:, :3] *= 0.5
    draw_quad(t, proj, view @ ref.trs(translation=(0.9, -0.3, -4)), rgba(0xFF30D0A0), plain)
    return t.rgb8(), 0x204060


def morph_reference():
    proj = ref.perspective(60, W / H, 1, 100)
    t = ref.Target(W, H, 0)
    moved = QUAD.copy()
    moved[:, 0] += 0.5  # half way to the target one unit to the right
    draw_quad(t, proj, ref.trs(translation=(0, 0, -5)), rgba(0xFFF0F040), moved)
    return t.rgb8(), 0


def compare(name, got, expected_and_bg):
    expected, bg = expected_and_bg
    if got is None:
        check(False, f"{name}: no pixels")
        return
    bg8 = ref.to565(ref.image565(np.array([(bg >> 16) & 255, (bg >> 8) & 255, bg & 255])))
    em, rm = (got != bg8).any(-1), (expected != bg8).any(-1)
    coverage = np.count_nonzero(em ^ rm) / em.size
    psnr = ref.psnr(got, expected)
    check(psnr >= 30 and coverage < 0.01 and rm.any(),
          f"{name}: PSNR {psnr:.1f} dB, coverage difference {coverage * 100:.2f}%")


def pick_reference(origin, direction):
    tc = np.array([[0, 1], [1, 1], [0, 0], [1, 0]], float)
    meshes = [(11, ref.trs(translation=(0, 0, -4), angle=30, axis=(0, 1, 0)), [(0, 1, 2), (2, 1, 3)]),
              (12, ref.trs(translation=(0, 0, -8), scale=(3, 3, 1)), [(0, 1, 2), (2, 1, 3)])]
    best = None
    for uid, model, submeshes in meshes:
        world = (model @ QUAD.T).T[:, :3]
        for k, (i, j, l) in enumerate(submeshes):
            hit = ref.intersect(origin, direction, world[i], world[j], world[l])
            if hit and (best is None or hit[0] < best[0]):
                t, u, v = hit
                st = (1 - u - v) * tc[i] + u * tc[j] + v * tc[l]
                e1, e2 = QUAD[j, :3] - QUAD[i, :3], QUAD[l, :3] - QUAD[i, :3]
                n = np.cross(e1, e2)
                best = (t, uid, k if uid == 11 else 0, st, n / np.linalg.norm(n))
    return best


def check_picks(lines):
    rays = [(0.3, 0.4, 0, 0, 0, -1), (-0.5, -0.2, 0, 0, 0, -1), (2, 2, 0, 0, 0, -1),
            (5, 5, 0, 0, 0, -1)]
    for i, r in enumerate(rays):
        got = [l for l in lines if l.startswith(f"pick {i} ")]
        want = pick_reference(np.array(r[:3], float), np.array(r[3:], float))
        if not got:
            check(False, f"pick {i}: no line")
            continue
        words = got[0].split()
        if want is None:
            check(words[2] == "false", f"pick {i} misses: {got[0]}")
            continue
        ok = words[2] == "true" and int(words[4]) == want[1] and int(words[6]) == want[2]
        if ok:
            num = [float(x) for x in (words[8], words[10], words[12], words[14], words[15],
                                      words[16])]
            ray = [float(x) for x in words[18:24]]
            ok = (abs(num[0] - want[0]) < 1e-4 and np.allclose(num[1:3], want[3], atol=1e-4)
                  and np.allclose(num[3:6], want[4], atol=1e-4) and np.allclose(ray, r, atol=1e-6))
        check(ok, f"pick {i} meets mesh {want[1]} submesh {want[2]} at {want[0]:.4f}: {got[0]}")
    check(any(l == "pick camera true id 11" for l in lines),
          "picking through the camera's centre meets the nearest pickable mesh")


def check_animation(lines):
    keys = [(0, np.zeros(3)), (400, np.array([4, -2, 1.0])), (1000, np.array([10, 6, 1.0]))]

    def value(s):
        s = s % 1200
        # After the last keyframe a loop goes on to the first one at 1200.
        for (t0, v0), (t1, v1) in zip(keys, keys[1:] + [(1200, keys[0][1])]):
            if t0 <= s < t1:
                return v0 + (s - t0) / (t1 - t0) * (v1 - v0)
        raise ValueError(s)

    for t in (50, 150, 300, 600, 1000, 1120):
        got = [l for l in lines if l.startswith(f"animate {t} ")]
        want = value(100 + 2 * (t - 50))  # reference point (100, 50), speed 2
        check(bool(got) and np.allclose(floats(got[0], f"animate {t} "), want, atol=1e-3),
              f"translation at {t} ms is {want}: {got}")
    check("speed change 600.0 600.0 700.0 ref 300" in lines,
          "a new speed keeps the sequence time continuous at the world time it is set")
    check("inactive -1.0 -1.0 -1.0" in lines, "a controller outside its interval leaves the node")
    check("tracks 1 same true sequence true controller true property 275" in lines
          and "tracks after removal 0" in lines, "the track and its parts come back as set")


def quat_matrix(q):
    x, y, z, w = np.asarray(q, float) / np.linalg.norm(q)
    return np.array([[1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w), 0],
                     [2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w), 0],
                     [2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y), 0],
                     [0, 0, 0, 1]])


def check_transforms(lines):
    def got(tag):
        found = [l for l in lines if l.startswith(tag + " ")]
        return floats(found[0], tag + " ") if found else None

    m = ref.trs(translation=(1, 2, 3)) @ ref.rotation(40, (1, 2, 2)) @ \
        np.diag([2, 0.5, 3, 1.0]) @ quat_matrix((0.1, 0.2, 0.3, 0.9))
    cases = [("composed", m.ravel()), ("inverse", np.linalg.inv(m).ravel()),
             ("transposed", m.T.ravel()), ("times inverse", np.eye(4).ravel()),
             ("vectors", np.r_[m @ [1, 0, 0, 1], m @ [0, 1, 0, 0]]),
             ("array points", np.r_[m @ [3, -4, 5, 1], m @ [-6, 7, 8, 1]])]
    rz, rx = ref.rotation(90, (0, 0, 1)), ref.rotation(90, (1, 0, 0))
    composite = ref.trs(translation=(2, 2, 3)) @ rz @ rx @ np.diag([2, 1, 2, 1.0])
    cases.append(("composite", composite.ravel()))
    # Rz(90) then Rx(90): 120 degrees about (1, 1, 1) / sqrt(3).
    cases.append(("orientation", np.r_[120, np.ones(3) / math.sqrt(3)]))
    for tag, want in cases:
        g = got(tag)
        check(g is not None and np.allclose(g, want, atol=2e-4 * max(1, abs(want).max())),
              f"{tag} is numpy's")


def rgb565(r, g, b):
    return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3


def check_images(lines):
    def planes(pairs):
        return " ".join(f"{c:x}/{a:x}" for c, a in pairs)

    cases = {
        "from bytes": planes([(rgb565(255, 0, 0), 255), (rgb565(0, 255, 0), 255),
                              (rgb565(0, 0, 255), 255), (rgb565(51, 102, 153), 255)]),
        "palettised": planes([(rgb565(250, 240, 230), 7), (rgb565(10, 20, 30), 200),
                              (rgb565(250, 240, 230), 7)]),
        "luminance alpha": planes([(rgb565(128, 128, 128), 64), (rgb565(8, 8, 8), 255)]),
        # The picture's RGB565 pixels, rows 3 apart, come back as they were.
        "from picture": planes([(0xF800, 255), (0x07E0, 255), (0xFFFF, 255), (0x1234, 255)]),
        "set": planes([(0xFFFF, 255)] * 4 + [(rgb565(1, 2, 3), 4), (rgb565(250, 251, 252), 253)])
        + " mutable true 100 3x2",
    }
    for tag, want in cases.items():
        got = [l for l in lines if l.startswith(tag + " ")]
        check(got == [f"{tag} {want}"], f"{tag}: {got} (want {want})")


def main():
    r = subprocess.run([JRUN, "-cp", CLASSES, "M3gImmediateCheck", str(W), str(H)],
                       capture_output=True, text=True, timeout=240)
    lines = r.stdout.splitlines()
    check(r.returncode == 0, f"jrun status {r.returncode} {r.stderr[-800:]}")
    scene = scene_reference()
    bitmap, image = pixels(lines, "bitmap "), pixels(lines, "image ")
    compare("camera, lights, a node and a submesh into the handset's picture", bitmap, scene)
    check(bitmap is not None and image is not None and (bitmap == image).all(),
          "the same drawing into an Image2D target gives the same pixels")
    check("outside the bitmap true" in lines, "nothing is drawn before the first pixel or past a row")
    compare("a morphing mesh half way to its target", pixels(lines, "morphed "), morph_reference())
    check("morph weights 0.5 targets 1 same true" in lines, "morph weights and targets come back")
    check("depth buffer true f800" in lines and "depth buffer false 7e0" in lines,
          "without a depth buffer the later, farther quad covers the nearer one")
    check("properties 8 2 2048 true" in lines, "the rendering properties")
    check_picks(lines)
    check_animation(lines)
    check_transforms(lines)
    check_images(lines)
    if failures:
        sys.exit(1)


if __name__ == "__main__":
    main()
