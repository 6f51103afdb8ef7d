// The application container's background. A background the skin marks cacheable is drawn once
// into a 16-bit bitmap of the container's size, kept in the global cache list under {skin
// serial, background type, width, height}, and copied from there afterwards; each use puts
// its entry at the list's front, so the background drawn last is reclaimed last. Any other
// background is drawn straight. A background that is not known to be opaque (a picture, a
// translucent colour stack) is laid over opaque white, so the container covers the screen
// whatever the skin gives it.
#pragma once

#include <cstdint>

#include "browser/framework/graphics/NqGeometry.h"

class NqCanvas;
class NqUISkin;
class NqUISkinBackground;
class NqView;

namespace NqAppBackground {
// Draws the background of the given type into the view's local bounds r (whole pixels from
// its top-left corner). False when it could not be drawn: the caller tries again later.
bool Draw(const NqUISkin* skin, int32_t type, const NqUISkinBackground& background,
          NqCanvas* canvas, NqView* view, const NqRect& r);
// The cached backgrounds listed now, and the pixels of one of them (nil when not cached), for
// tests.
int32_t CachedCount();
uint16_t* CachedPixels(uint32_t skinSerial, int32_t type, int32_t width, int32_t height);
// What allocates a cached bitmap's pixels (the framework heap at the cache's severity unless
// a test puts an allocator that fails in its place); answers the one it replaces.
using PixelAllocator = void* (*)(int32_t bytes, int32_t severity);
PixelAllocator SetPixelAllocator(PixelAllocator allocator);
} // namespace NqAppBackground
