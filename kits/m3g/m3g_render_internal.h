// The rendering context's record, shared by the context's operations and the renderer.
#pragma once

#include "kits/m3g/m3g_engine.h"
#include "kits/m3g/m3g_raster.h"

constexpr u32 kM3gMaxLights = 8;

struct M3gContextLight {
    M3gLight* light;
    float transform[16]; // light to world (or to the camera's space when set by hand)
};

struct M3gContext : M3gObject {
    u16* pixels;
    u32 width, height, stride; // stride in pixels
    float* depth;
    u32 depth_stride, depth_rows;
    s32 viewport[4];
    bool viewport_set;
    float depth_near, depth_far;
    M3gCamera* camera;
    float view[16]; // world to camera
    M3gContextLight lights[kM3gMaxLights];
    u32 light_count;
    bool depth_enabled; // the target has a depth buffer
    u32 hints;
    M3gImage2D* target_image; // the image bound as the target (a reference), or null
};

// The target's pixels inside the viewport; false (state error) when nothing is bound.
bool m3g_contextTarget(M3gContext* c, s32* clip);
