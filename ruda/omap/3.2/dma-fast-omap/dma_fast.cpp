// The camera interface's fast DMA: a chain of descriptors, one per page-aligned chunk of a
// picture, run on the reserved channel 0; each chunk's block interrupt (line 19) loads the next
// descriptor inside the interrupt dispatcher.
#include "ruda/omap/3.2/dma-fast-omap/dma_fast.h"

#include "ruda/arm/crash/panic.h"
#include "ruda/arm/regs.h"
#include "ruda/arm/vmem/vmem.h"
#include "ruda/omap/3.2/camera-crvl/camera.h"
#include "ruda/omap/3.2/camera-crvl/camif_regs.h"
#include "ruda/omap/3.2/dma-omap/dma.h"
#include "ruda/omap/3.2/irq/irq.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"

namespace {

constexpr u32 kChannel = 0, kLine = IRQ_DMA;
constexpr u16 kLinkStop = 0x4000, kStatusDrop = 0x40;

struct Descriptor {
    u32 destination; // physical
    u16 elements, frames;
};

struct FastDma {
    bool taken, running, done, reverse;
    Descriptor* chain;
    u32 chunks, current, interrupts;
} g;

void wr(u32 reg, u32 v) {
    reg_write16(dma_channel_reg(kChannel, reg), u16(v));
}
u16 rd(u32 reg) {
    return reg_read16(dma_channel_reg(kChannel, reg));
}

void load(const Descriptor& d) {
    wr(DMA_CDSA_L, d.destination & 0xFFFF);
    wr(DMA_CDSA_U, d.destination >> 16);
    wr(DMA_CEN, d.elements);
    wr(DMA_CFN, d.frames);
}

void enable() {
    wr(DMA_CCR, rd(DMA_CCR) | DMA_CCR_ENABLE);
}

} // namespace

void dma_fast_alloc(u32* channel, s32* line) {
    if (!dma_ready()) panic("ruda/omap/dma", 144, "DMA not initialized");
    if (g.taken) {
        *channel = 0;
        *line = 0;
        return;
    }
    g.taken = true;
    *channel = kChannel;
    *line = s32(kLine);
}

void dma_fast_free() {
    dma_fast_stop(kLine);
    if (g.chain) efree(g.chain);
    g.chain = nullptr; // the chunk count stays readable as the last chain's
    g.taken = false;
}

void dma_fast_setup(void* destination, u32 bytes_per_line, u32 lines_per_chunk, u32 total_lines,
                    u32 element_size, s32 direction) {
    if (g.chain) efree(g.chain);
    u32 chunk_bytes = bytes_per_line * lines_per_chunk;
    u32 stride = (chunk_bytes + 4095) & ~4095u;
    g.chunks = (total_lines + lines_per_chunk - 1) / lines_per_chunk;
    g.chain = static_cast<Descriptor*>(emallocz(g.chunks * sizeof(Descriptor)));
    if (is_error_ptr(g.chain)) panic("ruda/omap/dma", __LINE__, "no memory for the fast DMA chain");
    g.reverse = direction < 0;
    u32 base = ptr_word(destination);
    for (u32 i = 0; i < g.chunks; i++) {
        u32 lines = i + 1 < g.chunks ? lines_per_chunk : total_lines - i * lines_per_chunk;
        u32 bytes = bytes_per_line * lines;
        Descriptor& d = g.chain[i];
        d.destination = vm_virt_to_phys(base + i * stride);
        d.elements = 64;
        d.frames = u16(bytes / (element_size * 64));
    }
    g.current = 0;
    g.done = false;
}

void dma_fast_start() {
    wr(DMA_CCR, rd(DMA_CCR) & ~DMA_CCR_ENABLE);
    g.interrupts = 0;
    g.done = false;
    wr(DMA_CLNK_CTRL, kLinkStop);
    wr(DMA_CICR, 0x23);
    g.current = g.reverse ? g.chunks - 1 : 0;
    load(g.chain[g.current]);
    g.running = true;
    irq_enable(kLine);
    irq_enable(IRQ_DMA2);
    enable();
}

