// Rendering contexts: the bound RGB565 target and its depth buffer, the viewport, depth range,
// camera and lights, and clearing with a background.
#include "kits/m3g/m3g_render_internal.h"

#include <cmath>

M3gContext* m3g_contextCreate() {
    M3gContext* c = static_cast<M3gContext*>(m3g_newObject(M3G_GRAPHICS3D, sizeof(M3gContext)));
    if (!c) return nullptr;
    c->depth_far = 1;
    c->depth_enabled = true;
    return c;
}

void m3g_contextRelease(M3gObject* o) {
    M3gContext* c = static_cast<M3gContext*>(o);
    m3g_free(c->depth);
    c->depth = nullptr;
    m3g_unref(c->camera);
    c->camera = nullptr;
    m3g_unref(c->target_image);
    c->target_image = nullptr;
    m3g_contextResetLights(c);
}

bool m3g_contextBindPixels(M3gContext* c, u32 width, u32 height, u32 stride_bytes, u16* pixels) {
    if (!c || !pixels) {
        m3g_setError(M3G_E_NULL);
        return false;
    }
    if (width == 0 || height == 0 || width > 2048 || height > 2048 || stride_bytes % 2 ||
        stride_bytes / 2 < width) {
        m3g_setError(M3G_E_ARGUMENT);
        return false;
    }
    u32 stride = stride_bytes / 2;
    if (!c->depth || c->depth_stride != stride || c->depth_rows < height) {
        float* depth = static_cast<float*>(m3g_alloc(stride * height * 4));
        if (!depth) return false;
        m3g_free(c->depth);
        c->depth = depth;
        c->depth_stride = stride;
        c->depth_rows = height;
        for (u32 i = 0; i < stride * height; i++)
            depth[i] = 1;
    }
    c->pixels = pixels;
    c->width = width;
    c->height = height;
    c->stride = stride;
    if (!c->viewport_set) {
        c->viewport[0] = c->viewport[1] = 0;
        c->viewport[2] = s32(width);
        c->viewport[3] = s32(height);
    }
    return true;
}

bool m3g_contextSetViewport(M3gContext* c, s32 x, s32 y, s32 width, s32 height) {
    if (width <= 0 || height <= 0 || width > 2048 || height > 2048 || x < -2048 || y < -2048 ||
        x > 2048 || y > 2048) {
        m3g_setError(M3G_E_ARGUMENT);
        return false;
    }
    c->viewport[0] = x;
    c->viewport[1] = y;
    c->viewport[2] = width;
    c->viewport[3] = height;
    c->viewport_set = true;
    return true;
}

bool m3g_contextSetDepthRange(M3gContext* c, float near_depth, float far_depth) {
    if (!(near_depth >= 0 && near_depth <= 1 && far_depth >= 0 && far_depth <= 1)) {
        m3g_setError(M3G_E_ARGUMENT);
        return false;
    }
    c->depth_near = near_depth;
    c->depth_far = far_depth;
    return true;
}

bool m3g_contextSetCamera(M3gContext* c, M3gCamera* camera, const float* transform) {
    if (transform) {
        float inverse[16];
        if (!m3g_matInvert(inverse, transform)) {
            m3g_setError(M3G_E_ARITHMETIC);
            return false;
        }
        for (int i = 0; i < 16; i++)
            c->view[i] = inverse[i];
    } else {
        m3g_matIdentity(c->view);
    }
    m3g_assign(&c->camera, camera);
    return true;
}

bool m3g_contextAddLight(M3gContext* c, M3gLight* light, const float* transform) {
    if (!light) {
        m3g_setError(M3G_E_NULL);
        return false;
    }
    if (c->light_count == kM3gMaxLights) {
        m3g_setError(M3G_E_STATE);
        return false;
    }
    M3gContextLight& l = c->lights[c->light_count++];
    m3g_assign(&l.light, light);
    if (transform)
        for (int i = 0; i < 16; i++)
            l.transform[i] = transform[i];
    else
        m3g_matIdentity(l.transform);
    return true;
}

bool m3g_contextSetLight(M3gContext* c, u32 index, M3gLight* light, const float* transform) {
    if (index >= c->light_count) {
        m3g_setError(M3G_E_INDEX);
        return false;
    }
    M3gContextLight& l = c->lights[index];
    m3g_assign(&l.light, light);
    if (transform)
        for (int i = 0; i < 16; i++)
            l.transform[i] = transform[i];
    else
        m3g_matIdentity(l.transform);
    return true;
}

u32 m3g_contextLightCount(const M3gContext* c) {
    return c->light_count;
}

void m3g_contextResetLights(M3gContext* c) {
    for (u32 i = 0; i < c->light_count; i++) {
        m3g_unref(c->lights[i].light);
        c->lights[i].light = nullptr;
    }
    c->light_count = 0;
}

bool m3g_contextTarget(M3gContext* c, s32* clip) {
    if (!c->pixels) {
        m3g_setError(M3G_E_STATE);
        return false;
    }
    clip[0] = c->viewport[0] < 0 ? 0 : c->viewport[0];
    clip[1] = c->viewport[1] < 0 ? 0 : c->viewport[1];
    s32 x1 = c->viewport[0] + c->viewport[2], y1 = c->viewport[1] + c->viewport[3];
    clip[2] = x1 > s32(c->width) ? s32(c->width) : x1;
    clip[3] = y1 > s32(c->height) ? s32(c->height) : y1;
    return true;
}

