// The paint dispatch by kind for the decoration and control kinds of a draw list: link
// highlights, rules, progress boxes, check boxes and radio buttons, list items (an option's
// control, a list marker's text; hidden inputs and background sounds draw nothing). Each
// painter draws through a small table of drawing operations, the drawing glue's by default; in
// the measuring pass (mode kPaintMeasure) nothing is drawn. Text runs, inputs, selects, pictures,
// objects, key groups, marquees and element boxes are painted by their own painters (the page
// painter of the glue, BlockPaint).
#pragma once

#include <cstdint>

struct DrawList;
struct Drawable;
struct TextAttr;

// What the painters draw with: a box of the glue's kinds (TVDrawBox flags), a built-in icon by
// its number (3 radio button on, 4 radio button off, 5 check box on, 6 check box off, 0 the marker
// of a marked highlight, 12-22 the placeholders), an invalidated rectangle.
struct KindPaintOps {
    void (*box)(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t colour);
    void (*icon)(int32_t number, uint32_t flags, int32_t x, int32_t y);
    void (*invalidate)(int32_t x, int32_t y, int32_t w, int32_t h);
    // A label in its style (a list item's marker); null draws none.
    void (*text)(const char* text, int32_t length, const TextAttr* attr, int32_t x, int32_t y);
    // A decoded picture at its natural size w x h (a list item's marker picture); null draws none.
    void (*picture)(uint32_t instance, int32_t x, int32_t y, int32_t w, int32_t h);
};
// Installs the operations (null: the drawing glue's again).
void KindPaintSetOps(const KindPaintOps* ops);

// Paint flags of a request (low 16 bits), the measuring mode and the "nothing drawn" answer.
enum : uint32_t {
    kPaintFocused = 0x1,
    kPaintPressed = 0x2,
    kPaintMarked = 0x4,
    kPaintInvalidate = 0x10000,
    kPaintSelected = 0x200,
};
constexpr uint16_t kPaintMeasure = 1024;
constexpr int32_t kPaintNothing = -1000;

// The glue's colour flags of a list's frame style: 0 for a page (style 0), 0x80000 for styles
// 2, 3 and 5, 0x400000 for style 7, 0x800 for any other; the focus flags add 0x1.
uint32_t FrameStyleColorFlags(uint16_t frameStyle);
uint32_t FrameStyleFocusFlags(uint16_t frameStyle);

// The icon number a check box or radio button shows (checked or not), -1 for other kinds. An
// option laid out in the card with a control's room (a list item of a select) shows a check box,
// or a radio button for a single choice (presentation 12).
int32_t ControlIconNumber(const Drawable* d);

// Paints the drawable d of list at view position (x, y) when its kind is one of this file's:
// *handled is set then (cleared for the kinds other painters own). The x after what was drawn,
// or kPaintNothing (the measuring pass, a hidden drawable, nothing to draw).
int32_t DrawablePaintKind(DrawList* list, Drawable* d, int32_t x, int32_t y, uint32_t paintFlags,
                          uint16_t mode, bool* handled);
