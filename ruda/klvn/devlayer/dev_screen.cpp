// The frame buffer shared with the Java side and the repaint request.
#include "ruda/klvn/devlayer/devlayer.h"

namespace {
void* g_pixels;
int32_t g_width, g_height, g_stride;
bool g_repaint_armed;
} // namespace

extern "C" {

void DevScreenSetFrameBuffer(void* pixels, int32_t width, int32_t height, int32_t stride) {
    g_pixels = pixels;
    g_width = width;
    g_height = height;
    g_stride = stride;
}

void* DevScreenBeginDraw(const void* region, int32_t changed) {
    if (!g_pixels) return nullptr;
    if (!region || !changed) return nullptr;
    g_repaint_armed = true;
    return g_pixels;
}

void DevScreenEndDraw(const void* region, int32_t changed) {
    if (!g_repaint_armed || !region || !changed) return;
    g_repaint_armed = false;
    DevJavaRepaintBrowser();
}
}
