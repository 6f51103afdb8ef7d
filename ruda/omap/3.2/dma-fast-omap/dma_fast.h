// The camera interface's "fast DMA": a chain of page-aligned chunks filled through the reserved
// channel 0 from the camera FIFO, advanced from its interrupt (lines 19 and 63).
#pragma once

#include "ruda/omap/3.2/dma-omap/dma.h"

void dma_fast_alloc(u32* channel, s32* line); // channel 0 and line 19, or null and 0
void dma_fast_free();
// The chain for total_lines lines of bytes_per_line bytes into chunks of lines_per_chunk lines
// at destination (kernel virtual; each chunk physically contiguous), each chunk starting on a
// page after the previous one; direction < 0 fills the chunks last to first.
void dma_fast_setup(void* destination, u32 bytes_per_line, u32 lines_per_chunk, u32 total_lines,
                    u32 element_size, s32 direction);
void dma_fast_start();
void dma_fast_stop(u32 line);
u32 dma_fast_interrupt(u32 line); // 1 when the next chunk was started
u32 dma_fast_chunks();
bool dma_fast_done();
void dma_dump(u32 channel);
