// System DMA controller model: 16 logical channels that move elements between SDRAM and device
// registers, paced by the devices' request lines, with the address modes, counts and block
// interrupts the drivers program. Control verb (device "dma"): "error LINE" makes every channel
// synchronised on request line LINE end with a time-out error now (status bit 0; the channel
// stops, its line is raised when the error interrupt is enabled).
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ruda/omap/3.2/dma-omap/dma_regs.h"
#include "sim/control.h"

#include "sim/devices/devices.h"
#include "sim/internal.h"

namespace sim {

namespace {



struct Channel {
    uint16_t reg[32];        // by offset / 2
    uint32_t src, dst;       // current addresses
    uint32_t element, frame; // position in the block
    uint32_t moved;
    uint32_t blocks;
};

struct Dma {
    Channel ch[DMA_CHANNELS];
    uint16_t gcr, gscr;
    bool request[32];
    bool servicing;
} g;

uint16_t& r(Channel& c, unsigned off) {
    return c.reg[off / 2];
}

unsigned size_of(Channel& c) {
    unsigned t = r(c, DMA_CSDP) & 3;
    return t == 0 ? 1 : t == 1 ? 2 : 4;
}

// The next address after one element in mode (the frame's last element uses the frame index).
uint32_t advance(uint32_t a, unsigned mode, unsigned es, int16_t ei, int16_t fi, bool frame_end) {
    switch (mode) {
    case 0:
        return a;
    case 1:
        return a + es;
    case 2:
        return a + es + int32_t(ei) - 1;
    default:
        return a + es + int32_t(frame_end ? fi : ei) - 1;
    }
}

void raise(unsigned channel) {
    intc_pulse(dma_channel_line(channel));
}

void start(unsigned n);

// A channel linked to another (DMA_CLNK_CTRL bit 15, the next channel in bits 0-3, bit 14 stops the
// link) starts that one when its block ends, unless it already runs.
void link(Channel& c) {
    uint16_t lnk = r(c, DMA_CLNK_CTRL);
    if (!(lnk & DMA_CLNK_ENABLE) || (lnk & DMA_CLNK_STOP)) return;
    unsigned next = lnk & 0xF;
    Channel& d = g.ch[next];
    if (r(d, DMA_CCR) & DMA_CCR_ENABLE) return;
    r(d, DMA_CCR) |= DMA_CCR_ENABLE;
    start(next);
}

// Moves one element of an enabled channel; true when the block ended.
bool move_element(unsigned n) {
    Channel& c = g.ch[n];
    unsigned es = size_of(c);
    uint32_t v = bus_phys_read(c.src, es);
    bus_phys_write(c.dst, v, es);
    c.moved++;
    uint16_t ccr = r(c, DMA_CCR);
    uint32_t cen = r(c, DMA_CEN) ? r(c, DMA_CEN) : 1, cfn = r(c, DMA_CFN) ? r(c, DMA_CFN) : 1;
    bool frame_end = ++c.element >= cen;
    c.src = advance(c.src, ccr >> 12 & 3, es, int16_t(r(c, DMA_CSEI)), int16_t(r(c, DMA_CSFI)), frame_end);
    c.dst = advance(c.dst, ccr >> 14 & 3, es, int16_t(r(c, DMA_CDEI)), int16_t(r(c, DMA_CDFI)), frame_end);
    r(c, DMA_CSAC) = uint16_t(c.src);
    r(c, DMA_CDAC) = uint16_t(c.dst);
    if (!frame_end) return false;
    c.element = 0;
    if (r(c, DMA_CICR) & 0x08) {
        r(c, DMA_CSR) |= 0x08; // a frame's end is reported only when its interrupt is enabled
        raise(n);
    }
    if (++c.frame < cfn) return false;
    c.frame = 0;
    c.blocks++;
    r(c, DMA_CSR) |= 0x20;
    r(c, DMA_CCR) &= uint16_t(~DMA_CCR_ENABLE);
    if (r(c, DMA_CICR) & 0x20) raise(n);
    link(c);
    return true;
}

// Moves up to limit elements of the current frame, never its last, in one call to the device
// when one side is a device register at a constant address and the other steps through memory
// element by element (the frame's last element may use the frame index, so it is left to
// move_element); returns how many it moved (0 when that does not apply).
uint32_t move_run(unsigned n, uint32_t limit) {
    Channel& c = g.ch[n];
    uint32_t cen = r(c, DMA_CEN) ? r(c, DMA_CEN) : 1;
    if (c.element + 1 >= cen) return 0;
    uint32_t count = cen - 1 - c.element;
    if (count > limit) count = limit;
    if (!count) return 0;
    uint16_t ccr = r(c, DMA_CCR);
    unsigned es = size_of(c), sm = ccr >> 12 & 3, dm = ccr >> 14 & 3;
    // Inside a frame, the indexed modes step by one element when the element index is 1.
    auto steps = [&](unsigned mode, unsigned ei_reg) {
        return mode == 1 || (mode >= 2 && int16_t(r(c, ei_reg)) == 1);
    };
    bool to_device;
    if (dm == 0 && steps(sm, DMA_CSEI))
        to_device = true;
    else if (sm == 0 && steps(dm, DMA_CDEI))
        to_device = false;
    else
        return 0;
    uint32_t mem = to_device ? c.src : c.dst, reg = to_device ? c.dst : c.src;
    uint8_t* p = phys(mem, count * es);
    if (!p || !bus_phys_stream(reg, p, count, es, to_device)) return 0;
    c.moved += count;
    c.element += count;
    (to_device ? c.src : c.dst) += count * es;
    r(c, DMA_CSAC) = uint16_t(c.src);
    r(c, DMA_CDAC) = uint16_t(c.dst);
    return count;
}

// The whole frames of a frame-synchronised channel, for as long as its request line stays
// raised: when one side is a device register at a constant address and the other steps through
// memory element by element across the frames too (so a frame's last element steps like the
// others), and no frame interrupt is asked for. The line is looked at before every frame, as the
// controller does; the frames the device takes or gives before its request can change (its
// stream room) go in one call, else one frame a call. Returns false when that does not apply
// (nothing moved); true once the block ended or the line fell.
bool move_frames(unsigned n, unsigned line) {
    Channel& c = g.ch[n];
    if (c.element != 0 || (r(c, DMA_CICR) & 0x08)) return false;
    uint16_t ccr = r(c, DMA_CCR);
    unsigned es = size_of(c), sm = ccr >> 12 & 3, dm = ccr >> 14 & 3;
    auto steps = [&](unsigned mode, unsigned ei_reg, unsigned fi_reg) {
        return mode == 1 || (mode == 2 && int16_t(r(c, ei_reg)) == 1) ||
               (mode == 3 && int16_t(r(c, ei_reg)) == 1 && int16_t(r(c, fi_reg)) == 1);
    };
    bool to_device;
    if (dm == 0 && steps(sm, DMA_CSEI, DMA_CSFI))
        to_device = true;
    else if (sm == 0 && steps(dm, DMA_CDEI, DMA_CDFI))
        to_device = false;
    else
        return false;
    uint32_t cen = r(c, DMA_CEN) ? r(c, DMA_CEN) : 1, cfn = r(c, DMA_CFN) ? r(c, DMA_CFN) : 1;
    uint32_t& mem = to_device ? c.src : c.dst;
    uint32_t reg = to_device ? c.dst : c.src;
    uint32_t frame_bytes = cen * es;
    uint8_t* p = phys(mem, (cfn - c.frame) * frame_bytes);
    if (!p) return false;
    // As many frames in one call as the device takes or gives before its request can change.
    auto frames_now = [&] {
        uint32_t k = bus_phys_stream_room(reg, es, to_device) / cen;
        return k < 1 ? 1u : k > cfn - c.frame ? cfn - c.frame : k;
    };
    uint32_t k = frames_now();
    if (!bus_phys_stream(reg, p, k * cen, es, to_device)) return false;
    for (;;) {
        c.moved += k * cen;
        mem += k * frame_bytes;
        p += k * frame_bytes;
        r(c, DMA_CSAC) = uint16_t(c.src);
        r(c, DMA_CDAC) = uint16_t(c.dst);
        c.frame += k;
        if (c.frame >= cfn) {
            c.frame = 0;
            c.blocks++;
            r(c, DMA_CSR) |= 0x20;
            r(c, DMA_CCR) &= uint16_t(~DMA_CCR_ENABLE);
            if (r(c, DMA_CICR) & 0x20) raise(n);
            link(c);
            return true;
        }
        if (!(r(c, DMA_CCR) & DMA_CCR_ENABLE) || !g.request[line]) return true;
        k = frames_now();
        bus_phys_stream(reg, p, k * cen, es, to_device);
    }
}

// Runs every enabled channel as far as its request line allows.
void service() {
    if (g.servicing) return;
    g.servicing = true;
    for (bool progress = true; progress;) {
        progress = false;
        for (unsigned n = 0; n < DMA_CHANNELS; n++) {
            Channel& c = g.ch[n];
            uint16_t ccr = r(c, DMA_CCR);
            if (!(ccr & DMA_CCR_ENABLE)) continue;
            unsigned line = ccr & 0x1F;
            if (line && !g.request[line]) continue;
            progress = true;
            if (!line) {
                do
                    move_run(n, UINT32_MAX);
                while (!move_element(n));
            } else if (ccr & DMA_CCR_FRAME_SYNC) {
                if (move_frames(n, line)) continue;
                uint32_t cen = r(c, DMA_CEN) ? r(c, DMA_CEN) : 1;
                for (uint32_t e = 0; e < cen; e++) {
                    e += move_run(n, cen - 1 - e);
                    if (move_element(n)) break;
                }
            } else {
                move_element(n);
            }
        }
    }
    g.servicing = false;
}

void start(unsigned n) {
    Channel& c = g.ch[n];
    c.src = uint32_t(r(c, DMA_CSSA_U)) << 16 | r(c, DMA_CSSA_L);
    c.dst = uint32_t(r(c, DMA_CDSA_U)) << 16 | r(c, DMA_CDSA_L);
    c.element = c.frame = 0;
    c.moved = 0;
}

uint32_t dma_read(void*, uint32_t off, unsigned) {
    models_lock();
    uint32_t v = 0;
    if (off == DMA_GCR) {
        v = g.gcr;
    } else if (off == DMA_GSCR) {
        v = g.gscr;
    } else if (off < DMA_CHANNELS * DMA_CHANNEL_STRIDE) {
        Channel& c = g.ch[off / DMA_CHANNEL_STRIDE];
        unsigned reg = off % DMA_CHANNEL_STRIDE & ~1u;
        v = r(c, reg);
        if (reg == DMA_CSR) r(c, DMA_CSR) = 0;
        if (reg == DMA_CCDEN) v = 0;
    }
    models_unlock();
    return v;
}

void dma_write(void*, uint32_t off, uint32_t value, unsigned) {
    models_lock();
    if (off == DMA_GCR) {
        g.gcr = uint16_t(value);
    } else if (off == DMA_GSCR) {
        g.gscr = uint16_t(value);
    } else if (off < DMA_CHANNELS * DMA_CHANNEL_STRIDE) {
        unsigned n = off / DMA_CHANNEL_STRIDE, reg = off % DMA_CHANNEL_STRIDE & ~1u;
        Channel& c = g.ch[n];
        bool was = r(c, DMA_CCR) & DMA_CCR_ENABLE;
        if (reg != DMA_CSR) r(c, reg) = uint16_t(value);
        if (reg == DMA_CCR && !was && (value & DMA_CCR_ENABLE)) {
            start(n);
            service();
        }
    }
    models_unlock();
}

const DeviceOps kOps = {dma_read, dma_write};

std::string control(const std::vector<std::string>& a) {
    if (a.size() != 2 || a[0] != "error") return "error usage: dma error REQUEST_LINE";
    char* end = nullptr;
    unsigned long line = strtoul(a[1].c_str(), &end, 10);
    if (!end || *end || line == 0 || line >= 32) return "error dma: request line " + a[1];
    models_lock();
    unsigned hit = 0;
    for (unsigned n = 0; n < DMA_CHANNELS; n++) {
        Channel& c = g.ch[n];
        if ((r(c, DMA_CCR) & 0x1F) != line) continue;
        hit++;
        r(c, DMA_CSR) |= DMA_CSR_TIMEOUT;
        r(c, DMA_CCR) &= uint16_t(~DMA_CCR_ENABLE);
        if (r(c, DMA_CICR) & DMA_CSR_TIMEOUT) raise(n);
    }
    models_unlock();
    return hit ? "ok" : "error dma: no channel on request line " + a[1];
}

} // namespace

unsigned dma_channel_line(unsigned n) {
    if (n < 2) return 19 + n;
    if (n < 6) return n + 19;
    return n + 79;
}

void dma_model_init() {
    memset(&g, 0, sizeof g);
    map_device(kDmaBase, 0x800, &kOps, nullptr, "system DMA");
    control_register("dma", control,
                     "error REQUEST_LINE");
}

void dma_request(unsigned line, bool raised) {
    models_lock();
    if (line < 32) {
        g.request[line] = raised;
        if (raised) service();
    }
    models_unlock();
}

DmaChannelState dma_channel_state(unsigned n) {
    models_lock();
    Channel& c = g.ch[n];
    DmaChannelState s{r(c, DMA_CCR), r(c, DMA_CSR), r(c, DMA_CEN), r(c, DMA_CFN), c.moved, c.blocks};
    models_unlock();
    return s;
}

} // namespace sim
