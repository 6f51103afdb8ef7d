// The painter of pictures, objects and image-like buttons (kinds 24, 31, 37, 38, 87, 89): the
// box less its margins, the button look (a control box) around a button, the borders (the focus
// colour on all four sides of a focused link), then the decoded picture framed when focused, or the
// object's running plug-in instance clipped to its box, or the placeholder (its icon and
// alternative text on a focus background when focused). Drawn through a table of drawing
// operations, the drawing glue's by default; nothing in the measuring pass or for hidden drawables.
#pragma once

#include <cstdint>

struct DrawList;
struct Drawable;
struct TextAttr;

// What the painter draws with: a box of the glue's kinds (TVDrawBox flags: 0x4 a control box,
// the button look and the placeholder's frame, with 0x1 in the focus colour and 0x40 a disabled
// one's frame only; 0x20 a frame, 0x1 focused, 0x2 two pixels wide; 0x1 alone the focus
// background), a built-in icon (the placeholders 12-22), a decoded
// picture scaled into a rectangle (false when it cannot be drawn), a display text, the clip
// narrowed and restored.
struct ImagePaintOps {
    void (*box)(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t colour);
    void (*icon)(int32_t number, uint32_t flags, int32_t x, int32_t y);
    bool (*image)(uint32_t instance, int32_t x, int32_t y, int32_t w, int32_t h);
    void (*text)(uint32_t handle, const TextAttr* attr, int32_t x, int32_t y);
    void (*clip)(int32_t x, int32_t y, int32_t w, int32_t h);
    void (*restore)();
    void (*invalidate)(int32_t x, int32_t y, int32_t w, int32_t h); // null: none
};
void ImagePaintSetOps(const ImagePaintOps* ops); // null: the drawing glue's again

// The drawing flags of a picture's request, by the drawable and the paint flags: 0x1000000
// disabled (drawable flag 0x40), 0x40 an image-like button, 0x4 for drawable flag 0x100, 0x8
// focused (paint flag 0x1), 0x400000 for drawable flag 0x8, 0x100000 for paint flag 0x100,
// 0x1000 for paint flag 0x80, 0x20 for paint flag 0x8.
uint32_t ImagePaintFlags(const Drawable* d, uint32_t paintFlags);

// Bits of a request beside the paint flags: the drawable's paint is deferred to a later pass,
// and the list is in the dark phase of its blink (DrawListBlinkHidden).
enum : uint32_t { kImagePaintDeferred = 0x20000, kImagePaintBlinkDark = 0x40000 };

// Paints d (one of the kinds above) at view position (x, y); the box's right edge, or -1000
// when nothing was drawn (the measuring pass, a hidden drawable, another kind). `line` is the
// line of a no-wrap group the request paints (0: none named, the first): a picture placed on
// another line of its group (its line index) is not drawn. A deferred request, or a blinking
// picture in the dark phase, is not drawn either: its rectangle is invalidated (drawn again
// later) and *later set to 1.
int32_t ImagePaint(DrawList* list, Drawable* d, int32_t x, int32_t y, uint32_t paintFlags,
                   uint16_t mode, int16_t line = 0, int32_t* later = nullptr);
