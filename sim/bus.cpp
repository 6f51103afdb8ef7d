// The register bus: an access at a virtual address is translated by the memory unit and routed
// to the device model whose register block holds the physical address.
#include <atomic>
#include <cstring>

#include "ruda/arm/regs.h"
#include "sim/internal.h"

namespace sim {

namespace {

struct Block {
    uint32_t base, size;
    const DeviceOps* ops;
    void* ctx;
    const char* name;
};

constexpr int kMaxBlocks = 128;
Block g_blocks[kMaxBlocks];
int g_nblocks;

// Whether some device block lies where memory can be (SDRAM up to SRAM's end): only then must a
// physical access look for a device before it goes to memory.
bool g_device_over_memory;

bool over_memory(uint32_t base, uint32_t size) {
    uint64_t lo = kSdramBase, hi = uint64_t(kSramBase) + kSramSize;
    return uint64_t(base) < hi && uint64_t(base) + size > lo;
}

// Whether two device blocks overlap; while none do, the block found last is asked first.
bool g_blocks_overlap;
std::atomic<const Block*> g_last_found; // the processor and the device threads both look

// The block registered last wins where blocks overlap (a test's model over a board default).
const Block* find(uint32_t pa) {
    const Block* last = g_last_found.load(std::memory_order_relaxed);
    if (last && !g_blocks_overlap && pa - last->base < last->size) return last;
    for (int i = g_nblocks - 1; i >= 0; i--)
        if (pa >= g_blocks[i].base && pa - g_blocks[i].base < g_blocks[i].size) {
            g_last_found.store(&g_blocks[i], std::memory_order_relaxed);
            return &g_blocks[i];
        }
    return nullptr;
}

// The register pages translated last, as the processor's TLB keeps them: an entry holds for one
// page, one kind of access and one privilege while its domain's access is what it was at the
// walk, and stands until the translation base, the control register or the TLB is written (the
// events that drop the mirror's pages) or a device block is mapped. Only translations that
// allowed the access and reached a device are kept, so every fault still comes from a walk.
struct RegisterTlbEntry {
    uint32_t tag; // page number << 3 | access << 1 | privileged (never 0: access is 1 or 2)
    uint32_t pa_page;
    const Block* block;
    uint8_t domain, domain_access;
};

unsigned domain_access(unsigned domain) {
    return g_cpu.cp15[CP15_DACR] >> (2 * domain) & 3;
}
constexpr unsigned kRegisterTlbEntries = 256; // indexed by the tag's low bits
RegisterTlbEntry g_register_tlb[kRegisterTlbEntries];

// The block of each 64-byte piece of register space looked up last on the processor's thread,
// where one page holds several blocks; kept only for a piece that one block covers whole while
// no blocks overlap.
constexpr unsigned kPieceEntries = 64;
struct PieceEntry {
    uint32_t piece; // physical address >> 6, plus one (0: empty)
    const Block* block;
};
PieceEntry g_pieces[kPieceEntries];

const Block* find_register_block(uint32_t pa) {
    uint32_t piece = pa >> 6;
    PieceEntry& p = g_pieces[piece % kPieceEntries];
    if (p.piece == piece + 1) return p.block;
    const Block* b = find(pa);
    uint64_t lo = uint64_t(piece) << 6;
    if (b && !g_blocks_overlap && b->base <= lo && lo + 64 <= uint64_t(b->base) + b->size)
        p = {piece + 1, b};
    return b;
}

uint32_t tlb_tag(uint32_t va, unsigned access, bool priv) {
    return (va >> 12) << 3 | access << 1 | (priv ? 1u : 0u);
}

// Translate for a register access and find its device (null: plain memory); a fault is
// delivered as the processor's data abort.
bool translate(uint32_t va, unsigned access, uint32_t* pa, const Block** block) {
    bool priv = privileged();
    uint32_t tag = tlb_tag(va, access, priv);
    RegisterTlbEntry& e = g_register_tlb[tag % kRegisterTlbEntries];
    if (e.tag == tag && domain_access(e.domain) == e.domain_access) {
        *pa = e.pa_page | (va & 0xFFFu);
        const Block* b = e.block;
        *block = !g_blocks_overlap && *pa - b->base < b->size ? b : find_register_block(*pa);
        return true;
    }
    Walk w = mmu_walk(va, access, priv);
    if (!w.ok) {
        deliver_sync_abort(va, w.fsr, false);
        return false;
    }
    *pa = w.pa;
    *block = find_register_block(w.pa);
    if (*block && w.device)
        e = {tag, w.pa & ~0xFFFu, *block, uint8_t(w.domain), uint8_t(domain_access(w.domain))};
    return true;
}

uint32_t bus_read(uint32_t va, unsigned size) {
    HostCall call;
    uint32_t pa;
    const Block* b;
    if (!translate(va, ACC_READ, &pa, &b)) return 0;
    if (b) {
        uint32_t v = b->ops->read(b->ctx, pa - b->base, size);
        bus_after_access();
        return v;
    }
    if (uint8_t* p = phys(pa, size)) { // registers kept in plain memory
        uint32_t v = 0;
        memcpy(&v, p, size);
        return v;
    }
    deliver_sync_abort(va, FSR_EXTERNAL, false);
    return 0;
}

void bus_write(uint32_t va, uint32_t value, unsigned size) {
    HostCall call;
    uint32_t pa;
    const Block* b;
    if (!translate(va, ACC_WRITE, &pa, &b)) return;
    if (b) {
        b->ops->write(b->ctx, pa - b->base, value, size);
        bus_after_access();
        return;
    }
    if (uint8_t* p = phys(pa, size)) {
        memcpy(p, &value, size);
        return;
    }
    deliver_sync_abort(va, FSR_EXTERNAL, false);
}

} // namespace

void bus_register_tlb_drop() {
    for (RegisterTlbEntry& e : g_register_tlb)
        e.tag = 0;
}

namespace {
void drop_register_pieces() {
    for (PieceEntry& p : g_pieces)
        p.piece = 0;
}
} // namespace

uint32_t bus_phys_read(uint32_t pa, unsigned size) {
    uint32_t v = 0;
    if (!g_device_over_memory)
        if (uint8_t* p = phys(pa, size)) {
            memcpy(&v, p, size);
            return v;
        }
    if (const Block* b = find(pa)) return b->ops->read(b->ctx, pa - b->base, size);
    if (uint8_t* p = phys(pa, size)) memcpy(&v, p, size);
    return v;
}

void bus_phys_write(uint32_t pa, uint32_t value, unsigned size) {
    if (!g_device_over_memory)
        if (uint8_t* p = phys(pa, size)) {
            memcpy(p, &value, size);
            return;
        }
    if (const Block* b = find(pa)) {
        b->ops->write(b->ctx, pa - b->base, value, size);
        return;
    }
    if (uint8_t* p = phys(pa, size)) memcpy(p, &value, size);
}

bool bus_phys_stream(uint32_t pa, uint8_t* memory, uint32_t count, unsigned size, bool to_device) {
    if (!g_device_over_memory && phys(pa, size)) return false;
    const Block* b = find(pa);
    if (!b || !b->ops->stream) return false;
    b->ops->stream(b->ctx, pa - b->base, memory, count, size, to_device);
    return true;
}

uint32_t bus_phys_stream_room(uint32_t pa, unsigned size, bool to_device) {
    if (!g_device_over_memory && phys(pa, size)) return 0;
    const Block* b = find(pa);
    if (!b || !b->ops->stream || !b->ops->stream_room) return 0;
    return b->ops->stream_room(b->ctx, pa - b->base, size, to_device);
}

void map_device(uint32_t phys_base, uint32_t size, const DeviceOps* ops, void* ctx,
                const char* name) {
    bus_register_tlb_drop();
    drop_register_pieces();
    if (over_memory(phys_base, size)) g_device_over_memory = true;
    for (int i = 0; i < g_nblocks; i++)
        if (g_blocks[i].base != phys_base &&
            uint64_t(phys_base) < uint64_t(g_blocks[i].base) + g_blocks[i].size &&
            uint64_t(g_blocks[i].base) < uint64_t(phys_base) + size)
            g_blocks_overlap = true;
    for (int i = 0; i < g_nblocks; i++)
        if (g_blocks[i].base == phys_base) {
            g_blocks[i] = {phys_base, size, ops, ctx, name};
            return;
        }
    if (g_nblocks == kMaxBlocks) fatal("too many device blocks");
    g_blocks[g_nblocks++] = {phys_base, size, ops, ctx, name};
}

// A device access may have raised an interrupt line: take it now if it is not masked, as the
// processor would after the store completes.
void bus_after_access() {
    if (!g_cpu.running) return;
    if ((g_cpu.irq_line.load() && !(g_cpu.cpsr & PSR_I)) ||
        (g_cpu.fiq_line.load() && !(g_cpu.cpsr & PSR_F)))
        take_pending_interrupts();
}

} // namespace sim

using namespace sim;

extern "C" {
u8 reg_read8(u32 a) {
    return u8(bus_read(a, 1));
}
u16 reg_read16(u32 a) {
    return u16(bus_read(a, 2));
}
u32 reg_read32(u32 a) {
    return bus_read(a, 4);
}
void reg_write8(u32 a, u8 v) {
    bus_write(a, v, 1);
}
void reg_write16(u32 a, u16 v) {
    bus_write(a, v, 2);
}
void reg_write32(u32 a, u32 v) {
    bus_write(a, v, 4);
}
}
