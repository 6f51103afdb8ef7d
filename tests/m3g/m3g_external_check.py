#!/usr/bin/env python3
"""m3g_external_check.py M3GRENDER JRUN CLASSES: PNG pictures written by Pillow load as Image2D
objects whose planes are Pillow's pixels packed to RGB565 (every colour type, palettes with
transparency, 1- and 16-bit samples), and damaged ones fail with IOException; scene files of the
independent Python writer with external references load the PNG pictures and scene files beside
them, and a quad textured through an external PNG renders as the same quad with the picture in the
file and as the numpy reference; names that leave the file's place, missing files and cycles are
refused. The same files through javax.microedition.m3g.Loader under jrun."""
import io
import os
import subprocess
import sys
import tempfile
import zlib

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import m3g_render_check as scenes  # noqa: E402
import m3g_writer as w  # noqa: E402

TOOL, JRUN, CLASSES = sys.argv[1:4]
failures = []


def check(cond, what):
    print(("ok   " if cond else "FAIL ") + what)
    if not cond:
        failures.append(what)


def png(image, **kw):
    out = io.BytesIO()
    image.save(out, "PNG", **kw)
    return out.getvalue()


def rgb565(r, g, b):
    return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3


def expected_planes(rgba):
    """The colour and alpha planes of an image of RGBA bytes, as the dump prints them."""
    flat = rgba.reshape(-1, 4).astype(int)
    colour = ",".join(f"{rgb565(r, g, b):04x}" for r, g, b, _ in flat)
    alpha = ",".join(f"{a:02x}" for a in flat[:, 3])
    return colour, alpha


def pictures():
    """(name, PNG bytes, format, RGBA bytes the image holds) for each kind of picture."""
    rng = np.random.default_rng(63)
    rgba = rng.integers(0, 256, (3, 5, 4), dtype=np.uint8)
    grey = rgba[..., 0]
    out = []

    def add(name, data, fmt, pixels):
        out.append((name, data, fmt, pixels))

    add("grey", png(Image.fromarray(grey, "L")), 97,
        np.stack([grey, grey, grey, np.full_like(grey, 255)], -1))
    la = np.stack([grey, rgba[..., 3]], -1)
    add("grey and alpha", png(Image.fromarray(la, "LA")), 98,
        np.stack([grey, grey, grey, rgba[..., 3]], -1))
    add("RGB", png(Image.fromarray(rgba[..., :3], "RGB")), 99,
        np.concatenate([rgba[..., :3], np.full_like(grey[..., None], 255)], -1))
    add("RGBA", png(Image.fromarray(rgba, "RGBA")), 100, rgba)
    # A palette of four colours, one of them half transparent, and one without transparency.
    palette = np.array([[255, 0, 0], [0, 255, 0], [0, 0, 255], [200, 100, 50]], np.uint8)
    index = (grey % 4).astype(np.uint8)
    p = Image.fromarray(index, "P")
    p.putpalette(palette.reshape(-1).tolist())
    alphas = np.array([255, 128, 0, 255], np.uint8)
    add("palette with transparency", png(p, transparency=bytes(alphas)), 100,
        np.concatenate([palette[index], alphas[index][..., None]], -1))
    add("palette", png(p), 99,
        np.concatenate([palette[index], np.full_like(index[..., None], 255)], -1))
    bits = (grey > 127)
    one = Image.fromarray(bits.astype(np.uint8) * 255, "L").convert("1")
    v = bits.astype(np.uint8) * 255
    add("1-bit grey", png(one), 97, np.stack([v, v, v, np.full_like(v, 255)], -1))
    wide = grey.astype(np.uint16) * 257 + rng.integers(0, 200, grey.shape).astype(np.uint16)
    add("16-bit grey", png(Image.fromarray(wide, "I;16")), 97,
        np.stack([(wide >> 8).astype(np.uint8)] * 3 + [np.full_like(grey, 255)], -1))
    return out


def run(path, *args):
    return subprocess.run([TOOL, *args, path], capture_output=True, text=True, timeout=60)


def dump(path):
    r = run(path, "--dump")
    if r.returncode != 0:
        return None, r.stderr
    rows = []
    for line in r.stdout.splitlines():
        parts = line.split(" ")
        rows.append((parts[1], dict(p.split("=", 1) for p in parts[2:] if "=" in p)))
    return rows, ""


def io_kind(path):
    r = run(path, "--dump")
    for kind in range(9, 14):
        if r.returncode == 1 and f"java/io/IOException (kind {kind})" in r.stderr:
            return kind
    return f"status {r.returncode}: {r.stderr.strip()}"


