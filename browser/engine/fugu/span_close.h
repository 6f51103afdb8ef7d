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
// The background or span d grows because a drawable inside it grew by *dy: only when its box
// covers the rows from `from` down to `to` (the grown drawable's top and old bottom). extra is
// added to the growth. A background with a minimum height takes the growth of its content (the
// rows down to `to` at least) and never shrinks below its minimum: what its height did not take
// is not handed on; a span's last row moves down with it. *dy becomes what d grew by (0 when it
// does not cover the rows).
void BlockGrow(Drawable* d, int16_t* dy, int16_t from, int16_t to, int16_t extra);
// Moves the drawable at index down by dy (up for a negative dy): a span also moves its rows, a
// background the top its picture is fixed to.
void DrawableShiftY(DrawList* list, int32_t index, int16_t dy);
void DrawableMoveY(Drawable* d, int16_t dy);

// The slot of the layout state's line record holding the index + 1 of the first span that
// ended on the open line (0 none): aligning the line moves where it ends.
constexpr int32_t kLineFirstSpanEnded = 3;

// A line from lineTop moves right by dx (centred or right-aligned text): a span on one row moves
// with it; a span whose first row it is moves its start, one whose last row it is its end.
void SpanShiftX(Drawable* span, int16_t lineTop, int16_t dx);

// The line from lineTop closed taller than it stood (a picture or a larger text after a span
// ended on it): every span from index `from` on whose last row it is reaches down to its new
// bottom, as the text in it moves down on the line.
void SpanLineGrown(DrawList* list, int32_t from, int16_t lineTop, int16_t lineBottom);

// Whether page row y is on the drawable: y within [top, bottom), or exactly the top of a
// drawable without a height; a span over several rows answers for its rows.
bool DrawableContainsY(const Drawable* d, int32_t y);
// Whether the drawable's rows on the screen of the list's view (its page rows less the scroll)
// overlap the rows of rect, a rectangle in the view (a drawable without a height counting one
// row).
struct SpanRect;
bool RectsOverlapY(const Drawable* d, const DrawList* view, const SpanRect* rect);
// Whether two drawables share a page row; a link's text piece (its highlight answers for it)
// overlaps nothing.
bool DrawablesOverlap(const Drawable* a, const Drawable* b);

// The rectangles a span's rows cover, in page coordinates (up to three: the rest of the first
// row, the rows between, the start of the last row); a span on one row, or a background, gives
// its box. The count of rectangles with an area.
struct SpanRect {
    int32_t x, y, w, h;
};
int32_t SpanRowRects(const Drawable* d, SpanRect out[3]);
// The same rows with each row ending at the floats of the list beside it: a row beside a left
// float starts at its right side, one beside a right float ends at its left side, a row below
// them runs to the line's edge, so every row of the box stops at the edge of the room its line
// had (at most `max` rectangles; the rows past them are left out).
constexpr int32_t kSpanMaxRows = 16;
int32_t SpanRowRectsBesideFloats(DrawList* list, const Drawable* d, SpanRect* out, int32_t max);
