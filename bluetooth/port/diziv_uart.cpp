// The UART under the stack's HCI driver: the settings record applied to the port, and the
// port's reads and writes for the stack.
#include "bluetooth/port/diziv_port.h"
#include "ruda/arm/cpu.h"
#include "ruda/omap/uart-omap/uart.h"

namespace {

UartPort* g_port;
DizivSettings g_settings = diziv_default_settings();

void on_receive() {
    diziv_note_rx_ready();
    diziv_signal();
}

} // namespace

void diziv_set_uart(UartPort* port) {
    g_port = port;
}

UartPort* diziv_uart() {
    return g_port;
}

void diziv_get_settings(DizivSettings* out) {
    *out = g_settings;
}

void diziv_put_settings(const DizivSettings* in) {
    g_settings = *in;
}

void diziv_apply_settings() {
    if (!g_port) return;
    u32 baud = diziv_rate_baud(g_settings.rate);
    if (!baud) return; // a code without a rate (12) leaves the port as it is
    const char* refused =
        uart_configure(g_port, baud, g_settings.data, diziv_uart_stop(g_settings.stop),
                       diziv_uart_parity(g_settings.parity));
    if (refused) return;
    uart_setflow(g_port, diziv_uart_flow(g_settings.flow));
}

void diziv_set_baud(u32 baud) {
    u32 code = diziv_rate_code(baud);
    if (!code) return;
    g_settings.rate = u8(code);
    diziv_apply_settings();
}

u32 diziv_uart_open() {
    uart_setrxcallback(g_port, fn_word(on_receive));
    uart_open(g_port);
    diziv_apply_settings();
    return 1;
}

void diziv_uart_close() {
    uart_close(g_port);
}

void diziv_uart_reopen() {
    uart_close(g_port);
    uart_open(g_port);
    diziv_apply_settings();
    diziv_note_tx_done();
    diziv_signal();
}

u32 diziv_uart_write(const void* buffer, u32 count, u32* written) {
    u32 r = uart_write(g_port, buffer, count);
    if (is_error(r)) {
        *written = 0;
        return 0;
    }
    *written = r;
    diziv_note_tx_done();
    diziv_signal();
    return 1;
}

u32 diziv_uart_read(void* buffer, u32 count, u32* read) {
    u32 r = uart_read(g_port, buffer, count);
    if (is_error(r)) {
        *read = 0;
        return 0;
    }
    *read = r;
    return 1;
}

u16 diziv_uart_rx_count() {
    return u16(uart_rxcount(g_port));
}

u16 diziv_uart_tx_space() {
    return u16(uart_txcount(g_port));
}
