// The USB function controller at 0xFFFB4000 and the bus it sits on: endpoint FIFOs selected
// through one endpoint-select register, the setup buffer, the device-state register and the
// interrupt sources. The host side of the bus is usb_host.cpp, which moves packets through the
// usb_bus_* calls below; the controller itself answers SET_ADDRESS, GET_STATUS,
// GET_CONFIGURATION and GET_INTERFACE, as the platform's controller does.
// The cable and the bus power are two lines: the cable's detect line is GPIO 34; the bus power
// (VBUS) comes through the cable when the host's port supplies it, and shows on the board's
// bus-power lines (GPIO 84, or 80 on the other board revision) and as the attach bit.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "sim/devices/devices.h"
#include "ruda/omap/usb/usb_regs.h"
#include "sim/devices/usb.h"
#include "sim/devices/usb_controller.h"
#include "sim/internal.h"

namespace sim {

namespace usbc {

Controller g;

// Each change the device makes to its endpoints (what can end a NAK), counted for the host
// ends that wait for one; the waiters asleep are woken, the others see the count move.
// The changes that concern the in-endpoints are counted apart as well.
struct Changes {
    std::mutex lock;
    std::condition_variable cv;
    std::atomic<uint64_t> count;
    std::atomic<unsigned> sleepers;