namespace {

// The image texel column (or row) that a viewport pixel shows: the crop rectangle stretched over
// the viewport, its texels repeated or, outside the image, none (-1).
s32 background_texel(s32 pixel, s32 view_at, s32 view_size, s32 crop_at, s32 crop_size,
                     u32 image_size, bool repeat) {
    if (crop_size <= 0 || view_size <= 0) return -1;
    double at = crop_at + (double(pixel - view_at) + 0.5) * crop_size / view_size;
    double t = std::floor(at);
    if (repeat) {
        double m = std::fmod(t, double(image_size));
        return s32(m < 0 ? m + image_size : m);
    }
    return t < 0 || t >= double(image_size) ? -1 : s32(t);
}

u16 pack_channels(u32 r, u32 g, u32 b) {
    return u16((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
}

// The background colour, or the background image's texel over it (blended by its alpha).
u16 background_pixel(const M3gBackground* bg, s32 ix, s32 iy, u16 colour) {
    if (ix < 0 || iy < 0) return colour;
    const M3gImage2D* img = bg->image;
    u32 at = u32(iy) * img->pitch + u32(ix);
    u16 t = img->colour[at];
    if (img->format != M3G_RGBA || img->alpha[at] == 0xFF) return t;
    u32 a = img->alpha[at];
    auto mix = [&](u32 shift, u32 bits) {
        u32 max = (1u << bits) - 1;
        u32 top = (t >> shift) & max, under = (colour >> shift) & max;
        return (top * a + under * (255 - a) + 127) / 255;
    };
    return u16(mix(11, 5) << 11 | mix(5, 6) << 5 | mix(0, 5));
}

} // namespace

bool m3g_contextClear(M3gContext* c, M3gBackground* background) {
    s32 clip[4];
    if (!m3g_contextTarget(c, clip)) return false;
    bool colour = !background || background->color_clear;
    bool depth = !background || background->depth_clear;
    u32 argb = background ? background->color : 0;
    u16 p = pack_channels((argb >> 16) & 255, (argb >> 8) & 255, argb & 255);
    const M3gBackground* image_bg = background && background->image ? background : nullptr;
    for (s32 y = clip[1]; y < clip[3]; y++) {
        s32 iy = -1;
        if (image_bg)
            iy = background_texel(y, c->viewport[1], c->viewport[3], image_bg->crop[1],
                                  image_bg->crop[3], image_bg->image->height,
                                  image_bg->mode_y == M3G_BG_REPEAT);
        for (s32 x = clip[0]; x < clip[2]; x++) {
            u32 at = u32(y) * c->stride + u32(x);
            if (colour && image_bg) {
                s32 ix = background_texel(x, c->viewport[0], c->viewport[2], image_bg->crop[0],
                                          image_bg->crop[2], image_bg->image->width,
                                          image_bg->mode_x == M3G_BG_REPEAT);
                c->pixels[at] = background_pixel(image_bg, ix, iy, p);
            } else if (colour) {
                c->pixels[at] = p;
            }
            if (depth) c->depth[at] = 1;
        }
    }
    return true;
}

void m3g_cameraProjection(const M3gCamera* cam, float aspect, float* m) {
    m3g_matIdentity(m);
    if (!cam) return;
    if (cam->projection == M3G_PROJ_GENERIC) {
        for (int i = 0; i < 16; i++)
            m[i] = cam->generic[i];
        return;
    }
    float n = cam->near_plane, f = cam->far_plane;
    float a = cam->aspect > 0 ? cam->aspect : aspect;
    if (cam->projection == M3G_PROJ_PERSPECTIVE) {
        float t = 1.0f / std::tan(cam->fovy * 3.14159265358979f / 360.0f);
        m[0] = t / a;
        m[5] = t;
        m[10] = (n + f) / (n - f);
        m[11] = 2 * n * f / (n - f);
        m[14] = -1;
        m[15] = 0;
    } else {
        float h = cam->fovy, w = a * h;
        m[0] = 2 / w;
        m[5] = 2 / h;
        m[10] = -2 / (f - n);
        m[11] = -(f + n) / (f - n);
    }
}

M3gObject* m3g_contextAsObject(M3gContext* c) {
    return c;
}

void m3g_contextReleaseTarget(M3gContext* c) {
    M3gImage2D* img = c->target_image;
    c->pixels = img ? img->colour : nullptr;
}

bool m3g_contextBindImage(M3gContext* c, M3gImage2D* image) {
    if (!image) {
        m3g_assign(&c->target_image, image);
        c->pixels = nullptr;
        return true;
    }
    if (!image->is_mutable || (image->format != M3G_RGB && image->format != M3G_RGBA)) {
        m3g_setError(M3G_E_ARGUMENT);
        return false;
    }
    if (!m3g_contextBindPixels(c, image->width, image->height, image->pitch * 2, image->colour))
        return false;
    m3g_assign(&c->target_image, image);
    return true;
}

void m3g_contextSetMode(M3gContext* c, bool depth_buffer, u32 hints) {
    c->depth_enabled = depth_buffer;
    c->hints = hints;
}

u32 m3g_contextTargetExtent(const M3gContext* c) {
    if (!c->width || !c->height) return 0;
    return c->stride * (c->height - 1) + c->width;
}

bool m3g_contextBindAgain(M3gContext* c, u16* pixels) {
    if (!c->width || !c->height) {
        m3g_setError(M3G_E_STATE);
        return false;
    }
    return m3g_contextBindPixels(c, c->width, c->height, c->stride * 2, pixels);
}
