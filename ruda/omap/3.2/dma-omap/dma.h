// Logical channels of the system DMA controller, handed out to the drivers that move data
// without the processor (SD/MMC host, audio, camera) and programmed by their owners.
#pragma once

#include "ruda/omap/3.2/dma-omap/dma_regs.h"
#include "ruda/port/types.h"


void dma_init();
// The lowest free channel from 2 to 15 and its interrupt line; null channel and line -1 when
// none is free.
void dma_alloc_channel(u32* channel, s32* line);
void dma_free_channel(u32 channel);
void dma_configure(u32 channel, u16 ccr_bits, u32 data_type, u32 src_port, u32 src_burst,
                   u32 src_pack, u32 dst_port, u32 dst_burst, u32 dst_pack);
void dma_set_high_priority(u32 channel);
void dma_set_src(u32 channel, const void* buffer, u32 size);
void dma_set_dst(u32 channel, void* buffer, u32 size);
void dma_set_src_fixed(u32 channel, u32 phys_address);
void dma_set_dst_fixed(u32 channel, u32 phys_address);
void dma_set_counts(u32 channel, u32 frames, u32 elements);
void dma_set_src_index(u32 channel, s32 element_index, s32 frame_index);
void dma_set_dst_index(u32 channel, s32 element_index, s32 frame_index);
void dma_start(u32 channel);
void dma_stop(u32 channel); // clears the enable bit: the channel takes no further requests
u32 dma_status(u32 channel); // CSR (reading clears it)
u32 dma_position(u32 channel);
bool dma_is_reserved_channel(u32 channel);
bool dma_ready(); // dma_init has run
u32 dma_channel_reg(u32 channel, u32 reg); // the register's address

// The camera interface's fast DMA on the reserved channel 0 is ruda/omap/3.2/dma-fast-omap/dma_fast.h.
