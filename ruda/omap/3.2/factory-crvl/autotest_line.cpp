// The autotest's serial line: UART port 0 ("BTUART") polled, with its interrupt thread unused;
// the receive and transmit registers are read and written directly while the polled flag is set.
#include "ruda/arm/regs.h"
#include "ruda/omap/3.2/factory-crvl/autotest_frame.h"
#include "ruda/omap/3.2/factory-crvl/factory.h"
#include "ruda/omap/board/devregs.h"
#include "ruda/omap/uart-omap/uart_regs.h"
#include "ruda/port/board/ticks.h"
#include "ruda/port/time/timer.h"

namespace {

constexpr u32 kPinConfig17 = 17 * 4;
constexpr u32 kBaud = 115200;
constexpr u64 kDigitTicks = 32500; // 5 ms after each digit sent
constexpr u64 kPollTicks = 28888;  // between two looks at the receiver
constexpr u32 kDrainPolls = 1000;  // 10 s at most for the transmitter to empty

s32 g_port = 0;
volatile u8 g_polled;

u32 base() {
    return dev_base(DEV_UARTS) + u32(g_port) * UART_BLOCK_STRIDE;
}
u8 rd(u32 reg) {
    return reg_read8(base() + reg);
}
void wr(u32 reg, u8 v) {
    reg_write8(base() + reg, v);
}

// Waits until the kernel clock has passed ticks from start (never short on a loaded host: the
// wait is measured, not counted).
void wait_since(u64 start, u64 ticks) {
    for (;;) {
        u64 now = ticks_now();
        if (now - start >= ticks) return;
        sleep_ticks(start + ticks - now);
    }
}

} // namespace

void autotest_open(s32 port) {
    if (port >= 0) g_port = port;
    u32 conf = dev_base(DEV_PINCONF);
    reg_write32(conf + kPinConfig17, reg_read32(conf + kPinConfig17) | (1u << 3) | (1u << 4));
    wr(UART_IER, 0);
    wr(UART_MDR1, MDR1_DISABLE);
    u32 divisor = UART_CLOCK_HZ / (kBaud * 16);
    wr(UART_LCR, LCR_DIVISOR | 3);
    wr(UART_DLH, u8(divisor >> 8));
    wr(UART_DLL, u8(divisor));
    wr(UART_LCR, 3); // 8 data bits, 1 stop bit, no parity
    wr(UART_FCR, FCR_ENABLE | FCR_RX_CLEAR | FCR_TX_CLEAR);
    wr(UART_MCR, MCR_DTR | MCR_RTS);
    wr(UART_MDR1, MDR1_UART16);
    g_polled = 1;
}

void autotest_close() {
    if (!g_polled) return;
    for (u32 i = 0; i < kDrainPolls && !(rd(UART_LSR) & LSR_TX_EMPTY); i++)
        sleep_ticks(65000);
    wr(UART_IER, 0);
    g_polled = 0;
}

void autotest_putc(u8 byte) {
    if (!g_polled) return;
    while (!(rd(UART_LSR) & LSR_THR_EMPTY))
        sleep_ticks(kPollTicks);
    wr(UART_THR, byte);
}

s32 autotest_getc_nowait() {
    if (!g_polled) return -1;
    if (!(rd(UART_LSR) & LSR_DATA)) return -1;
    return rd(UART_RHR);
}

u8 autotest_getc() {
    for (;;) {
        s32 c = autotest_getc_nowait();
        if (c >= 0) return u8(c);
        sleep_ticks(kPollTicks);
    }
}

void autotest_put_hex(u8 byte) {
    autotest_putc(autotest_hex_digit(u8(byte >> 4)));
    wait_since(ticks_now(), kDigitTicks);
    autotest_putc(autotest_hex_digit(u8(byte & 0xF)));
    wait_since(ticks_now(), kDigitTicks);
}

u8 autotest_get_hex() {
    u8 high = autotest_hex_value(autotest_getc());
    return u8(high << 4 | autotest_hex_value(autotest_getc()));
}
