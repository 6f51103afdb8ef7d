// Element boxes: margins, borders, paddings, the height and width rules and the background of
// an element from its style properties, fitted to narrow lines; table border defaults; style
// image values (url(...), localsrc(...)).
#pragma once

#include <cstdint>

#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/table.h" // kKindBackground

enum : uint8_t { kKindChannel = 95 };
enum : int32_t { kSideT = 0, kSideB = 1, kSideL = 2, kSideR = 3 }; // top, bottom, left, right

// The box record; the background and span drawables start with a copy of it.
struct ElementBox {
    uint32_t owner;
    uint32_t background; // 0xRRGGBB
    uint32_t image;      // handle of image data, or 0
    uint32_t borderColor[4];
    int16_t borderWidth[4];
    uint32_t borderStyle[4]; // 0 none, 1 solid, 2 dotted, 3 dashed
    uint8_t colourFlags;     // bit 0 background set, bits 1-4 top, left, right, bottom given
    uint32_t context;        // decoded instance of the picture, or 0
    uint32_t repeat;         // 0 both ways, 1 x, 2 y, 3 stretch, 4 none
    uint32_t words[2]; // the high half of the first: the drawable's top y (fixed backgrounds)
    uint32_t position;
    uint8_t flags; // bit 0 fixed, bit 1 on a body, bit 2 on a root, bit 3 list item; bits 5 and 6
                   // the position's x and y are percentages
    int16_t height;
    uint8_t contentType;
    int32_t drawnHeight;
    // An inline box's rows (spans only, page coordinates). `continued` is non-zero once the box
    // ends on a row below the one it starts on. The start point is where its first row begins
    // (x, that row's top), the end point where its last row ends (x, that row's bottom);
    // `firstBottom` is the first row's bottom (0 while that row is still open), `lastTop` the
    // last row's top; the rows between run from `lineLeft` to `lineRight`. `open` is set from
    // the box's start until it is closed.
    struct SpanRows {
        uint16_t continued;
        uint16_t open;
        int16_t startX, startY;
        int16_t endX, endY;
        int16_t firstBottom, lastTop;
        int16_t lineLeft, lineRight;
    } span;
};
constexpr uint32_t kBorderColorNotGiven = 0x12345678;

// Table defaults the cells of the table being laid out take.
struct TableDefaults {
    int16_t width[4];
    uint8_t flags; // 1 bordered, 2 a border colour given, 4 collapse
    uint32_t color, light, dark;
    int16_t cellPadding;
    int32_t row; // descriptor of the row of the cell being laid out, 0 none
};
enum : uint8_t { kBoxFixed = 1, kBoxOnBody = 2, kBoxOnRoot = 4, kBoxListItem = 8 };
enum : uint32_t { kDrawListFixedBackground = 0x800 };

// The box of an element (margins and paddings top, bottom, left, right): 1 when it has
// something to draw (a background colour or image, a border, a height).
int32_t LayoutComputeBox(const LayoutNode* node, LayoutState* state, ElementBox* box,
                         int16_t* margins, int16_t* paddings, int32_t block, int32_t metricsOnly,
                         int32_t loadImages, int16_t available, TableDefaults* table);
void LayoutTableBorders(const LayoutNode* table, int16_t available, const LayoutState* state,
                        TableDefaults* defaults);
// The URL or icon name a style image value names: 1 url, 2 localsrc, 0 none; the argument
// into out (room bytes).
int32_t LayoutCssImageRef(const char* value, int32_t property, char* out, int32_t room);
// A style image of an element's property: a built-in icon for localsrc(...) (an unknown name
// gives none for background-image and is loaded as a URL otherwise), else the picture its URL
// names, through the image load (fetched when the layout loads pictures; none while images are
// disabled unless forced). A new reference or 0; the source record is filled (ImageSourceFree
// frees it); *found when the property names an image.
uint32_t LayoutCssImage(const LayoutNode* node, LayoutState* state, int32_t property,
                        struct ImageSource* source, int32_t force, int32_t* found);
// Is the kind laid out inline (no margins, paddings or borders)?
bool LayoutIsInlineKind(uint8_t kind);

// The box copy a background or span drawable holds (null for other kinds): its picture and the
// decoded instance belong to the drawable, which releases them when it is freed.
ElementBox* DrawableBox(Drawable* drawable);
void LayoutBoxRelease(ElementBox* box); // the picture and its decoded instance
// The background drawable at index gets height = bottom - its y, never less than the minimum
// its box keeps; LayoutRaiseBoxExtent raises that minimum to at least value.
void LayoutSetBoxHeight(DrawList* list, int32_t index, int16_t bottom);
void LayoutRaiseBoxExtent(DrawList* list, int32_t index, int16_t value);
// The picture of a list marker: the element's list-style-image (its content type into
// *contentType), else the built-in icon `icon`, else icon 24 when `useDefault` is set; a new
// reference or 0.
uint32_t LayoutListStyleImage(const LayoutNode* node, LayoutState* state, int32_t useDefault,
                              int32_t icon, uint8_t* contentType);
