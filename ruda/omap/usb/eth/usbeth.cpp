// The USB Ethernet function: addresses from "NETADDR" or the die identification, the link's
// start and stop on the function thread with the DHCP server, the link thread with the
// notifications, frames from endpoint 2 into netbufs for the IP stack and frames from the stack
// as transfers on endpoint 1.
#include "ruda/omap/usb/eth/usbeth.h"

#include <cstring>

#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/ip/ip.h"
#include "ruda/omap/3.2/crvl/crvl_board.h"
#include "ruda/omap/usb/usb.h"
#include "ruda/omap/usb/usb_hw.h"
#include "ruda/port/nv/nv_cfg.h"
#include "ruda/port/print/print.h"
#include "ruda/port/time/timer.h"

UsbEth usb_eth;

namespace {

constexpr u32 kNvRecord = 32, kNvValue = 26;
constexpr u32 kNotifyEndpoint = 5, kDataEndpoint = 1;

u8 g_own_mac[6];

void wake_function() {
    if (usb_drv.function_sem) sem_signal(usb_drv.function_sem);
}

// "NETADDR" as the NV store's natives keep a named value: a 32-byte record, the key's text in a
// 14-byte area, six value bytes after it.
bool read_netaddr(u8 value[6]) {
    alignas(4) u8 record[kNvRecord];
    memset(record, 0xFF, sizeof record);
    auto* item = reinterpret_cast<NvItem*>(record);
    item->length = kNvRecord;
    memcpy(item->key, "NETADDR", 8);
    if (!nv_read_hook || !nv_read_hook(item)) return false;
    memcpy(value, record + kNvValue, 6);
    return true;
}

u32 prefix_mask(u32 bits) {
    return bits == 0 ? 0 : bits >= 32 ? 0xFFFFFFFFu : ~0u << (32 - bits);
}

void notify() {
    u8 alt = usb_eth.data_alt;
    const u8 connection[8] = {0xA1, 0x00, alt, 0, 1, 0, 0, 0};
    u32 rate = alt == 1 ? USBETH_BIT_RATE : 0;
    u8 speed[16] = {0xA1, 0x2A, 0, 0, 1, 0, 8, 0};
    for (u32 i = 0; i < 4; i++)
        speed[8 + i] = speed[12 + i] = u8(rate >> (8 * i));
    if (UsbTransfer* t = usb_transfer_new(connection, sizeof connection))
        usb_txq_append(&usb_txq[kNotifyEndpoint], t);
    if (UsbTransfer* t = usb_transfer_new(speed, sizeof speed))
        usb_txq_append(&usb_txq[kNotifyEndpoint], t);
}

u32 link_thread(u32) {
    EtherIf& e = usb_eth.ifc;
    if (!e.up) {
        ip_set_route_usb();
        e.base.link_word = 1;
        netif_start(&e.base);
        notify();
        e.up = 1;
    }
    usb_eth.link_done = 1;
    return 0;
}

// Under the Ethernet lock: a link thread when none runs (one that has ended is joined first).
void start_link_locked() {
    if (usb_eth.link_thread && usb_eth.link_done) {
        KernelThread* t = usb_eth.link_thread;
        usb_eth.link_thread = nullptr;
        lock_release(&usb_eth.lock);
        thr_join(t);
        lock_acquire(&usb_eth.lock);
    }
    if (usb_eth.link_thread) return;
    KernelThread* t = thr_create(nullptr, link_thread, 0);
    if (is_error_ptr(t)) return;
    thr_joinable(t);
    usb_eth.link_done = 0;
    usb_eth.link_thread = t;
    thr_set_priority(t, USBETH_LINK_PRIORITY);
}

u32 noop(EtherIf*) {
    return 0;
}

u32 send_op(EtherIf* ifc, Netbuf* b) {
    return usbeth_output(ifc, b);
}

// The interface's open and close operations: the stack wants the link, or lets it go.
u32 open_op(u32) {
    usbeth_link_on_hook(&usb_eth.ifc);
    return 1;
}

u32 close_op(u32) {
    usbeth_link_off_hook(&usb_eth.ifc);
    return 1;
}

// The receive filter's list: kept, as the function passes every frame of the host on.
void multicast_op(EtherIf*, const u8 (*list)[6], u32 count) {
    if (count > USBETH_MULTICAST) count = USBETH_MULTICAST;
    memcpy(usb_eth.multicast, list, count * 6);
    usb_eth.multicast_count = count;
}

// A fresh receive buffer; null when the pool has none (the next frame is dropped).
void take_rx() {
    usb_eth.rx = netbuf_alloc();
    usb_eth.rx_pos = USBETH_RX_START;
}

// While a transfer is held back, this brings the service thread round to look again.
KernelTimer* g_rx_retry;
constexpr u64 kRxRetryTicks = 1300; // 200 us

// Whether the next frame can be taken: a receive buffer for it and, while the interface is up,
// room in the stack's input queue. The service thread outranks the stack's input thread, and a
// host may send its frames back to back: without this a burst longer than the input queue
// loses its tail, and TCP, which keeps no segments out of order, waits for the peer to time out.
// When there is no room the endpoint's transfer waits (the controller NAKs the host, whose
// frames wait on its side) until a look after the retry time finds room.
bool rx_room() {
    usb_ctl_lock();
    if (!usb_eth.rx) take_rx();
    bool room = usb_eth.rx != nullptr;
    usb_ctl_unlock();
    if (room && usb_eth.ifc.up) room = !ip_input_full();
    if (!room && g_rx_retry) timer_start(g_rx_retry, kRxRetryTicks);
    return room;
}

} // namespace

