"""A reference rasteriser in numpy for the scenes of the render check, written from the formulas
of the Java 3D API: node transforms T R S, the perspective projection, the OpenGL ES lighting
model per vertex, the viewport, pixel-centre coverage, perspective-correct interpolation, nearest
texel sampling, the texture functions, fog, alpha blending and the RGB565 target."""
import math

import numpy as np


def rotation(angle_deg, axis):
    a = np.asarray(axis, float)
    if angle_deg == 0 or not a.any():
        return np.eye(4)
    a = a / np.linalg.norm(a)
    t = math.radians(angle_deg)
    k = np.array([[0, -a[2], a[1]], [a[2], 0, -a[0]], [-a[1], a[0], 0]])
    r = np.eye(3) + math.sin(t) * k + (1 - math.cos(t)) * (k @ k)  # Rodrigues
    m = np.eye(4)
    m[:3, :3] = r
    return m


def trs(translation=(0, 0, 0), angle=0.0, axis=(0, 0, 1), scale=(1, 1, 1)):
    t = np.eye(4)
    t[:3, 3] = translation
    s = np.diag([scale[0], scale[1], scale[2], 1.0])
    return t @ rotation(angle, axis) @ s


def perspective(fovy, aspect, near, far):
    f = 1 / math.tan(math.radians(fovy) / 2)
    return np.array([[f / aspect, 0, 0, 0], [0, f, 0, 0],
                     [0, 0, (near + far) / (near - far), 2 * near * far / (near - far)],
                     [0, 0, -1, 0]])


def unpack(c):
    return np.array([(c >> 16) & 255, (c >> 8) & 255, c & 255], float) / 255


def to565(rgb):
    """The target's quantisation, expanded back to 8 bits per channel as a PNG holds it."""
    rgb = np.clip(rgb, 0, 1)
    r = np.floor(rgb[..., 0] * 31 + 0.5).astype(int)
    g = np.floor(rgb[..., 1] * 63 + 0.5).astype(int)
    b = np.floor(rgb[..., 2] * 31 + 0.5).astype(int)
    return np.stack([(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)], -1)


def image565(rgb8):
    """A texture's colour as the RGB565 plane keeps it."""
    r = rgb8[..., 0] >> 3
    g = rgb8[..., 1] >> 2
    b = rgb8[..., 2] >> 3
    return np.stack([r / 31, g / 63, b / 31], -1)


class Target:
    def __init__(self, width, height, background):
        self.w, self.h = width, height
        self.color = np.tile(image565(np.array(
            [(background >> 16) & 255, (background >> 8) & 255, background & 255])), (height, width, 1))
        self.depth = np.ones((height, width))
        self.covered = np.zeros((height, width), bool)

    def viewport(self, clip):
        ndc = clip[:, :3] / clip[:, 3:4]
        x = (ndc[:, 0] + 1) * 0.5 * self.w
        y = (1 - ndc[:, 1]) * 0.5 * self.h
        z = (ndc[:, 2] + 1) * 0.5
        return x, y, z

    def triangle(self, clip, attrs, shade, cull_back=True, depth_offset=(0, 0)):
        """clip: 3×4 clip coordinates (inside the view volume); attrs: 3×K vertex attributes;
        shade(mask, values (N×K)) → (N×3 colour, N alpha or None) of the covered pixels;
        depth_offset: (factor, units) as in glPolygonOffset with units of 1/65536."""
        assert (clip[:, 3] > 0).all() and (abs(clip[:, 2]) <= clip[:, 3]).all()
        x, y, z = self.viewport(clip)
        # Counter-clockwise in normalised device coordinates (y up) is the front.
        area = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0])
        if cull_back and area >= 0:
            return
        # Only the pixels of the triangle's bounding box.
        x0, x1 = max(int(np.floor(x.min())), 0), min(int(np.ceil(x.max())), self.w)
        y0, y1 = max(int(np.floor(y.min())), 0), min(int(np.ceil(y.max())), self.h)
        if x0 >= x1 or y0 >= y1:
            return
        px, py = np.meshgrid(np.arange(x0, x1) + 0.5, np.arange(y0, y1) + 0.5)
        def e(a, b):
            return (x[b] - x[a]) * (py - y[a]) - (y[b] - y[a]) * (px - x[a])
        w0, w1, w2 = e(1, 2) / area, e(2, 0) / area, e(0, 1) / area
        inside = (w0 >= 0) & (w1 >= 0) & (w2 >= 0)
        zz = w0 * z[0] + w1 * z[1] + w2 * z[2]
        if depth_offset != (0, 0):
            # The depth plane's slopes along x and y in window pixels.
            dzdx = ((z[1] - z[0]) * (y[2] - y[0]) - (z[2] - z[0]) * (y[1] - y[0])) / area
            dzdy = ((x[1] - x[0]) * (z[2] - z[0]) - (x[2] - x[0]) * (z[1] - z[0])) / area
            zz = np.clip(zz + depth_offset[0] * max(abs(dzdx), abs(dzdy))
                         + depth_offset[1] / 65536, 0, 1)
        box = np.zeros((self.h, self.w), bool)
        box[y0:y1, x0:x1] = inside & (zz <= self.depth[y0:y1, x0:x1])
        mask = box
        if not mask.any():
            return
        inside_box = box[y0:y1, x0:x1]
        w0, w1, w2, zz = w0[inside_box], w1[inside_box], w2[inside_box], zz[inside_box]
        inv_w = 1 / clip[:, 3]
        p = np.stack([w0 * inv_w[0], w1 * inv_w[1], w2 * inv_w[2]], -1)
        p /= p.sum(-1, keepdims=True)
        values = p @ attrs
        rgb, alpha, blend = shade(values)
        dst = self.color[mask]
        if blend == "alpha":
            rgb = rgb * alpha[:, None] + dst * (1 - alpha[:, None])
        elif blend == "add":
            rgb = dst + rgb * alpha[:, None]
        elif blend == "modulate":
            rgb = rgb * dst
        elif blend == "modulate2":
            rgb = 2 * rgb * dst
        self.color[mask] = image565(to565(rgb))
        self.depth[mask] = zz
        self.covered |= mask

    def rgb8(self):
        return to565(self.color)


