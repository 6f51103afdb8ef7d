// Line boxes: the metrics of everything placed on a line (tallest boxes by vertical alignment,
// text ascent and depth), the line's height and baseline when it closes, and each drawable's
// vertical place on it. Alignment codes: baseline 0, top 1, super 2, text-top 3, middle 4,
// sub 5, text-bottom 6, bottom 7; floats (placement 3 and 4) never count.
#pragma once

#include <cstdint>

#include "browser/engine/fugu/drawlist.h"

struct LayoutState;

struct LineMetrics {
    // 0 minimum height; 1 top; 2 bottom; 3 text ascent; 4 depth below the baseline; 5 text-top;
    // 6 text-bottom; 7 super; 8 sub; 9 middle; 10 above-baseline part of baseline boxes;
    // 11 free width at the end of the line.
    int16_t slot[12];
};
static_assert(sizeof(LineMetrics) == 24);

// A closed line: its height, the baseline's distance from the line top, the text top and
// bottom (from the line top) and a quarter of the text ascent.
struct LineBox {
    int16_t height, baseline, textTop, textBottom, quarter, freeWidth;
};

void LineMetricsReset(LineMetrics* m, int16_t minHeight);
// Records a drawable of `height` with vertical alignment `align`: a text run (kind 23, or the
// layout's text kind) by its style's measurements, a box by its height and the part of it below
// the baseline (`baselineDrop`).
void LineMetricsAdd(LineMetrics* m, const Drawable* d, int32_t align, int16_t baselineDrop,
                    int16_t freeWidth);
// From the line top to the text bottom as closing would compute it; 0 for an empty record.
int16_t LineHeightOf(const LineMetrics* m);
// Steps of closing without the drawables: the line's height (0 for an empty record) and box.
int16_t LineCloseMetrics(const LineMetrics* m, LineBox* box);
// The top offset of a drawable of height h and ascent a on a closed line (-1: it stays).
int16_t LinePlaceOffset(const LineBox* box, int32_t align, int16_t h, int16_t a);
// A form control that shows its own text: its style's ascent above the baseline, the rest of
// its height below.
void LineMetricsAddControl(LineMetrics* m, const Drawable* d, int16_t freeWidth);
// Closes the state's current line in the list: the drawables on it (text runs with a line at
// the current y, pictures, objects and form controls placed at it) are measured by their
// vertical alignment and moved down to their places. The line's height, 0 when nothing on it
// is measured.
int16_t LineCloseLine(DrawList* list, LayoutState* state);
