#!/usr/bin/env python3
"""bench_m3g.py M3GRENDER M3G_OSMESA_PEER [FRAMES]: a lit, textured mesh of 2000 triangles at
176×208, written by the independent Python writer, rendered by m3grender and by Mesa's software
renderer drawing the same scene with OpenGL (m3g_osmesa_peer) in the same run; prints seconds
per frame of each and triangles per second, and fails unless the two frames agree (a PSNR of
30 dB, coverage differing in fewer than 1% of the pixels)."""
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


def texture_hex(rgba):
    """The texture as the engine keeps it (RGB565, widened back to 8 bits), in hex."""
    return (ref.image565(rgba[..., :3]) * 255 + 0.5).astype(np.uint8).tobytes().hex()


def read_image(path):
    from PIL import Image
    return np.asarray(Image.open(path).convert("RGB"))


def main():
    tool, peer = sys.argv[1], sys.argv[2]
    frames = int(sys.argv[3]) if len(sys.argv) > 3 else 50
    data, pos, indices, strips, rgba = scene()
    with tempfile.TemporaryDirectory() as d:
        src, out, peer_out = (os.path.join(d, n) for n in ("mesh.m3g", "out.png", "peer.ppm"))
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
        # Mesa's software renderer on one thread, as the engine draws; timed inside.
        env = dict(os.environ, LP_NUM_THREADS="0")
        theirs = None
        for _ in range(3):
            r = subprocess.run([peer, str(frames + 1), texture_hex(rgba), peer_out], env=env,
                               check=True, capture_output=True, text=True)
            t = float(r.stdout.split()[1])
            theirs = t if theirs is None else min(theirs, t)
        engine, mesa = read_image(out), read_image(peer_out)
    bg = ref.to565(ref.image565(np.array([0x20, 0x40, 0x60])))
    drawn_e = (engine != bg).any(-1)
    drawn_m = (np.abs(mesa.astype(int) - [0x20, 0x40, 0x60]).max(-1) > 8)
    coverage = np.count_nonzero(drawn_e ^ drawn_m) / drawn_e.size
    psnr = ref.psnr(engine, ref.to565(mesa / 255.0))
    triangles = ROWS * COLS * 2
    print(f"m3grender      {ours * 1000:9.3f} ms a frame  {triangles / ours:12.0f} triangles/s")
    print(f"OSMesa         {theirs * 1000:9.3f} ms a frame  {triangles / theirs:12.0f} triangles/s")
    print(f"the frames: PSNR {psnr:.1f} dB, coverage difference {coverage * 100:.2f}%, "
          f"{np.count_nonzero(drawn_e)} pixels drawn")
    if psnr < 30 or coverage >= 0.01 or not drawn_e.any():
        print("bench_m3g: the engine's frame and OSMesa's differ: not the same scene",
              file=sys.stderr)
        return 1
    print(f"ratio (ours over OSMesa, in seconds a frame) {ours / theirs:.2f}")
    print(f"SECONDS {ours:.9f} {theirs:.9f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