def external(s, name):
    """Adds an external reference to the file called name; returns its index."""
    s.objects.append((255, name.encode() + b"\0"))
    return len(s.objects) + 1


def image_matches(fields, fmt, pixels):
    colour, alpha = expected_planes(pixels)
    h, wd = pixels.shape[:2]
    return (fields.get("format") == str(fmt) and fields.get("width") == str(wd)
            and fields.get("height") == str(h) and fields.get("mutable") == "0"
            and fields.get("colour") == colour and fields.get("alpha") == alpha)


def check_pictures(d):
    for name, data, fmt, pixels in pictures():
        path = os.path.join(d, "picture.png")
        with open(path, "wb") as f:
            f.write(data)
        rows, err = dump(path)
        check(rows is not None and len(rows) == 1 and rows[0][0] == "Image2D"
              and image_matches(rows[0][1], fmt, pixels), f"PNG {name} loads as its pixels {err}")
    good = pictures()[3][1]
    crc_at = good.index(b"IDAT") + 4
    damaged = [("a truncated picture", good[:len(good) - 20]),
               ("a picture with a damaged row checksum", good[:crc_at] + bytes([good[crc_at] ^ 1])
                + good[crc_at + 1:]),
               ("only the signature", good[:8]),
               ("a picture wider than the largest", png(Image.new("L", (3000, 1))))]
    for what, data in damaged:
        path = os.path.join(d, "bad.png")
        with open(path, "wb") as f:
            f.write(data)
        kind = io_kind(path)
        check(kind == 9, f"{what}: kind {kind}")


def render(path, size):
    out = path + ".png"
    r = subprocess.run([TOOL, "--size", f"{size[0]}x{size[1]}", path, out],
                       capture_output=True, text=True, timeout=120)
    if r.returncode != 0:
        return None
    return np.asarray(Image.open(out).convert("RGB"))


def textured_external(d):
    """The texture scene of the render check with its picture in a PNG beside the file."""
    inline, target = scenes.texture_scene("modulate", "alpha")
    s, cam, bg = scenes.base_file()
    img = external(s, "tex.png")
    tex = s.texture(img, blending=227, filters=(208, 210), blend_color=0x30C020)
    cm = s.compositing(blending=64)
    kw = dict(translation=(0.2, 0.1, -4), angle=25, axis=(0, 1, 0), scale=(1.2, 1.2, 1))
    mesh = scenes.quad_file(s, tex=tex, color=0xC080C0FF, compositing=cm, node_kw=kw)
    s.world([cam, mesh], cam, bg)
    with open(os.path.join(d, "tex.png"), "wb") as f:
        f.write(png(Image.fromarray(scenes.texels(), "RGBA")))
    files = {"textured.m3g": s.build(external=True), "inline.m3g": inline}
    for name, data in files.items():
        with open(os.path.join(d, name), "wb") as f:
            f.write(data)
    return target


