// The codecs and containers the author engine uses, from Debian's FFmpeg and opencore archives:
// the H.263 encoder and the 3GP and AMR muxers, listed with the player's components in
// kits/mediakit/player/av_choice.cpp; the archives' C library references are the kernel's
// (kits/mediakit/player/av_heap.cpp).
#pragma once

#include "ruda/port/types.h"

// Quietens the libraries' logging; call once before the first codec or muxer is used.
void media_codecs_init();

// Live codec blocks on the kernel heap (for tests).
u32 media_codec_blocks();
