// The screen target and the screen update of the Java drawing natives, the camera viewfinder
// and the media video output.
#pragma once

#include "ruda/grl/surface/display.h"

// The renderer that screen updates copy into, with the copy's offset and rotation flags.
void grl_set_screen_target(Fbr* target, s32 x, s32 y, u32 flags);
// Copies the box of the source image into the screen target (when one is set and the box is
// not empty), calls the primary display's update with the box and resets it. A null box does
// nothing; the first update stops the boot image sequence.
void grl_screen_update(const GrlImage* source, GrlDamage* box);
