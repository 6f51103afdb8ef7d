// Pairs of linked DMA channels between the EAC data registers and audio buffers: each buffer
// goes on one channel, and a channel programmed while the other runs is linked behind it, so
// the next buffer follows without a gap.
#include "ruda/arm/crash/panic.h"
#include "ruda/arm/regs.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/omap/3.2/dma-omap/dma.h"
#include "ruda/omap/3.2/eac-crvl/eac_internal.h"
#include "ruda/omap/3.2/irq/irq.h"
#include "ruda/port/print/print.h"

namespace {

constexpr u16 kLinkEnable = 0x8000;

u16 ccr(const EacChannel* c) {
    return reg_read16(dma_channel_reg(c->channel, DMA_CCR));
}

} // namespace

void eac_channel_take(EacChannel* c, bool playback) {
    u32 ch = 0;
    s32 line = -1;
    dma_alloc_channel(&ch, &line);
    if (line < 0) panic("ruda/omap/3.2/eac-crvl", __LINE__, EAC_NO_DMA);
    c->channel = ch;
    c->line = line;
    c->buffer = nullptr;
    c->bytes = 0;
    c->done = sem_create();
    u32 request = playback ? EAC_PLAY_REQUEST : EAC_CAPTURE_REQUEST;
    dma_configure(ch, u16(request), playback ? DMA_DATA_32 : DMA_DATA_16, 0, 0, 0, 0, 0, 0);
    if (playback)
        dma_set_dst_fixed(ch, EAC_PHYS + EAC_PLAY_DATA);
    else
        dma_set_src_fixed(ch, EAC_PHYS + EAC_CAPTURE_DATA);
    irq_attach(c->done, u32(line));
}

void eac_channel_free(EacChannel* c) {
    eac_channel_stop(c);
    irq_detach(c->done, u32(c->line));
    dma_free_channel(c->channel);
    sem_destroy(c->done);
    c->done = nullptr;
}

void eac_channel_program(EacChannel* c, void* buffer, u32 bytes, bool playback) {
    u32 element = playback ? 4 : 2;
    reg_write16(dma_channel_reg(c->channel, DMA_CLNK_CTRL), 0);
    if (playback)
        dma_set_src(c->channel, buffer, bytes);
    else
        dma_set_dst(c->channel, buffer, bytes);
    dma_set_counts(c->channel, 1, bytes / element);
    dma_status(c->channel); // clear a block status left from the last transfer
    c->buffer = buffer;
    c->bytes = bytes;
}

bool eac_channel_running(const EacChannel* c) {
    return ccr(c) & DMA_CCR_ENABLE;
}

// Linking behind a channel that has already ended would start nothing: then start at once.
// Whether the link fired is told by the channel's own enable bit or block status.
void eac_channel_follow(EacChannel* c, EacChannel* prev) {
    if (!prev || !prev->buffer) {
        dma_start(c->channel);
        return;
    }
    reg_write16(dma_channel_reg(prev->channel, DMA_CLNK_CTRL), u16(kLinkEnable | c->channel));
    if (eac_channel_running(prev)) return;
    if (eac_channel_running(c)) return;
    if (dma_status(c->channel) & DMA_CSR_BLOCK) return;
    dma_start(c->channel);
}

void eac_channel_wait(EacChannel* c) {
    sem_wait(c->done);
    irq_ack(u32(c->line));
}

u32 eac_channel_progress(const EacChannel* c) {
    if (!c->buffer) return 0;
    if (!eac_channel_running(c)) return 0;
    return dma_position(c->channel);
}

void eac_channel_stop(EacChannel* c) {
    u32 r = dma_channel_reg(c->channel, DMA_CCR);
    reg_write16(dma_channel_reg(c->channel, DMA_CLNK_CTRL), 0);
    reg_write16(r, u16(reg_read16(r) & ~DMA_CCR_ENABLE));
    c->buffer = nullptr;
}
