"""A writer of 3D scene files, made from the published file layout with struct and zlib only:
the file identifier, then sections (compression scheme, total section length, uncompressed length,
objects, Adler-32 of everything before it in the section), each object a type byte, a length and
its data; little-endian; object index 0 is null, 1 the header object, then the objects in order."""
import struct
import zlib

IDENTIFIER = bytes([0xAB, 0x4A, 0x53, 0x52, 0x31, 0x38, 0x34, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A])

T = dict(AnimationController=1, AnimationTrack=2, Appearance=3, Background=4, Camera=5,
         CompositingMode=6, Fog=7, PolygonMode=8, Group=9, Image2D=10, TriangleStripArray=11,
         Light=12, Material=13, Mesh=14, MorphingMesh=15, SkinnedMesh=16, Texture2D=17,
         Sprite3D=18, KeyframeSequence=19, VertexArray=20, VertexBuffer=21, World=22)


def u8(v): return struct.pack("<B", v)
def u16(v): return struct.pack("<H", v)
def u32(v): return struct.pack("<I", v & 0xFFFFFFFF)
def i32(v): return struct.pack("<i", v)
def f32(*vs): return b"".join(struct.pack("<f", v) for v in vs)
def boolean(v): return u8(1 if v else 0)
def rgb(c): return bytes([(c >> 16) & 255, (c >> 8) & 255, c & 255])
def rgba(c): return rgb(c) + u8((c >> 24) & 255)


def object3d(user_id=0, tracks=()):
    return u32(user_id) + u32(len(tracks)) + b"".join(u32(t) for t in tracks) + u32(0)


def transformable(translation=None, scale=(1, 1, 1), angle=0.0, axis=(0, 0, 1), matrix=None,
                  **kw):
    out = object3d(**kw)
    if translation is not None or angle or tuple(scale) != (1, 1, 1):
        out += boolean(True) + f32(*(translation or (0, 0, 0))) + f32(*scale) + f32(angle)
        out += f32(*axis)
    else:
        out += boolean(False)
    if matrix is not None:
        out += boolean(True) + f32(*matrix)
    else:
        out += boolean(False)
    return out


def node(rendering=True, picking=True, alpha=255, scope=0xFFFFFFFF, **kw):
    return (transformable(**kw) + boolean(rendering) + boolean(picking) + u8(alpha) + u32(scope)
            + boolean(False))


