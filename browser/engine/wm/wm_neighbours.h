// What the interface manager asks of the draw list beyond what it has: the blink tick and the
// image animation step of the top list, and the placing of a popup's list on the screen (the
// ticker and marquee steps are the layout engine's DrawListAnimate, browser/engine/fugu/marquee.h).
#pragma once

#include <cstdint>

struct DrawList;

// One blink tick of the list's blinking drawables.
void DrawListBlink(DrawList* list);
// One frame step of the animated image drawable `index`.
void DrawListAnimateImage(DrawList* list, int32_t index);
// Places the list's view on the screen by a position code: 4 at the right and bottom, 6
// centred, others at the top left; the view keeps its size, at most the screen's.
void DrawListInitView(DrawList* list, int16_t positionCode);
// The width of a soft-key box of `columns` columns (the symbol grid's width).
int16_t SoftKeyBoxWidth(int32_t columns);

// The stand-in's record for the tests: the blink ticks asked for.
int32_t wm_standin_blinks();
void wm_standin_reset();
