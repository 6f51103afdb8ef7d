// The H4 driver's receive over the UART's receive ring, one step at a time, and its transmit
// drain. Whole packets go to the stack's receive routine of their kind in a stack buffer sized
// header plus payload; sleep bytes to the handshake; rejected bytes and missing buffers to the
// stack's error routine.
#include "bluetooth/port/diziv_port.h"
#include "bluetooth/port/h4_framing.h"
#include "kits/btstack/btstack.h"

namespace {

// Larger than any packet the controller may send us: its ACL buffers are smaller.
constexpr u32 kMaxPacket = 4 + 1024;

u8* alloc(void*, u8, u32 size, void** packet) {
    if (size > kMaxPacket) return nullptr;
    StackBuf* b = sb_alloc(size);
    *packet = b;
    return sb_data(b);
}

void deliver(void*, u8 kind, void* packet, u32) {
    btstack_h4_received(kind, static_cast<StackBuf*>(packet));
}

void discard(void*, void* packet) {
    sb_free(static_cast<StackBuf*>(packet));
}

u32 sleep_byte(void*, u8 byte) {
    return h4_sleep_rx(byte);
}

void error(void*, u32 line) {
    btstack_driver_error(line);
}

void restart(void*) {
    btstack_h4_restart();
}

const H4RxOps kOps = {alloc, deliver, discard, sleep_byte, error, restart};
H4Receiver g_rx = {&kOps, nullptr, 0, 0, 0, 0, {}, 0, 0, nullptr, nullptr};

} // namespace

void h4_rx_reset() {
    h4_rx_abort(&g_rx);
    h4_rx_init(&g_rx, &kOps, nullptr);
}

void h4_receive_step() {
    u8 chunk[256];
    while (diziv_uart_rx_count()) {
        u32 got = 0;
        if (!diziv_uart_read(chunk, sizeof chunk, &got)) {
            btstack_driver_error(__LINE__);
            h4_rx_abort(&g_rx);
            return;
        }
        if (!got) return;
        h4_rx_input(&g_rx, chunk, got);
    }
}

void h4_tx_drain() {
    while (btstack_h4_tx_step()) {
    }
}
