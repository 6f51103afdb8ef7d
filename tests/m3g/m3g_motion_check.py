#!/usr/bin/env python3
"""m3g_motion_check.py JRUN CLASSES: scene files written by the independent Python writer are
loaded by a Java program under jrun, animated and questioned; every answer is recomputed here.
- Squad keyframes: orientations at times inside, between and beyond unevenly spaced keyframes,
  in constant and loop mode, against spherical quadrangle interpolation worked out with rotation
  matrices and rotation vectors (not quaternions), its tangents in the logarithm space scaled
  for the keyframe spacing as a spline's are, and zero at the ends of a sequence that does not
  loop.
- Picking through a skinned mesh whose bone an animation turns (and a mesh hung on the bone),
  and through a morphing mesh:
  ray/triangle intersection (Möller–Trumbore) on the vertices as the bones and morph targets
  place them; the mesh, submesh, distance, texture coordinates and normal must agree.
- VertexArray.get of 16- and 8-bit arrays: the values the writer wrote, and the exception and an
  untouched array for a range outside the vertices or the array, a negative count, a null array
  and the other component size; set with the other component size or a negative count."""
import math
import os
import subprocess
import sys
import tempfile
import glob
import shutil

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import m3g_reference as ref  # noqa: E402
import m3g_writer as w  # noqa: E402

JRUN, CLASSES = sys.argv[1:3]
failures = []


def check(cond, what):
    print(("ok   " if cond else "FAIL ") + what)
    if not cond:
        failures.append(what)


def run(script):
    with tempfile.TemporaryDirectory() as d:
        for f in glob.glob(os.path.join(CLASSES, "M3gMotionCheck*.class")):
            shutil.copy(f, d)
        r = subprocess.run([JRUN, "-cp", d, "M3gMotionCheck"] + [str(x) for x in script],
                           capture_output=True, text=True, timeout=240)
    check(r.returncode == 0 and "done" in r.stdout.splitlines(),
          f"jrun status {r.returncode} {r.stderr[-800:]}")
    return r.stdout.splitlines()


def scene(build):
    """A world with a camera and what build(s) adds to its children."""
    s = w.SceneFile()
    cam = s.camera(fovy=60, aspect=1.0, near=1, far=100)
    children = build(s)
    s.world([cam] + children, cam)
    return s.build().hex()


# Rotations as matrices, and their rotation vectors (angle times axis).
def rot(angle_deg, axis):
    return ref.rotation(angle_deg, axis)[:3, :3]


def quat(angle_deg, axis):
    a = np.asarray(axis, float) / np.linalg.norm(axis)
    h = math.radians(angle_deg) / 2
    return np.r_[a * math.sin(h), math.cos(h)]


def log_r(r):
    c = np.clip((np.trace(r) - 1) / 2, -1, 1)
    angle = math.acos(c)
    if angle < 1e-9:
        return np.zeros(3)
    v = np.array([r[2, 1] - r[1, 2], r[0, 2] - r[2, 0], r[1, 0] - r[0, 1]])
    return v / (2 * math.sin(angle)) * angle


def exp_r(v):
    angle = np.linalg.norm(v)
    if angle < 1e-12:
        return np.eye(3)
    return rot(math.degrees(angle), v / angle)


def slerp_r(a, b, u):
    return a @ exp_r(u * log_r(a.T @ b))


SQUAD_TIMES = [0, 300, 500, 1000]
SQUAD_KEYS = [(0, (0, 0, 1)), (70, (0, 1, 0)), (130, (1, 1, 0)), (40, (1, 0, 1))]
DURATION = 1200


