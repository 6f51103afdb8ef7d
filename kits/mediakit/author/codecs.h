// The codecs and containers the images carry, from Debian's FFmpeg and opencore archives: the
// H.263 encoder and the 3GP and AMR muxers. The archives' C library allocations are renamed at
// build time to the media_codec_* functions, which take kernel heap blocks.
#pragma once

#include "ruda/port/types.h"

// Quietens the libraries' logging; call once before the first codec or muxer is used.
void media_codecs_init();

// Kernel heap blocks for the codec libraries, aligned as they ask (at most 64 bytes).
extern "C" {
void* media_codec_malloc(unsigned long size);
void* media_codec_calloc(unsigned long count, unsigned long size);
void* media_codec_realloc(void* block, unsigned long size);
void media_codec_free(void* block);
int media_codec_posix_memalign(void** out, unsigned long alignment, unsigned long size);
void* media_codec_memalign(unsigned long alignment, unsigned long size);
void* media_codec_aligned_alloc(unsigned long alignment, unsigned long size);
}

// Live codec blocks (for tests).
u32 media_codec_blocks();
