// The engine's memory blocks: every block carries "KERV", its length and "GSND" in front of the
// caller's data, so that a stray pointer handed back is recognised and left alone. Four bytes in
// front of the header keep the caller's data on an 8-byte boundary for the host's pointers.
#include <cstring>

#include "ruda/port/mem/heap.h"
#include "sound/snd_util.h"

namespace {

constexpr u32 kHead = 0x4B455256; // "KERV"
constexpr u32 kTail = 0x47534E44; // "GSND"
constexpr u32 kDead = 0xDEADFFFF;
constexpr u32 kHeader = 12;
constexpr u32 kPad = 4;

u8* header_of(const void* block) {
    return const_cast<u8*>(static_cast<const u8*>(block)) - kHeader;
}

bool valid(const void* block) {
    if (!block) return false;
    const u8* h = header_of(block);
    return snd_get32be(h) == kHead && snd_get32be(h + 8) == kTail;
}

} // namespace

void* snd_alloc(u32 bytes) {
    if (bytes == 0 || bytes > 0xFFFFFFFFu - kHeader - kPad) return nullptr;
    auto* base = static_cast<u8*>(emallocz(bytes + kPad + kHeader));
    if (is_error_ptr(base) || !base) return nullptr;
    u8* h = base + kPad;
    snd_put32be(h, kHead);
    memcpy(h + 4, &bytes, 4);
    snd_put32be(h + 8, kTail);
    return h + kHeader;
}

void snd_free(void* block) {
    if (!valid(block)) return;
    u8* h = header_of(block);
    snd_put32be(h, kDead);
    snd_put32be(h + 8, kDead);
    efree(h - kPad);
}

u32 snd_blockSize(const void* block) {
    if (!valid(block)) return 0;
    u32 n;
    memcpy(&n, header_of(block) + 4, 4);
    return n;
}
