// The canvas's drawing calls: shapes with a paint (once per paint layer), bitmaps with anchors
// and tiles, colour fills, erasing and gradients.
#include "browser/framework/agl/effects/hsGDashPathEffect.h"
#include "browser/framework/agl/effects/hsGGradientShader.h"
#include "browser/framework/agl/impulse/hsGBitmapShader.h"
#include "browser/framework/agl/impulse/hsGXferMode.h"
#include "browser/framework/agl/utils/path/hsPath.h"
#include "browser/framework/graphics/nq_canvas_drawing.h"

namespace {

hsGRect rect_of(const NqRect& r) {
    return hsGRect{r.left, r.top, r.right, r.bottom};
}

hsGColor colour_of(uint32_t argb) {
    return hsGColor{uint16_t((argb >> 24) * 257), uint16_t(((argb >> 16) & 0xFF) * 257),
                    uint16_t(((argb >> 8) & 0xFF) * 257), uint16_t((argb & 0xFF) * 257)};
}

// A temporary path freed when the scope ends or an exception passes.
class TempPath : public NqStackCleanup {
  public:
    hsPath path;
};

} // namespace

void NqCanvas::drawShape(const Shape& s, const NqPaint& paint) {
    if (!fHasBitmap) return;
    NqCanvasPixelLock lock(this);
    hsGRasterDevice* dev = lock.device();
    nq_canvas_for_each_layer(this, paint, [&](const NqPaint& p) {
        NqPaintAttribute attr(&p);
        hsGAttribute* a = attr.get();
        if (s.intervals) {
            hsGDashPathEffect* dash =
                hsGDashPathEffect::Make(s.count, s.intervals, 0, false, p.getTextSize());
            a->SetPathEffect(dash);
            dash->Release();
        }
        switch (s.op) {
        case kPaintOp:
            dev->DrawPaint(a);
            break;
        case kRectOp:
            dev->DrawRect(rect_of(s.rect), a);
            break;
        case kOvalOp:
            dev->DrawOval(rect_of(s.rect), a);
            break;
        case kRoundRectOp:
            dev->DrawRoundRect(rect_of(s.rect), s.rx, s.ry, a);
            break;
        case kLineOp:
            dev->DrawLine(s.p0, s.p1, a);
            break;
        case kPathOp:
            dev->DrawPath(*s.path, a);
            break;
        }
    });
}

void NqCanvas::drawPaint(const NqPaint& paint) {
    // The paint itself, without its layers.
    if (!fHasBitmap) return;
    NqCanvasPixelLock lock(this);
    NqPaintAttribute attr(&paint);
    lock.device()->DrawPaint(attr.get());
}

void NqCanvas::drawRect(const NqRect& r, const NqPaint& paint) {
    drawShape(Shape{kRectOp, r, 0, 0, {}, {}, nullptr, nullptr, 0}, paint);
}

void NqCanvas::drawOval(const NqRect& r, const NqPaint& paint) {
    drawShape(Shape{kOvalOp, r, 0, 0, {}, {}, nullptr, nullptr, 0}, paint);
}

void NqCanvas::drawRoundRect(const NqRect& r, hsGFixed rx, hsGFixed ry, const NqPaint& paint) {
    drawShape(Shape{kRoundRectOp, r, rx, ry, {}, {}, nullptr, nullptr, 0}, paint);
}

void NqCanvas::drawDashedRect(const NqRect& r, const hsGFixed intervals[], int32_t count,
                              const NqPaint& paint) {
    if (count <= 0 || !intervals) {
        drawRect(r, paint);
        return;
    }
    drawShape(Shape{kRectOp, r, 0, 0, {}, {}, nullptr, intervals, count}, paint);
}

void NqCanvas::drawDashedRoundRect(const NqRect& r, hsGFixed rx, hsGFixed ry,
                                   const hsGFixed intervals[], int32_t count,
                                   const NqPaint& paint) {
    if (count <= 0 || !intervals) {
        drawRoundRect(r, rx, ry, paint);
        return;
    }
    drawShape(Shape{kRoundRectOp, r, rx, ry, {}, {}, nullptr, intervals, count}, paint);
}

void NqCanvas::drawLine(const hsGPoint& p0, const hsGPoint& p1, const NqPaint& paint) {
    drawShape(Shape{kLineOp, {}, 0, 0, p0, p1, nullptr, nullptr, 0}, paint);
}

