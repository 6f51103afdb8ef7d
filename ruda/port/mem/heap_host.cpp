// The kernel heap of host builds (tools and host tests, which have no virtual memory): first fit
// over a pool in the program's zero-initialised data, blocks headed by their size, free blocks
// merged with free neighbours.
#include "ruda/port/mem/heap.h"
#include "ruda/port/mem/heap_batch.h"

#include <cstring>

#include "ruda/arm/cpu.h"

namespace {

constexpr u32 kPool = 8u << 20;
constexpr u32 kOutOfMemory = 0x80114000u;
alignas(16) u8 pool[kPool];
bool started;

struct Block {
    u32 size;  // bytes including this header; bit 0 set while in use
    u32 pad[3];
};

Block* first() { return reinterpret_cast<Block*>(pool); }
Block* next(Block* b) { return reinterpret_cast<Block*>(reinterpret_cast<u8*>(b) + (b->size & ~1u)); }
bool inside(Block* b) { return reinterpret_cast<u8*>(b) < pool + kPool; }

void start() {
    if (started) return;
    started = true;
    first()->size = kPool;
}

}  // namespace

void heap_init() { start(); }

void* emalloc(u32 n) {
    if (n > (128u << 20)) return word_ptr(kOutOfMemory);
    u32 psr = arm_irq_save();
    start();
    u32 need = (n + sizeof(Block) + 15) & ~15u;
    for (Block* b = first(); inside(b); b = next(b)) {
        if (b->size & 1) continue;
        while (inside(next(b)) && !(next(b)->size & 1)) b->size += next(b)->size;
        if (b->size < need) continue;
        if (b->size - need >= 2 * sizeof(Block)) {
            Block* rest = reinterpret_cast<Block*>(reinterpret_cast<u8*>(b) + need);
            rest->size = b->size - need;
            b->size = need;
        }
        b->size |= 1;
        arm_irq_restore(psr);
        return b + 1;
    }
    arm_irq_restore(psr);
    return word_ptr(kOutOfMemory);
}

void* emallocz(u32 n) {
    void* p = emalloc(n);
    if (!is_error_ptr(p)) memset(p, 0, n);
    return p;
}
void* emalloc_nogc(u32 n) { return emalloc(n); }
void* emallocz_nogc(u32 n) { return emallocz(n); }
void* emalloc_fromgc(u32 n) { return emalloc(n); }
void efree_fromgc(void* p) { efree(p); }
void efree_fromgc_blocks(void* const* blocks, u32 n) {
    for (u32 i = 0; i < n; i++)
        efree(blocks[i]);
}

void efree(void* p) {
    if (!p || is_error_ptr(p)) return;
    u32 psr = arm_irq_save();
    reinterpret_cast<Block*>(p)[-1].size &= ~1u;
    arm_irq_restore(psr);
}

void* erealloc(void* p, u32 n) {
    if (!p) return emalloc(n);
    u32 old = (reinterpret_cast<Block*>(p)[-1].size & ~1u) - sizeof(Block);
    if (n <= old) return p;
    void* q = emalloc(n);
    if (is_error_ptr(q)) return q;
    memcpy(q, p, old);
    efree(p);
    return q;
}
