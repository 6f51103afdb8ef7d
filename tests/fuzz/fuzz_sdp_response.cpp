// SDP replies as the client reads them: the data element tree is checked as a whole, and once
// it passes every walk over it (records, attribute pairs, UUIDs, identifier lists) stays inside
// the bytes.
#include <cstddef>
#include <cstdint>

#include "kits/btstack/sdp/sdp_data.h"

namespace {

const u8* g_start;
const u8* g_end;

void inside(const u8* p, u32 n) {
    if (p < g_start || p + n > g_end) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x10000) return 0;
    g_start = data;
    g_end = data + size;
    u32 n = u32(size);
    sdp::IdRange ids[32];
    u32 count = 0, used = 0;
    if (sdp::id_list_read(data, n, ids, 32, &count, &used)) {
        if (used > n || count == 0 || count > 32) __builtin_trap();
        for (u32 i = 0; i < count; i++)
            if (ids[i].first > ids[i].last) __builtin_trap();
    }
    if (!sdp::element_valid(data, n, 8, &used)) return 0;
    if (used > n) __builtin_trap();
    sdp::Element outer;
    if (!sdp::element_read(data, n, &outer)) __builtin_trap(); // valid, so readable
    inside(outer.value, outer.length);
    u8 uuid[16];
    sdp::uuid_from16(0x1101, uuid);
    (void)sdp::tree_has_uuid(data, n, uuid);
    if (outer.type != sdp::SEQ) return 0;
    for (u32 at = 0; at < outer.length;) {
        sdp::Element rec;
        if (!sdp::element_read(outer.value + at, outer.length - at, &rec)) __builtin_trap();
        inside(rec.value, rec.length);
        if (rec.type == sdp::SEQ) {
            u32 off = 0;
            sdp::Attribute a;
            while (sdp::attribute_next(rec.value, rec.length, &off, &a)) {
                inside(a.element, a.size);
                if (off > rec.length) __builtin_trap();
            }
        }
        at += rec.header + rec.length;
    }
    return 0;
}
