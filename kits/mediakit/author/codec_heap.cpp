// Codec library allocations on the kernel heap. Each block keeps, in the 16 bytes before the
// aligned address, the kernel heap block it lies in and its size, so that free and realloc need
// nothing else.
#include <cerrno>
#include <cstring>

#include "kits/mediakit/author/codecs.h"
#include "ruda/port/mem/heap.h"

namespace {

constexpr unsigned long kHeader = 16, kMaxAlign = 64;
u32 g_blocks;

struct Header {
    void* base;
    u64 size;
};

void* aligned(unsigned long alignment, unsigned long size) {
    if (alignment < kHeader) alignment = kHeader;
    if (alignment > kMaxAlign || (alignment & (alignment - 1))) return nullptr;
    unsigned long total = size + alignment + kHeader;
    if (size > 0xF0000000ul || total > 0xFFFFFFFFul) return nullptr;
    void* base = emalloc_nogc(u32(total));
    if (is_error_ptr(base)) return nullptr;
    uptr at = (reinterpret_cast<uptr>(base) + kHeader + alignment - 1) & ~uptr(alignment - 1);
    Header* h = reinterpret_cast<Header*>(at) - 1;
    h->base = base;
    h->size = size;
    g_blocks++;
    return reinterpret_cast<void*>(at);
}

Header* header_of(void* block) {
    return reinterpret_cast<Header*>(block) - 1;
}

} // namespace

extern "C" {

void* media_codec_malloc(unsigned long size) {
    return aligned(kHeader, size ? size : 1);
}

void* media_codec_calloc(unsigned long count, unsigned long size) {
    if (size && count > 0xFFFFFFFFul / size) return nullptr;
    unsigned long n = count * size;
    u8* p = static_cast<u8*>(media_codec_malloc(n));
    if (p) memset(p, 0, n);
    return p;
}

void media_codec_free(void* block) {
    if (!block) return;
    g_blocks--;
    efree(header_of(block)->base);
}

void* media_codec_realloc(void* block, unsigned long size) {
    if (!block) return media_codec_malloc(size);
    if (!size) {
        media_codec_free(block);
        return nullptr;
    }
    u8* fresh = static_cast<u8*>(media_codec_malloc(size));
    if (!fresh) return nullptr;
    u64 keep = header_of(block)->size;
    if (keep > size) keep = size;
    memcpy(fresh, block, keep);
    media_codec_free(block);
    return fresh;
}

int media_codec_posix_memalign(void** out, unsigned long alignment, unsigned long size) {
    void* p = aligned(alignment, size ? size : 1);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}

void* media_codec_memalign(unsigned long alignment, unsigned long size) {
    return aligned(alignment, size ? size : 1);
}

void* media_codec_aligned_alloc(unsigned long alignment, unsigned long size) {
    return aligned(alignment, size ? size : 1);
}

} // extern "C"

u32 media_codec_blocks() {
    return g_blocks;
}
