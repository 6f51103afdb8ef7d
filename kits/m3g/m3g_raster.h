// The triangle rasteriser: window-space triangles with perspective-correct attributes, depth
// test, textures, fog, alpha test, blending and write masks, into an RGB565 target.
#pragma once

#include "kits/m3g/m3g_objects.h"

// Attributes a vertex carries: colour r g b a, two texture units' s t, the fog distance.
enum : u32 {
    M3G_ATTR_R,
    M3G_ATTR_G,
    M3G_ATTR_B,
    M3G_ATTR_A,
    M3G_ATTR_S0,
    M3G_ATTR_T0,
    M3G_ATTR_S1,
    M3G_ATTR_T1,
    M3G_ATTR_FOG,
    M3G_ATTR_COUNT
};

struct M3gRasterVertex {
    float x, y;  // window pixels, y down, pixel centres at .5
    float z;     // depth 0 (near) .. 1 (far)
    float inv_w; // 1 / clip w
    float attr[M3G_ATTR_COUNT];
};

struct M3gRasterTexture {
    const M3gImage2D* image; // null: no texture on this unit
    u32 function, blend_color;
    bool repeat_s, repeat_t, linear;
};

struct M3gRasterState {
    u16* pixels;
    u32 stride; // pixels per row
    float* depth;
    s32 clip[4]; // x0, y0, x1, y1 (exclusive) in target pixels
    M3gRasterTexture texture[kM3gTextureUnits];
    bool fog;
    u32 fog_mode;
    float fog_color[3], fog_density, fog_near, fog_far;
    bool depth_test, depth_write, color_write;
    u32 blending;
    float alpha_threshold;
    // Depth offset: factor × the triangle's largest depth slope + units × the smallest step.
    float depth_factor, depth_units;
    bool flat;        // colour of the last vertex over the whole triangle
    bool perspective; // perspective-correct interpolation
};

// The smallest depth step the offset's units count in (a 16-bit depth buffer's).
constexpr float kM3gDepthStep = 1.0f / 65536.0f;

void m3g_rasterTriangle(const M3gRasterState& state, const M3gRasterVertex* v0,
                        const M3gRasterVertex* v1, const M3gRasterVertex* v2);
// The texel colour and alpha at (s, t) with the texture's wrapping and filter.
void m3g_sampleTexture(const M3gRasterTexture& t, float s, float tc, float* rgba);
// One fragment after the triangle set-up: shading colour through textures, fog, alpha test,
// depth test and blending to the pixel at (x, y).
void m3g_shadeFragment(const M3gRasterState& state, s32 x, s32 y, float z, const float* attr);
