// The pixels of a proxy's picture for the toolkit parts that read them directly: the first
// frame drawn once through the proxy (and so through its decoder and the image cache) onto a
// canvas over a transparent 32-bit bitmap of the picture's size.
#include "browser/framework/image/NqImagePixels.h"

#include <cstring>

#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/image/NqImageHeadroom.h"
#include "browser/framework/image/NqImageProxy.h"
#include "browser/framework/memory/nq_heap.h"

const uint32_t* NqImageProxy::wholePixels(int32_t* width, int32_t* height) {
    // One attempt: a picture that cannot be drawn whole stays without pixels.
    if (!fPixelsTried && !fPixels) {
        int32_t w = fSize.width >> 16, h = fSize.height >> 16;
        if (!fSize.isEmpty() && w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide) {
            fPixelsTried = true;
            int32_t bytes = w * h * 4;
            auto* pixels = static_cast<uint32_t*>(NqMallocEx(bytes, 3));
            // Pixels that leave the heap too little for the canvas and the draw are refused
            // like pixels that cannot be had at all.
            if (pixels && !nq_image_headroom(kNqImageDrawReserve)) {
                NqFree(pixels);
                pixels = nullptr;
            }
            if (pixels) {
                memset(pixels, 0, size_t(bytes));
                NqBitmap b(NqBitmap::kARGB32Config, w, h, w * 4);
                b.setPixels(pixels);
                int32_t result;
                {
                    NqCanvas canvas(&b);
                    result = drawImage(&canvas, 255, false);
                }
                if (result == kResultDone) {
                    fPixels = pixels;
                    fPixelWidth = w;
                    fPixelHeight = h;
                } else {
                    NqFree(pixels);
                }
            }
        }
    }
    if (width) *width = fPixels ? fPixelWidth : 0;
    if (height) *height = fPixels ? fPixelHeight : 0;
    return fPixels;
}

namespace {
NqImageProxy* proxy_of(const NqImage* image) {
    // Every image the service's factories hand out is a proxy.
    return const_cast<NqImageProxy*>(static_cast<const NqImageProxy*>(image));
}
} // namespace

int32_t nq_image_width(const NqImage* image) {
    int32_t w = 0;
    if (image) proxy_of(image)->wholePixels(&w, nullptr);
    return w;
}

int32_t nq_image_height(const NqImage* image) {
    int32_t h = 0;
    if (image) proxy_of(image)->wholePixels(nullptr, &h);
    return h;
}

uint32_t* nq_image_pixels(const NqImage* image) {
    return image ? const_cast<uint32_t*>(proxy_of(image)->wholePixels(nullptr, nullptr)) : nullptr;
}
