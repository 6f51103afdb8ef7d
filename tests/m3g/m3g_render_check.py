#!/usr/bin/env python3
"""m3g_render_check.py M3GRENDER: scenes written by the independent Python writer (a lit cube,
a textured quad with each texture function and each blending mode, linear and exponential fog,
scaled and unscaled sprites, a keyframe animation at two times, morphed colours and normals) are rendered by m3grender and by
the numpy reference rasteriser; each pair must reach a PSNR of 30 dB and differ in coverage in
fewer than 1% of the pixels."""
import os
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import m3g_reference as ref  # noqa: E402
import m3g_writer as w  # noqa: E402

TOOL = sys.argv[1]
W, H = 176, 208
ASPECT = W / H
BACKGROUND = 0xFF204060
PROJ = ref.perspective(60, ASPECT, 1, 100)
failures = []


def render(data, time_ms=0):
    with tempfile.TemporaryDirectory() as d:
        src, out = os.path.join(d, "in.m3g"), os.path.join(d, "out.png")
        with open(src, "wb") as f:
            f.write(data)
        r = subprocess.run([TOOL, "--size", f"{W}x{H}", "--time", str(time_ms), src, out],
                           capture_output=True, text=True, timeout=120)
        if r.returncode != 0:
            raise RuntimeError(r.stderr)
        return np.asarray(Image.open(out).convert("RGB"))


def compare(name, engine, target):
    reference = target.rgb8()
    bg = ref.to565(ref.image565(np.array([0x20, 0x40, 0x60])))
    em = (engine != bg).any(-1)
    rm = (reference != bg).any(-1)
    coverage = np.count_nonzero(em ^ rm) / em.size
    psnr = ref.psnr(engine, reference)
    ok = psnr >= 30 and coverage < 0.01 and rm.any()
    print(f"{'ok  ' if ok else 'FAIL'} {name}: PSNR {psnr:.1f} dB, coverage difference "
          f"{coverage * 100:.2f}%, {np.count_nonzero(rm)} pixels drawn")
    if not ok:
        failures.append(name)
        if os.environ.get("M3G_KEEP"):
            Image.fromarray(engine.astype(np.uint8)).save(f"/tmp/m3g_{name}_engine.png")
            Image.fromarray(reference.astype(np.uint8)).save(f"/tmp/m3g_{name}_reference.png")


def base_file():
    s = w.SceneFile()
    cam = s.camera(fovy=60, aspect=ASPECT, near=1, far=100)
    bg = s.background(BACKGROUND)
    return s, cam, bg


QUAD_XY = [(-1, -1), (1, -1), (-1, 1), (1, 1)]


