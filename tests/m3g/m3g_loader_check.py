#!/usr/bin/env python3
"""m3g_loader_check.py M3GRENDER: scene files written by the independent Python writer (plain,
split into sections, with zlib sections) load, and what m3grender --dump reads back is what the
writer wrote; damaged files (checksum, lengths, references, compressed sizes, external files)
fail with java/io/IOException and the error kind of the damage."""
import os
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import m3g_writer as w  # noqa: E402

TOOL = sys.argv[1]
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what)


def run(data, *args):
    with tempfile.NamedTemporaryFile(suffix=".m3g", delete=False) as f:
        f.write(data)
        path = f.name
    try:
        return subprocess.run([TOOL, *args, path], capture_output=True, text=True, timeout=60)
    finally:
        os.unlink(path)


def dump(data):
    r = run(data, "--dump")
    if r.returncode != 0:
        return None, r.stderr
    rows = {}
    for line in r.stdout.splitlines():
        parts = line.split(" ")
        fields = dict(p.split("=", 1) for p in parts[2:])
        rows[int(parts[0])] = (parts[1], fields)
    return rows, ""


def pos(index):
    """The dump's position of a file index (the header takes index 1)."""
    return str(index - 2)


def scene():
    s = w.SceneFile()
    # A 16-bit raw array, an 8-bit array with delta encoding.
    positions = [-10, -10, 0, 10, -10, 0, -10, 10, 0, 10, 10, 0]
    pa = s.vertex_array(positions, 3, size=2, user_id=7)
    deltas = [10, 20, 30, -3, 4, -5, 100, 100, 100]
    na = s.vertex_array(deltas, 3, size=1, encoding=1)
    tc = s.vertex_array([0, 0, 1, 0, 0, 1, 1, 1], 2, size=1)
    vb = s.vertex_buffer(pa, scale=0.5, bias=(1.0, 2.0, 3.0), texcoords=[(tc, 1.0, (0, 0, 0))],
                         default_color=0x80112233)
    ib = s.strips([4], indices=[0, 1, 2, 3], encoding=129)
    ib2 = s.strips([3, 3], first=5)
    palette = bytes([255, 0, 0, 0, 255, 0, 0, 0, 255])
    img = s.image(99, 2, 2, bytes([0, 1, 2, 1]), palette=palette)
    rgba_img = s.image(100, 2, 1, bytes([0x33, 0x66, 0x99, 0x80, 255, 255, 255, 0]))
    tex = s.texture(img, blending=227, wrap=(240, 241), filters=(208, 209), blend_color=0x102030)
    cm = s.compositing(blending=64, threshold=128)
    pm = s.polygon_mode(culling=162, shading=164, winding=169)
    mat = s.material(ambient=0x010203, diffuse=0x80405060, emissive=0x070809, specular=0x0A0B0C,
                     shininess=12.5, tracking=True)
    fog = s.fog(0x445566, mode=80, density=0.25)
    app = s.appearance(compositing=cm, fog=fog, polygon=pm, material=mat, textures=[tex], layer=-3)
    seq = s.sequence([0, 100, 300], [0, 0, 0, 1, 2, 3, 4, 5, 6], 3, duration=300, repeat=193)
    ctl = s.controller(speed=2.0, weight=0.5, active=(10, 900), ref=(5.0, 20))
    trk = s.track(seq, ctl, 275, user_id=99)
    mesh = s.mesh(vb, [(ib, app), (ib2, 0)],
                  node_kw=dict(translation=(1, 2, 3), alpha=128, scope=5, tracks=[trk]))
    spr = s.sprite(rgba_img, app, False, (0, 0, 2, 1), node_kw=dict(rendering=False))
    cam = s.camera(fovy=45.0, aspect=1.25, near=0.5, far=50.0, node_kw=dict(translation=(0, 0, 9)))
    light = s.light(mode=131, color=0xFFEEDD, intensity=2.0, attenuation=(1, 0.5, 0.25),
                    spot=(30.0, 4.0))
    group = s.group([mesh, spr])
    bg = s.background(0xFF203040, depth_clear=True, color_clear=False)
    world = s.world([group, cam, light], cam, bg, node_kw=dict(user_id=1234))
    return s, locals()


def near(a, b):
    return all(abs(float(x) - float(y)) < 1e-4 for x, y in zip(a.split(","), b)) and \
        len(a.split(",")) == len(b)


