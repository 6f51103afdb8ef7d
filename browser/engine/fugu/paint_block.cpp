// Element boxes on the page: colour, picture and borders of block and inline backgrounds.
#include "browser/engine/fugu/paint_block.h"

#include <algorithm>

#include "browser/engine/fugu/drawatt.h"
#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/fugu/layout_box.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/fugu/span_close.h"
#include "browser/engine/glue/tv_draw.h"

namespace {

// How far before the box the first tile starts so that a tile begins at the position.
int32_t tile_offset(int32_t position, int32_t size) {
    if (size <= 0) return 0;
    if (position < 0) return -position;
    return size - position % size;
}

// The position's x and y in pixels inside the box: percentages place the same point of the
// picture and of the box (a fixed background measures from the view instead).
void picture_position(const DrawList* list, const ElementBox* box, int32_t iw, int32_t ih,
                      int32_t w, int32_t h, int32_t* px, int32_t* py) {
    int32_t x = int16_t(box->position & 0xFFFF);
    int32_t y = int16_t(box->position >> 16);
    const bool fixed = (box->flags & kBoxFixed) != 0;
    if (box->flags & 0x20) x = DrawAttPercentOffset(x, iw, w);
    if (box->flags & 0x40) y = DrawAttPercentOffset(y, ih, fixed && list ? list->height : h);
    *px = x;
    *py = y;
}

} // namespace

BlockPicturePlace BlockPicturePlacement(uint32_t mode, int32_t px, int32_t py, int32_t left,
                                        int32_t top, int32_t w, int32_t h, int32_t iw,
                                        int32_t ih) {
    BlockPicturePlace p{left, top, w, h, left, top};
    if ((px == 0 && py == 0) || mode == 3 || mode > 4) return p;
    const int32_t dx = tile_offset(px, iw), dy = tile_offset(py, ih);
    switch (mode) {
    case 0:
        p = {left - dx, top - dy, w + dx, h + dy, left, top};
        break;
    case 1:
        p = {left - dx, top + (py > 0 ? py : 0), w + dx, py > 0 ? h - py : h, left,
             top + (py > 0 ? py : 0)};
        break;
    case 2:
        p = {left + (px > 0 ? px : 0), top - dy, px > 0 ? w - px : w, h + dy,
             left + (px > 0 ? px : 0), top};
        break;
    default: // 4: once
        p = {left + px, top + py, px > 0 ? w - px : w, py > 0 ? h - py : h,
             left + (px > 0 ? px : 0), top + (py > 0 ? py : 0)};
        break;
    }
    return p;
}

void BoxBorderPaint(int32_t x, int32_t y, int32_t w, int32_t h, const int16_t widths[4],
                    const uint32_t colours[4], uint32_t sideFlags) {
    auto band = [&](int32_t side, uint32_t flag, int32_t bx, int32_t by, int32_t bw, int32_t bh) {
        if (!(sideFlags & flag) || widths[side] <= 0 || bw <= 0 || bh <= 0) return;
        TVDrawFillRect(0, colours[side] & 0xFFFFFF, bx, by, bw, bh);
    };
    band(kSideT, 0x2, x, y, w, widths[kSideT]);
    band(kSideB, 0x10, x, y + h - widths[kSideB], w, widths[kSideB]);
    band(kSideL, 0x4, x, y, widths[kSideL], h);
    band(kSideR, 0x8, x + w - widths[kSideR], y, widths[kSideR], h);
}

void BlockPaint(const DrawList* list, const Drawable* d, const ElementBox* box, int32_t x,
                int32_t y) {
    if (!d || !box) return;
    const int32_t w = d->width, h = d->height;
    if (w <= 0 || h <= 0) return;
    // The rows the box covers, in view coordinates: a span that goes on over further rows fills
    // the rest of its first row, the rows below it and its last row up to where it ends.
    // Each row stops at the floats beside it.
    SpanRect rows[kSpanMaxRows];
    const int32_t count = SpanRowRectsBesideFloats(const_cast<DrawList*>(list), d, rows, kSpanMaxRows);
    const int32_t ox = x - d->x, oy = y - d->y;
    for (int32_t i = 0; i < count; i++)
        rows[i].x += ox, rows[i].y += oy;
    if (box->colourFlags & 1)
        for (int32_t i = 0; i < count; i++)
            TVDrawFillRect(0, box->background & 0xFFFFFF, rows[i].x, rows[i].y, rows[i].w, rows[i].h);
    if (box->context) {
        int16_t iw = 0, ih = 0;
        ICImageGetSize(box->context, box->image, &iw, &ih, nullptr);
        if (iw > 0 && ih > 0) {
            // Placed in the rectangle round every row the box covers, shown in each row.
            int32_t bx = rows[0].x, by = rows[0].y, br = bx + rows[0].w, bb = by + rows[0].h;
            for (int32_t i = 1; i < count; i++) {
                bx = std::min(bx, rows[i].x), by = std::min(by, rows[i].y);
                br = std::max(br, rows[i].x + rows[i].w), bb = std::max(bb, rows[i].y + rows[i].h);
            }
            const int32_t bw = count ? br - bx : w, bh = count ? bb - by : h;
            if (!count) bx = x, by = y;
            int32_t px, py;
            picture_position(list, box, iw, ih, bw, bh, &px, &py);
            int32_t top = by;
            // A fixed background keeps its place in the view while the page scrolls.
            if ((box->flags & kBoxFixed) && list) top = 0;
            BlockPicturePlace p =
                BlockPicturePlacement(box->repeat, px, py, bx, top, bw, bh, iw, ih);
            for (int32_t i = 0; i < count; i++)
                ICImageDrawWhole(box->context, box->repeat, p.x, p.y, p.w, p.h, p.anchorX,
                                 p.anchorY, rows[i].x, rows[i].y, rows[i].w, rows[i].h);
        }
    }
    // A side whose colour was never settled takes the text colour.
    uint32_t colours[4];
    for (int32_t i = 0; i < 4; i++)
        colours[i] = box->borderColor[i] == kBorderColorNotGiven ? d->attr.color : box->borderColor[i];
    if (count <= 1) {
        BoxBorderPaint(x, y, w, h, box->borderWidth, colours, 0x2 | 0x4 | 0x8 | 0x10);
        return;
    }
    // Over several rows: the top band and the left one on the first row where it starts, the
    // bottom band and the right one on the last row where it ends.
    const SpanRect& first = rows[0];
    const SpanRect& last = rows[count - 1];
    BoxBorderPaint(first.x, first.y, first.w, first.h, box->borderWidth, colours, 0x2 | 0x4);
    BoxBorderPaint(last.x, last.y, last.w, last.h, box->borderWidth, colours, 0x10 | 0x8);
}
