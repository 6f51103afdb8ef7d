// The audio path's key tone as the input queue sees it (implemented by the board's audio
// driver).
#pragma once

#include "ruda/port/types.h"

// A key tone: on (pressed) or off, and the key's character.
void eac_keytone(u32 on, u32 key);