def squad_reference(t, loop):
    ts, n = SQUAD_TIMES, len(SQUAD_TIMES)
    keys = [rot(a, ax) for a, ax in SQUAD_KEYS]
    if loop:
        t %= DURATION
    if t >= ts[-1] and not loop:
        return keys[-1]
    if t < ts[0]:
        return keys[0]
    k = max(i for i in range(n) if ts[i] <= t)
    a, b = k, (k + 1) % n
    t0, t1 = ts[a], ts[b] + (DURATION if b == 0 else 0)
    seg, u = t1 - t0, (t - t0) / (t1 - t0)

    def gap(i, j):
        return (ts[j] - ts[i]) % DURATION if loop else ts[j] - ts[i]

    def tangent(i, outgoing):
        before = i - 1 if i > 0 else (n - 1 if loop else None)
        after = i + 1 if i < n - 1 else (0 if loop else None)
        if before is None or after is None:
            return np.zeros(3)
        mean = (log_r(keys[before].T @ keys[i]) + log_r(keys[i].T @ keys[after])) / 2
        f = 2 * seg / (gap(before, i) + seg) if outgoing else 2 * seg / (seg + gap(i, after))
        return f * mean

    step = log_r(keys[a].T @ keys[b])
    inner_a = keys[a] @ exp_r((tangent(a, True) - step) / 2)
    inner_b = keys[b] @ exp_r((step - tangent(b, False)) / 2)
    return slerp_r(slerp_r(keys[a], keys[b], u), slerp_r(inner_a, inner_b, u), 2 * u * (1 - u))


def slerp_reference(t, loop):
    ts = SQUAD_TIMES
    keys = [rot(a, ax) for a, ax in SQUAD_KEYS]
    t = t % DURATION if loop else min(t, ts[-1])
    k = max(i for i in range(len(ts)) if ts[i] <= t)
    b = (k + 1) % len(ts)
    t1 = ts[b] + (DURATION if b == 0 else 0)
    if k == len(ts) - 1 and not loop:
        return keys[k]
    return slerp_r(keys[k], keys[b], (t - ts[k]) / (t1 - ts[k]))


def check_squad():
    def build(s):
        nodes = []
        for uid, loop in ((10, False), (11, True)):
            values = []
            for i, (a, ax) in enumerate(SQUAD_KEYS):
                q = quat(a, ax)
                values += list(-q if i == 2 else q)  # the same rotation from the other side
            seq = s.sequence(SQUAD_TIMES, values, 4, interpolation=179,
                             repeat=193 if loop else 192, duration=DURATION)
            trk = s.track(seq, s.controller(), 268)  # orientation
            nodes.append(s.group([], node_kw=dict(user_id=uid, tracks=[trk])))
        return nodes

    times = (0, 120, 300, 420, 740, 1000, 1100, 1250, 2380)
    script = ["load", scene(build)]
    for t in times:
        script += ["time", t, "orient", 10, "orient", 11]
    lines = run(script)
    apart = 0.0
    for t in times:
        for uid, loop in ((10, False), (11, True)):
            got = [l for l in lines if l.startswith(f"orient {uid} {t} ")]
            want = squad_reference(t, loop)
            if not got:
                check(False, f"squad {uid} at {t} ms: no line")
                continue
            angle, *axis = [float(v) for v in got[0].split()[3:]]
            have = rot(angle, axis) if angle else np.eye(3)
            err = np.abs(have - want).max()
            apart = max(apart, np.abs(want - slerp_reference(t, loop)).max())
            check(err < 2e-3, f"squad {'loop' if loop else 'constant'} at {t} ms: "
                  f"largest matrix difference {err:.5f}")
    # The times asked about tell squad from slerp, so slerp in its place fails.
    check(apart > 0.05, f"squad and slerp differ by up to {apart:.3f} at the times asked")


def strip_triangles(lengths, indices):
    at, out = 0, []
    for n in lengths:
        for k in range(n - 2):
            i = indices[at + k:at + k + 3]
            out.append((i[1], i[0], i[2]) if k % 2 else tuple(i))
        at += n
    return out


def pick_reference(meshes, origin, direction):
    """The nearest hit of the world-space ray on the meshes, each (user ID, world transform,
    vertices, texture coordinates, triangles) in its own space: (t, s t, normal, user ID)."""
    best = None
    for uid, model, verts, texcoords, triangles in meshes:
        inv = np.linalg.inv(model)
        o = (inv @ np.r_[origin, 1.0])[:3]
        d = (inv @ np.r_[direction, 0.0])[:3]
        for i, j, k in triangles:
            hit = ref.intersect(o, d, verts[i], verts[j], verts[k])
            if hit and (best is None or hit[0] < best[0]):
                t, u, v = hit
                st = (1 - u - v) * texcoords[i] + u * texcoords[j] + v * texcoords[k]
                n = np.cross(verts[j] - verts[i], verts[k] - verts[i])
                best = (t, st, n / np.linalg.norm(n), uid)
    return best


