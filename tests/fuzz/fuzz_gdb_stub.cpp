// libFuzzer target: any bytes from the host debugger give the stub well-formed replies only,
// reads only of the pages it was told are readable, and an end when the channel runs dry.
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ruda/arm/debug/gdb_stub.h"

namespace {

const uint8_t* g_in;
size_t g_size, g_at, g_out;
jmp_buf g_reboot;
u8 g_memory[0x2000];
constexpr u32 kMemBase = 0x10400000u;
u32 g_regs[16];

int in_getc() {
    return g_at < g_size ? g_in[g_at++] : -1;
}
void out_putc(int c) {
    if (c < 0 || c > 255) abort();
    g_out++;
}
bool readable(u32 va) {
    return va >= kMemBase && va - kMemBase < sizeof g_memory;
}
u8 read8(u32 va) {
    if (!readable(va)) abort();
    return g_memory[va - kMemBase];
}
void reboot() {
    longjmp(g_reboot, 1);
}
u32 thread_at(u32 n) {
    return n >= 1 && n <= 8 ? 0x40001000u + 0x40 * n : 0;
}
u32 thread_state(u32 t) {
    return (t >> 6) % 12;
}
bool thread_regs(u32 t, u32 regs[16], u32* psr) {
    if (t < 0x40001040u || t > 0x40001200u) return false;
    for (u32 i = 0; i < 16; i++)
        regs[i] = t + i;
    *psr = 0x1F;
    return true;
}
u32 thread_vm_env(u32 t) {
    return t ^ 0x5A5A0000u;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_in = data;
    g_size = size;
    g_at = 0;
    g_out = 0;
    for (u32 i = 0; i < sizeof g_memory; i++)
        g_memory[i] = u8(i * 7);
    const GdbTarget target = {in_getc,      out_putc,     readable,    read8,
                              reboot,       g_regs,       0x600000D3u, 0x40001040u,
                              thread_at,    thread_state, thread_regs, kMemBase + 0x100,
                              thread_vm_env};
    if (setjmp(g_reboot) == 0) gdb_stub(&target);
    // Every character sent is bounded by what came in: at most 5 tries of a reply per packet.
    if (g_out > 5 * (GDB_REPLY_MAX + 8) * (size + 1)) abort();
    return 0;
}
