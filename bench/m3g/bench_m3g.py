#!/usr/bin/env python3
"""bench_m3g.py M3GRENDER [FRAMES]: a lit, textured mesh of 2000 triangles at 176×208, written
by the independent Python writer, rendered by m3grender and by the numpy reference rasteriser
of the tests in the same run; prints seconds per frame of each and triangles per second."""
import math
import os
import subprocess
import sys
import tempfile
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "m3g"))
import m3g_reference as ref  # noqa: E402
import m3g_writer as w  # noqa: E402

W, H = 176, 208
ROWS, COLS = 20, 50  # 20 strips of 100 triangles


def scene():
    s = w.SceneFile()
    cam = s.camera(fovy=60, aspect=W / H, near=1, far=100)
    bg = s.background(0xFF204060)
    pos, nrm, tex = [], [], []
    for r in range(ROWS + 1):
        for c in range(COLS + 1):
            x, y = c * 2 - COLS, r * 2 - ROWS
            z = int(6 * math.sin(c / 5) * math.cos(r / 4))
            pos += [x, y, z]
            nrm += [0, int(-40 * math.sin(r / 4)), 120]
            tex += [c % 2, r % 2]
    pa = s.vertex_array(pos, 3)
    na = s.vertex_array(nrm, 3, size=1)
    ta = s.vertex_array(tex, 2, size=1)
    vb = s.vertex_buffer(pa, scale=0.05, normals=na, texcoords=[(ta, 1.0, (0, 0, 0))])
    indices, strips = [], []
    for r in range(ROWS):
        for c in range(COLS + 1):
            indices += [r * (COLS + 1) + c, (r + 1) * (COLS + 1) + c]
        strips.append(2 * (COLS + 1))
    ib = s.strips(strips, indices=indices)
    rgba = np.random.default_rng(7).integers(0, 256, (8, 8, 4), dtype=np.uint8)
    img = s.image(99, 8, 8, rgba[..., :3].tobytes())
    texture = s.texture(img, blending=227)
    mat = s.material(diffuse=0xFFE0C0A0, ambient=0x404040)
    app = s.appearance(material=mat, textures=[texture], polygon=s.polygon_mode(culling=162))
    mesh = s.mesh(vb, [(ib, app)], node_kw=dict(translation=(0, 0, -3), angle=20, axis=(1, 0, 0)))
    sun = s.light(mode=129, node_kw=dict(angle=-30, axis=(1, 1, 0)))
    amb = s.light(mode=128, color=0x303030)
    s.world([cam, mesh, sun, amb], cam, bg)
    return s.build(), np.array(pos, float).reshape(-1, 3) * 0.05, indices, strips, rgba


def numpy_frame(pos, indices, strips, rgba):
    """The reference rasteriser on the same triangles: transform, Gouraud colour, textured."""
    target = ref.Target(W, H, 0x204060)
    model = ref.trs((0, 0, -3), 20, (1, 0, 0))
    proj = ref.perspective(60, W / H, 1, 100)
    clip = (proj @ model @ np.c_[pos, np.ones(len(pos))].T).T
    texture = np.c_[ref.image565(rgba[..., :3]).reshape(-1, 3), np.ones(64)].reshape(8, 8, 4)
    uv = np.array([[c % 2, r % 2] for r in range(ROWS + 1) for c in range(COLS + 1)], float)
    colors = np.full((len(pos), 3), 0.8)
    attrs = np.c_[colors, np.ones(len(pos)), uv]

    def shade(v):
        tx = ref.nearest(texture, v[:, 4], v[:, 5])
        return v[:, :3] * tx[:, :3], v[:, 3], "replace"

    at, count = 0, 0
    for n in strips:
        for k in range(n - 2):
            i = indices[at + k:at + k + 3]
            tri = [i[1], i[0], i[2]] if k & 1 else i
            if (clip[tri, 3] > 0).all() and (abs(clip[tri, 2]) <= clip[tri, 3]).all():
                target.triangle(clip[tri], attrs[tri], shade, cull_back=False)
                count += 1
        at += n
    return count


def main():
    tool = sys.argv[1]
    frames = int(sys.argv[2]) if len(sys.argv) > 2 else 50
    data, pos, indices, strips, rgba = scene()
    with tempfile.TemporaryDirectory() as d:
        src, out = os.path.join(d, "mesh.m3g"), os.path.join(d, "out.png")
        with open(src, "wb") as f:
            f.write(data)

        def run(n):
            best = None
            for _ in range(3):
                t0 = time.perf_counter()
                subprocess.run([tool, "--frames", str(n), src, out], check=True)
                t = time.perf_counter() - t0
                best = t if best is None else min(best, t)
            return best
        ours = (run(frames + 1) - run(1)) / frames  # the frames alone, without start and load
    t0 = time.perf_counter()
    drawn = numpy_frame(pos, indices, strips, rgba)
    peer = time.perf_counter() - t0
    triangles = ROWS * COLS * 2
    print(f"m3grender      {ours * 1000:9.3f} ms a frame  {triangles / ours:12.0f} triangles/s")
    print(f"numpy reference {peer * 1000:8.3f} ms a frame  {drawn / peer:12.0f} triangles/s")
    print(f"ratio (ours over the reference, in triangles per second) {(triangles / ours) / (drawn / peer):.1f}")
    print(f"SECONDS {ours:.9f} {peer * triangles / drawn:.9f}")


if __name__ == "__main__":
    main()
