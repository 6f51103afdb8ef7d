// The sleep handshake of the H4 driver: sleep bytes in place of a packet indicator raise and
// lower the chip's power level.
#include "bluetooth/bluecore.h"
#include "bluetooth/port/diziv_port.h"

namespace {

u32 g_host = H4_HOST_AWAKE, g_chip = H4_CHIP_IDLE;

bool send_byte(u8 b) {
    if (diziv_uart_tx_space() == 0) return false;
    u32 written = 0;
    return diziv_uart_write(&b, 1, &written) && written == 1;
}

} // namespace

u32 h4_sleep_rx(u8 byte) {
    if (byte == '2' || g_chip == H4_CHIP_ASLEEP) {
        g_chip = H4_CHIP_UNACKED;
        g_host = H4_HOST_AWAKE;
        bluecore_set_power(0);
        return 1;
    }
    switch (byte) {
    case '0': g_host = H4_HOST_SLEEP_REQUESTED; return 1;
    case '1':
        g_host = H4_HOST_ASLEEP;
        g_chip = H4_CHIP_ASLEEP;
        bluecore_set_power(1);
        return 1;
    case '3': g_host = H4_HOST_AWAKE; return 1;
    default: return 0;
    }
}

u32 h4_sleep_before_send(u32 idle) {
    if (g_host == H4_HOST_SLEEP_REQUESTED && idle) {
        if (!send_byte('1')) return 0;
        g_host = H4_HOST_ASLEEP;
        g_chip = H4_CHIP_ASLEEP;
        bluecore_set_power(1);
    }
    if (g_chip == H4_CHIP_UNACKED) {
        if (!send_byte('3')) return 0;
        g_chip = H4_CHIP_IDLE;
    }
    return 1;
}

u32 h4_sleep_wake() {
    if (g_host == H4_HOST_AWAKE) return 1; // go ahead, and with the next packet too
    if (g_host == H4_HOST_ASLEEP) {
        bluecore_set_power(0);
        send_byte('2');
        g_host = H4_HOST_WAKING;
        g_chip = H4_CHIP_IDLE;
    }
    return 0;
}

u32 h4_sleep_pending() {
    return g_chip == H4_CHIP_UNACKED || g_host == H4_HOST_SLEEP_REQUESTED;
}

void h4_sleep_states(u32* host, u32* chip) {
    *host = g_host;
    *chip = g_chip;
}

void h4_sleep_reset() {
    g_host = H4_HOST_AWAKE;
    g_chip = H4_CHIP_IDLE;
}