u32 usbeth_client_address(u32 a, u32 m) {
    u32 h = (a & ~m) + 1;
    if (h == ~m || (h & ~m) == 0) h = 1;
    return (a & m) | h;
}

void usbc_ether() {
    EtherIf& e = usb_eth.ifc;
    memset(&e, 0, sizeof e);
    e.base.name = ptr_word("usbc_ether");
    e.base.short_name = ptr_word("usb");
    e.base.kind = 3;
    e.link_up_hook = fn_word(usbeth_link_on_hook);
    e.link_down_hook = fn_word(usbeth_link_off_hook);
    e.base.open_op = fn_word(open_op);
    e.base.close_op = fn_word(close_op);
    e.link_key[0] = e.link_key[1] = 0xFFFFFFFFu;
    e.multicast_op = fn_word(multicast_op);
    ether_attach(&e.base);
    usb_function_start();
}

void usbeth_link_on_hook(EtherIf*) {
    if (usb_drv.network_wanted) return;
    usb_drv.network_wanted = 1;
    wake_function();
}

void usbeth_link_off_hook(EtherIf*) {
    if (!usb_drv.network_wanted) return;
    usb_drv.network_wanted = 0;
    wake_function();
}

void usbeth_addresses(u8 host_mac[6]) {
    u8 nv[6];
    if (read_netaddr(nv)) {
        usb_eth.address = u32(nv[2]) << 24 | u32(nv[3]) << 16 | u32(nv[4]) << 8 | nv[5];
        usb_eth.netmask = prefix_mask(nv[1]);
        memcpy(g_own_mac, nv, 6);
    } else {
        usb_eth.address = USBETH_DEFAULT_ADDRESS;
        usb_eth.netmask = USBETH_DEFAULT_NETMASK;
        u64 id = chip_die_id();
        u8 d[8];
        for (u32 i = 0; i < 8; i++)
            d[i] = u8(id >> (8 * i));
        const u8 mac[6] = {
            0x02, 0xCA, 0xFE, u8(d[6] ^ d[4] ^ d[0] ^ d[2]), u8(d[7] ^ d[5] ^ d[1] ^ d[3]), 0x01};
        memcpy(g_own_mac, mac, 6);
    }
    memcpy(usb_eth.ifc.own_hw, g_own_mac, 6);
    memcpy(host_mac, g_own_mac, 6);
    host_mac[5] = u8(host_mac[5] + 1);
    memcpy(usb_eth.ifc.host_hw, host_mac, 6);
}

void usbeth_supervise() {
    EtherIf& e = usb_eth.ifc;
    NetworkIf& n = e.base;
    if (usb_drv.network_wanted && !e.started) {
        if (ip_fixed_address_flag()) {
            // Through the control operation, which also ends BOOTP's claim on the addresses.
            auto ctl = word_fn<u32(NetworkIf*, u32, u32)>(n.control_op);
            ctl(&n, 3, usb_eth.address);
            ctl(&n, 4, usb_eth.netmask);
            n.gateway = 0;
        }
        u32 client = usbeth_client_address(n.address, n.netmask);
        kprintf("CDCEther: my ip addr=%I netmask=%I client ip addr=%I DNS=%I,%I\n", n.address,
                n.netmask, client, n.dns1, n.dns2);
        // The handset serves the host its address only while it keeps its own fixed one; else
        // the link's BOOTP client asks the host's server for the handset's.
        if (ip_fixed_address_flag()) dhcpd_start(&n);
        e.started = 1;
        e.host_address = client;
        e.send_op = fn_word(send_op);
        e.noop_op = fn_word(noop);
        n.name = ptr_word("cdc ether");
        lock_acquire(&usb_eth.lock);
        if (usb_eth.data_alt == 1) start_link_locked();
        lock_release(&usb_eth.lock);
    } else if (e.started && !usb_drv.network_wanted) {
        usbeth_stop(&e);
    }
}

void usbeth_stop(EtherIf* ifc) {
    EtherIf& e = *ifc;
    if (!e.started) return;
    e.started = 0;
    dhcpd_stop(&e.base);
    usb_ctl_lock();
    if (usb_eth.rx) netbuf_free(usb_eth.rx);
    usb_eth.rx = nullptr;
    usb_ctl_unlock();
    lock_acquire(&usb_eth.lock);
    KernelThread* t = usb_eth.link_thread;
    usb_eth.link_thread = nullptr;
    lock_release(&usb_eth.lock);
    if (t) thr_join(t);
    usb_eth.data_alt = 0;
    if (e.up) {
        e.base.link_word = 0;
        netif_stop(&e.base);
        e.up = 0;
    }
}

