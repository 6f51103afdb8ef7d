// libFuzzer target: any bytes as the compressed stream of one page of the paged region. The
// pager's inflate must accept exactly the streams that fill the whole page and end at the end of
// their range, and then give the bytes an independent inflate gives.
#include <sys/mman.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ruda/arm/paging/vmipaging.h"

namespace {

// The reference: the stream whole, its inflated length and whether it ended exactly at the end.
bool reference(const uint8_t* data, size_t size, u8* out, size_t room, size_t* length) {
    z_stream zs = {};
    if (inflateInit(&zs) != Z_OK) return false;
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = uInt(size);
    static u8 spill[8192];
    zs.next_out = out;
    zs.avail_out = uInt(room);
    int r;
    for (;;) {
        r = inflate(&zs, Z_NO_FLUSH);
        if (r != Z_OK) break;
        if (zs.avail_out == 0) { // count what does not fit, to see that it is too long
            zs.next_out = spill;
            zs.avail_out = sizeof spill;
        }
    }
    *length = zs.total_out;
    bool ended = r == Z_STREAM_END && zs.avail_in == 0;
    inflateEnd(&zs);
    return ended;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CzStream s;
    static bool ready;
    if (!ready) {
        s.page_size = 4096;
        if (inflateInit(&s.zs) != Z_OK) __builtin_trap();
        ready = true;
    }
    static u8* page = static_cast<u8*>(
        mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0));
    static u8 expect[4096];
    if (page == MAP_FAILED) __builtin_trap();
    s.zs.next_in = const_cast<Bytef*>(data);
    s.zs.avail_in = uInt(size);
    int r = cz_inflate_page(&s, u32(uintptr_t(page)));
    size_t length = 0;
    bool whole = reference(data, size, expect, sizeof expect, &length) && length == 4096;
    if ((r == 0) != whole) __builtin_trap();
    if (r == 0 && memcmp(page, expect, 4096) != 0) __builtin_trap();
    return 0;
}
