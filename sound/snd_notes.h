// Notes of songs: the velocity curves (the note start and stop come with the instruments).
#pragma once

#include "sound/snd_song.h"

// The song's velocity curve at a velocity (taken modulo 128): 0 to 255. The song's selector
// picks one of five curves: 1, 2, 3, 4 (linear, twice the velocity) or any other value; a null
// song uses the last.
u32 snd_velocityCurve(const SndSong* song, u32 velocity);