void NqCanvas::drawPath(const NqPath& path, const NqPaint& paint) {
    if (!path.path()) return;
    drawShape(Shape{kPathOp, {}, 0, 0, {}, {}, path.path(), nullptr, 0}, paint);
}

void NqCanvas::drawArc(const NqRect& oval, hsGFixed start, hsGFixed sweep, bool throughCentre,
                       const NqPaint& paint) {
    TempPath t;
    t.path.AddArc(rect_of(oval), start, sweep, throughCentre);
    drawShape(Shape{kPathOp, {}, 0, 0, {}, {}, &t.path, nullptr, 0}, paint);
}

void NqCanvas::drawPolyline(const hsGPoint points[], int32_t count, bool close,
                            const NqPaint& paint) {
    if (count <= 0 || !points) return;
    TempPath t;
    t.path.MoveTo(points[0].x, points[0].y);
    for (int32_t i = 0; i < count; i++)
        t.path.LineTo(points[i].x, points[i].y);
    if (close) t.path.Close();
    drawShape(Shape{kPathOp, {}, 0, 0, {}, {}, &t.path, nullptr, 0}, paint);
}

void NqCanvas::drawARGB(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
    if (!fHasBitmap) return;
    NqCanvasPixelLock lock(this);
    lock.device()->EraseColor(
        hsGColor{uint16_t(a * 257), uint16_t(r * 257), uint16_t(g * 257), uint16_t(b * 257)},
        false);
}

void NqCanvas::drawColor(uint32_t argb) {
    if (!fHasBitmap) return;
    NqPaint paint;
    paint.setColor(argb);
    drawPaint(paint);
}

void NqCanvas::drawRect(const NqRect& r, uint32_t argb) {
    if (!fHasBitmap) return;
    NqCanvasPixelLock lock(this);
    fAttr->SetColor(colour_of(argb));
    lock.device()->DrawRect(rect_of(r), fAttr);
}

void NqCanvas::drawRects(const NqRect rects[], const uint32_t argb[], int32_t count) {
    if (!fHasBitmap || count <= 0) return;
    constexpr int32_t kRoom = 8;
    hsGRect r[kRoom];
    hsGColor c[kRoom];
    NqCanvasPixelLock lock(this);
    for (int32_t done = 0; done < count;) {
        int32_t n = count - done < kRoom ? count - done : kRoom;
        for (int32_t i = 0; i < n; i++) {
            r[i] = rect_of(rects[done + i]);
            c[i] = colour_of(argb[done + i]);
        }
        lock.device()->DrawRects(n, r, c, fAttr);
        done += n;
    }
}

void NqCanvas::drawBitmap(const hsGBitmap& bitmap, hsGFixed x, hsGFixed y, uint8_t alpha) {
    if (!fHasBitmap) return;
    NqCanvasPixelLock lock(this);
    fAttr->SetColor(hsGColor{uint16_t(alpha * 257), 0, 0, 0});
    lock.device()->DrawBitmap(bitmap, x, y, fAttr);
    fAttr->SetColor(hsGColor{0xFFFF, 0, 0, 0});
}

void NqCanvas::eraseTransparent() {
    erase(1);
}

void NqCanvas::erase(int32_t mode) {
    if (!fHasBitmap) return;
    NqCanvasPixelLock lock(this);
    lock.device()->EraseColor(hsGColor{0, 0, 0, 0}, mode == 1);
}

namespace {

// Locks a source bitmap's pixels for one drawing and gives its engine record.
class SourcePixels : public NqStackCleanup {
  public:
    explicit SourcePixels(const NqBitmap& b) : fBitmap(b) {
        fBitmap.lockPixels();
        fBitmap.toEngine(fEngine);
    }
    ~SourcePixels() override { fBitmap.unlockPixels(); }
    const hsGBitmap& engine() const { return fEngine; }

  private:
    NqBitmap fBitmap; // a copy sharing the pixels, so the caller's lock count is left alone
    hsGBitmap fEngine;
};

} // namespace

