#include "ruda/omap/usb/usbdbg.h"

#include <string.h>

#include "ruda/arm/regs.h"
#include "ruda/omap/board/clock_regs.h"
#include "ruda/omap/board/devregs.h"
#include "ruda/omap/tick/tick.h"
#include "ruda/omap/usb/usb_desc.h"
#include "ruda/omap/usb/usb_ep0.h"
#include "ruda/omap/usb/usb_hw.h"

bool usbdbg_function_enabled;

namespace {

constexpr u32 kIn = 8, kOut = 9, kNotify = 15;
constexpr u32 kOutMax = 63;
constexpr u32 kChunks = 4;

struct Chunk {
    Chunk* next;
    u32 length; // unread bytes
    u32 offset; // read position
    u8 data[64];
};

struct DebugDevice {
    Chunk chunks[kChunks];
    Chunk* free_list[kChunks];
    u32 free_count;
    Chunk* head;
    Chunk* tail;
    u32 queued;
    u8 out[kOutMax];
    u32 out_count;
    UsbEp0 ep0;
    bool configured, line_changed, host_open, open;
    u32 devstat;
};

DebugDevice g;

void busy_wait(u64 ticks) {
    u64 until = ticks_now() + ticks;
    while (ticks_now() < until) {
    }
}

void standard(UsbEp0* e, const UsbSetup& s) {
    switch (s.request) {
    case 6: // GET_DESCRIPTOR
        switch (s.value >> 8) {
        case 1:
            ep0_send(e, usbdbg_device_desc, s.length, 18);
            return;
        case 2:
            ep0_send(e, usbdbg_config_desc, s.length, USB_DBG_CONFIG_TOTAL);
            return;
        case 3:
            ep0_send_string(e, s);
            return;
        }
        break;
    case 9: // SET_CONFIGURATION
        if (s.value == 1 && (usb_rd(USB_DEVSTAT) & USB_DEVSTAT_ADD))
            usb_wr(USB_SYSCON2, USB_SYSCON2_DEV_CFG);
        else if (s.value != 1)
            usb_wr(USB_SYSCON2, USB_SYSCON2_CLR_CFG);
        ep0_status_in(e);
        g.configured = true;
        return;
    case 1: // CLEAR_FEATURE
        if (s.value == 0 && (s.index & 0x80) == 0) usb_ep_rx_reset(s.index & 0xF);
        ep0_status_in(e);
        return;
    case 3:  // SET_FEATURE
    case 11: // SET_INTERFACE
        ep0_status_in(e);
        return;
    }
    ep0_stall(e);
}

void klass(UsbEp0* e, const UsbSetup& s) {
    if (ep0_line_coding(e, s)) return;
    switch (s.request) {
    case 0x22:
        g.host_open = s.value & 1;
        g.line_changed = true;
        ep0_status_in(e);
        return;
    case 0x23:
        ep0_status_in(e);
        return;
    }
    ep0_stall(e);
}

const UsbEp0Ops kOps = {standard, klass, nullptr, nullptr, nullptr};

void give_chunk(Chunk* c) {
    if (g.free_count < kChunks) g.free_list[g.free_count++] = c;
}

void receive() {
    s32 packet = usb_rx_select(kOut);
    if (packet < 0) return;
    u32 count = u32(packet);
    Chunk* c = nullptr;
    if (g.tail && 64 - g.tail->offset - g.tail->length >= count)
        c = g.tail;
    else if (g.free_count)
        c = g.free_list[--g.free_count];
    if (c) {
        usb_fifo_read(c->data + c->offset + (c == g.tail ? c->length : 0), count);
        if (c != g.tail) {
            c->next = nullptr;
            c->length = 0;
            if (g.tail)
                g.tail->next = c;
            else
                g.head = c;
            g.tail = c;
        }
        c->length += count;
        g.queued += count;
    } else {
        usb_fifo_read(nullptr, count); // no room: the packet is lost
    }
    usb_rx_release();
}

// In-events of endpoints 8 and 15 only need their acknowledgement.
void sent(u32 ep) {
    usb_select(ep, true);
    usb_wr(USB_IRQ_SRC, USB_IRQ_EPN_TX);
    usb_deselect();
}

// Waits up to 250 ms for the endpoint's previous packet to be taken; false when it was not (a
// host that stops reading must not hold a crash dump forever).
bool wait_idle(u32 ep) {
    u64 until = ticks_now() + 250 * TICKS_PER_MS;
    for (;;) {
        usb_select(ep, true);
        bool busy = usb_rd(USB_STAT_FLG) & USB_STAT_FIFO_EN;
        usb_deselect();
        if (!busy) return true;
        if (ticks_now() > until) return false;
        usbdbg_poll(1, 0);
    }
}

void send_packet(u32 ep, const u8* data, u32 count) {
    if (!wait_idle(ep)) {
        usb_select(ep, true);
        usb_ctrl(USB_CTRL_CLR_EP); // the host does not take it: dropped
        usb_deselect();
    }
    usb_select(ep, true);
    usb_fifo_write(data, count);
    usb_ctrl(USB_CTRL_FIFO_EN);
    usb_deselect();
}

void serial_state() {
    g.line_changed = false;
    u8 n[10] = {0xA1, 0x20, 0, 0, 0, 0, 2, 0, u8(g.host_open ? 2 : 0), 0};
    send_packet(kNotify, n, sizeof n);
}

void state_change() {
    u32 now = usb_rd(USB_DEVSTAT);
    if ((now & USB_DEVSTAT_USB_RESET) || ((now ^ g.devstat) & USB_DEVSTAT_DEF)) {
        busy_wait(100 * TICKS_PER_MS);
        usb_wr(USB_IRQ_EN, 0x3F);
        usb_ep_rx_reset(kOut);
        g.configured = false;
        g.ep0.state = EP0_IDLE;
    }
    g.devstat = now;
    usb_wr(USB_IRQ_SRC, USB_IRQ_DS_CHG);
}

// One pass over the event sources; true when data arrived.
bool pass() {
    u32 before = g.queued;
    u32 src = usb_rd(USB_IRQ_SRC);
    if (src & USB_IRQ_DS_CHG) state_change();
    if (src & USB_IRQ_EP0_RX) ep0_out_event(&g.ep0);
    if (src & USB_IRQ_EP0_TX) ep0_in_event(&g.ep0);
    for (u32 guard = 0; guard < 8; guard++) {
        u32 st = usb_rd(USB_EPN_STAT);
        if (!(st & 0x8080)) break;
        if (st & 0x8000) {
            u32 ep = (st >> 8) & 0xF;
            if (ep == kOut)
                receive();
            else
                usb_ep_rx_reset(ep), sent(ep);
        }
        if (st & 0x80) sent(st & 0xF);
    }
    if (src & USB_IRQ_SETUP) ep0_setup(&g.ep0); // last: earlier events belong to the old request
    if (g.line_changed) serial_state();
    return g.queued != before;
}

} // namespace