u32 usbeth_output(EtherIf* ifc, Netbuf* b) {
    if (!ifc->up || b->length <= 0 || u32(b->length) > ETHER_MAX_FRAME - ETHER_HEADER) return 0;
    const u8* frame = netbuf_data(b) - ETHER_HEADER;
    if (frame < b->payload) return 0; // no room for the header in front
    u32 n = u32(b->length) + ETHER_HEADER;
    UsbTransfer* t = usb_transfer_new(frame, n);
    if (!t) return 0;
    usb_txq_append(&usb_txq[kDataEndpoint], t);
    return n;
}

void usbeth_set_alternate(u32 alternate) {
    lock_acquire(&usb_eth.lock);
    usb_eth.data_alt = alternate == 1 ? 1 : 0;
    if (usb_eth.data_alt && usb_eth.ifc.started) start_link_locked();
    bool host_up = usb_eth.data_alt;
    lock_release(&usb_eth.lock);
    // The host brought its side of the link up: the stack routes to it and serves it.
    if (host_up) {
        ip_set_route_usb();
        usbeth_link_on_hook(&usb_eth.ifc);
    }
}

void usbeth_rx_start() {
    usb_ctl_lock();
    if (!usb_eth.rx) take_rx();
    usb_ctl_unlock();
    if (!g_rx_retry && usb_drv.service_sem) {
        KernelTimer* t = timer_create(usb_drv.service_sem);
        if (!is_error_ptr(t)) g_rx_retry = t;
    }
}

bool usbeth_rx_ready(u32) {
    return rx_room();
}

void usbeth_rx_end() {
    if (!g_rx_retry) return;
    timer_destroy(g_rx_retry);
    g_rx_retry = nullptr;
}

bool usbeth_rx_dma(u32, const u8* data, u32 bytes, bool ended_short) {
    if (!ended_short || usb_eth.rx_dropping) { // more than a frame, or the rest of one
        if (!usb_eth.rx_dropping) usb_eth.rx_dropped++;
        usb_eth.rx_dropping = !ended_short;
        return rx_room();
    }
    usb_ctl_lock();
    if (!usb_eth.rx) take_rx();
    Netbuf* done = usb_eth.rx;
    if (done && bytes < USBETH_RX_DATA - USBETH_RX_START) {
        done = nullptr; // shorter than its header (a lone zero-length packet too)
        usb_eth.rx_runts++;
    } else if (done && USBETH_RX_START + bytes > NETBUF_SIZE) {
        done = nullptr;
        usb_eth.rx_dropped++;
    }
    if (done) {
        memcpy(reinterpret_cast<u8*>(done) + USBETH_RX_START, data, bytes);
        take_rx();
    }
    usb_ctl_unlock();
    if (!done) return rx_room();
    if (!usb_eth.ifc.up) { // the IP side of the link is down
        netbuf_free(done);
        return rx_room();
    }
    const u8* d = netbuf_data(done);
    done->length = s32(USBETH_RX_START + bytes - USBETH_RX_DATA);
    done->interface = ptr_word(&usb_eth.ifc.base);
    ether_input(done, u32(d[-2]) | u32(d[-1]) << 8);
    return rx_room();
}

void usbeth_rx() {
    usb_ctl_lock();
    s32 packet = usb_rx_select(2);
    if (packet < 0) {
        usb_ctl_unlock();
        return;
    }
    u32 count = u32(packet);
    Netbuf* b = usb_eth.rx;
    if (b && usb_eth.rx_pos + count > NETBUF_SIZE) { // longer than a frame: dropped whole
        netbuf_free(b);
        b = usb_eth.rx = nullptr;
        usb_eth.rx_dropped++;
    }
    usb_fifo_read(b ? reinterpret_cast<u8*>(b) + usb_eth.rx_pos : nullptr, count);
    if (b) usb_eth.rx_pos += count;
    usb_rx_release();
    Netbuf* done = nullptr;
    u32 end = usb_eth.rx_pos;
    if (count < 64) { // a short packet ends the frame
        if (b && end < USBETH_RX_DATA) {
            netbuf_free(b); // shorter than its header: nothing to hand on
            usb_eth.rx_runts++;
        } else if (b) {
            done = b;
        }
        take_rx();
    }
    usb_ctl_unlock();
    if (!done) return;
    if (!usb_eth.ifc.up) { // the IP side of the link is down
        netbuf_free(done);
        return;
    }
    const u8* data = netbuf_data(done);
    done->length = s32(end - USBETH_RX_DATA);
    done->interface = ptr_word(&usb_eth.ifc.base);
    ether_input(done, u32(data[-2]) | u32(data[-1]) << 8);
}
