// The BCSP receiver from the serial line: SLIP deframing, header checksum, length and CRC
// checks, link establishment and the reliable window; HCI events from what it delivers, with
// inquiry results and remote names.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kits/btstack/bcsp_link.h"
#include "kits/btstack/hci.h"

namespace {

bcsp::Link g_link;
size_t g_written;

void on_write(void*, const u8*, u32 n) {
    g_written += n;
}

void on_deliver(void*, u8 channel, bool, const u8* p, u32 n) {
    if (channel > 15) __builtin_trap();
    hci::Event e;
    if (hci::event_decode(p, n, &e) && e.ret_length && e.ret + e.ret_length > p + n)
        __builtin_trap(); // return parameters beyond the packet
    if (hci::event_decode(p, n, &e)) {
        u32 count = hci::inquiry_result_count(e);
        if (count && 3 + count * hci::INQUIRY_RESPONSE_BYTES != n) __builtin_trap();
        for (u32 i = 0; i < count; i++) {
            hci::InquiryResponse r;
            hci::inquiry_result_get(e, i, &r);
            if (r.cod > 0xFFFFFF) __builtin_trap();
        }
        hci::RemoteName name;
        if (hci::remote_name_decode(e, &name) && strlen(name.name) > hci::NAME_BYTES)
            __builtin_trap();
    }
    hci::Command c;
    if (hci::command_decode(p, n, &c) && c.params + c.length > p + n) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bcsp::link_init(&g_link, {on_write, on_deliver, nullptr}, nullptr, true, 1000);
    // The link comes up first, so that reliable and unreliable packets of the input are taken.
    u8 frame[64];
    bcsp::Header h{0, 0, true, false, bcsp::CH_LINK, 4};
    u32 n = bcsp::frame_encode(h, bcsp::MSG_SYNC_RESP, frame, sizeof frame);
    bcsp::link_input(&g_link, frame, n, 1000);
    n = bcsp::frame_encode(h, bcsp::MSG_CONF_RESP, frame, sizeof frame);
    bcsp::link_input(&g_link, frame, n, 1000);
    u64 now = 2000;
    for (size_t at = 0; at < size;) {
        size_t chunk = 1 + data[at] % 64;
        if (chunk > size - at) chunk = size - at;
        bcsp::link_input(&g_link, data + at, u32(chunk), now);
        now += 100000;
        bcsp::link_poll(&g_link, now);
        at += chunk;
    }
    if (g_link.unacked > bcsp::WINDOW || g_link.queued > bcsp::QUEUE) __builtin_trap();
    return 0;
}