void dma_fast_stop(u32 line) {
    reg_read32(camif_base() + CAMIF_IT_STATUS);
    reg_write32(camif_base() + CAMIF_MODE, CAMIF_MODE_FIFO_ON);
    reg_write32(camif_base() + CAMIF_CTRLCLOCK, reg_read32(camif_base() + CAMIF_CTRLCLOCK) & ~0x80u);
    reg_read32(camif_base() + CAMIF_CAMDATA);
    wr(DMA_CCR, rd(DMA_CCR) & ~DMA_CCR_ENABLE);
    g.running = false;
    irq_ack(line);
}

u32 dma_fast_interrupt(u32 line) {
    if (!g.running) return 0;
    if (line == IRQ_DMA2) {
        dma_fast_stop(line);
        return 0;
    }
    g.interrupts++;
    u16 status = rd(DMA_CSR);
    if (g.interrupts >= g.chunks) {
        g.done = true;
        return 0;
    }
    if (status & kStatusDrop) {
        dma_fast_stop(line);
        return 0;
    }
    if (status != DMA_CSR_BLOCK) {
        kprintf("mode         = %p\n", word_ptr(reg_read32(camif_base() + CAMIF_MODE)));
        kprintf("it_status    = %p\n", word_ptr(reg_read32(camif_base() + CAMIF_IT_STATUS)));
        kprintf("peak_counter = %p\n", word_ptr(reg_read32(camif_base() + CAMIF_PEAK_COUNTER)));
        kprintf("n_irqs = %d, n_ctx = %d\n", g.interrupts, g.chunks);
        kprintf("cur_ctx = %p (%d)\n", &g.chain[g.current], g.current);
        dma_dump(kChannel);
        panic("ruda/omap/dma", 315, "FAST DMA failed: %x", status);
    }
    g.current = g.reverse ? g.current - 1 : g.current + 1;
    load(g.chain[g.current]);
    irq_ack(kLine);
    enable();
    return 1;
}

u32 dma_fast_chunks() {
    return g.chunks;
}
bool dma_fast_done() {
    return g.done;
}

void dma_dump(u32 ch) {
    static const struct {
        const char* format;
        u32 reg;
    } kRegs[] = {{"csdp  =     0x%x\n", DMA_CSDP},      {"ccr   =     0x%x\n", DMA_CCR},
                 {"cicr  =     0x%x\n", DMA_CICR},      {"csr   =     0x%x\n", DMA_CSR},
                 {"cssa_l =    0x%x\n", DMA_CSSA_L},    {"cssa_u =    0x%x\n", DMA_CSSA_U},
                 {"cdsa_l =    0x%x\n", DMA_CDSA_L},    {"cdsa_u =    0x%x\n", DMA_CDSA_U},
                 {"cen   =     0x%x\n", DMA_CEN},       {"cfn   =     0x%x\n", DMA_CFN},
                 {"csfi  =     0x%x\n", DMA_CSFI},      {"csei  =     0x%x\n", DMA_CSEI},
                 {"csac  =     0x%x\n", DMA_CSAC},      {"cdac  =     0x%x\n", DMA_CDAC},
                 {"cdei  =     0x%x\n", DMA_CDEI},      {"cdfi  =     0x%x\n", DMA_CDFI},
                 {"clnk  =     0x%x\n", DMA_CLNK_CTRL}, {"lch   =     0x%x\n", DMA_LCH_CTRL},
                 {"ccden =     0x%x\n\n", DMA_CCDEN}};
    for (const auto& r : kRegs)
        kprintf(r.format, reg_read16(dma_channel_reg(ch, r.reg)));
    kprintf("mode      0x%x\n", reg_read32(camif_base() + CAMIF_MODE));
    kprintf("it_status 0x%x\n", reg_read32(camif_base() + CAMIF_IT_STATUS));
    kprintf("counter   0x%x\n", reg_read32(camif_base() + CAMIF_PEAK_COUNTER));
    kprintf("ctrlclock 0x%x\n", reg_read32(camif_base() + CAMIF_CTRLCLOCK));
    kprintf("status    0x%x\n", reg_read32(camif_base() + CAMIF_STATUS));
    kprintf("gpio      0x%x\n\n", reg_read32(camif_base() + CAMIF_GPIO));
    kprintf("n_irqs = %d; n_ctx = %d\n", g.interrupts, g.chunks);
}