u32 usbdbg_read_list(u8* buffer, u32 count) {
    u32 got = 0;
    while (got < count && g.head) {
        Chunk* c = g.head;
        u32 n = c->length < count - got ? c->length : count - got;
        memcpy(buffer + got, c->data + c->offset, n);
        got += n;
        c->offset += n;
        c->length -= n;
        g.queued -= n;
        if (c->length == 0) {
            g.head = c->next;
            if (!g.head) g.tail = nullptr;
            c->offset = 0;
            give_chunk(c);
        }
    }
    return got;
}

void usbdbg_flush() {
    if (!g.out_count) return;
    send_packet(kIn, g.out, g.out_count);
    g.out_count = 0;
    pass();
}

void usbdbg_init() {
    u32 clocks = dev_base(DEV_CLOCKS) + CLK_PERIPHERAL_ENABLE;
    if (!(reg_read16(clocks) & CLK_USB_ENABLE)) {
        reg_write16(clocks, u16(reg_read16(clocks) | CLK_USB_ENABLE));
        busy_wait(10 * TICKS_PER_MS);
    }
    usb_wr(USB_SYSCON1, usb_rd(USB_SYSCON1) | USB_SYSCON1_XCVR);
    if (usb_rd(USB_SYSCON1) & USB_SYSCON1_PULLUP) {
        usb_wr(USB_SYSCON1, usb_rd(USB_SYSCON1) & ~USB_SYSCON1_PULLUP);
        busy_wait(TICKS_PER_SECOND); // the host sees a disconnect
    }
    memset(&g, 0, sizeof g);
    for (u32 i = 0; i < kChunks; i++)
        give_chunk(&g.chunks[i]);
    g.ep0.ops = &kOps;
    usb_ep_clear_all();
    usb_ep_configure(0, false, usb_ep_config_word(0, USB_SIZE_8, false));
    usb_ep_configure(kIn, true, usb_ep_config_word(16, USB_SIZE_64, false));
    usb_ep_configure(kOut, false, usb_ep_config_word(80, USB_SIZE_64, true));
    usb_ep_rx_reset(kOut);
    usb_ep_configure(kNotify, true, usb_ep_config_word(208, USB_SIZE_16, false));
    usbdbg_descriptors_start();
    usb_wr(USB_IRQ_EN, 0x3F);
    usb_wr(USB_SYSCON1, usb_rd(USB_SYSCON1) | USB_SYSCON1_PULLUP | USB_SYSCON1_CFG_LOCK);
    g.devstat = usb_rd(USB_DEVSTAT);
    g.open = true;
}

void usbdbg_poll(u32 mode, u64 limit_ticks) {
    u64 until = ticks_now() + limit_ticks;
    for (;;) {
        bool arrived = pass();
        if (mode == 1) return;
        if (mode == 2 && (arrived || g.queued)) return;
        if (limit_ticks && ticks_now() >= until) return;
    }
}

u32 usbdbg_write(const u8* bytes, u32 count) {
    if (!g.host_open) return 0;
    while (count) {
        u32 n = kOutMax - g.out_count < count ? kOutMax - g.out_count : count;
        memcpy(g.out + g.out_count, bytes, n);
        g.out_count += n;
        bytes += n;
        count -= n;
        if (g.out_count == kOutMax) usbdbg_flush();
    }
    return 1;
}

u32 usbdbg_read(u8* buffer, u32 count) {
    usbdbg_flush();
    u32 got = 0;
    while (got < count) {
        got += usbdbg_read_list(buffer + got, count - got);
        if (got < count) usbdbg_poll(2, 50 * TICKS_PER_MS);
    }
    return 1;
}

u32 usbdbg_poll_char(u8* buffer) {
    usbdbg_flush();
    usbdbg_poll(1, 0);
    return usbdbg_read_list(buffer, 1);
}

bool usbdbg_host_open() {
    return g.host_open;
}

bool usbdbg_configured() {
    return g.configured;
}
