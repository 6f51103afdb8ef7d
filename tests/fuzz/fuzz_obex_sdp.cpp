// A peer's SDP record as the outgoing Object Push connect reads it for its RFCOMM channel: any
// bytes give a channel of 1 to 30 or none, never a read past them. Then the handset's own
// records, written for a channel taken from the input, parse back as whole element trees that
// name that channel.
#include <cstddef>
#include <cstdint>

#include "bluetooth/obex/obex_rfcomm.h"
#include "kits/btstack/sdp/sdp_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x10000) return 0;
    u8 channel = obex_sdp_channel(data, u32(size));
    if (channel > 30) __builtin_trap();
    if (size < 2) return 0;
    static const u32 kClasses[] = {1, 2, 8};
    u8 record[160];
    u8 wanted = u8(data[0] % 30 + 1);
    u32 n = obex_rfcomm_record(kClasses[data[1] % 3], wanted, data + 2,
                               size - 2 < 40 ? u32(size - 2) : 40, record, sizeof record);
    if (!n) return 0; // too many extra bytes for the buffer
    u32 used = 0;
    if (!sdp::element_valid(record, n, 8, &used) || used != n) __builtin_trap();
    if (obex_sdp_channel(record, n) != wanted) __builtin_trap();
    return 0;
}