void NqCanvas::drawBitmap(const NqBitmap& bitmap, hsGFixed x, hsGFixed y, const NqPaint* paint,
                          uint32_t anchor) {
    if (!fHasBitmap || bitmap.getConfig() == NqBitmap::kNoConfig) return;
    hsGFixed w = hsGFixed(uint32_t(bitmap.width()) << 16);
    hsGFixed h = hsGFixed(uint32_t(bitmap.height()) << 16);
    switch (anchor & kHAnchorMask) {
    case kRightAnchor:
        x -= w;
        break;
    case kHCenterAnchor:
        x -= hsGFixed(uint32_t(bitmap.width() >> 1) << 16);
        break;
    default:
        break; // left, and the invalid 3
    }
    switch (anchor & kVAnchorMask) {
    case kBottomAnchor:
        y -= h;
        break;
    case kVCenterAnchor:
        y -= hsGFixed(uint32_t(bitmap.height() >> 1) << 16);
        break;
    default:
        break; // top, and the baseline that bitmaps do not have
    }
    NqCanvasPixelLock lock(this);
    SourcePixels source(bitmap);
    if (!source.engine().Pixels()) return;
    NqPaint plain;
    nq_canvas_for_each_layer(this, paint ? *paint : plain, [&](const NqPaint& p) {
        NqPaintAttribute attr(&p);
        lock.device()->DrawBitmap(source.engine(), x, y, attr.get());
    });
}

void NqCanvas::drawBitmapTiled(const NqRect& r, const NqBitmap& bitmap, bool repeat,
                               const NqPaint& paint) {
    if (!fHasBitmap || bitmap.getConfig() == NqBitmap::kNoConfig) return;
    int32_t bw = bitmap.width(), bh = bitmap.height();
    int64_t rw = int64_t(r.right) - r.left, rh = int64_t(r.bottom) - r.top;
    if (bw > 16 && bh > 16 && (repeat || (int64_t(bw) << 16 >= rw && int64_t(bh) << 16 >= rh))) {
        if (rh <= 0) return;
        for (int64_t y = r.top; y < r.bottom; y += int64_t(bh) << 16)
            for (int64_t x = r.left; x < r.right; x += int64_t(bw) << 16)
                drawBitmap(bitmap, hsGFixed(x), hsGFixed(y), &paint, kLeftAnchor | kTopAnchor);
        return;
    }
    NqCanvasPixelLock lock(this);
    SourcePixels source(bitmap);
    if (!source.engine().Pixels()) return;
    nq_canvas_for_each_layer(this, paint, [&](const NqPaint& p) {
        NqPaintAttribute attr(&p);
        hsGBitmapShader* shader = new hsGBitmapShader(
            source.engine(), repeat ? hsGBitmapShader::kTileRepeat : hsGBitmapShader::kTileMirror);
        attr.get()->SetShader(shader);
        shader->Release();
        lock.device()->DrawRect(rect_of(r), attr.get());
    });
}

void NqCanvas::drawGradient(const NqRect& r, const uint32_t colors[], const hsGFixed positions[],
                            int32_t count, const hsGPoint& p0, const hsGPoint& p1) {
    if (!fHasBitmap || count < 0 || count > hsGGradientShader::kMaxStops) return;
    hsGColor stops[hsGGradientShader::kMaxStops];
    for (int32_t i = 0; i < count; i++)
        stops[i] = colour_of(colors[i]);
    NqCanvasPixelLock lock(this);
    NqPaintAttribute attr(nullptr);
    hsGLinearGradient* shader = new hsGLinearGradient(p0, p1);
    hsGAutoUnref<hsGLinearGradient> own(shader);
    shader->SetStops(count, stops, positions, hsGGradientShader::kTileClamp);
    attr.get()->SetShader(shader);
    lock.device()->DrawRect(rect_of(r), attr.get());
}

void NqCanvas::drawLinearGradient(const NqRect& r, int32_t direction, uint32_t color0,
                                  uint32_t color1) {
    hsGPoint p0 = {0, 0}, p1 = {0, 0};
    switch (direction) {
    case 0:
        p0 = {0, r.top}, p1 = {0, r.bottom};
        break;
    case 1:
        p0 = {0, r.bottom}, p1 = {0, r.top};
        break;
    case 2:
        p0 = {r.left, 0}, p1 = {r.right, 0};
        break;
    case 3:
        p0 = {r.right, 0}, p1 = {r.left, 0};
        break;
    default:
        break;
    }
    uint32_t colors[2] = {color0, color1};
    hsGFixed positions[2] = {0, 0x10000};
    drawGradient(r, colors, positions, 2, p0, p1);
}
