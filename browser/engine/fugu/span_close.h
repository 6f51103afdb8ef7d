// Closing element boxes at the end of their last line, and moving laid-out drawables up or down.
// A block's background reaches down to the current y (at least its own minimum height); an
// inline box (a span) keeps the rows it covers: the point where it starts on its first row, the
// bottom of that row once the line ends, and the point where it ends on its last row, so that
// painting can fill the rest of the first row, the rows between and the start of the last one.
#pragma once

#include <cstdint>

struct DrawList;
struct Drawable;
struct LayoutState;

// Marks an inline box that opens at the state's current place (its first row starts there) and
// whose rows run between the state's left and right edges.
void SpanOpen(Drawable* span, const LayoutState* state);
// A line from lineTop ends at lineBottom, its content at lineEndX: every open span whose first
// row is that line records the row's bottom, unless nothing of it got onto the line (it opened
// where the line ended, its first word went on to the next line): that one starts at the left
// of the next line, at nextTop. Called by the line breaker before the next line starts.
void SpanLineEnded(DrawList* list, int16_t lineTop, int16_t lineBottom, int16_t lineEndX,
                   int16_t nextTop);
// Sets the box of the background or span `d` from the state: a background's height becomes the
// distance to value (at least its minimum, the state's y raised to its bottom when the minimum is
// larger); a span gets its end point where the state stands (the open line's end, or the end
// of the row just closed) and its box covers its rows.
void SetBlockHeight(Drawable* d, LayoutState* state, DrawList* list, int16_t value);
// Whether the span ends on the row it starts on, its box then being its whole extent: nothing
// follows it, or its content never left its first row. Stores the box's corner as its end point
// and clears `continued` when so.
bool SpanCloseIf(Drawable* span, const Drawable* next);
// Closes the background or span just before index: its height (SetBlockHeight with value), then,
// skipping a key group and text runs without lines after it, lets a span settle where it ends
// (SpanCloseIf).
void BlockEndLine(DrawList* list, LayoutState* state, int32_t index, int16_t value);
// Moves the drawable at index down by dy (up for a negative dy): a span also moves its rows, a
// background the top its picture is fixed to.
void DrawableShiftY(DrawList* list, int32_t index, int16_t dy);
void DrawableMoveY(Drawable* d, int16_t dy);

// A line from lineTop moves right by dx (centred or right-aligned text): a span closed on it
// moves with it; one still open goes on to the next line and keeps its start, as the text run
// in it does.
void SpanShiftX(Drawable* span, int16_t lineTop, int16_t dx);

// The rectangles a span's rows cover, in page coordinates (up to three: the rest of the first
// row, the rows between, the start of the last row); a span on one row, or a background, gives
// its box. The count of rectangles with an area.
struct SpanRect {
    int32_t x, y, w, h;
};
int32_t SpanRowRects(const Drawable* d, SpanRect out[3]);
