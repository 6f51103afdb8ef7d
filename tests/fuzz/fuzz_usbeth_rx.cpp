// libFuzzer target: the USB Ethernet function's receive side, which joins the host's packets on
// endpoint 2 into frames (a packet shorter than 64 bytes ends one) in network buffers. Each
// input record is one event: a packet of 0 to 64 bytes, a packet the controller did not
// acknowledge, the IP side of the link going down or up, or the buffer pool running dry and
// filling again. A model of the framing written from the rules (a frame that outgrows its buffer
// is dropped whole, one shorter than its header is a runt, a frame without a buffer is lost)
// says which frames must reach ether_input; each one that does must carry exactly the bytes
// sent, with its type, and no buffer may be lost. An input whose first byte is 0xFF is the
// receive DMA's instead: each packet record is one ended transfer (up to 24 packets' bytes, ended
// by a short packet or by its count) handed to usbeth_rx_dma, against the same rules per
// transfer (a transfer ended by its count is more than a frame and is dropped with the rest of
// its frame).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ruda/ip/ether.h"
#include "ruda/ip/ip.h"
#include "ruda/omap/usb/eth/usbeth.h"
#include "ruda/omap/usb/usb.h"
#include "ruda/omap/usb/usb_regs.h"
#include "ruda/port/nv/nv_cfg.h"
#include "tests/fuzz/usb_fake_controller.h"

UsbDriver usb_drv;
UsbTxQueue usb_txq[16];

namespace {

constexpr u32 kPacket = 64;
constexpr u32 kFrameRoom = NETBUF_SIZE - USBETH_RX_START; // the buffer from the frame's start
constexpr u8 kNak = 65, kLinkToggle = 66, kPoolDry = 67, kPoolRefill = 68;
constexpr u32 kDmaRoom = USBETH_RX_PACKETS * kPacket; // the bytes of one receive transfer

struct Model {
    bool buffer;  // the function holds a buffer for the frame being received
    bool dropped; // the frame outgrew it
    std::vector<u8> frame;
};
Model g_model;
std::vector<std::vector<u8>> g_expected, g_delivered;
std::vector<Netbuf*> g_held; // buffers the harness took to dry the pool
u32 g_runts, g_dropped;

void fail(const char* what) {
    fprintf(stderr, "fuzz_usbeth_rx: %s\n", what);
    abort();
}

void refill() {
    for (Netbuf* b : g_held)
        netbuf_free(b);
    g_held.clear();
}

// One packet from the host, through the model and the function.
void packet(bool acknowledged, const u8* data, u32 count) {
    u32 free_before = netbuf_free_count(), freed_now = 0;
    bool ends = acknowledged && count < kPacket;
    bool next_buffer = g_model.buffer;
    if (acknowledged) {
        if (g_model.buffer && !g_model.dropped) {
            if (g_model.frame.size() + count > kFrameRoom) {
                g_model.dropped = true;
                g_dropped++;
                freed_now = 1;
            } else {
                g_model.frame.insert(g_model.frame.end(), data, data + count);
            }
        }
        if (ends) {
            if (g_model.buffer && !g_model.dropped) {
                if (g_model.frame.size() < ETHER_HEADER) {
                    g_runts++;
                    freed_now = 1;
                } else if (usb_eth.ifc.up) {
                    g_expected.push_back(g_model.frame);
                }
            }
            next_buffer = free_before + freed_now > 0;
        }
    }
    fakeusb::host_out(2, data, count);
    fakeusb::host_status(
        acknowledged ? (count == kPacket ? USB_STAT_ACK | USB_STAT_FIFO_FULL : USB_STAT_ACK) : 0);
    usbeth_rx();
    if (ends) g_model = {next_buffer, false, {}};
    if (g_delivered != g_expected) fail("the frames handed on differ from the frames sent");
    if (usb_eth.rx_runts != g_runts || usb_eth.rx_dropped != g_dropped)
        fail("runts or drops miscounted");
    if ((usb_eth.rx != nullptr) != (g_model.buffer && !g_model.dropped))
        fail("the receive buffer is not where it should be");
    u32 in_use = u32(g_held.size()) + (usb_eth.rx ? 1 : 0);
    if (netbuf_free_count() != NETBUF_POOL - in_use) fail("a network buffer was lost");
}

bool g_dma_dropping; // the model's frame in DMA transfers that outgrew one

// One ended receive transfer, through the model and the function.
void dma_transfer(bool ended_short, const u8* data, u32 count) {
    bool had_buffer = usb_eth.rx != nullptr || netbuf_free_count() > 0;
    if (!ended_short || g_dma_dropping) {
        if (!g_dma_dropping) g_dropped++;
        g_dma_dropping = !ended_short;
    } else if (!had_buffer) {
        // no buffer: the frame is lost
    } else if (count < ETHER_HEADER) {
        g_runts++;
    } else if (USBETH_RX_START + count > NETBUF_SIZE) {
        g_dropped++;
    } else if (usb_eth.ifc.up) {
        g_expected.emplace_back(data, data + count);
    }
    // The next transfer is declined exactly when no buffer is left for its frame.
    bool again = usbeth_rx_dma(2, data, count, ended_short);
    if (again != (usb_eth.rx != nullptr) || (!again && netbuf_free_count() != 0))
        fail("a transfer declined with a buffer free, or taken without one");
    if (g_delivered != g_expected) fail("the frames handed on differ from the frames sent");
    if (usb_eth.rx_runts != g_runts || usb_eth.rx_dropped != g_dropped)
        fail("runts or drops miscounted");
    u32 in_use = u32(g_held.size()) + (usb_eth.rx ? 1 : 0);
    if (netbuf_free_count() != NETBUF_POOL - in_use) fail("a network buffer was lost");
}

} // namespace

