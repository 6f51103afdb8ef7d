#include "ruda/arm/crash/crash_page.h"

#include <zlib.h>

#include "ruda/port/print/print.h"

namespace {

constexpr u32 kMagicHeader = 0x72667348u; // "Hsfr"
constexpr u16 kRegularFileFlags = 0x0B;
constexpr u32 kNameAt = 0x24;

void put32(u8* p, u32 at, u32 v) {
    for (u32 i = 0; i < 4; i++)
        p[at + i] = u8(v >> (8 * i));
}

void put16(u8* p, u32 at, u16 v) {
    p[at] = u8(v);
    p[at + 1] = u8(v >> 8);
}

} // namespace

u32 crash_page_fill(u8* page, u32 next_id, u32 seconds, const char* text, u32 length) {
    char name[32];
    int n = ksnprintf(name, sizeof name, "CRASH_INFO.%ud.txt", seconds);
    u32 name_length = n > 0 ? u32(n) : 0;
    if (name_length >= sizeof name) name_length = sizeof name - 1;
    u32 capacity = 4060 - 2 * name_length;
    u32 stored = length < capacity ? length : capacity;

    for (u32 i = 0; i < CRASH_PAGE_SIZE; i++)
        page[i] = 0;
    put32(page, 0x00, kMagicHeader);
    put32(page, 0x04, next_id);
    put32(page, 0x08, capacity);
    put32(page, 0x18, stored);
    put32(page, 0x1C, seconds);
    put16(page, 0x20, kRegularFileFlags);
    put16(page, 0x22, u16(name_length));
    for (u32 i = 0; i < name_length; i++)
        put16(page, kNameAt + 2 * i, u8(name[i]));
    u8* data = page + kNameAt + 2 * name_length;
    for (u32 i = 0; i < stored; i++)
        data[i] = u8(text[i]);
    put32(page, 0x0C, u32(crc32(0, page, CRASH_PAGE_SIZE)));
    return stored;
}
