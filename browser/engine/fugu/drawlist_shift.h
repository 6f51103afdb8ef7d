// Shifting a laid-out list when one drawable changes height after layout (an input that grows,
// a picture that arrives with another size): the boxes around it grow, what lies below moves,
// the block regions follow, the page height changes and the scroll stays within the page.
#pragma once

#include <cstdint>

struct DrawList;

// The drawable at index (and the drawables up to last laid out with it) grew by dy (shrank for
// a negative dy); its height already holds the change. Backgrounds and spans before it whose box
// covers it grow (BlockGrow, each handing on how much it grew), every later drawable below its
// old bottom moves down by what the boxes around it grew, the block regions and the page height
// follow; dScroll moves the view as well. With the list's relayout bit the focused drawable stays
// where it was in the view; the scroll is clamped to the page. region, subregion and direction
// are taken for the caller's record only (the regions are found from the rows).
void DrawListShiftFrom(DrawList* list, int32_t index, int32_t last, int16_t dy, int16_t dHeight,
                       int32_t region, int32_t subregion, int16_t dScroll, int32_t direction);
