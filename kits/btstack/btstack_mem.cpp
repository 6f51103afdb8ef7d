// The stack's memory and its buffers.
#include <string.h>

#include "kits/btstack/btstack.h"
#include "ruda/arm/crash/panic.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"

namespace {

constexpr u32 kMagic = 0x504D414Cu;
volatile u32 g_blocks, g_bytes; // in use

struct Head {
    u32 magic;
    u32 size;
};

} // namespace

void* pmalloc(u32 n) {
    if (n > 0x100000) panic(__FILE__, __LINE__, "heap exhaustion");
    auto* h = static_cast<Head*>(emalloc_nogc(n + sizeof(Head)));
    if (!h || is_error_ptr(h)) panic(__FILE__, __LINE__, "heap exhaustion");
    h->magic = kMagic;
    h->size = n;
    g_blocks = g_blocks + 1;
    g_bytes = g_bytes + n;
    return h + 1;
}

void pfree(void* p) {
    if (!p) return;
    Head* h = static_cast<Head*>(p) - 1;
    if ((reinterpret_cast<uptr>(p) & 3) || h->magic != kMagic)
        panic(__FILE__, __LINE__, "invalid pfree pointer");
    h->magic = 0;
    g_blocks = g_blocks - 1;
    g_bytes = g_bytes - h->size;
    efree(h);
}

StackBuf* sb_alloc(u32 size) {
    if (size > 0xFFFF) size = 0xFFFF;
    auto* b = static_cast<StackBuf*>(pmalloc(sizeof(StackBuf) + size));
    b->data = ptr_word(b + 1);
    b->length = u16(size);
    b->capacity = u16(size);
    b->next = 0;
    return b;
}

void sb_free(StackBuf* chain) {
    while (chain) {
        StackBuf* next = word_ptr<StackBuf>(chain->next);
        pfree(chain);
        chain = next;
    }
}

u32 sb_chain_length(const StackBuf* chain) {
    u32 n = 0;
    for (; chain; chain = word_ptr<StackBuf>(chain->next))
        n += chain->length;
    return n;
}

u32 sb_copy_out(const StackBuf* chain, u32 offset, void* out, u32 n) {
    u32 done = 0;
    for (; chain && done < n; chain = word_ptr<StackBuf>(chain->next)) {
        if (offset >= chain->length) {
            offset -= chain->length;
            continue;
        }
        u32 take = chain->length - offset;
        if (take > n - done) take = n - done;
        memcpy(static_cast<u8*>(out) + done, sb_data(chain) + offset, take);
        done += take;
        offset = 0;
    }
    return done;
}

void sb_take_head(StackBuf* chain, u32 n) {
    for (; chain && n; chain = word_ptr<StackBuf>(chain->next)) {
        u32 take = n < chain->length ? n : chain->length;
        chain->data += take;
        chain->length = u16(chain->length - take);
        n -= take;
    }
}

u32 sb_copy_in(StackBuf* buf, u32 offset, const void* in, u32 n) {
    if (offset >= buf->length) return 0;
    if (n > buf->length - offset) n = buf->length - offset;
    memcpy(sb_data(buf) + offset, in, n);
    return n;
}

void btstack_pool_dump() {
    stdio_printf("  blocks in use: %d, bytes in use: %d\n", int(g_blocks), int(g_bytes));
}

u32 btstack_blocks_in_use() {
    return g_blocks;
}