def quad_file(s, tex=None, color=0xFFFFFFFF, compositing=0, fog=0, polygon=0, node_kw=None):
    pa = s.vertex_array([c for x, y in QUAD_XY for c in (x, y, 0)], 3)
    texcoords = []
    if tex:
        tc = s.vertex_array([c for x, y in QUAD_XY for c in ((x + 1) // 2, (1 - y) // 2)], 2,
                            size=1)
        texcoords = [(tc, 1.0, (0, 0, 0))]
    vb = s.vertex_buffer(pa, texcoords=texcoords, default_color=color)
    ib = s.strips([4], indices=[0, 1, 2, 3])
    app = s.appearance(compositing=compositing, fog=fog, polygon=polygon,
                       textures=[tex] if tex else [])
    return s.mesh(vb, [(ib, app)], node_kw=node_kw)


def quad_reference(target, model, color, shade_tex=None, fog=None, cull=True,
                   depth_offset=(0, 0)):
    xyz1 = np.array([[x, y, 0, 1] for x, y in QUAD_XY], float)
    eye = (model @ xyz1.T).T
    clip = (PROJ @ eye.T).T
    rgba = np.tile(np.r_[ref.unpack(color), ((color >> 24) & 255) / 255], (4, 1))
    st = np.array([[(x + 1) / 2, (1 - y) / 2] for x, y in QUAD_XY], float)
    attrs = np.c_[rgba, st, -eye[:, 2]]

    def shade(v):
        c, a = v[:, :3], v[:, 3]
        blend = "replace"
        if shade_tex:
            c, a, blend = shade_tex(c, a, v[:, 4], v[:, 5])
        if fog:
            d = v[:, 6]
            f = np.exp(-fog["density"] * d) if fog["mode"] == "exp" else \
                (fog["far"] - d) / (fog["far"] - fog["near"])
            f = np.clip(f, 0, 1)[:, None]
            c = f * c + (1 - f) * ref.unpack(fog["color"])
        return c, a, blend

    for tri in ((0, 1, 2), (2, 1, 3)):
        target.triangle(clip[list(tri)], attrs[list(tri)], shade, cull, depth_offset)


def texels():
    rng = np.random.default_rng(184)
    rgba = rng.integers(0, 256, (4, 4, 4), dtype=np.uint8)
    rgba[..., 3] = np.array([[255, 200, 128, 0]] * 4).T  # rows of different alpha
    return rgba


def texture_scene(function, blending):
    fns = {"replace": 228, "modulate": 227, "decal": 226, "blend": 225, "add": 224}
    blends = {"alpha": 64, "add": 65, "modulate": 66, "modulate2": 67, "replace": 68}
    rgba = texels()
    s, cam, bg = base_file()
    img = s.image(100, 4, 4, rgba.tobytes())
    tex = s.texture(img, blending=fns[function], filters=(208, 210), blend_color=0x30C020)
    cm = s.compositing(blending=blends[blending])
    color = 0xC080C0FF
    kw = dict(translation=(0.2, 0.1, -4), angle=25, axis=(0, 1, 0), scale=(1.2, 1.2, 1))
    mesh = quad_file(s, tex=tex, color=color, compositing=cm, node_kw=kw)
    s.world([cam, mesh], cam, bg)
    target = ref.Target(W, H, BACKGROUND & 0xFFFFFF)
    texture = np.c_[ref.image565(rgba[..., :3]).reshape(-1, 3),
                    rgba[..., 3].reshape(-1) / 255].reshape(4, 4, 4)

    def shade_tex(c, a, s_, t_):
        tx = ref.nearest(texture, s_, t_)
        c, a = ref.texture_function(function, c, a, tx, True, ref.unpack(0x30C020))
        return c, a, blending

    model = ref.trs(kw["translation"], kw["angle"], kw["axis"], kw["scale"])
    quad_reference(target, model, color, shade_tex)
    return s.build(), target


def cube_scene():
    s, cam, bg = base_file()
    faces = []
    positions, normals, strips = [], [], []
    for n in [(0, 0, 1), (0, 0, -1), (1, 0, 0), (-1, 0, 0), (0, 1, 0), (0, -1, 0)]:
        n = np.array(n)
        u = np.roll(np.abs(n), 1)  # any u across n; v = n × u makes the face wind CCW
        v = np.cross(n, u)
        base = len(positions)
        for su, sv in QUAD_XY:
            positions.append(n + su * u + sv * v)
            normals.append(n * 127)
        faces.append(base)
        strips.append(4)
    pa = s.vertex_array([int(c) for p in positions for c in p], 3)
    na = s.vertex_array([int(c) for p in normals for c in p], 3, size=1)
    vb = s.vertex_buffer(pa, normals=na)
    ib = s.strips(strips, indices=list(range(24)))
    material = dict(ambient=0x303030, diffuse=0xFFC08040, emissive=0x101010, specular=0x606060,
                    shininess=20.0)
    mat = s.material(**material)
    app = s.appearance(material=mat)
    kw = dict(translation=(0, 0, -6), angle=35, axis=(1, 1, 0.3))
    mesh = s.mesh(vb, [(ib, app)], node_kw=kw)
    amb = s.light(mode=128, color=0x404040, intensity=1.0)
    lkw = dict(angle=-40, axis=(1, 0.5, 0))
    sun = s.light(mode=129, color=0xFFFFFF, intensity=0.9, node_kw=lkw)
    s.world([cam, mesh, amb, sun], cam, bg)

    target = ref.Target(W, H, BACKGROUND & 0xFFFFFF)
    model = ref.trs(kw["translation"], kw["angle"], kw["axis"])
    direction = (ref.rotation(lkw["angle"], lkw["axis"]) @ np.array([0, 0, -1, 0]))[:3]
    lights = [dict(mode="ambient", color=0x404040, intensity=1.0),
              dict(mode="directional", color=0xFFFFFF, intensity=0.9, direction=direction)]
    p4 = np.c_[np.array(positions, float), np.ones(24)]
    eye = (model @ p4.T).T
    n_eye = (model[:3, :3] @ np.array(normals, float).T).T
    n_eye /= np.linalg.norm(n_eye, axis=1, keepdims=True)
    colors = ref.light_vertices(eye[:, :3], n_eye, material, lights)
    clip = (PROJ @ eye.T).T
    attrs = np.c_[colors, np.ones(24)]
    for base in faces:
        for tri in ((0, 1, 2), (2, 1, 3)):
            idx = [base + i for i in tri]
            target.triangle(clip[idx], attrs[idx], lambda v: (v[:, :3], v[:, 3], "replace"))
    return s.build(), target


def fog_scene(mode):
    s, cam, bg = base_file()
    fog = dict(mode=mode, color=0x8090A0, density=0.18, near=3.0, far=9.0)
    fog_obj = s.fog(0x8090A0, mode=80 if mode == "exp" else 81, density=0.18, near=3.0, far=9.0)
    pm = s.polygon_mode(culling=162)
    kw = dict(translation=(0, -1, -6), angle=-70, axis=(1, 0, 0), scale=(2.5, 4, 1))
    mesh = quad_file(s, color=0xFFFF4020, fog=fog_obj, polygon=pm, node_kw=kw)
    s.world([cam, mesh], cam, bg)
    target = ref.Target(W, H, BACKGROUND & 0xFFFFFF)
    quad_reference(target, ref.trs(kw["translation"], kw["angle"], kw["axis"], kw["scale"]),
                   0xFFFF4020, fog=fog, cull=False)
    return s.build(), target


def depth_offset_scene(offset):
    """Two quads in one plane, tilted, the second drawn later and shifted aside; the offset
    (factor, units) of the second decides which one shows where they overlap."""
    s, cam, bg = base_file()
    kw = dict(translation=(-0.3, 0, -5), angle=-50, axis=(0, 1, 0), scale=(1, 1, 1))
    first = quad_file(s, color=0xFFE02020, node_kw=kw)
    # The second quad's centre moves along the first one's plane: 0.7 along its x, 0.3 up.
    ax = np.radians(-50)
    kw2 = dict(kw, translation=(-0.3 + 0.7 * np.cos(ax), 0.3, -5 - 0.7 * np.sin(ax)))
    second = quad_file(s, color=0xFF20E040, compositing=s.compositing(depth_offset=offset),
                       node_kw=kw2)
    s.world([cam, first, second], cam, bg)
    target = ref.Target(W, H, BACKGROUND & 0xFFFFFF)
    for k, color, off in ((kw, 0xFFE02020, (0, 0)), (kw2, 0xFF20E040, offset)):
        quad_reference(target, ref.trs(k["translation"], k["angle"], k["axis"], k["scale"]),
                       color, depth_offset=off)
    return s.build(), target


def background_image_scene(modes, crop):
    """A background image over the background colour: its crop stretched over the viewport,
    repeated or bordered, its texels blended by their alpha."""
    rng = np.random.default_rng(32)
    rgba = rng.integers(0, 256, (3, 5, 4), dtype=np.uint8)
    rgba[0, :, 3] = 0
    rgba[1, :, 3] = 128
    rgba[2, :, 3] = 255
    s = w.SceneFile()
    cam = s.camera(fovy=60, aspect=ASPECT, near=1, far=100)
    img = s.image(100, 5, 3, rgba.tobytes())
    bg = s.background(BACKGROUND, image=img, modes=modes, crop=crop)
    s.world([cam], cam, bg)
    target = ref.Target(W, H, BACKGROUND & 0xFFFFFF)
    px = np.arange(W) + 0.5
    py = np.arange(H) + 0.5
    ix = np.floor(crop[0] + px * crop[2] / W).astype(int)
    iy = np.floor(crop[1] + py * crop[3] / H).astype(int)

    def wrap(i, n, repeat):
        return (i % n, np.ones_like(i, bool)) if repeat else (np.clip(i, 0, n - 1),
                                                             (i >= 0) & (i < n))
    ix, okx = wrap(ix, 5, modes[0] == 33)
    iy, oky = wrap(iy, 3, modes[1] == 33)
    texel = ref.image565(rgba[..., :3])[iy[:, None], ix[None, :]]
    alpha = (rgba[..., 3] / 255)[iy[:, None], ix[None, :]][..., None]
    under = target.color
    blended = ref.image565(ref.to565(texel * alpha + under * (1 - alpha)))
    inside = (oky[:, None] & okx[None, :])[..., None]
    target.color = np.where(inside, blended, under)
    return s.build(), target


def skin_scene(angle, attached=False):
    """A bar of three quads bent by its bones: the skeleton's root holds the left part, a bone
    at x = 0.5, turned by an animation about z, the right part, both the middle column. With
    attached, a small quad hangs on the bone beyond the bar's end and turns with it."""
    s, cam, bg = base_file()
    xs = [-1.0, 0.0, 0.5, 1.5]
    xyz = [(x, y, 0.0) for x in xs for y in (-0.25, 0.25)]
    pa = s.vertex_array([round(c * 4) for p in xyz for c in p], 3)
    vb = s.vertex_buffer(pa, scale=0.25, default_color=0xFFD08030)
    ib = s.strips([8], indices=list(range(8)))
    app = s.appearance(polygon=s.polygon_mode(culling=162))
    half = np.radians(angle) / 2
    seq = s.sequence([0], [0.0, 0.0, float(np.sin(half)), float(np.cos(half))], 4)
    trk = s.track(seq, s.controller(), 268)  # orientation
    hung_kw = dict(translation=(1.45, 0, 0), scale=(0.35, 0.35, 1))
    hung = [quad_file(s, color=0xFF40A0F0, node_kw=hung_kw)] if attached else []
    bone = s.group(hung, node_kw=dict(translation=(0.5, 0, 0), tracks=[trk]))
    root = s.group([bone])
    kw = dict(translation=(-0.2, -0.3, -4))
    mesh = s.skinned_mesh(vb, [(ib, app)], root, [(root, 0, 6, 1), (bone, 4, 4, 1)],
                          node_kw=kw)
    s.world([cam, mesh], cam, bg)
    # The bone's matrix: its transform to the mesh after the inverse of its rest transform.
    rest = ref.trs((0.5, 0, 0))
    moved = ref.trs((0.5, 0, 0), angle, (0, 0, 1)) @ np.linalg.inv(rest)
    pts = []
    for v, p in enumerate(xyz):
        h = np.r_[p, 1.0]
        mats = ([np.eye(4)] if v < 6 else []) + ([moved] if v >= 4 else [])
        pts.append(sum(m @ h for m in mats) / len(mats))
    model = ref.trs(kw["translation"])
    clip = np.array([PROJ @ model @ p for p in pts])
    rgba = np.r_[ref.unpack(0xFFD08030), 1.0]
    attrs = np.tile(rgba, (8, 1))
    target = ref.Target(W, H, BACKGROUND & 0xFFFFFF)
    for k in range(6):
        tri = [k, k + 1, k + 2] if k % 2 == 0 else [k + 1, k, k + 2]
        target.triangle(clip[tri], attrs[tri], lambda v: (v[:, :3], v[:, 3], "replace"), False)
    if attached:
        quad_reference(target, model @ ref.trs((0.5, 0, 0), angle, (0, 0, 1))
                       @ ref.trs(hung_kw["translation"], scale=hung_kw["scale"]), 0xFF40A0F0)
    return s.build(), target


def signed_bytes(values):
    return [v - 256 if v > 127 else v for v in values]


def morph_scene():
    """Two morphing quads: on the left, unlit, per-vertex colours 0.4 of the way to a target's;
    on the right, lit, normals facing the camera 0.7 of the way to a target's tilted ones."""
    s, cam, bg = base_file()
    xyz = [c for x, y in QUAD_XY for c in (x, y, 0)]
    strip = s.strips([4], indices=[0, 1, 2, 3])
    colors = [(255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255), (255, 255, 0, 255)]
    target_colors = [(0, 0, 255, 255), (255, 0, 255, 255), (0, 255, 255, 255), (40, 40, 40, 255)]
    normals = [(0, 0, 127)] * 4
    target_normals = [(90, 0, 80), (-90, 0, 80), (0, 90, 80), (0, -90, 80)]
    w_color, w_normal = 0.4, 0.7

    def buffer(color_list=None, normal_list=None):
        pa = s.vertex_array(xyz, 3)
        ca = s.vertex_array(signed_bytes([c for v in color_list for c in v]), 4, size=1) \
            if color_list else 0
        na = s.vertex_array([c for v in normal_list for c in v], 3, size=1) \
            if normal_list else 0
        return s.vertex_buffer(pa, colors=ca, normals=na)

    left_kw = dict(translation=(-1.1, 0, -5), scale=(0.8, 0.8, 1))
    left = s.morphing_mesh(buffer(colors), [(strip, s.appearance())],
                           [(buffer(target_colors), w_color)], node_kw=left_kw)
    material = dict(ambient=0x202020, diffuse=0xFFC08040, emissive=0, specular=0, shininess=0)
    mat = s.material(**material)
    right_kw = dict(translation=(1.1, 0, -5), scale=(0.8, 0.8, 1))
    right = s.morphing_mesh(buffer(normal_list=normals), [(strip, s.appearance(material=mat))],
                            [(buffer(normal_list=target_normals), w_normal)], node_kw=right_kw)
    amb = s.light(mode=128, color=0x404040, intensity=1.0)
    sun = s.light(mode=129, color=0xFFFFFF, intensity=1.0, node_kw=dict(angle=-30, axis=(1, 0, 0)))
    s.world([cam, left, right, amb, sun], cam, bg)

    target = ref.Target(W, H, BACKGROUND & 0xFFFFFF)
    p4 = np.c_[np.array(xyz, float).reshape(4, 3), np.ones(4)]
    base_c, to_c = np.array(colors, float), np.array(target_colors, float)
    rgba_left = (base_c + w_color * (to_c - base_c)) / 255
    base_n, to_n = np.array(normals, float), np.array(target_normals, float)
    model_right = ref.trs(right_kw["translation"], scale=right_kw["scale"])
    n_eye = (np.linalg.inv(model_right[:3, :3]).T @ (base_n + w_normal * (to_n - base_n)).T).T
    n_eye /= np.linalg.norm(n_eye, axis=1, keepdims=True)
    direction = (ref.rotation(-30, (1, 0, 0)) @ np.array([0, 0, -1, 0]))[:3]
    lights = [dict(mode="ambient", color=0x404040, intensity=1.0),
              dict(mode="directional", color=0xFFFFFF, intensity=1.0, direction=direction)]
    eye_right = (model_right @ p4.T).T
    lit = ref.light_vertices(eye_right[:, :3], n_eye, material, lights)
    model_left = ref.trs(left_kw["translation"], scale=left_kw["scale"])
    for model, rgba in ((model_left, rgba_left), (model_right, np.c_[lit, np.ones(4)])):
        clip = (PROJ @ (model @ p4.T)).T
        for tri in ((0, 1, 2), (2, 1, 3)):
            target.triangle(clip[list(tri)], rgba[list(tri)],
                            lambda v: (v[:, :3], v[:, 3], "replace"))
    return s.build(), target


def sprite_scene():
    s, cam, bg = base_file()
    rgba = np.zeros((8, 8, 4), np.uint8)
    yy, xx = np.mgrid[0:8, 0:8]
    rgba[..., 0] = 40 + xx * 25
    rgba[..., 1] = 200 - yy * 20
    rgba[..., 2] = 90
    rgba[..., 3] = np.where((xx + yy) % 3 == 0, 0, 255)
    img = s.image(100, 8, 8, rgba.tobytes())
    cm = s.compositing(blending=64)
    app = s.appearance(compositing=cm)
    k1 = dict(translation=(0.5, 0.3, -5))
    k2 = dict(translation=(-0.8, -0.5, -4), scale=(1.5, 1.5, 1))
    s1 = s.sprite(img, app, False, (0, 0, 8, 8), node_kw=k1)
    s2 = s.sprite(img, app, True, (0, 0, 8, 8), node_kw=k2)
    s.world([cam, s1, s2], cam, bg)

    target = ref.Target(W, H, BACKGROUND & 0xFFFFFF)
    tex = np.c_[ref.image565(rgba[..., :3]).reshape(-1, 3), rgba[..., 3].reshape(-1) / 255]
    tex = tex.reshape(8, 8, 4)
    for kw, scaled in ((k1, False), (k2, True)):
        centre = np.r_[kw["translation"], 1.0]
        x, y, _ = target.viewport((PROJ @ centre)[None, :])
        if scaled:
            sx, sy = kw["scale"][:2]
            edge = centre + np.array([sx / 2, sy / 2, 0, 0])
            ex, ey, _ = target.viewport((PROJ @ edge)[None, :])
            hw, hh = abs(ex[0] - x[0]), abs(ey[0] - y[0])
        else:
            hw = hh = 4.0
        px, py = np.meshgrid(np.arange(W) + 0.5, np.arange(H) + 0.5)
        mask = (px >= x[0] - hw) & (px <= x[0] + hw) & (py >= y[0] - hh) & (py <= y[0] + hh)
        u = np.clip(((px - (x[0] - hw)) / (2 * hw) * 8).astype(int), 0, 7)
        v = np.clip(((py - (y[0] - hh)) / (2 * hh) * 8).astype(int), 0, 7)
        t = tex[v[mask], u[mask]]
        dst = target.color[mask]
        a = t[:, 3:4]
        target.color[mask] = ref.image565(ref.to565(t[:, :3] * a + dst * (1 - a)))
    return s.build(), target


def animation_scene(time_ms):
    s, cam, bg = base_file()
    seq = s.sequence([0, 1000], [-1.5, 0.0, -5.0, 1.5, 0.5, -5.0], 3)
    ctl = s.controller()
    trk = s.track(seq, ctl, 275)
    mesh = quad_file(s, color=0xFF30D0A0, node_kw=dict(tracks=[trk], scale=(0.7, 0.7, 1)))
    s.world([cam, mesh], cam, bg)
    target = ref.Target(W, H, BACKGROUND & 0xFFFFFF)
    u = min(time_ms / 1000, 1)
    pos = (1 - u) * np.array([-1.5, 0, -5]) + u * np.array([1.5, 0.5, -5])
    quad_reference(target, ref.trs(pos, scale=(0.7, 0.7, 1)), 0xFF30D0A0)
    return s.build(), target


SPLINE_TIMES = [0, 300, 500, 1000]
SPLINE_X = [-1.5, 1.5, 1.5, -1.5]


def spline_x(t, loop):
    """The Catmull-Rom value of the keyframes at t (within the keys), its tangents scaled for
    uneven keyframe spacing; a sequence that does not loop has zero tangents at its ends."""
    ts, xs, n, dur = SPLINE_TIMES, SPLINE_X, len(SPLINE_X), 1200
    k = max(i for i in range(n) if ts[i] <= t)
    if k == n - 1:
        if not loop:
            return xs[-1]
        a, b, t0, t1 = n - 1, 0, ts[-1], ts[0] + dur
    else:
        a, b, t0, t1 = k, k + 1, ts[k], ts[k + 1]
    seg, u = t1 - t0, (t - t0) / (t1 - t0)

    def tangent(i, towards_after):
        prev_i = i - 1 if i > 0 else (n - 1 if loop else None)
        next_i = i + 1 if i < n - 1 else (0 if loop else None)
        if prev_i is None or next_i is None:
            return 0.0
        gap_before = (ts[i] - ts[prev_i]) % dur if loop else ts[i] - ts[prev_i]
        gap_after = (ts[next_i] - ts[i]) % dur if loop else ts[next_i] - ts[i]
        f = 2 * seg / ((seg + gap_after) if towards_after else (gap_before + seg))
        return f * 0.5 * (xs[next_i] - xs[prev_i])
    h00, h10 = 2 * u**3 - 3 * u**2 + 1, u**3 - 2 * u**2 + u
    h01, h11 = -2 * u**3 + 3 * u**2, u**3 - u**2
    return h00 * xs[a] + h10 * tangent(a, False) + h01 * xs[b] + h11 * tangent(b, True)


def spline_scene(time_ms, loop):
    s, cam, bg = base_file()
    values = [c for x in SPLINE_X for c in (x, 0.0, -5.0)]
    seq = s.sequence(SPLINE_TIMES, values, 3, interpolation=178, repeat=193 if loop else 192,
                     duration=1200)
    trk = s.track(seq, s.controller(), 275)
    mesh = quad_file(s, color=0xFF30D0A0, node_kw=dict(tracks=[trk], scale=(0.5, 0.5, 1)))
    s.world([cam, mesh], cam, bg)
    target = ref.Target(W, H, BACKGROUND & 0xFFFFFF)
    pos = (spline_x(time_ms % 1200 if loop else time_ms, loop), 0, -5)
    quad_reference(target, ref.trs(pos, scale=(0.5, 0.5, 1)), 0xFF30D0A0)
    return s.build(), target


def main():
    data, target = cube_scene()
    compare("lit_cube", render(data), target)
    for fn in ("replace", "modulate", "decal", "blend", "add"):
        data, target = texture_scene(fn, "alpha")
        compare(f"texture_{fn}", render(data), target)
    for blend in ("alpha", "add", "modulate", "modulate2", "replace"):
        data, target = texture_scene("modulate", blend)
        compare(f"blending_{blend}", render(data), target)
    for mode in ("linear", "exp"):
        data, target = fog_scene(mode)
        compare(f"fog_{mode}", render(data), target)
    data, target = sprite_scene()
    compare("sprites", render(data), target)
    for name, offset in (("depth_offset_units", (0, 64)), ("depth_offset_factor", (1.5, 1)),
                         ("depth_offset_forward", (0, -64))):
        data, target = depth_offset_scene(offset)
        compare(name, render(data), target)
    for angle in (0, 40, -75):
        data, target = skin_scene(angle)
        compare(f"skinning_{angle}", render(data), target)
    data, target = skin_scene(40, attached=True)
    compare("skeleton_attachment_40", render(data), target)
    data, target = morph_scene()
    compare("morph_colours_normals", render(data), target)
    for name, modes, crop in (("background_border", (32, 32), (-1, -1, 7, 5)),
                              ("background_repeat", (33, 33), (2, 1, 11, 5)),
                              ("background_mixed", (33, 32), (0, 1, 5, 2))):
        data, target = background_image_scene(modes, crop)
        compare(name, render(data), target)
    images = []
    for t in (0, 500):
        data, target = animation_scene(t)
        images.append(render(data, t))
        compare(f"animation_{t}ms", images[-1], target)
    for t, loop in ((150, False), (400, False), (750, False), (80, True), (1100, True)):
        data, target = spline_scene(t, loop)
        compare(f"spline_{'loop' if loop else 'constant'}_{t}ms", render(data, t), target)
    if (images[0] == images[1]).all():
        failures.append("the animation moved nothing")
    if failures:
        print(f"{len(failures)} failures: {', '.join(failures)}")
        sys.exit(1)
    print("all scenes match")


if __name__ == "__main__":
    main()