def check_scenes(d):
    size = (scenes.W, scenes.H)
    target = textured_external(d)
    ext, inline = render(os.path.join(d, "textured.m3g"), size), render(
        os.path.join(d, "inline.m3g"), size)
    check(ext is not None and inline is not None and (ext == inline).all(),
          "a quad textured by an external PNG renders as the picture in the file")
    if ext is not None:
        scenes.compare("external PNG texture", ext, target)
        check(not scenes.failures, "the external PNG texture matches the reference")
    rows, err = dump(os.path.join(d, "textured.m3g"))
    kinds = [r[0] for r in rows or []]
    at = kinds.index("Image2D") if "Image2D" in kinds else -1
    check(at >= 0 and image_matches(rows[at][1], 100, scenes.texels())
          and kinds[at + 1] == "Texture2D" and rows[at + 1][1].get("image") == str(at),
          f"the external picture is the texture's image {err}")

    # A material from another scene file, as the appearance's material.
    other = w.SceneFile()
    other.material(shininess=33.0)
    with open(os.path.join(d, "material.m3g"), "wb") as f:
        f.write(other.build())
    s = w.SceneFile()
    mat = external(s, "material.m3g")
    s.appearance(material=mat, layer=5)
    with open(os.path.join(d, "looks.m3g"), "wb") as f:
        f.write(s.build(external=True))
    rows, err = dump(os.path.join(d, "looks.m3g"))
    check(rows is not None and [r[0] for r in rows] == ["Material", "Appearance"]
          and rows[0][1].get("shininess", "").startswith("33")
          and rows[1][1].get("material") == "0", f"a material from another file {err}")

    # Names that leave the file's place, names of nothing, cycles and broken rules.
    os.makedirs(os.path.join(d, "inner"), exist_ok=True)
    tex_path = os.path.join(d, "tex.png")
    refused = [("a name with ..", "../tex.png", 12), ("an absolute name", tex_path, 12),
               ("a name with a scheme", "file:tex.png", 12),
               ("a missing file", "missing.png", 12), ("the file itself", "self.m3g", 12),
               ("a damaged picture", "bad.png", 12)]
    with open(os.path.join(d, "bad.png"), "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\nrubbish")
    for what, name, kind in refused:
        s = w.SceneFile()
        img = external(s, name)
        s.texture(img)
        where = os.path.join(d, "inner" if name.startswith("..") else "", "self.m3g")
        with open(where, "wb") as f:
            f.write(s.build(external=True))
        got = io_kind(where)
        check(got == kind, f"{what} refused: kind {got}")
    # A loop of two files, and a reference to an object of the wrong class.
    for a, b in (("a.m3g", "b.m3g"), ("b.m3g", "a.m3g")):
        s = w.SceneFile()
        s.texture(external(s, b))
        with open(os.path.join(d, a), "wb") as f:
            f.write(s.build(external=True))
    check(io_kind(os.path.join(d, "a.m3g")) == 12, "two files naming each other are refused")
    s = w.SceneFile()
    s.appearance(material=external(s, "tex.png"))
    with open(os.path.join(d, "wrong.m3g"), "wb") as f:
        f.write(s.build(external=True))
    check(io_kind(os.path.join(d, "wrong.m3g")) == 11, "a picture where a material belongs")
    s = w.SceneFile()
    s.texture(external(s, "tex.png"))
    with open(os.path.join(d, "unannounced.m3g"), "wb") as f:
        f.write(s.build(external=False))
    check(io_kind(os.path.join(d, "unannounced.m3g")) == 11,
          "an external reference the header does not announce")


def check_java(d):
    """The same pictures and references through the Java loader, by name and from bytes."""
    for name in ("M3gExternalCheck.class",):
        with open(os.path.join(CLASSES, name), "rb") as src, \
                open(os.path.join(d, name), "wb") as dst:
            dst.write(src.read())
    rgba_png = png(Image.fromarray(scenes.texels(), "RGBA"))
    pal = pictures()[4]
    s = w.SceneFile()
    s.texture(external(s, "tex.png"))
    scene = s.build(external=True)
    s = w.SceneFile()
    s.texture(external(s, "../tex.png"))
    outside = s.build(external=True)
    files = {"tex.png": rgba_png, "pal.png": pal[1], "scene.m3g": scene, "outside.m3g": outside}
    args = [f"{k}={v.hex()}" for k, v in files.items()]
    r = subprocess.run([JRUN, "-cp", d, "M3gExternalCheck", "/ramfs/", *args],
                       capture_output=True, text=True, timeout=240)
    lines = dict(l.split(" ", 1) for l in r.stdout.splitlines() if " " in l)
    check(r.returncode == 0, f"jrun status {r.returncode} {r.stderr[-400:]}")

    def planes(pixels):
        flat = pixels.reshape(-1, 4).astype(int)
        return " ".join(f"{rgb565(r, g, b):x}/{a:x}" for r, g, b, a in flat)

    h, wd = scenes.texels().shape[:2]
    check(lines.get("tex.png") == f"Image2D 100 {wd} {h} {planes(scenes.texels())}",
          "the Java loader reads a PNG picture")
    ph, pw = pal[3].shape[:2]
    check(lines.get("pal.png") == f"Image2D 100 {pw} {ph} {planes(pal[3])}",
          "the Java loader reads a palette with transparency")
    check(lines.get("scene.m3g") == f"Texture2D Image2D 100 {wd} {h} {planes(scenes.texels())}",
          "the Java loader resolves an external PNG beside the file")
    check(lines.get("bytes:scene.m3g") == "IOException ''",
          "external references in bytes are refused with an empty message")
    check(lines.get("outside.m3g") == "IOException ''", "a name with .. is refused from Java")


def main():
    with tempfile.TemporaryDirectory() as d:
        check_pictures(d)
        check_scenes(d)
        check_java(d)
    if failures:
        print(f"{len(failures)} failures")
        sys.exit(1)
    print("all checks passed")


if __name__ == "__main__":
    main()
