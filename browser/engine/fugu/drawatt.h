// Drawing attributes: lengths in pixels with their units, the font-size scale over the font
// family table, the text style a property value gives (weights, styles, decorations, white
// space), border styles, background positions, percentages, the fitting of a box's horizontal
// spacing into a line, and three cached measurements of a sample letter.
//
// The text style is the layout's TextAttr (drawlist.h): bold, italic and underline live in its
// font word as the painter reads them; oblique (0x40000), line-through (0x2000), overline
// (0x4000) and the other style flags in its flag word.
#pragma once

#include <cstdint>

#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/fugu/layout_neighbours.h"

struct LayoutState;

// --- the font family table (the drawing glue's TVDrawGetDefaultFont, layout_neighbours.h) ---------
// The base size of `family` plus `step`; a family not in the table is reported and gives 10.
int16_t FontFamilySize(const char* family, int32_t step);

// --- lengths -------------------------------------------------------------------------------------
enum : int32_t {
    kLengthPlain = 0, kLengthLineHeight = 1, kLengthInteger = 2, kLengthFontSize = 3,
    kLengthFontElement = 4, kLengthBorder = 5,
};
struct DrawAttContext {
    const char* family; // the element's family (null: entry 0)
    int16_t parentSize; // the parent's font size
};
// The engine's rounded division by 100.
int32_t DrawAttRound100(uint32_t d);
// A length value in pixels; *percentOut set for "%", *validOut cleared when the text holds no
// integer part (set again by a non-zero fraction). Without digits: `def`.
int16_t DrawAttParseLength(const char* text, int16_t reference, const DrawAttContext* context,
                           int32_t type, int32_t* percentOut, int16_t def, int32_t* validOut);

// --- property values -----------------------------------------------------------------------------
constexpr uint32_t kStyleOblique = 0x40000, kStyleLineThrough = 0x2000, kStyleOverline = 0x4000;
// The layout state's text flags: a colour was set by the page (a key group took the page's link
// colour or an element's own focus colour).
constexpr uint32_t kStyleColourSet = 0x2000000;
// A blinking text ("text-decoration: blink" or the blink element): shown in one blink phase.
constexpr uint32_t kStyleBlink = 0x10000000;
// Each returns true when the value was one it knows (and changed the style as it says).
bool DrawAttFontWeight(const char* value, TextAttr* style);
bool DrawAttFontStyle(const char* value, TextAttr* style);
bool DrawAttTextDecoration(const char* value, TextAttr* style, int32_t* blink);
// The first item of a "font-family" list that names a family of the table: its name and base
// size; null when none does.
const FontFamily* DrawAttFontFamily(const char* value);
// Border side style: {hidden, style} as the value gives them; false leaves them.
bool DrawAttBorderStyle(const char* value, int32_t* hidden, int32_t* style);
// "background-position": y in the high 16 bits, x in the low; *boxFlags gets 0x20 (x percent)
// and 0x40 (y percent).
uint32_t DrawAttBackgroundPosition(const char* value, const DrawAttContext* context,
                                   uint32_t* boxFlags);
int32_t DrawAttParsePercent(const char* text);
bool DrawAttHasPercent(const char* text);
int32_t DrawAttPercentOffset(int32_t percent, int32_t imageSize, int32_t boxSize);
uint32_t DrawAttPaletteColor(int32_t index);
// Colours: "transparent" is no colour (0) with *found set; a hash form, an "rgb(" form or a
// colour name goes into *out (1), anything else leaves it (0); without a value *found is
// cleared. DrawAttColorOrDefault writes `def` for a value that is absent, "transparent" or no
// colour, and answers 0 only for "transparent".
int32_t DrawAttColor(const char* value, int32_t* found, uint32_t* out);
int32_t DrawAttColorOrDefault(const char* value, uint32_t def, uint32_t* out);

// The wrap mode of an element: a p element's "mode" ("nowrap", "wrap"; remembered for the p
// elements after it, *remembered 1 nowrap, 2 wrap), then "white-space" ("normal", "nowrap").
void DrawAttWhiteSpace(const char* mode, const char* whiteSpace, bool paragraph,
                       uint8_t* remembered, uint32_t* noWrap);

// --- box spacing ---------------------------------------------------------------------------------
struct BoxSpacing {
    int16_t marginTop, marginBottom, marginLeft, marginRight;
    int16_t paddingTop, paddingBottom, paddingLeft, paddingRight;
    int16_t borderTop, borderBottom, borderLeft, borderRight;
};
// Fits the horizontal spacing and the content width into the line (left to right edge), each
// non-zero edge kept at 1 pixel; the vertical widths by the same ratio, borders and paddings
// at most viewHeight. With `fixed` *second is scaled too.
void DrawAttFitBoxSpacing(int16_t lineLeft, int16_t lineRight, int16_t viewHeight, BoxSpacing* box,
                          int16_t* contentWidth, int16_t extra, int16_t perSide, int32_t fixed,
                          int16_t* second);

// --- cached measurements of a sample letter ----------------------------------------------------
// Width, height and the third measurement of "W" (cap, and cap 2) and "y" (descent) in the
// style; measured only when the style's font word or flags differ from the cached ones.
void DrawAttCapMetrics(const TextAttr* style, int16_t* width, int16_t* height, int16_t* third);
void DrawAttDescentMetrics(const TextAttr* style, int16_t* width, int16_t* height, int16_t* third);
void DrawAttCapMetrics2(const TextAttr* style, int16_t* width, int16_t* height, int16_t* third);
// Empties the caches (LayoutResetState does).
void DrawAttResetCaches();
