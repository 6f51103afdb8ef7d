// The GSM serial ports "mailbox01" to "mailbox03" over modem channels 0, 1 and 3, with the
// serial-port call set (ruda/omap/uart-omap/uart.h) where it makes sense for a channel without
// modem lines; and the AT-command console that bridges the USB ACM port to channel 0.
#pragma once

#include "ruda/omap/uart-omap/uart.h"
#include "ruda/port/types.h"

constexpr u32 GSM_PORTS = 3;
constexpr u32 GSM_PORT_STAGING = 4096;

struct GsmPort {
    u32 read_op, write_op, control_op; // gsmport_read, gsmport_write, gsmport_control
    u32 open;
    u32 channel; // the mailbox number - 5
    char name[16];
    u32 staging; // 4096 bytes of received data not yet handed out (0 until the first read)
    u32 read_pos, end_pos;
    u32 reserved[7];
};
static_assert(sizeof(GsmPort) == 76);

u32 gsmport_init();
u32 gsmport_create(u32 mailbox);
GsmPort* gsmport_lookup(const char* name);
GsmPort* gsmport_at(u32 index); // null past the ports created
u32 gsmport_control(GsmPort* port, u32 command, u32 argument);
void gsmport_open(GsmPort* port);
void gsmport_close(GsmPort* port);
u32 gsmport_read(GsmPort* port, void* buffer, u32 max);
u32 gsmport_write(GsmPort* port, const void* bytes, u32 count);
u32 gsmport_txspace(GsmPort* port);
const char* gsmport_name(GsmPort* port);
GsmPort* gsmport_events_enable(GsmPort* port, u32 mask);
GsmPort* gsmport_events_disable(GsmPort* port, u32 mask);
u32 gsmport_get_event(GsmPort* port, SerialEvent* out);
u32 gsmport_lines(u32 first, ...);

s32 gsm_chan_puts(u32 channel, const char* text);

// The AT-command console; the body of its thread (argument: the mailbox, 5). The console runs
// once at a time: at_console_start refuses a second start with "Interpreter already running\n".
u32 at_console_thread(u32 mailbox);
bool at_console_start();
bool at_console_running();
// The start-up asks for the console at boot: it starts once the modem's serial ports exist, so
// that a host on the USB ACM port can type AT commands without the menu, and it stays the port's
// for the run: after Ctrl-D the next byte the host types begins a new session.
void at_console_at_boot();
bool at_console_wanted_at_boot();
