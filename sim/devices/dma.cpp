// System DMA controller model: 16 logical channels that move elements between SDRAM and device
// registers, paced by the devices' request lines, with the address modes, counts and block
// interrupts the drivers program. Control verb (device "dma"): "error LINE" makes every channel
// synchronised on request line LINE end with a time-out error now (status bit 0; the channel
// stops, its line is raised when the error interrupt is enabled).
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sim/control.h"

#include "sim/devices/devices.h"
#include "sim/internal.h"

namespace sim {

namespace {

constexpr unsigned kChannels = 16;

enum : unsigned {
    CSDP = 0x00,
    CCR = 0x02,
    CICR = 0x04,
    CSR = 0x06,
    CSSA_L = 0x08,
    CSSA_U = 0x0A,
    CDSA_L = 0x0C,
    CDSA_U = 0x0E,
    CEN = 0x10,
    CFN = 0x12,
    CSFI = 0x14,
    CSEI = 0x16,
    CSAC = 0x18,
    CDAC = 0x1A,
    CDEI = 0x1C,
    CDFI = 0x1E,
    CLNK_CTRL = 0x28,
    LCH_CTRL = 0x2A,
    CCDEN = 0x2C,
};
constexpr uint16_t kEnable = 0x80, kFrameSync = 0x20;
constexpr uint16_t kLinkEnable = 0x8000, kLinkStop = 0x4000;
constexpr uint16_t kTimeout = 0x01; // CSR and CICR: time-out error

struct Channel {
    uint16_t reg[32];        // by offset / 2
    uint32_t src, dst;       // current addresses
    uint32_t element, frame; // position in the block
    uint32_t moved;
    uint32_t blocks;
};

struct Dma {
    Channel ch[kChannels];
    uint16_t gcr, gscr;
    bool request[32];
    bool servicing;
} g;

uint16_t& r(Channel& c, unsigned off) {
    return c.reg[off / 2];
}

unsigned size_of(Channel& c) {
    unsigned t = r(c, CSDP) & 3;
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

// A channel linked to another (CLNK_CTRL bit 15, the next channel in bits 0-3, bit 14 stops the
// link) starts that one when its block ends, unless it already runs.
void link(Channel& c) {
    uint16_t lnk = r(c, CLNK_CTRL);
    if (!(lnk & kLinkEnable) || (lnk & kLinkStop)) return;
    unsigned next = lnk & 0xF;
    Channel& d = g.ch[next];
    if (r(d, CCR) & kEnable) return;
    r(d, CCR) |= kEnable;
    start(next);
}

// Moves one element of an enabled channel; true when the block ended.
bool move_element(unsigned n) {
    Channel& c = g.ch[n];
    unsigned es = size_of(c);
    uint32_t v = bus_phys_read(c.src, es);
    bus_phys_write(c.dst, v, es);
    c.moved++;
    uint16_t ccr = r(c, CCR);
    uint32_t cen = r(c, CEN) ? r(c, CEN) : 1, cfn = r(c, CFN) ? r(c, CFN) : 1;
    bool frame_end = ++c.element >= cen;
    c.src = advance(c.src, ccr >> 12 & 3, es, int16_t(r(c, CSEI)), int16_t(r(c, CSFI)), frame_end);
    c.dst = advance(c.dst, ccr >> 14 & 3, es, int16_t(r(c, CDEI)), int16_t(r(c, CDFI)), frame_end);
    r(c, CSAC) = uint16_t(c.src);
    r(c, CDAC) = uint16_t(c.dst);
    if (!frame_end) return false;
    c.element = 0;
    if (r(c, CICR) & 0x08) {
        r(c, CSR) |= 0x08; // a frame's end is reported only when its interrupt is enabled
        raise(n);
    }
    if (++c.frame < cfn) return false;
    c.frame = 0;
    c.blocks++;
    r(c, CSR) |= 0x20;
    r(c, CCR) &= uint16_t(~kEnable);
    if (r(c, CICR) & 0x20) raise(n);
    link(c);
    return true;
}

// Runs every enabled channel as far as its request line allows.
void service() {
    if (g.servicing) return;
    g.servicing = true;
    for (bool progress = true; progress;) {
        progress = false;
        for (unsigned n = 0; n < kChannels; n++) {
            Channel& c = g.ch[n];
            uint16_t ccr = r(c, CCR);
            if (!(ccr & kEnable)) continue;
            unsigned line = ccr & 0x1F;
            if (line && !g.request[line]) continue;
            progress = true;
            if (!line) {
                while (!move_element(n)) {
                }
            } else if (ccr & kFrameSync) {
                uint32_t cen = r(c, CEN) ? r(c, CEN) : 1;
                for (uint32_t e = 0; e < cen; e++)
                    if (move_element(n)) break;
            } else {
                move_element(n);
            }
        }
    }
    g.servicing = false;
}

void start(unsigned n) {
    Channel& c = g.ch[n];
    c.src = uint32_t(r(c, CSSA_U)) << 16 | r(c, CSSA_L);
    c.dst = uint32_t(r(c, CDSA_U)) << 16 | r(c, CDSA_L);
    c.element = c.frame = 0;
    c.moved = 0;
}

uint32_t dma_read(void*, uint32_t off, unsigned) {
    models_lock();
    uint32_t v = 0;
    if (off == 0x400) {
        v = g.gcr;
    } else if (off == 0x404) {
        v = g.gscr;
    } else if (off < kChannels * 0x40) {
        Channel& c = g.ch[off / 0x40];
        unsigned reg = off % 0x40 & ~1u;
        v = r(c, reg);
        if (reg == CSR) r(c, CSR) = 0;
        if (reg == CCDEN) v = 0;
    }
    models_unlock();
    return v;
}

void dma_write(void*, uint32_t off, uint32_t value, unsigned) {
    models_lock();
    if (off == 0x400) {
        g.gcr = uint16_t(value);
    } else if (off == 0x404) {
        g.gscr = uint16_t(value);
    } else if (off < kChannels * 0x40) {
        unsigned n = off / 0x40, reg = off % 0x40 & ~1u;
        Channel& c = g.ch[n];
        bool was = r(c, CCR) & kEnable;
        if (reg != CSR) r(c, reg) = uint16_t(value);
        if (reg == CCR && !was && (value & kEnable)) {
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
    for (unsigned n = 0; n < kChannels; n++) {
        Channel& c = g.ch[n];
        if ((r(c, CCR) & 0x1F) != line) continue;
        hit++;
        r(c, CSR) |= kTimeout;
        r(c, CCR) &= uint16_t(~kEnable);
        if (r(c, CICR) & kTimeout) raise(n);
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
    DmaChannelState s{r(c, CCR), r(c, CSR), r(c, CEN), r(c, CFN), c.moved, c.blocks};
    models_unlock();
    return s;
}

} // namespace sim