def compare(rows, ids):
    def row(index, kind):
        name, fields = rows.get(index - 2, ("missing", {}))
        check(name == kind, f"object {index} is {name}, not {kind}")
        return fields

    f = row(ids["pa"], "VertexArray")
    check(f.get("user") == "7", "user id of the vertex array")
    check(f.get("values") == "-10,-10,0,10,-10,0,-10,10,0,10,10,0", "16-bit vertex values")
    f = row(ids["na"], "VertexArray")
    # Delta decoding with 8-bit wrap: 10,20,30 / 7,24,25 / 107,124,125.
    check(f.get("values") == "10,20,30,7,24,25,107,124,125", f"delta values {f.get('values')}")
    f = row(ids["vb"], "VertexBuffer")
    check(f.get("positions") == pos(ids["pa"]) and f.get("texcoords") == pos(ids["tc"]) + ",-1",
          "vertex buffer references")
    check(f.get("default_color") == "80112233", "default colour")
    check(near(f.get("scale", ""), [0.5]) and near(f.get("bias", ""), [1, 2, 3]), "scale, bias")
    f = row(ids["ib"], "TriangleStripArray")
    check(f.get("indices") == "0,1,2,3" and f.get("strips") == "4", "explicit 8-bit indices")
    f = row(ids["ib2"], "TriangleStripArray")
    check(f.get("indices") == "5,6,7,8,9,10" and f.get("strips") == "3,3", "implicit indices")
    f = row(ids["img"], "Image2D")
    check(f.get("colour") == "f800,07e0,001f,07e0", f"palettised colours {f.get('colour')}")
    f = row(ids["rgba_img"], "Image2D")
    check(f.get("colour") == "3333,ffff" and f.get("alpha") == "80,00", "RGBA image planes")
    f = row(ids["tex"], "Texture2D")
    check(f.get("image") == pos(ids["img"]) and f.get("blending") == "227" and
          f.get("wrap") == "240,241" and f.get("filter") == "208,209" and
          f.get("blend_color") == "102030", "texture fields")
    f = row(ids["cm"], "CompositingMode")
    check(f.get("blending") == "64" and near(f.get("threshold", ""), [128 / 255]), "compositing")
    f = row(ids["pm"], "PolygonMode")
    check((f.get("culling"), f.get("shading"), f.get("winding")) == ("162", "164", "169"),
          "polygon mode")
    f = row(ids["mat"], "Material")
    check((f.get("ambient"), f.get("diffuse"), f.get("emissive"), f.get("specular"),
           f.get("tracking")) == ("010203", "80405060", "070809", "0a0b0c", "1") and
          near(f.get("shininess", ""), [12.5]), "material")
    f = row(ids["fog"], "Fog")
    check(f.get("mode") == "80" and f.get("color") == "445566" and
          near(f.get("params", "").split(",")[0], [0.25]), "fog")
    f = row(ids["app"], "Appearance")
    check((f.get("layer"), f.get("compositing"), f.get("fog"), f.get("polygon"),
           f.get("material"), f.get("textures")) ==
          ("-3", pos(ids["cm"]), pos(ids["fog"]), pos(ids["pm"]), pos(ids["mat"]),
           pos(ids["tex"]) + ",-1"), "appearance references")
    f = row(ids["seq"], "KeyframeSequence")
    check(f.get("times") == "0,100,300" and f.get("repeat") == "193" and
          f.get("duration") == "300" and near(f.get("values", ""), [0, 0, 0, 1, 2, 3, 4, 5, 6]), "keyframes")
    f = row(ids["ctl"], "AnimationController")
    check((f.get("speed"), f.get("weight"), f.get("active"), f.get("ref")) ==
          ("2", "0.5", "10,900", "5,20"), "controller")
    f = row(ids["trk"], "AnimationTrack")
    check((f.get("sequence"), f.get("controller"), f.get("property"), f.get("user")) ==
          (pos(ids["seq"]), pos(ids["ctl"]), "275", "99"), "track")
    f = row(ids["mesh"], "Mesh")
    check(f.get("submeshes") == f"{pos(ids['ib'])}:{pos(ids['app'])},{pos(ids['ib2'])}:-1",
          "submeshes")
    check(f.get("tracks") == pos(ids["trk"]) and near(f.get("translation", ""), [1, 2, 3]) and
          f.get("scope") == "5" and near(f.get("alpha", ""), [128 / 255]), "mesh node fields")
    f = row(ids["spr"], "Sprite3D")
    check((f.get("image"), f.get("appearance"), f.get("scaled"), f.get("crop"),
           f.get("rendering")) == (pos(ids["rgba_img"]), pos(ids["app"]), "0", "0,0,2,1", "0"),
          "sprite")
    f = row(ids["cam"], "Camera")
    check(f.get("projection") == "50" and near(f.get("params", ""), [45, 1.25, 0.5, 50]), "camera")
    f = row(ids["light"], "Light")
    check((f.get("mode"), f.get("color")) == ("131", "ffeedd") and
          near(f.get("attenuation", ""), [1, 0.5, 0.25]), "light")
    f = row(ids["group"], "Group")
    check(f.get("children") == f"{pos(ids['mesh'])},{pos(ids['spr'])}", "group children")
    f = row(ids["bg"], "Background")
    check((f.get("color"), f.get("color_clear"), f.get("depth_clear")) == ("ff203040", "0", "1"),
          "background")
    f = row(ids["world"], "World")
    check((f.get("children"), f.get("camera"), f.get("background"), f.get("user")) ==
          (f"{pos(ids['group'])},{pos(ids['cam'])},{pos(ids['light'])}", pos(ids["cam"]),
           pos(ids["bg"]), "1234"), "world")
    check(len(rows) == len(ids) - 1, f"{len(rows)} objects loaded")  # ids holds s as well