class SceneFile:
    def __init__(self):
        self.objects = []  # (type, data)

    def add(self, type_name, data):
        """Adds an object; returns its file index (the header is 1)."""
        self.objects.append((T[type_name], data))
        return len(self.objects) + 1

    # Object builders: each returns the new object's index.
    def vertex_array(self, values, components, size=2, encoding=0, **kw):
        count = len(values) // components
        data = object3d(**kw) + u8(size) + u8(components) + u8(encoding) + u16(count)
        fmt = "<b" if size == 1 else "<h"
        data += b"".join(struct.pack(fmt, v) for v in values)
        return self.add("VertexArray", data)

    def vertex_buffer(self, positions, scale=1.0, bias=(0, 0, 0), normals=0, colors=0,
                      texcoords=(), default_color=0xFFFFFFFF, **kw):
        data = object3d(**kw) + rgba(default_color) + u32(positions) + f32(*bias) + f32(scale)
        data += u32(normals) + u32(colors) + u32(len(texcoords))
        for index, tscale, tbias in texcoords:
            data += u32(index) + f32(*tbias) + f32(tscale)
        return self.add("VertexBuffer", data)

    def strips(self, lengths, indices=None, first=0, encoding=None, **kw):
        data = object3d(**kw)
        if indices is None:
            data += u8(0) + u32(first)
        elif encoding == 129:
            data += u8(129) + u32(len(indices)) + bytes(indices)
        elif encoding == 130:
            data += u8(130) + u32(len(indices)) + b"".join(u16(i) for i in indices)
        else:
            data += u8(128) + u32(len(indices)) + b"".join(u32(i) for i in indices)
        data += u32(len(lengths)) + b"".join(u32(n) for n in lengths)
        return self.add("TriangleStripArray", data)

    def image(self, fmt, width, height, pixels, palette=b"", mutable=False, **kw):
        data = object3d(**kw) + u8(fmt) + boolean(mutable) + u32(width) + u32(height)
        if not mutable:
            data += u32(len(palette)) + palette + u32(len(pixels)) + pixels
        return self.add("Image2D", data)

    def texture(self, image, blending=228, wrap=(241, 241), filters=(208, 210),
                blend_color=0, **kw):
        data = (transformable(**kw) + u32(image) + rgb(blend_color) + u8(blending) + u8(wrap[0])
                + u8(wrap[1]) + u8(filters[0]) + u8(filters[1]))
        return self.add("Texture2D", data)

    def compositing(self, blending=68, threshold=0, depth_test=True, depth_write=True,
                    depth_offset=(0, 0), **kw):
        data = (object3d(**kw) + boolean(depth_test) + boolean(depth_write) + boolean(True)
                + boolean(True) + u8(blending) + u8(threshold) + f32(*depth_offset))
        return self.add("CompositingMode", data)

    def polygon_mode(self, culling=160, shading=165, winding=168, two_sided=False, **kw):
        data = (object3d(**kw) + u8(culling) + u8(shading) + u8(winding) + boolean(two_sided)
                + boolean(False) + boolean(True))
        return self.add("PolygonMode", data)

    def material(self, ambient=0x333333, diffuse=0xFFCCCCCC, emissive=0, specular=0,
                 shininess=0.0, tracking=False, **kw):
        data = (object3d(**kw) + rgb(ambient) + rgba(diffuse) + rgb(emissive) + rgb(specular)
                + f32(shininess) + boolean(tracking))
        return self.add("Material", data)

    def fog(self, color, mode=81, density=1.0, near=0.0, far=1.0, **kw):
        data = object3d(**kw) + rgb(color) + u8(mode)
        data += f32(density) if mode == 80 else f32(near, far)
        return self.add("Fog", data)

    def appearance(self, compositing=0, fog=0, polygon=0, material=0, textures=(), layer=0, **kw):
        data = (object3d(**kw) + struct.pack("<b", layer) + u32(compositing) + u32(fog) + u32(polygon)
                + u32(material) + u32(len(textures)) + b"".join(u32(t) for t in textures))
        return self.add("Appearance", data)

    def skinned_mesh(self, vertex_buffer, submeshes, skeleton, bones, node_kw=None):
        """bones: (node, first vertex, vertex count, weight) each."""
        data = node(**(node_kw or {})) + u32(vertex_buffer) + u32(len(submeshes))
        for ib, app in submeshes:
            data += u32(ib) + u32(app)
        data += u32(skeleton) + u32(len(bones))
        for bone, first, count, weight in bones:
            data += u32(bone) + u32(first) + u32(count) + i32(weight)
        return self.add("SkinnedMesh", data)

    def morphing_mesh(self, vertex_buffer, submeshes, targets, node_kw=None):
        """targets: (vertex buffer, initial weight) each."""
        data = node(**(node_kw or {})) + u32(vertex_buffer) + u32(len(submeshes))
        for ib, app in submeshes:
            data += u32(ib) + u32(app)
        data += u32(len(targets)) + b"".join(u32(t) + f32(weight) for t, weight in targets)
        return self.add("MorphingMesh", data)

    def mesh(self, vertex_buffer, submeshes, node_kw=None):
        data = node(**(node_kw or {})) + u32(vertex_buffer) + u32(len(submeshes))
        for ib, app in submeshes:
            data += u32(ib) + u32(app)
        return self.add("Mesh", data)

    def camera(self, fovy=60.0, aspect=176 / 208, near=1.0, far=100.0, projection=50,
               node_kw=None):
        data = node(**(node_kw or {})) + u8(projection) + f32(fovy, aspect, near, far)
        return self.add("Camera", data)

    def light(self, mode=129, color=0xFFFFFF, intensity=1.0, attenuation=(1, 0, 0),
              spot=(45.0, 0.0), node_kw=None):
        data = (node(**(node_kw or {})) + f32(*attenuation) + rgb(color) + u8(mode)
                + f32(intensity) + f32(*spot))
        return self.add("Light", data)

    def background(self, color, depth_clear=True, color_clear=True, image=0, modes=(32, 32),
                   crop=(0, 0, 0, 0), **kw):
        data = (object3d(**kw) + rgba(color) + u32(image) + u8(modes[0]) + u8(modes[1])
                + b"".join(i32(v) for v in crop) + boolean(depth_clear) + boolean(color_clear))
        return self.add("Background", data)

    def sprite(self, image, appearance, scaled, crop, node_kw=None):
        data = (node(**(node_kw or {})) + u32(image) + u32(appearance) + boolean(scaled)
                + b"".join(i32(v) for v in crop))
        return self.add("Sprite3D", data)

    def sequence(self, times, values, components, interpolation=176, repeat=192, duration=0,
                 **kw):
        data = (object3d(**kw) + u8(interpolation) + u8(repeat) + u8(0) + u32(duration)
                + u32(0) + u32(len(times) - 1) + u32(components) + u32(len(times)))
        for k, t in enumerate(times):
            data += u32(t) + f32(*values[k * components:(k + 1) * components])
        return self.add("KeyframeSequence", data)

    def controller(self, speed=1.0, weight=1.0, active=(0, 0), ref=(0.0, 0), **kw):
        data = (object3d(**kw) + f32(speed, weight) + i32(active[0]) + i32(active[1])
                + f32(ref[0]) + i32(ref[1]))
        return self.add("AnimationController", data)

    def track(self, sequence, controller, prop, **kw):
        return self.add("AnimationTrack", object3d(**kw) + u32(sequence) + u32(controller)
                        + u32(prop))

    def group(self, children, node_kw=None):
        data = node(**(node_kw or {})) + u32(len(children)) + b"".join(u32(c) for c in children)
        return self.add("Group", data)

    def world(self, children, camera, background=0, node_kw=None):
        data = (node(**(node_kw or {})) + u32(len(children))
                + b"".join(u32(c) for c in children) + u32(camera) + u32(background))
        return self.add("World", data)

    def build(self, compress=(), split=None, external=False):
        """The file's bytes. split: the object counts of the sections after the header's;
        compress: the indices of those sections that are zlib sections."""
        bodies = [u8(t) + u32(len(d)) + d for t, d in self.objects]
        split = split or [len(bodies)]
        sections = []
        at = 0
        for n, count in enumerate(split):
            sections.append((n in compress, b"".join(bodies[at:at + count])))
            at += count
        assert at == len(bodies)
        rest = b"".join(section(c, b) for c, b in sections)
        header_len = len(section(False, header_object(0, external)))
        total = len(IDENTIFIER) + header_len + len(rest)
        return IDENTIFIER + section(False, header_object(total, external)) + rest


def header_object(total, external):
    data = u8(1) + u8(0) + boolean(external) + u32(total) + u32(total) + b"python writer\0"
    return u8(0) + u32(len(data)) + data


def section(compressed, objects):
    stored = zlib.compress(objects) if compressed else objects
    head = u8(1 if compressed else 0) + u32(13 + len(stored)) + u32(len(objects))
    body = head + stored
    return body + u32(zlib.adler32(body))
