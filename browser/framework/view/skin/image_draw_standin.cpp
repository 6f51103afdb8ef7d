// The drawing half of the image stand-in, apart from the decoding so that what only reads
// pictures does not link the canvas: a picture drawn scaled into a rectangle. Waits for the
// browser-suite content, storage and services.
#include "browser/framework/agl/impulse/hsGBitmap.h"
#include "browser/framework/agl/utils/hsGMatrix.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/view/skin/nq_image.h"

namespace {
int32_t fixed_div(int32_t a, int32_t b) {
    return b ? int32_t((int64_t(a) << 16) / b) : 0;
}
} // namespace

void nq_image_draw_rect(const NqImage* image, NqCanvas* canvas, const NqRect& src,
                        const NqRect& dst, uint8_t alpha) {
    if (!image || !canvas || src.isEmpty() || dst.isEmpty()) return;
    int32_t fWidth = nq_image_width(image), fHeight = nq_image_height(image);
    // The source must lie inside the picture.
    if (src.left < 0 || src.top < 0 || src.right > fWidth || src.bottom > fHeight) return;
    hsGBitmap b;
    b.SetConfigAndSize(hsGBitmap::kConfigARGB32, fWidth, fHeight);
    b.SetPixels(nq_image_pixels(image));
    int32_t sw = src.width(), sh = src.height();
    NqAutoCanvasRestore keep(canvas);
    if (canvas->clipRect(dst)) {
        canvas->translate(dst.left, dst.top);
        if (dst.width() != sw << 16 || dst.height() != sh << 16) {
            hsGMatrix scale;
            scale.SetScale(fixed_div(dst.width(), sw << 16), fixed_div(dst.height(), sh << 16), 0,
                           0);
            canvas->concat(scale);
        }
        canvas->drawBitmap(b, -(src.left << 16), -(src.top << 16), alpha);
    }
    b.SetPixels(nullptr);
}
