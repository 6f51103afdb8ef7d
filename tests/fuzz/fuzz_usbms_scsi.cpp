// libFuzzer target: the SCSI commands after a mass-storage command block, run by the
// mass-storage thread against a small card in memory. The first input byte sets the scene (bit 0
// a card in the slot, bit 1 the host withheld it, bit 2 the local side changed it, bit 3 sense
// left from the last command), the next 31 bytes are the command block, the rest is the data the
// host sends. Checks: a block that is not a command stalls both endpoints and sends no
// status; nothing moves beyond the host's length or the buffer, the status block's
// residue fits the host's length, a passed READ answers the card's own sectors and a passed
// WRITE leaves the host's data on the card.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ruda/arm/sync/sem.h"
#include "ruda/omap/usb/usb.h"
#include "ruda/omap/usb/usb_hw.h"
#include "ruda/omap/usb/storage/usbms.h"
#include "ruda/port/block/block.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/sd/sd.h"

UsbMs usbms;
UsbDriver usb_drv;

namespace {

constexpr u32 kSectors = 64;
std::vector<u8> g_card(kSectors * 512);
bool g_present;
u32 g_waits;

ErrorCode card_read(BlockDevice*, u32 sector, void* out) {
    if (sector >= kSectors) abort(); // the command layer checks the range first
    memcpy(out, g_card.data() + sector * 512, 512);
    return 0;
}
ErrorCode card_write(BlockDevice*, u32 sector, const void* in) {
    if (sector >= kSectors) abort();
    memcpy(g_card.data() + sector * 512, in, 512);
    return 0;
}
u32 card_count(BlockDevice*) {
    return kSectors;
}
u32 card_size(BlockDevice*) {
    return 512;
}
u32 card_id(BlockDevice*) {
    return 7;
}
BlockDevice g_device = {card_read, card_write, nullptr, nullptr, card_count, card_size, card_id};

u32 be32(const u8* p) {
    return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | p[3];
}
u32 le32(const u8* p) {
    return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24;
}

} // namespace

// The neighbours of the mass-storage thread: one command per run, then the wait is interrupted.
u32 sem_wait(Semaphore*) {
    return g_waits++ ? ERR_INTERRUPTED : 0;
}
void sem_signal(Semaphore*) {}
void usb_ctl_lock() {}
void usb_ctl_unlock() {}
bool g_in_halted, g_out_halted;
void usb_ep_halt_set(u32 ep, bool in) {
    if (ep == USBMS_IN && in)
        g_in_halted = true;
    else if (ep == USBMS_OUT && !in)
        g_out_halted = true;
    else
        abort();
}
BlockDevice* sd_block_device() {
    return g_present ? &g_device : nullptr;
}
void usbms_take_from_local() {}
void usbms_hand_back() {
    usbms.held = nullptr;
}
void usbms_release_start() {}
void usbms_release_stop() {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    for (u32 i = 0; i < g_card.size(); i++)
        g_card[i] = u8(i * 13 + i / 512);
    const std::vector<u8> before = g_card;
    usbms = UsbMs{};
    g_waits = 0;
    g_present = data[0] & 1;
    usbms.withheld = data[0] >> 1 & 1;
    usbms.local_change = data[0] >> 2 & 1;
    if (data[0] & 8) usbms.sense_key = 5, usbms.asc = 0x24;
    size_t n = size - 1 < 31 ? size - 1 : 31;
    memcpy(usbms.cbw, data + 1, n);
    usbms.cbw_length = u32(n);
    const u8* host = data + 1 + n;
    size_t host_bytes = size - 1 - n;
    UsbmsCbw c = {};
    bool valid = usbms_cbw_parse(usbms.cbw, usbms.cbw_length, &c);
    bool from_host = valid && c.length && !(c.flags & 0x80);
    if (valid && c.length > 1 << 20) return 0; // a host buffer the test will not make
    // As the transport does: data from the host lands in a buffer of the host's length.
    if (from_host) {
        usbms.data = static_cast<u8*>(emalloc_nogc(c.length));
        usbms.data_length = c.length;
        for (u32 i = 0; i < c.length; i++)
            usbms.data[i] = i < host_bytes ? host[i] : u8(i);
    }
    std::vector<u8> sent(usbms.data, usbms.data + (from_host ? c.length : 0));
    usbms.state = USBMS_READY;
    g_in_halted = g_out_halted = false;
    usbms_thread(0);
    // Not a command block: no status, both endpoints halted until the reset recovery, and only
    // a valid block may halt the bulk-out endpoint.
    if (!valid) {
        if (usbms.state != USBMS_WAIT_COMMAND || !usbms.reset_needed || !g_in_halted ||
            !g_out_halted || usbms.data)
            abort();
        return 0;
    }
    if (g_out_halted) abort();
    if (usbms.state != USBMS_SENDING && usbms.state != USBMS_STATUS) abort();
    u32 residue = le32(usbms.csw + 8);
    u8 status = usbms.csw[12];
    if (valid && residue > c.length) abort();
    if (usbms.state == USBMS_SENDING) {
        if (!valid || !(c.flags & 0x80) || usbms.answer > c.length ||
            usbms.answer > usbms.data_length)
            abort();
        if (status == USBMS_PASSED && c.cb[0] == 0x28 && usbms.answer) {
            u32 first = be32(c.cb + 2);
            if (memcmp(usbms.data, before.data() + size_t(first) * 512, usbms.answer)) abort();
        }
    }
    if (status == USBMS_PASSED && valid && c.cb[0] == 0x2A && from_host) {
        u32 first = be32(c.cb + 2), count = u32(c.cb[7]) << 8 | c.cb[8];
        u32 moved = c.length - residue;
        if (moved != count * 512 ||
            memcmp(g_card.data() + size_t(first) * 512, sent.data(), moved))
            abort();
    }
    if (usbms.data) efree(usbms.data);
    usbms.data = nullptr;
    return 0;
}

// A pointer above 4 GB stored in a word: a fault of the code under test.
extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}
