// libFuzzer target: any 512 bytes as the NV sector; every read of a record gives a whole record
// of the asked length and key or nothing, and a write appends one that reads back, or fails
// without touching the sector.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ruda/arm/crash/panic.h"
#include "ruda/omap/3.2/flcustom/mdoc.h"
#include "ruda/port/nv/nv_cfg.h"

namespace {

constexpr u32 kEnd = 0x40000u;
u8 g_sector[kNvSector];
bool g_written;

struct Request {
    alignas(4) u8 bytes[256] = {};
    NvItem* item() { return reinterpret_cast<NvItem*>(bytes); }
};

} // namespace

u32 mdoc_read_page(u32 address, void* buffer) {
    if (address != kEnd - kNvSector) abort();
    memcpy(buffer, g_sector, kNvSector);
    return 0;
}

// The NAND's programming: bits can only be cleared until the page is erased.
u32 mdoc_write_page(u32 address, const void* buffer) {
    if (address != kEnd - kNvSector) abort();
    const u8* b = static_cast<const u8*>(buffer);
    for (u32 i = 0; i < kNvSector; i++)
        g_sector[i] &= b[i];
    g_written = true;
    return 0;
}

u32 mdoc_delete_page(u32 address) {
    if (address != kEnd - kNvSector) abort();
    memset(g_sector, 0xFF, kNvSector);
    g_written = true;
    return 0;
}

void panic(const char*, int, const char*, ...) {
    abort();
}

extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}

// Input: the asked own length and 8 key bytes, then the end of the sector (records lie at its
// top; what the input does not give is zero).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 9 || size > kNvSector + 9) return 0;
    memset(g_sector, 0, kNvSector);
    memcpy(g_sector + kNvSector - (size - 9), data + 9, size - 9);
    u32 length = 13 + data[0] % 243;
    nv_cfg_select(kEnd);
    Request want;
    want.item()->length = length;
    memcpy(want.item()->key, data + 1, 8);
    Request got = want;
    if (nv_cfg_read(got.item())) {
        if (got.item()->length != length || strncmp(got.item()->key, want.item()->key, 8) != 0)
            abort();
    }
    Request rec = want;
    for (u32 i = 20; i < length; i++)
        rec.bytes[i] = u8(i * 13);
    u8 before[kNvSector];
    memcpy(before, g_sector, kNvSector);
    g_written = false;
    if (nv_cfg_write(rec.item())) {
        Request back = want;
        if (!nv_cfg_read(back.item()) || memcmp(back.bytes + 12, rec.bytes + 12, length - 12) != 0)
            abort();
    } else if (g_written || memcmp(before, g_sector, kNvSector) != 0) {
        abort();
    }
    return 0;
}
