// The memory check the image code makes before it draws or decodes a picture. Once a picture's
// pixels are had (at a severity that may fail), the drawing still makes the canvas, its raster
// device and paint attributes, clip paths and regions, the blitter's rows and a decoder's working
// state, each with the suite's operator new, which cannot fail without raising the out-of-memory
// exception; neither the canvas nor the decoders are safe to unwind half-way. So before such a
// draw the heap is asked whether it can still give that much (its reclaimers asked first, as for
// any allocation); when it cannot, the draw is refused as out of memory before anything starts.
#pragma once

#include <cstdint>

#include "browser/framework/memory/nq_heap.h"

// What one draw of a picture may allocate beyond the picture's pixels: the canvas with its
// device and attribute, the paint's attribute, the clip paths and regions of a frame
// composition, the blitter's row buffers and colour tables of a 32-bit target; with a margin.
constexpr int32_t kNqImageDrawReserve = 24 * 1024;

// True when the heap can give bytes more in one block: the block is taken and given back, so
// what the draw then allocates (in smaller pieces) fits where it lay.
inline bool nq_image_headroom(int32_t bytes) {
    if (bytes <= 0) return true;
    void* probe = NqMallocEx(bytes, 3);
    if (!probe) return false;
    NqFree(probe);
    return true;
}
