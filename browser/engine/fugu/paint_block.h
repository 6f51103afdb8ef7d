// The painter of element boxes: a block's background (drawable kind 4) or an inline box's
// (kind 21), in the background pass: the background colour over the drawable's box, the
// background picture placed by its repeat mode and position, then the borders. An inline box
// that goes on over further rows paints the rest of its first row, the rows between and its
// last row up to where it ends.
#pragma once

#include <cstdint>

struct DrawList;
struct Drawable;
struct ElementBox;

// Where a background picture goes: the rectangle its tiles start from and fill (the picture's
// destination) and the top left corner of the part that shows (the anchor); the picture is
// clipped to the rectangle from the anchor to the destination's right and bottom edges.
struct BlockPicturePlace {
    int32_t x, y, w, h;
    int32_t anchorX, anchorY;
};
// The placement of a picture of iw x ih in the box (left, top, w, h) for the repeat mode (0 both
// ways, 1 x, 2 y, 3 stretched, 4 once) at the position (px, py) inside the box.
BlockPicturePlace BlockPicturePlacement(uint32_t mode, int32_t px, int32_t py, int32_t left,
                                        int32_t top, int32_t w, int32_t h, int32_t iw, int32_t ih);
// The four border bands of the box (x, y, w, h) in their colours (0xRRGGBB), by side flags 0x2
// top, 0x10 bottom, 0x4 left, 0x8 right; widths and colours top, bottom, left, right; a width of
// 0 skips its side.
void BoxBorderPaint(int32_t x, int32_t y, int32_t w, int32_t h, const int16_t widths[4],
                    const uint32_t colours[4], uint32_t sideFlags);
// Paints the box of a background or span drawable at its place in the view (x, y the drawable's
// view position); the draw list leaves hidden ones out.
void BlockPaint(const DrawList* list, const Drawable* d, const ElementBox* box, int32_t x,
                int32_t y);
