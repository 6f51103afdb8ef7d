// libFuzzer target: any bytes as the loader's boot file in its gzip form, read in clusters of
// 512 bytes into a small boot buffer. An image is accepted only when zlib's own gzip reader
// gives the same bytes from the member, and never past the buffer's room.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "images/loader/boot_image.h"

namespace {

constexpr u32 kRoom = 8192, kCluster = 512;

// zlib's gzip reader over the whole member: the output when it ends with a sound trailer.
bool reference(const uint8_t* data, size_t size, u8* out, u32 room, u32* length) {
    z_stream zs = {};
    if (inflateInit2(&zs, 16 + 15) != Z_OK) return false;
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = uInt(size);
    zs.next_out = out;
    zs.avail_out = room;
    int r = inflate(&zs, Z_FINISH);
    *length = u32(zs.total_out);
    inflateEnd(&zs);
    return r == Z_STREAM_END;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    u32 first = size < kCluster ? u32(size) : kCluster;
    u32 header = 0;
    if (gzipHeaderLength(data, first, &header) != kGzipHeaderOk) return 0;
    if (header > first) abort();
    static u8 out[kRoom];
    BootInflate inf{};
    if (bootInflateStart(&inf, out, kRoom) != Z_OK) return 0;
    s32 state = bootInflateFeed(&inf, data + header, first - header);
    for (size_t at = first; state == kInflateMore && at < size; at += kCluster)
        state = bootInflateFeed(&inf, data + at, u32(size - at < kCluster ? size - at : kCluster));
    state = bootInflateAtEnd(&inf);
    u32 length = bootInflateOutput(&inf);
    bootInflateEnd(&inf);
    if (length > kRoom) abort();
    if (state != kInflateDone) return 0;
    // The reserved flag bits are refused by the header check, which zlib does too; FHCRC's value
    // zlib checks and the loader skips, so a member with a wrong header CRC is left out.
    if (data[3] & 2) return 0;
    static u8 want[kRoom + 1];
    u32 want_length = 0;
    if (!reference(data, size, want, kRoom + 1, &want_length)) abort();
    if (want_length != length || memcmp(want, out, length) != 0) abort();
    return 0;
}