// The frames' receiver: what it gets is compared with what was sent, then freed.
void ether_input(Netbuf* b, u32 type) {
    const u8* data = netbuf_data(b);
    if (b->length < 0 || u32(b->length) + ETHER_HEADER > kFrameRoom)
        fail("a frame of impossible length");
    if (b->interface != ptr_word(&usb_eth.ifc.base)) fail("a frame without its interface");
    std::vector<u8> frame(data - ETHER_HEADER, data + b->length);
    if (type != (u32(frame[12]) | u32(frame[13]) << 8)) fail("a frame's type is not the one sent");
    g_delivered.push_back(frame);
    netbuf_free(b);
}

// The harness's ether_input takes every frame at once: the stack's input queue is never full.
bool ip_input_full() {
    return false;
}

// The function's other neighbours, not reached by the receive side.
void ether_attach(NetworkIf*) {}
void netif_start(NetworkIf*) {}
void netif_stop(NetworkIf*) {}
void dhcpd_start(NetworkIf*) {}
void dhcpd_stop(NetworkIf*) {}
void ip_set_route_usb() {}
u32 ip_fixed_address_flag() {
    return 0;
}
void usb_function_start() {}
void usb_ctl_lock() {}
void usb_ctl_unlock() {}
UsbTransfer* usb_transfer_new(const u8*, u32) {
    return nullptr;
}
void usb_txq_append(UsbTxQueue*, UsbTransfer*) {}
u64 chip_die_id() {
    return 0;
}
NvReadFn nv_read_hook;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (netbufs(), true);
    (void)ready;
    memset(&usb_eth, 0, sizeof usb_eth);
    usb_eth.ifc.up = 1;
    usbeth_rx_start();
    g_model = {usb_eth.rx != nullptr, false, {}};
    if (!g_model.buffer) fail("no buffer at the start");
    g_expected.clear();
    g_delivered.clear();
    g_runts = g_dropped = 0;
    g_dma_dropping = false;
    bool dma = size && data[0] == 0xFF;
    for (size_t i = dma ? 1 : 0; i < size;) {
        u8 kind = data[i++] & 0x7F;
        if (kind == kLinkToggle) {
            usb_eth.ifc.up ^= 1;
        } else if (kind == kPoolDry) {
            while (Netbuf* b = netbuf_alloc())
                g_held.push_back(b);
        } else if (kind == kPoolRefill) {
            refill();
        } else if (dma) {
            // A transfer: bit 7 of the kind ends it short, the next byte gives its length in
            // packets and the last packet's bytes; the body is the input, then a counting pattern.
            static u8 body[kDmaRoom];
            bool ended_short = data[i - 1] & 0x80;
            u8 shape = i < size ? data[i++] : 0;
            u32 packets = shape % (USBETH_RX_PACKETS + 1);
            u32 count = ended_short ? (packets ? packets - 1 : 0) * kPacket + kind % kPacket
                                    : USBETH_RX_PACKETS * kPacket;
            for (u32 k = 0; k < count; k++)
                body[k] = i + k < size ? data[i + k] : u8(k * 7);
            i += count < size - i ? count : size - i;
            dma_transfer(ended_short, body, count);
        } else {
            // A long frame is mostly repeated bytes: the last input byte stands for the rest.
            u8 body[kPacket];
            u32 count = kind == kNak ? u32(data[i - 1] >> 7) * 8 : kind > kPacket ? kPacket : kind;
            for (u32 k = 0; k < count; k++)
                body[k] = i + k < size ? data[i + k] : u8(k);
            i += count;
            packet(kind != kNak, body, count);
        }
    }
    if (usb_eth.rx) netbuf_free(usb_eth.rx);
    usb_eth.rx = nullptr;
    refill();
    if (netbuf_free_count() != NETBUF_POOL) fail("a network buffer was lost");
    return 0;
}
