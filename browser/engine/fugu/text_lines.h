// Line operations on a display text (disptext.h) for selection and find: the line holding a
// byte offset, the first offset of the line at a height, the height of a line's top, and
// stepping over line breaks.
#pragma once

#include <cstdint>

#include "browser/engine/fugu/disptext.h"

// The line holding byte `offset`: 0 for a text without lines, the last line for an offset at or
// past the last line's end.
int32_t TextLineOfOffset(const DispText* dt, int32_t offset);
// The first offset of the first line whose bottom is at or below y (lines of the text's line
// height with their spacing, 2 pixels between lines); false when every line ends above y.
bool TextOffsetAtY(const DispText* dt, int32_t y, int32_t* offset);
// From the text's top to the top of the text of the line holding `offset` (its spacing above
// included); with singleRow only that spacing.
int32_t TextLineY(const DispText* dt, int32_t offset, int32_t singleRow);
// Steps from *offset over "\n" and "\r" forward (key 233) or back (key 232): true when it stops
// on another character (*offset there), false when the text ends first (*offset kept).
bool TextSkipNewlines(const char* text, int32_t* offset, int32_t key);