def expect_io(data, kind, what):
    r = run(data, "--dump")
    check(r.returncode == 1 and f"java/io/IOException (kind {kind})" in r.stderr,
          f"{what}: status {r.returncode}, {r.stderr.strip()}")


def main():
    s, ids = scene()
    ids = {k: v for k, v in ids.items() if isinstance(v, int) or k == "s"}
    n = len(s.objects)
    layouts = [("one plain section", {}),
               ("three sections, the middle one compressed", dict(split=[5, 10, n - 15],
                                                                  compress={1})),
               ("every section compressed", dict(split=[n // 2, n - n // 2], compress={0, 1}))]
    for name, kw in layouts:
        rows, err = dump(s.build(**kw))
        check(rows is not None, f"{name} loads: {err}")
        if rows is not None:
            compare(rows, ids)

    good = s.build()
    # The first object's section starts after the identifier and the header's section.
    data_at = 12 + 13 + len(w.header_object(0, False))

    bad = bytearray(good)
    bad[data_at + 20] ^= 0x01
    expect_io(bytes(bad), 10, "a changed byte under the checksum")
    bad = bytearray(good)
    bad[-1] ^= 0x80
    expect_io(bytes(bad), 10, "a changed checksum")
    expect_io(b"\x00" + good[1:], 9, "a file without the identifier")
    expect_io(good[:-7], 11, "a truncated file")
    # An external reference to a file that is not there.
    ext = w.SceneFile()
    ext.objects.append((255, b"not-there.png\0"))
    ext.texture(2)
    expect_io(ext.build(external=True), 12, "an external reference to no file")

    def one(builder, external=False):
        t = w.SceneFile()
        builder(t)
        return t.build()

    # A vertex buffer naming an object that comes after it, one of the wrong class, one past all.
    expect_io(one(lambda t: t.vertex_buffer(3) and t.vertex_array([0, 0, 0], 3)), 11,
              "a reference to a later object")
    expect_io(one(lambda t: (t.material(), t.vertex_buffer(2))), 11, "a reference of another class")
    expect_io(one(lambda t: t.vertex_buffer(1000)), 11, "a reference past the objects")
    # A vertex count that needs more bytes than the object holds.
    expect_io(one(lambda t: t.add("VertexArray", w.object3d() + bytes([2, 3, 0]) + w.u16(50)
                                  + bytes(12))), 11, "a vertex count beyond the object")
    # An object length beyond its section.
    body = w.u8(20) + w.u32(5000) + bytes(10)
    sec = w.u8(0) + w.u32(13 + len(body)) + w.u32(len(body)) + body
    sec += w.u32(zlib.adler32(sec))
    hdr = w.section(False, w.header_object(12 + 13 + len(w.header_object(0, False)) + len(sec),
                                           False))
    expect_io(w.IDENTIFIER + hdr + sec, 11, "an object longer than its section")
    # A zlib section declaring fewer, and more, bytes than it inflates to.
    objects = w.u8(13) + w.u32(len(w.object3d()) + 18) + w.object3d() + bytes(18)
    for declared, what in ((len(objects) - 1, "fewer"), (len(objects) + 1, "more")):
        packed = zlib.compress(objects)
        sec = w.u8(1) + w.u32(13 + len(packed)) + w.u32(declared) + packed
        sec += w.u32(zlib.adler32(sec))
        hdr = w.section(False, w.header_object(
            12 + 13 + len(w.header_object(0, False)) + len(sec), False))
        expect_io(w.IDENTIFIER + hdr + sec, 13, f"a zlib section declaring {what} bytes")
    # A header total size that is not the file's.
    expect_io(good + w.section(False, b""), 11, "a header size that is not the file's")

    if failures:
        print(f"{len(failures)} failures")
        sys.exit(1)
    print("all checks passed")


if __name__ == "__main__":
    main()
