// libFuzzer target: the card's initialisation against a host layer that answers with the input's
// replies (whether the card takes ACMD41 or only CMD1, its OCR, the CID, the CSD, the SCR), then
// reads and writes of the input's sector numbers and counts (single sectors and multi-block runs,
// the bounce buffer's room for runs also from the input). Checks: the initialisation ends (no
// endless polling), the transfers the host layer sees cover exactly the sectors asked for, in
// order and each once (no byte address that wrapped round, no run longer than the host allows),
// and a request that reaches the card's size is refused before anything moves.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/sd/sd.h"

SdCard sd_card;

namespace {

const uint8_t* g_in;
size_t g_left;
u64 g_ticks;
u32 g_next_address; // where the next transfer of the request must start
u32 g_moved;        // sectors moved for the request
u32 g_limit;        // the longest run the host takes
bool g_bad;

u8 next() {
    if (!g_left) return 0;
    g_left--;
    return *g_in++;
}

// A reply of n bytes after the index byte, as the host layer gives it.
ErrorCode reply(u32 index, u8* r, u32 n) {
    u8 status = next();
    if (status & 0x80) return kSdTimeout;
    r[0] = u8(index);
    for (u32 i = 1; i <= n; i++)
        r[i] = next();
    r[n + 1] = 0xFF;
    return 0;
}

} // namespace

ErrorCode sdhost_init(SdHost*, u32, u32) {
    return next() == 0xEE ? kSdError : 0;
}
void sdhost_release(SdHost*) {}
u32 sdhost_setclock(SdHost*, u32 hz) {
    return hz < 400000 ? 0 : hz;
}
ErrorCode sdhost_cmd_noresp(SdHost*, u32, u32) {
    return 0;
}
ErrorCode sdhost_cmd(SdHost*, u32 index, u32, u8* r) {
    return reply(index, r, 4);
}
ErrorCode sdhost_cmd_busy(SdHost*, u32 index, u32, u8* r) {
    return reply(index, r, 4);
}
ErrorCode sdhost_cmd_r3(SdHost*, u32 index, u32, u8* r) {
    return reply(index, r, 4);
}
ErrorCode sdhost_cmd_r6(SdHost*, u32 index, u32, u8* r) {
    return reply(index, r, 4);
}
ErrorCode sdhost_cmd_long(SdHost*, u32 index, u32, u8* r) {
    return reply(index, r, 16);
}
ErrorCode sdhost_cmd_read(SdHost*, u32, u32 count, u8* buffer) {
    for (u32 i = 0; i < count; i++)
        buffer[i] = next();
    return 0;
}
ErrorCode sdhost_dmabuf(SdHost*, s32) {
    g_limit = 8; // one page
    return 0;
}
ErrorCode sdhost_dmabuf_run(SdHost*, u32 count) {
    if (next() & 1) return kSdError;
    g_limit = count;
    return 0;
}
u32 sdhost_run_limit(const SdHost*) {
    return g_limit;
}

namespace {
ErrorCode moved(u32 address, u32 count, bool run) {
    if (address != g_next_address || !count || count > g_limit || (run && count < 2)) g_bad = true;
    if (next() == 0xE7) return kSdCrc; // a failed transfer, tried again
    g_next_address = address + count * 512;
    g_moved += count;
    return 0;
}
} // namespace

ErrorCode sdhost_read_blocks(SdHost*, u32 address, void* buffer) {
    memset(buffer, 0xA5, 512);
    return moved(address, 1, false);
}
ErrorCode sdhost_write_blocks(SdHost*, u32 address, const void*) {
    return moved(address, 1, false);
}
ErrorCode sdhost_read_run(SdHost*, u32 address, u32 count, void* buffer) {
    memset(buffer, 0xA5, count * 512);
    return moved(address, count, true);
}
ErrorCode sdhost_write_run(SdHost*, u32 address, u32 count, const void*) {
    return moved(address, count, true);
}
void deviceActivity(Device*, s32) {}
u64 ticks_now() {
    return g_ticks += 6500;
}
u32 sleep_ticks(u64 t) {
    g_ticks += t;
    return 0;
}
[[noreturn]] void panic(const char*, int, const char*, ...) {
    abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_in = data;
    g_left = size;
    memset(&sd_card, 0, sizeof sd_card);
    SdCard* c = &sd_card;
    u64 start = g_ticks;
    ErrorCode e = sd_card_init(c);
    // Every wait for the card is bounded by its one-second deadline (and a few polls past it).
    if (g_ticks - start > 4 * 6500000ull) abort();
    if (e) return 0;
    static u8 buffer[80 * 512];
    while (g_left >= 5) {
        u8 how = next();
        u32 sector = u32(next()) << 24 | u32(next()) << 16 | u32(next()) << 8 | next();
        u32 count = 1 + (how >> 1) % 80;
        g_next_address = sector * 512;
        g_moved = 0;
        g_bad = false;
        e = (how & 1) ? sd_write(c, sector, count, buffer) : sd_read(c, sector, count, buffer);
        bool in_range = u64(sector) + count <= c->sector_count;
        if (g_bad || (!in_range && (!e || g_moved))) abort();
        if (!e && g_moved != count) abort();
        if (g_moved > count) abort();
    }
    return 0;
}
