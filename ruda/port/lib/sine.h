// The kernel's sine table: entry d is 32767 * sin(d degrees) rounded to the nearest integer, for
// d = 0 to 359 (the tones of ruda/port/sound and the arcs of ruda/grl/draw).
#pragma once

#include "ruda/port/types.h"

extern const s16 kSineTable[360];
