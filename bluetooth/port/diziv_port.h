// The Bluetooth stack's operating-system layer on this handset: the stack's clock, its thread and
// the event wait its scheduler sleeps in, the UART transport with its settings, the H4 sleep
// handshake and the board's non-volatile store below "/diziv/board/nvs".
#pragma once

#include "ruda/port/types.h"

struct UartPort;

// The UART settings record (12 bytes); the port carries the last six bytes unchanged.
struct DizivSettings {
    u8 rate;   // code of the rate table
    u8 data;   // 5 to 8
    u8 parity; // 1 none, 2 odd, 3 even, 4 mark, 5 space
    u8 stop;   // 1 one, 2 one and a half, 3 two
    u8 flow;   // 0 none, 1 DTR/DSR, 2 RTS/CTS, 4 XON/XOFF
    u8 spare;
    u16 value_a, value_b;
    u8 tail[2];
};
static_assert(sizeof(DizivSettings) == 12);

// Time and thread.
u64 diziv_time_us();
u32 diziv_start_thread(u32 inline_flag);
u32 diziv_stop();
u32 diziv_start(u32 first, u32 inline_flag, void (*function)(u32, u32), u32 a, u32 b);
void diziv_set_hooks(u32 a, u32 b);
u32 diziv_hook(u32 slot); // slots 0-8
bool diziv_stopping();

// The stack's recursive monitor; both do nothing until the stack has started.
void diziv_enter();
void diziv_exit();

// Event wait.
void diziv_wait(u64 timeout_us);
void diziv_signal();
// The receive-ready and transmit-done flags, read and cleared by the scheduler.
bool diziv_take_rx_ready();
bool diziv_take_tx_done();
void diziv_note_rx_ready();
void diziv_note_tx_done();

// UART transport.
void diziv_set_uart(UartPort* port);
UartPort* diziv_uart();
void diziv_get_settings(DizivSettings* out);
void diziv_put_settings(const DizivSettings* in);
void diziv_apply_settings();
void diziv_set_baud(u32 baud);
u32 diziv_uart_open();
void diziv_uart_close();
void diziv_uart_reopen();
u32 diziv_uart_write(const void* buffer, u32 count, u32* written);
u32 diziv_uart_read(void* buffer, u32 count, u32* read);
u16 diziv_uart_rx_count();
u16 diziv_uart_tx_space();

// Settings text and tables (no kernel needed).
void diziv_parse_settings(DizivSettings* s, const char* text);
u32 diziv_rate_baud(u32 code);   // 0 when the table has no such code
u32 diziv_rate_code(u32 baud);   // 0 when the table has no such rate
u32 diziv_uart_parity(u32 code); // what uart_configure takes; 3 is refused by it
u32 diziv_uart_stop(u32 code);   // 1 or 2; 3 is refused
u32 diziv_uart_flow(u32 code);   // 0 or 3; 1 is ignored by uart_setflow
DizivSettings diziv_default_settings();

// H4 sleep handshake.
enum : u32 { H4_HOST_AWAKE = 0, H4_HOST_WAKING = 1, H4_HOST_SLEEP_REQUESTED = 2, H4_HOST_ASLEEP = 3 };
enum : u32 { H4_CHIP_IDLE = 0, H4_CHIP_UNACKED = 1, H4_CHIP_ASLEEP = 3 };
u32 h4_sleep_rx(u8 byte);
u32 h4_sleep_before_send(u32 idle);
u32 h4_sleep_wake();
u32 h4_sleep_pending();
void h4_sleep_states(u32* host, u32* chip);
void h4_sleep_reset();

// H4 packet indicators, and the event that makes the driver restart its transport.
enum : u8 { H4_COMMAND = 1, H4_ACL = 2, H4_SCO = 3, H4_EVENT = 4 };
constexpr u8 H4_HARDWARE_ERROR = 0x10;

// H4 receive over the UART ring (the stack's H4 driver runs it in its step) and the transmit
// drain: the driver's transmit step until it has nothing it may send.
void h4_receive_step();
void h4_rx_reset(); // drops a packet half received
void h4_tx_drain();

// Board store.
constexpr u32 NVS_FIRST_KEY = 0x1000, NVS_LAST_KEY = 0x1020;
void nvs_init(const u8* identity, u32 length);
void nvs_key_range(u32* first, u32* last);
void nvs_path(char* out, u32 key); // at least 48 bytes
u32 nvs_find_free(u32* key);
u32 nvs_read(u32 key, void* buffer, u32 length);
u32 nvs_write(u32 key, const void* buffer, u32 length);
u32 nvs_delete(u32 key);
