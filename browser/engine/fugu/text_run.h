// Text runs: a text drawable keeps its display text (the run's text as it was broken, with its
// line breaks) and the place layout gave each line, so that painting draws every line where
// layout put it. A run that grows while its last line is still open (the next text node of the
// same style and link) re-breaks that line together with the new text, so that no break falls
// between two nodes where the text offers none (a no-break space between two words); a run of
// another style after a no-break space takes the word before the space along to the next line.
// After a soft hyphen the line may end there, the hyphen drawn.
#pragma once

#include <cstdint>

#include "browser/engine/fugu/disptext.h"
#include "browser/engine/fugu/drawlist.h"

struct LayoutState;

// The slot of the layout state's line record holding the index + 1 of the run whose text went
// on to the open line from the line before (0 none).
constexpr int32_t kLineRunGoingOn = 4;

// One line of a run: its position relative to the drawable's x and y, the layout's line width
// where it starts, the width it advances the line by and the width of its drawn text (a trailing
// space of the run's last line left out).
struct TextRunLine {
    int16_t x, y;
    int16_t startWidth;
    int16_t advance;
    int16_t seen;
    int16_t spare;
};
static_assert(sizeof(TextRunLine) == 12);

// Lays `length` bytes of text out as the next part of the run `d` (already in the list), from
// the state's current line on: white space collapsed unless the text keeps it, every line after
// the first opening a new line of the layout, the drawable's box covering every line.
void TextRunLayout(Drawable* d, LayoutState* state, const char* text, int32_t length);
// Makes a text drawable with the state's text style (a link piece of the current link when
// asLink), appends it to the list and lays the text out; the drawable's index or -1.
int32_t TextRunAdd(DrawList* list, LayoutState* state, const char* text, int32_t asLink);

// The run's lines (0 for a drawable without a display text).
int32_t TextRunLineCount(const Drawable* d);
// Line `line` of the run: its position (absolute page coordinates) and its text for drawing
// (broken sequences as U+FFFD, the line end left out) into out (room bytes, NUL-terminated).
// The length written, or -1 when there is no such line.
int32_t TextRunLineAt(const Drawable* d, int32_t line, int32_t* x, int32_t* y, char* out,
                      int32_t room);
// Whether one of the run's lines lies at page row y (its lines being laid out included).
bool TextRunOnLine(const Drawable* d, int16_t y);
// Moves the run's lines at page row y down by dy (a line closing aligns them), the box growing
// to cover them.
void TextRunShiftLine(Drawable* d, int16_t y, int16_t dy);
// Moves the run's lines at page row y right by dx (a centred or right-aligned line), the box
// following its drawn lines; false for a drawable without lines (nothing moved).
bool TextRunShiftLineX(Drawable* d, int16_t y, int16_t dx);
// The display text of the run, or null.
const DispText* TextRunDispText(const Drawable* d);
void TextRunFree(Drawable* d);