def check_picks(lines, name, time, rays, want_of, expect):
    """rays: world-space (origin, direction); want_of(ray) the reference; expect the hits and
    misses the rays were chosen for, so that a pick on the undeformed mesh would fail."""
    for i, (r, expected_hit) in enumerate(zip(rays, expect)):
        tag = f"pick {name[0]}{time}_{i}"
        got = [l for l in lines if l.startswith(tag + " ")]
        want = want_of(r)
        what = f"{name} at {time} ms, ray {r}"
        if not got:
            check(False, f"{what}: no line")
            continue
        words = got[0][len(tag) + 1:].split()
        check((want is not None) == expected_hit, f"{what}: the reference "
              f"{'hits' if want else 'misses'} as the ray was chosen")
        if want is None:
            check(words == ["miss"], f"{what} misses: {words}")
            continue
        uid = want[3]
        ok = words[0] == "hit" and int(words[1]) == uid and int(words[2]) == 0
        if ok:
            num = np.array([float(x) for x in words[3:9]])
            ok = (abs(num[0] - want[0]) < 1e-3 and np.allclose(num[1:3], want[1], atol=1e-3)
                  and np.allclose(num[3:6], want[2], atol=1e-3))
        check(ok, f"{what} meets mesh {uid} at {want[0]:.4f}, s t {want[1]}, normal "
              f"{np.round(want[2], 4)}: {words}")


