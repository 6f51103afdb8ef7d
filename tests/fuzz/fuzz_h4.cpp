// The H4 receive machine from the serial line, in pieces the input chooses: every buffer handed
// out is delivered or discarded once, a delivered packet is as long as its header says, and the
// machine never writes past a buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "bluetooth/port/h4_framing.h"

namespace {

int g_live;

u8* alloc(void*, u8, u32 size, void** packet) {
    if (size > 1028) return nullptr;
    u8* b = static_cast<u8*>(malloc(size ? size : 1));
    *packet = b;
    g_live++;
    return b;
}

void deliver(void*, u8 kind, void* packet, u32 size) {
    const u8* p = static_cast<const u8*>(packet);
    u32 want = kind == H4_ACL ? 4u + u32(p[2] | p[3] << 8) : kind == H4_SCO ? 3u + p[2] : 2u + p[1];
    if (size != want || kind < H4_ACL || kind > H4_EVENT) __builtin_trap();
    free(packet);
    g_live--;
}

void discard(void*, void* packet) {
    free(packet);
    g_live--;
}

u32 sleep_byte(void*, u8 b) {
    return b >= '0' && b <= '3';
}

void error(void*, u32) {}
void restart(void*) {}

const H4RxOps kOps = {alloc, deliver, discard, sleep_byte, error, restart};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    H4Receiver r;
    h4_rx_init(&r, &kOps, nullptr);
    for (size_t at = 0; at < size;) {
        size_t chunk = 1 + data[at] % 32;
        if (chunk > size - at) chunk = size - at;
        h4_rx_input(&r, data + at, u32(chunk));
        at += chunk;
    }
    h4_rx_abort(&r);
    if (g_live != 0) __builtin_trap();
    return 0;
}