    void add() {
        count.fetch_add(1);
        if (sleepers.load()) {
            std::lock_guard<std::mutex> lk(lock);
            cv.notify_all();
        }
    }
    bool wait(uint64_t seen, unsigned timeout_us);
};
Changes g_all, g_in;
constexpr unsigned kSpinUs = 50;

void count_change(bool in_side) {
    g_all.add();
    if (in_side) g_in.add();
}

unsigned out_capacity(unsigned ep) {
    return (g.out_cfg[ep] & 0x4000) ? 2 : 1;
}

void update_lines() {
    uint16_t src = g.irq_src;
    bool epn_rx = false, epn_tx = false;
    for (unsigned i = 1; i < 16; i++) {
        epn_rx |= g.out[i].events != 0;
        epn_tx |= g.in[i].events != 0;
    }
    if (epn_rx) src |= USB_IRQ_EPN_RX;
    if (epn_tx) src |= USB_IRQ_EPN_TX;
    src = uint16_t(g.dma_irq_src ? src | USB_IRQ_DMA : src & ~USB_IRQ_DMA);
    g.irq_src = src;
    uint16_t on = src & g.irq_en;
    intc_set_input(USB_GENERAL_LINE,
                   (on & (USB_IRQ_DS_CHG | USB_IRQ_EP0_RX | USB_IRQ_EP0_TX | USB_IRQ_SETUP)) != 0);
    intc_set_input(USB_ENDPOINT_LINE, (on & (USB_IRQ_EPN_RX | USB_IRQ_EPN_TX | USB_IRQ_DMA)) != 0);
    wake();
}

void state_changed() {
    g.irq_src |= USB_IRQ_DS_CHG;
    update_lines();
}

unsigned selected() {
    return g.ep_num & 0xF;
}
bool selected_in() {
    return (g.ep_num & USB_EP_DIR_IN) != 0;
}

void pop_out(OutEp& e) {
    if (!e.full) return;
    e.data[0][0] = 0;
    memmove(e.data[0], e.data[1], 64);
    e.len[0] = e.len[1];
    e.len[1] = 0;
    e.full--;
    e.read = 0;
}

} // namespace usbc

using namespace usbc;

namespace {

// The in-endpoints whose packets a host end takes as they are readied (usb_bus_take_in).
const UsbInTaker* g_takers[16];
bool g_taking[16]; // a taker's loop runs: a packet readied inside it is taken by that loop
const UsbOutFeeder* g_feeders[16];
bool g_feeding[16]; // a feeder runs: room made while it sends is used by that run

void reset_endpoints() {
    for (unsigned i = 0; i < 16; i++) {
        g.out[i] = OutEp{};
        g.in[i] = InEp{};
    }
    g.setup_pending = g.hw_active = g.ep0_stalled = false;
    rxdma_drop();
    for (const UsbInTaker* t : g_takers)
        if (t) t->dropped(t->ctx);
    for (const UsbOutFeeder* f : g_feeders)
        if (f) f->dropped(f->ctx);
}

uint16_t stat_flags() {
    unsigned ep = selected();
    uint16_t f = 0;
    bool in = selected_in();
    if (g.stat_ack & (1u << ep)) f |= USB_STAT_ACK;
    if (in) {
        const InEp& e = g.in[ep];
        if (e.ready) f |= USB_STAT_FIFO_FULL;
        if (e.ready) f |= USB_STAT_FIFO_EN;
        if (e.halted) f |= USB_STAT_HALTED;
        if (!e.ready && e.len == 0) f |= USB_STAT_FIFO_EMPTY;
    } else {
        const OutEp& e = g.out[ep];
        if (e.full && e.len[0] == 64) f |= USB_STAT_FIFO_FULL;
        if (e.enabled) f |= USB_STAT_FIFO_EN;
        if (e.halted) f |= USB_STAT_HALTED;
        if (!e.full) f |= USB_STAT_FIFO_EMPTY;
    }
    if (ep == 0 && g.setup_pending) f |= USB_STAT_SETUP;
    if (ep == 0 && g.ep0_stalled) f |= USB_STAT_STALL;
    return f;
}

uint32_t read_data(unsigned size) {
    if (g.ep_num & USB_EP_SETUP_SEL) {
        uint32_t v = 0;
        for (unsigned i = 0; i < size && g.setup_read < 8; i++)
            v |= uint32_t(g.setup[g.setup_read++]) << (8 * i);
        if (g.setup_read >= 8) g.setup_pending = false;
        return v;
    }
    OutEp& e = g.out[selected()];
    uint32_t v = 0;
    for (unsigned i = 0; i < size; i++) {
        if (!e.full || e.read >= e.len[0]) break;
        v |= uint32_t(e.data[0][e.read++]) << (8 * i);
    }
    return v;
}

void write_data(uint32_t value, unsigned size) {
    InEp& e = g.in[selected()];
    for (unsigned i = 0; i < size && e.len < 64; i++)
        e.data[e.len++] = uint8_t(value >> (8 * i));
}

void command(uint16_t v) {
    unsigned ep = selected();
    if (selected_in()) {
        InEp& e = g.in[ep];
        if (v & USB_CTRL_CLR_HALT) e.halted = false;
        if (v & USB_CTRL_SET_HALT) e.halted = true;
        if (v & (USB_CTRL_CLR_EP | USB_CTRL_RESET_EP)) e.len = 0, e.ready = false;
        if (v & USB_CTRL_FIFO_EN) e.ready = true;
        if (e.ready && in_readied(ep)) {
            update_lines();
            return;
        }
    } else {
        OutEp& e = g.out[ep];
        if (v & USB_CTRL_CLR_HALT) e.halted = false;
        if (v & USB_CTRL_SET_HALT) e.halted = true;
        if (v & (USB_CTRL_CLR_EP | USB_CTRL_RESET_EP)) {
            e.full = 0, e.read = 0, e.len[0] = e.len[1] = 0;
            if (v & USB_CTRL_RESET_EP) e.events = 0;
        }
        if (v & USB_CTRL_FIFO_EN) {
            if (e.full && e.read > 0)
                pop_out(e);
            else if (e.full && e.len[0] == 0)
                pop_out(e); // a zero-length packet, nothing to read
            e.enabled = true;
            out_room(ep);
        }
    }
    update_lines();
    count_change(selected_in());
}

void syscon2(uint16_t v) {
    if (v & USB_SYSCON2_SOFT_RESET) {
        reset_endpoints();
        for (unsigned i = 0; i < 16; i++)
            g.out_cfg[i] = g.in_cfg[i] = 0;
        g.irq_en = 0;
        g.irq_src = 0;
        dma_soft_reset();
        g.devstat &= uint16_t(USB_DEVSTAT_ATT);
        update_lines();
    }
    if (v & USB_SYSCON2_STALL_CMD) g.ep0_stalled = true;
    count_change();
    if ((v & USB_SYSCON2_DEV_CFG) && (g.devstat & USB_DEVSTAT_ADD)) g.devstat |= USB_DEVSTAT_CFG;
    if (v & USB_SYSCON2_CLR_CFG) g.devstat &= uint16_t(~USB_DEVSTAT_CFG);
}

void ack_sources(uint16_t v) {
    g.irq_src &=
        uint16_t(~(v & (USB_IRQ_DS_CHG | USB_IRQ_EP0_RX | USB_IRQ_EP0_TX | USB_IRQ_SETUP)));
    if (v & USB_IRQ_DS_CHG) g.devstat &= uint16_t(~USB_DEVSTAT_USB_RESET);
    unsigned ep = selected();
    if ((v & USB_IRQ_EPN_RX) && ep && g.out[ep].events) g.out[ep].events--;
    if ((v & USB_IRQ_EPN_TX) && ep && g.in[ep].events) g.in[ep].events--;
    g.irq_src &= uint16_t(~(USB_IRQ_EPN_RX | USB_IRQ_EPN_TX));
    update_lines();
}

uint16_t epn_stat() {
    uint16_t v = 0;
    for (unsigned i = 1; i < 16; i++)
        if (g.in[i].events) {
            v |= uint16_t(i | 0x80);
            break;
        }
    for (unsigned i = 1; i < 16; i++)
        if (g.out[i].events) {
            v |= uint16_t(i << 8 | 0x8000);
            break;
        }
    return v;
}

uint32_t reg_read(void*, uint32_t off, unsigned size) {
    std::lock_guard<std::recursive_mutex> lk(models_mutex());
    uint32_t dv = 0;
    if (dma_reg_read(off, size, &dv)) return dv;
    switch (off) {
    case USB_REV:
        return 0x20;
    case USB_EP_NUM:
        return g.ep_num;
    case USB_DATA:
        return read_data(size);
    case USB_STAT_FLG:
        return stat_flags();
    case USB_RXFSTAT: {
        const OutEp& e = g.out[selected()];
        return e.full ? e.len[0] : 0;
    }
    case USB_SYSCON1:
        return g.syscon1;
    case USB_SYSCON2:
        return USB_SYSCON2_RESET_DONE;
    case USB_DEVSTAT:
        return g.devstat;
    case USB_IRQ_EN:
        return g.irq_en;
    case USB_IRQ_SRC:
        return g.irq_src;
    case USB_EPN_STAT:
        return epn_stat();
    default:
        if (off >= USB_EP_RX_CFG && off < USB_EP_RX_CFG + 64)
            return g.out_cfg[(off - USB_EP_RX_CFG) / 4];
        if (off >= USB_EP_TX_CFG && off < USB_EP_TX_CFG + 64)
            return g.in_cfg[(off - USB_EP_TX_CFG) / 4];
        if (off < 0x80) return g.other[off / 2];
        return 0;
    }
}

void reg_write(void*, uint32_t off, uint32_t value, unsigned size) {
    std::lock_guard<std::recursive_mutex> lk(models_mutex());
    uint16_t v = uint16_t(value);
    if (dma_reg_write(off, v)) return;
    switch (off) {
    case USB_EP_NUM:
        if ((v & USB_EP_SETUP_SEL) && !(g.ep_num & USB_EP_SETUP_SEL)) g.setup_read = 0;
        g.ep_num = v;
        return;
    case USB_DATA:
        write_data(value, size);
        return;
    case USB_CTRL:
        command(v);
        return;
    case USB_SYSCON1: {
        bool was_on = g.syscon1 & USB_SYSCON1_PULLUP;
        g.syscon1 = v;
        if (was_on && !(v & USB_SYSCON1_PULLUP)) {
            g.devstat &= uint16_t(~(USB_DEVSTAT_DEF | USB_DEVSTAT_ADD | USB_DEVSTAT_CFG));
            state_changed();
        }
        return;
    }
    case USB_SYSCON2:
        syscon2(v);
        return;
    case USB_IRQ_EN:
        g.irq_en = v;
        update_lines();
        return;
    case USB_IRQ_SRC:
        ack_sources(v);
        return;
    default:
        if (off >= USB_EP_RX_CFG && off < USB_EP_RX_CFG + 64) {
            g.out_cfg[(off - USB_EP_RX_CFG) / 4] = v;
            if (off == USB_EP_RX_CFG) g.in_cfg[0] = v; // endpoint 0: one word for both directions
            return;
        }
        if (off >= USB_EP_TX_CFG && off < USB_EP_TX_CFG + 64) {
            g.in_cfg[(off - USB_EP_TX_CFG) / 4] = v;
            return;
        }
        if (off < 0x80) g.other[off / 2] = v;
    }
}

// The DMA controller's frames through a channel's port in one call (usb_dma.cpp), any other
// register as that many accesses.
void reg_stream(void*, uint32_t off, uint8_t* memory, uint32_t count, unsigned size, bool to_device) {
    std::lock_guard<std::recursive_mutex> lk(models_mutex());
    if (dma_stream(off, memory, count, size, to_device)) return;
    for (uint32_t i = 0; i < count; i++, memory += size) {
        uint32_t v = 0;
        memcpy(&v, memory, size);
        if (to_device)
            reg_write(nullptr, off, v, size);
        else
            v = reg_read(nullptr, off, size), memcpy(memory, &v, size);
    }
}

// A channel's port takes or gives the rest of its packet's frame before its request can change.
uint32_t reg_room(void*, uint32_t off, unsigned size, bool to_device) {
    std::lock_guard<std::recursive_mutex> lk(models_mutex());
    uint32_t room = 0;
    return dma_room(off, size, to_device, &room) ? room : 0;
}

const DeviceOps kOps = {reg_read, reg_write, reg_stream, reg_room};

bool on_bus() {
    return g.cable && g.vbus && (g.syscon1 & USB_SYSCON1_PULLUP);
}

// Drives the cable's detect line and the bus-power lines from the cable and the port's power;
// losing bus power detaches the controller.
void apply_lines() {
    bool vbus = g.cable && g.port_power;
    if (vbus != g.vbus) {
        g.vbus = vbus;
        if (vbus) {
            g.devstat |= USB_DEVSTAT_ATT;
        } else {
            g.devstat = 0;
            reset_endpoints();
        }
        gpio_drive(USB_BUS_POWER_GPIO, vbus);
        gpio_drive(USB_BUS_POWER_GPIO_OTHER, vbus);
        state_changed();
    }
    gpio_drive(USB_CABLE_GPIO, g.cable);
}

void set_ack(unsigned ep, bool acked) {
    if (acked)
        g.stat_ack |= uint16_t(1u << ep);
    else
        g.stat_ack &= uint16_t(~(1u << ep));
}

// The requests the controller answers itself; true when the setup packet was one of them.
bool hardware_request(const uint8_t* s) {
    uint8_t type = s[0], req = s[1];
    uint16_t value = uint16_t(s[2] | s[3] << 8), index = uint16_t(s[4] | s[5] << 8);
    g.hw_len = 0;
    if (type == 0x00 && req == 5) { // SET_ADDRESS
        if (value)
            g.devstat |= USB_DEVSTAT_ADD;
        else
            g.devstat &= uint16_t(~(USB_DEVSTAT_ADD | USB_DEVSTAT_CFG));
        g.hw_status_in = true;
        return true;
    }
    if ((type & 0xE0) == 0x80 && req == 0) { // GET_STATUS
        g.hw_data[0] = g.hw_data[1] = 0;
        if ((type & 0x1F) == 2) {
            unsigned ep = index & 0xF;
            g.hw_data[0] = (index & 0x80) ? g.in[ep].halted : g.out[ep].halted;
        }
        g.hw_len = 2;
        g.hw_status_in = false;
        return true;
    }
    if (type == 0x80 && req == 8) { // GET_CONFIGURATION
        g.hw_data[0] = (g.devstat & USB_DEVSTAT_CFG) ? g.config_value : 0;
        g.hw_len = 1;
        g.hw_status_in = false;
        return true;
    }
    if (type == 0x81 && req == 10) { // GET_INTERFACE
        g.hw_data[0] = g.alt[index & 15];
        g.hw_len = 1;
        g.hw_status_in = false;
        return true;
    }
    if (type == 0x00 && req == 9) g.config_value = uint8_t(value);
    if (type == 0x01 && req == 11) g.alt[index & 15] = uint8_t(value);
    return false;
}

// One packet of in-endpoint ep to the host. Under the models' lock.
UsbResult in_packet(unsigned ep, uint8_t* buf, unsigned* len) {
    *len = 0;
    if (!on_bus() || ep > 15) return UsbResult::NoDevice;
    if (ep == 0 && g.hw_active) {
        memcpy(buf, g.hw_data, g.hw_len);
        *len = g.hw_len;
        if (g.hw_status_in) g.hw_active = false;
        return UsbResult::Ack;
    }
    if (ep == 0 && g.ep0_stalled) return UsbResult::Stall;
    InEp& e = g.in[ep];
    if (ep && !(g.in_cfg[ep] & 0x8000)) return UsbResult::Stall;
    if (e.halted) return UsbResult::Stall;
    if (!e.ready) return UsbResult::Nak;
    bool lost = g.lose_in & (1u << ep);
    g.lose_in &= uint16_t(~(1u << ep));
    memcpy(buf, e.data, e.len);
    *len = lost ? 0 : e.len;
    e.len = 0;
    e.ready = false;
    set_ack(ep, !lost); // a damaged packet gets no handshake from the host
    if (int n = tx_channel(ep); n >= 0) { // the next packet at once, no event per packet
        if (lost)
            tx_end(unsigned(n), true);
        else
            tx_next(unsigned(n));
        update_lines();
        return lost ? UsbResult::Timeout : UsbResult::Ack;
    }
    if (ep == 0)
        g.irq_src |= USB_IRQ_EP0_TX;
    else
        e.events++;
    update_lines();
    return lost ? UsbResult::Timeout : UsbResult::Ack;
}

} // namespace

void usb_model_init() {
    g = Controller{};
    g.port_power = true;
    map_device(kUsbBase, 0x100, &kOps, nullptr, "USB function controller");
    usb_host_init();
}

UsbResult usb_bus_setup(const uint8_t setup[8]) {
    std::lock_guard<std::recursive_mutex> lk(models_mutex());
    if (!on_bus()) return UsbResult::NoDevice;
    g.ep0_stalled = false;
    g.in[0].len = 0, g.in[0].ready = false;
    g.out[0].full = 0, g.out[0].read = 0;
    g.out[0].enabled = false; // the firmware enables the data or status stage it expects
    if (hardware_request(setup)) {
        g.hw_active = true;
        return UsbResult::Ack;
    }
    g.hw_active = false;
    memcpy(g.setup, setup, 8);
    g.setup_read = 0;
    g.setup_pending = true;
    g.irq_src |= USB_IRQ_SETUP;
    update_lines();
    return UsbResult::Ack;
}

UsbResult usb_bus_in(unsigned ep, uint8_t* buf, unsigned* len) {
    std::lock_guard<std::recursive_mutex> lk(models_mutex());
    return in_packet(ep, buf, len);
}

// The taker's loop: each packet ready on ep taken, including those readied while it takes (the
// next packet of a DMA transfer, the zero-length packet ending it), until the endpoint has none.
bool usbc::in_readied(unsigned ep) {
    const UsbInTaker* t = ep < 16 ? g_takers[ep] : nullptr;
    if (!t || !ep) return false;
    if (g_taking[ep]) return true;
    g_taking[ep] = true;
    while (g.in[ep].ready) {
        uint8_t buf[64];
        unsigned len = 0;
        UsbResult r = in_packet(ep, buf, &len);
        if (r == UsbResult::Ack)
            t->packet(t->ctx, buf, len);
        else if (r == UsbResult::Timeout)
            t->dropped(t->ctx);
        else
            break; // off the bus, halted or not configured: left for the host to ask again
    }
    g_taking[ep] = false;
    return !g.in[ep].ready;
}

void usbc::out_room(unsigned ep) {
    const UsbOutFeeder* f = ep && ep < 16 ? g_feeders[ep] : nullptr;
    if (!f || g_feeding[ep]) return;
    g_feeding[ep] = true;
    f->offer(f->ctx);
    g_feeding[ep] = false;
}

void usb_bus_feed_out(unsigned ep, const UsbOutFeeder* feeder) {
    std::lock_guard<std::recursive_mutex> lk(models_mutex());
    if (ep == 0 || ep > 15) return;
    g_feeders[ep] = feeder;
    out_room(ep);
}

void usb_bus_out_queued(unsigned ep) {
    std::lock_guard<std::recursive_mutex> lk(models_mutex());
    out_room(ep);
}

void usb_bus_take_in(unsigned ep, const UsbInTaker* taker) {
    std::lock_guard<std::recursive_mutex> lk(models_mutex());
    if (ep == 0 || ep > 15) return;
    g_takers[ep] = taker;
    if (taker && g.in[ep].ready && in_readied(ep)) update_lines(); // readied before the taker came
}

void usb_bus_lose_next_in(unsigned ep) {
    std::lock_guard<std::recursive_mutex> lk(models_mutex());
    if (ep < 16) g.lose_in |= uint16_t(1u << ep);
}

UsbResult usb_bus_out(unsigned ep, const uint8_t* data, unsigned len) {
    std::lock_guard<std::recursive_mutex> lk(models_mutex());
    if (!on_bus() || ep > 15) return UsbResult::NoDevice;
    if (ep == 0 && g.hw_active) {
        g.hw_active = false; // the status stage of a request answered here
        return UsbResult::Ack;
    }
    if (ep == 0 && g.ep0_stalled) return UsbResult::Stall;
    OutEp& e = g.out[ep];
    if (ep && !(g.out_cfg[ep] & 0x8000)) return UsbResult::Stall;
    if (e.halted) return UsbResult::Stall;
    if (len > 64) len = 64;
    int dma = rx_channel(ep);
    if (dma >= 0) { // between transfers, or while the FIFO holds what the channel has not read
        if (!g.rxdma[dma].active || e.full >= out_capacity(ep)) return UsbResult::Nak;
        memcpy(e.data[e.full], data, len);
        e.len[e.full] = len;
        e.full++;
        set_ack(ep, true);
        rx_offer(unsigned(dma)); // no event per packet: an end updates the lines itself
        return UsbResult::Ack;
    }
    if (!e.enabled || e.full >= out_capacity(ep)) return UsbResult::Nak;
    memcpy(e.data[e.full], data, len);
    e.len[e.full] = len;
    e.full++;
    if (e.full >= out_capacity(ep)) e.enabled = false;
    set_ack(ep, true);
    if (ep == 0)
        g.irq_src |= USB_IRQ_EP0_RX;
    else
        e.events++;
    update_lines();
    return UsbResult::Ack;
}

void usb_bus_reset() {
    std::lock_guard<std::recursive_mutex> lk(models_mutex());
    if (!on_bus()) return;
    reset_endpoints();
    for (unsigned i = 0; i < 16; i++)
        g.alt[i] = 0;
    g.config_value = 0;
    g.devstat = uint16_t((g.devstat & USB_DEVSTAT_ATT) | USB_DEVSTAT_DEF | USB_DEVSTAT_USB_RESET);
    state_changed();
}

void usb_bus_suspend(bool suspended) {
    std::lock_guard<std::recursive_mutex> lk(models_mutex());
    if (suspended)
        g.devstat |= USB_DEVSTAT_SUS;
    else
        g.devstat &= uint16_t(~USB_DEVSTAT_SUS);
    state_changed();
}

void usb_cable(bool in) {
    std::lock_guard<std::recursive_mutex> lk(models_mutex());
    if (g.cable == in) return;
    g.cable = in;
    apply_lines();
}

void usb_port_power(bool on) {
    std::lock_guard<std::recursive_mutex> lk(models_mutex());
    g.port_power = on;
    apply_lines();
}

bool usbc::Changes::wait(uint64_t seen, unsigned timeout_us) {
    // A running device answers a packet within microseconds: look for a while before sleeping.
    // The clock is read every 64 looks only: each read costs more than a look.
    auto spin_until = std::chrono::steady_clock::now() + std::chrono::microseconds(kSpinUs);
    for (unsigned i = 1;; i++) {
        if (count.load(std::memory_order_relaxed) != seen) return true;
        __builtin_ia32_pause();
        if (i % 64 == 0 && std::chrono::steady_clock::now() >= spin_until) break;
    }
    sleepers.fetch_add(1);
    std::unique_lock<std::mutex> lk(lock);
    bool changed = cv.wait_for(lk, std::chrono::microseconds(timeout_us),
                               [this, seen] { return count.load() != seen; });
    sleepers.fetch_sub(1);
    return changed;
}

uint64_t usb_bus_changes() {
    return g_all.count.load();
}

bool usb_bus_wait_change(uint64_t seen, unsigned timeout_us) {
    return g_all.wait(seen, timeout_us);
}

uint64_t usb_bus_in_changes() {
    return g_in.count.load();
}

bool usb_bus_wait_in_change(uint64_t seen, unsigned timeout_us) {
    return g_in.wait(seen, timeout_us);
}

UsbModelState usb_model_state() {
    std::lock_guard<std::recursive_mutex> lk(models_mutex());
    UsbModelState s;
    s.cable = g.cable;
    s.vbus = g.vbus;
    s.pullup = (g.syscon1 & USB_SYSCON1_PULLUP) != 0;
    s.devstat = g.devstat;
    s.irq_src = g.irq_src;
    s.irq_en = g.irq_en;
    return s;
}

} // namespace sim