SKIN_XS = [-1.0, 0.0, 0.5, 1.5]
SKIN_XYZ = [(x, y, 0.0) for x in SKIN_XS for y in (-0.25, 0.25)]
SKIN_TC = [(i // 2 * 40, (i % 2) * 100) for i in range(8)]  # 8-bit texture coordinates


def skin_file():
    """A bar of three quads: the skeleton's root holds the left part, a bone at x = 0.5, turned
    about z from 0 to 80 degrees over a second, the right part, both the middle column; a small
    quad (user ID 25) hangs on the bone beyond the bar's end."""
    def build(s):
        pa = s.vertex_array([round(c * 4) for p in SKIN_XYZ for c in p], 3, user_id=21)
        tc = s.vertex_array([c for p in SKIN_TC for c in p], 2, size=1, user_id=22)
        vb = s.vertex_buffer(pa, scale=0.25, texcoords=[(tc, 0.01, (0.1, 0.2, 0))])
        ib = s.strips([8], indices=list(range(8)))
        app = s.appearance(polygon=s.polygon_mode(culling=162))
        seq = s.sequence([0, 1000], list(quat(0, (0, 0, 1))) + list(quat(80, (0, 0, 1))), 4,
                         interpolation=177)
        trk = s.track(seq, s.controller(), 268)
        hung_pa = s.vertex_array([c for p in QUAD for c in p], 3)
        hung = s.mesh(s.vertex_buffer(hung_pa), [(s.strips([4], indices=[0, 1, 2, 3]),
                                                 s.appearance())],
                      node_kw=dict(user_id=25, translation=HUNG_AT, scale=HUNG_SCALE))
        bone = s.group([hung], node_kw=dict(translation=(0.5, 0, 0), tracks=[trk]))
        root = s.group([bone])
        mesh = s.skinned_mesh(vb, [(ib, app)], root, [(root, 0, 6, 1), (bone, 4, 4, 1)],
                              node_kw=dict(user_id=20, translation=(-0.2, -0.3, -4), angle=30,
                                           axis=(0, 1, 0)))
        return [mesh]
    return scene(build)


SKIN_MODEL = ref.trs((-0.2, -0.3, -4), 30, (0, 1, 0))
HUNG_AT, HUNG_SCALE = (1.4, 0, 0), (0.15, 0.15, 1)


def skin_vertices(angle):
    rest = ref.trs((0.5, 0, 0))
    moved = ref.trs((0.5, 0, 0), angle, (0, 0, 1)) @ np.linalg.inv(rest)
    out = []
    for v, p in enumerate(SKIN_XYZ):
        h = np.r_[p, 1.0]
        mats = ([np.eye(4)] if v < 6 else []) + ([moved] if v >= 4 else [])
        out.append((sum(m @ h for m in mats) / len(mats))[:3])
    return np.array(out)


def world_ray(model, target_mesh, direction):
    """A ray that passes the mesh-space point, from four units before it."""
    d = np.asarray(direction, float)
    p = (model @ np.r_[target_mesh, 1.0])[:3]
    return (tuple(np.round(p - 4 * d, 4)), tuple(d))


def check_skin():
    triangles = strip_triangles([8], list(range(8)))
    tc = np.array(SKIN_TC, float) * 0.01 + np.array([0.1, 0.2])
    # Mesh-space points: on the turned part only, on the resting part only, on the root's part,
    # on the hung quad at rest and turned by 40 degrees.
    at0 = [((1.3, 0.0, 0), (0, 0, -1)), ((1.2, 0.6, 0), (0, 0, -1)),
           ((-0.6, 0.1, 0), (0.1, -0.05, -1)), ((1.0, 0.55, 0), (-0.2, 0.1, -1)),
           ((1.92, 0.03, 0), (0, 0, -1)), ((1.6, 0.93, 0), (0.1, 0, -1))]
    rays = [world_ray(SKIN_MODEL, p, d) for p, d in at0]
    script = ["load", skin_file()]
    for t in (0, 500):
        script += ["time", t]
        for i, (o, d) in enumerate(rays):
            script += ["pick", f"s{t}_{i}", *o, *d]
    lines = run(script)
    hung_verts = np.array(QUAD, float)
    for time, angle, expect in ((0, 0, (True, False, True, False, True, False)),
                                (500, 40, (False, True, True, True, False, True))):
        hung_model = (SKIN_MODEL @ ref.trs((0.5, 0, 0), angle, (0, 0, 1))
                      @ ref.trs(HUNG_AT, scale=HUNG_SCALE))
        meshes = [(20, SKIN_MODEL, skin_vertices(angle), tc, triangles),
                  (25, hung_model, hung_verts, np.zeros((4, 2)), strip_triangles([4], [0, 1, 2, 3]))]
        check_picks(lines, "skinned mesh", time, rays,
                    lambda r: pick_reference(meshes, np.array(r[0]), np.array(r[1])), expect)


QUAD = [(-1, -1, 0), (1, -1, 0), (-1, 1, 0), (1, 1, 0)]
MORPH_WEIGHTS = (0.5, 0.6)
MORPH_MODEL = ref.trs((0.2, 0.1, -5))


def morph_file():
    """A quad moved half way one unit to the right (its texture coordinates with it) and its
    last corner 0.6 of two units up."""
    def build(s):
        pa = s.vertex_array([c * 50 for p in QUAD for c in p], 3)
        tc = s.vertex_array([0, 100, 100, 100, 0, 0, 100, 0], 2, size=1, user_id=31)
        vb = s.vertex_buffer(pa, scale=0.02, texcoords=[(tc, 0.01, (0, 0, 0))])
        shifted = s.vertex_array([0 + 20, 100, 100 + 20, 100, 0 + 20, 0, 100 + 20, 0], 2,
                                 size=1)
        right = s.vertex_buffer(s.vertex_array([(x + 1) * 50 if i == 0 else x * 50
                                                for p in QUAD for i, x in enumerate(p)], 3),
                                scale=0.02, texcoords=[(shifted, 1.0, (0, 0, 0))])
        up = s.vertex_array([c * 50 for p in QUAD[:3] for c in p] + [50, 50, 100], 3)
        raised = s.vertex_buffer(up, scale=0.02)
        ib = s.strips([4], indices=[0, 1, 2, 3])
        app = s.appearance()
        return [s.morphing_mesh(vb, [(ib, app)], list(zip((right, raised), MORPH_WEIGHTS)),
                                node_kw=dict(user_id=30, translation=(0.2, 0.1, -5)))]
    return scene(build)


def check_morph():
    base = np.array(QUAD, float)
    right = base + np.array([1.0, 0, 0])
    raised = base.copy()
    raised[3, 2] = 2.0
    verts = base + MORPH_WEIGHTS[0] * (right - base) + MORPH_WEIGHTS[1] * (raised - base)
    # The first target's texture coordinates are 0.2 further in s, under the base's scale.
    tc = np.array([[0, 1], [1, 1], [0, 0], [1, 0]], float) + MORPH_WEIGHTS[0] * np.array([0.2, 0])
    triangles = strip_triangles([4], [0, 1, 2, 3])
    # Only on the moved quad, only on the quad at rest, on the raised triangle (head-on and
    # slanted), on the flat one.
    at = [((1.3, 0.0, 0), (0, 0, -1)), ((-0.8, 0.0, 0), (0, 0, -1)),
          ((1.0, 0.7, 0.9), (0, 0, -1)), ((0.8, 0.5, 0.6), (0.3, -0.2, -1)),
          ((-0.2, -0.8, 0), (0, 0, -1))]
    rays = [world_ray(MORPH_MODEL, p, d) for p, d in at]
    script = ["load", morph_file()]
    for i, (o, d) in enumerate(rays):
        script += ["pick", f"m0_{i}", *o, *d]
    lines = run(script)
    check_picks(lines, "morphing mesh", 0, rays,
                lambda r: pick_reference([(30, MORPH_MODEL, verts, tc, triangles)], np.array(r[0]),
                                         np.array(r[1])), (True, False, True, True, True))


def check_get():
    shorts = [round(c * 4) for p in SKIN_XYZ for c in p]
    tcs = [c for p in SKIN_TC for c in p]
    tcs_signed = [c - 256 if c > 127 else c for c in tcs]
    # (word, id, first, count, length, exception with its empty message, values read back)
    cases = [
        ("shorts", 21, 0, 8, 24, "none", shorts),
        ("shorts", 21, 2, 3, 12, "none", shorts[6:15] + [77] * 3),
        ("bytes", 22, 0, 8, 16, "none", tcs_signed),
        ("bytes", 22, 7, 1, 3, "none", tcs_signed[14:16] + [77]),
        ("shorts", 21, 6, 3, 24, "java.lang.IndexOutOfBoundsException:", [77] * 24),
        ("shorts", 21, -1, 1, 24, "java.lang.IndexOutOfBoundsException:", [77] * 24),
        ("shorts", 21, 0, 8, 23, "java.lang.IndexOutOfBoundsException:", [77] * 23),
        ("shorts", 21, 0, -1, 24, "java.lang.IndexOutOfBoundsException:", [77] * 24),
        ("shorts", 21, 0, 1, -1, "java.lang.NullPointerException:", []),
        ("bytes", 21, 0, 1, 6, "java.lang.IllegalStateException:", [77] * 6),
        ("shorts", 22, 0, 1, 6, "java.lang.IllegalStateException:", [77] * 6),
    ]
    script = ["load", skin_file()]
    for word, uid, first, count, length, _, _ in cases:
        script += [word, uid, first, count, length]
    sets = [  # (word, id, count, exception): the other component size, a negative count
        ("setbytes", 21, 1, "java.lang.IllegalStateException:"),
        ("setshorts", 22, 1, "java.lang.IllegalStateException:"),
        ("setshorts", 21, -1, "java.lang.IndexOutOfBoundsException:"),
        ("setbytes", 22, -2, "java.lang.IndexOutOfBoundsException:"),
    ]
    for word, uid, count, _ in sets:
        script += [word, uid, count]
    lines = run(script)
    for word, uid, first, count, length, exc, values in cases:
        want = f"{word} {uid} {first} {count} {length} {exc} :" + "".join(f" {v}" for v in values)
        check(want in lines, f"{word} get({first}, {count}) of array {uid} into {length}: "
              f"{exc}, {values[:6]}...")
    for word, uid, count, exc in sets:
        check(f"{word} {uid} {count} {exc}" in lines, f"{word} of {count} on array {uid}: {exc}")


def main():
    check_squad()
    check_skin()
    check_morph()
    check_get()
    if failures:
        print(f"{len(failures)} failures")
        sys.exit(1)
    print("all checks pass")


if __name__ == "__main__":
    main()