def nearest(texture, s, t, repeat=True):
    """texture: H×W×4 floats (RGB565 colour, alpha); (0, 0) is the image's top left."""
    h, w = texture.shape[:2]
    if repeat:
        s, t = s - np.floor(s), t - np.floor(t)
    else:
        s, t = np.clip(s, 0, 1), np.clip(t, 0, 1)
    xi = np.minimum((s * w).astype(int), w - 1)
    yi = np.minimum((t * h).astype(int), h - 1)
    return texture[yi, xi]


def texture_function(fn, c, a, tex, has_alpha, blend_color=None):
    tc, ta = tex[:, :3], tex[:, 3] if has_alpha else np.ones(len(tex))
    if fn == "replace":
        return tc, ta if has_alpha else a
    if fn == "modulate":
        return c * tc, a * ta
    if fn == "decal":
        return c * (1 - ta[:, None]) + tc * ta[:, None], a
    if fn == "blend":
        return c * (1 - tc) + blend_color * tc, a * ta
    if fn == "add":
        return np.clip(c + tc, 0, 1), a * ta
    raise ValueError(fn)


def light_vertices(pos_eye, n_eye, material, lights):
    """OpenGL ES lighting with a non-local viewer: emissive + Σ ambient lights × ambient +
    Σ directional lights (N·L diffuse + (N·H)^shininess specular)."""
    out = np.tile(unpack(material["emissive"]), (len(pos_eye), 1))
    for light in lights:
        lc = unpack(light["color"]) * light["intensity"]
        if light["mode"] == "ambient":
            out += unpack(material["ambient"]) * lc
            continue
        to_light = -light["direction"] / np.linalg.norm(light["direction"])
        nl = np.maximum(n_eye @ to_light, 0)
        h = to_light + np.array([0, 0, 1.0])
        h /= np.linalg.norm(h)
        nh = np.maximum(n_eye @ h, 0)
        highlight = np.where(nl > 0, nh ** material["shininess"], 0)
        out += nl[:, None] * unpack(material["diffuse"]) * lc
        out += highlight[:, None] * unpack(material["specular"]) * lc
    return np.clip(out, 0, 1)


def psnr(a, b):
    mse = np.mean((a.astype(float) - b.astype(float)) ** 2)
    return float("inf") if mse == 0 else 10 * math.log10(255 ** 2 / mse)


def intersect(origin, direction, a, b, c):
    """Möller–Trumbore: (t, u, v) of the ray and triangle, or None."""
    e1, e2 = b - a, c - a
    p = np.cross(direction, e2)
    det = e1 @ p
    if abs(det) < 1e-12:
        return None
    s = origin - a
    u = (s @ p) / det
    q = np.cross(s, e1)
    v = (direction @ q) / det
    t = (e2 @ q) / det
    if u < 0 or v < 0 or u + v > 1 or t < 0:
        return None
    return t, u, v
