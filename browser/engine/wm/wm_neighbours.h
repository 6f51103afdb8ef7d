// What the interface manager asks of the draw list beyond what it has: the ticker and marquee
// steps, the blink tick and the image animation step of the top list, and the placing of a
// popup's list on the screen.
#pragma once

#include <cstdint>

struct DrawList;

// Moves the list's ticker by distance pixels (index -1) or steps the marquee drawable `index`
// (distance 0): a negative answer when the ticker or marquee has ended.
int32_t DrawListAnimate(DrawList* list, int32_t distance, int32_t index);
// One blink tick of the list's blinking drawables.
void DrawListBlink(DrawList* list);
// One frame step of the animated image drawable `index`.
void DrawListAnimateImage(DrawList* list, int32_t index);
// Places the list's view on the screen by a position code: 4 at the right and bottom, 6
// centred, others at the top left; the view keeps its size, at most the screen's.
void DrawListInitView(DrawList* list, int16_t positionCode);
// The width of a soft-key box of `columns` columns (the symbol grid's width).
int16_t SoftKeyBoxWidth(int32_t columns);

// The stand-in's record for the tests: the answer of the ticker step, the steps asked for.
void wm_standin_set_animate_answer(int32_t answer);
int32_t wm_standin_animate_steps(int32_t* lastDistance);
int32_t wm_standin_blinks();
void wm_standin_reset();
