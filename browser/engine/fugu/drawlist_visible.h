// Which drawables of a list are in its view, and what happens as they enter and leave it: a
// drawable coming into view starts (its picture plays, its marquee moves) while the list's
// animations run, one going out of view stops, so nothing off the screen keeps timers or
// decoders busy. The list's objects hear their new visibility from the object code.
#pragma once

#include <cstdint>

struct DrawList;

// Whether the drawable at index meets the list's view (page rows from the scroll offset down the
// view's height); with `lineCheck` by at least min(its height, one line of the default text). A
// key group is in view when a drawable it covers is.
bool DrawableInView(DrawList* list, int32_t index, int32_t lineCheck);
// Stops the drawable's own animation: a started picture (images, buttons, backgrounds and spans)
// pauses and loses its started mark, a marquee's pending step is cancelled (it moves on when it
// starts again). Objects and pictures with a plug-in are the object code's.
void DrawableStopAnimation(DrawList* list, int32_t index);
// After the view moved: every drawable but background sounds in view is started (while the
// list's animations run), every other one stopped; then the objects are told where they stand.
void DrawListUpdateVisible(DrawList* list);
