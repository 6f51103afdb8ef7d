// The GSM serial ports: three static records over modem channels 0, 1 and 3, created after the
// modem's boot handshake, reading through a staging buffer of their own.
#include "ruda/omap/3.2/gsm-omap/gsm_port.h"

#include <cstdarg>
#include <cstring>

#include "ruda/omap/3.2/gsm-omap/gsm_internal.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/queue/osevent.h"

namespace {

constexpr u32 kFirstChannelMailbox = 5;
constexpr u32 kGreeting = 30, kGreetingMax = 128;

GsmPort g_ports[GSM_PORTS];
u32 g_created;

bool closed(GsmPort* p) {
    return !p || !p->open;
}

} // namespace

u32 gsmport_create(u32 mailbox) {
    if (g_created >= GSM_PORTS) return 0;
    GsmPort* p = &g_ports[g_created];
    memset(p, 0, sizeof *p);
    p->channel = mailbox - kFirstChannelMailbox;
    strcpy(p->name, "mailbox0");
    p->name[8] = char('1' + g_created);
    // The modem greets on its serial channels; that greeting is not for the port's users.
    if (p->channel != GSM_PACKET_CHANNEL) {
        u8 discard[kGreetingMax];
        gsm_chan_read_atleast(p->channel, discard, kGreetingMax, kGreeting);
    }
    p->read_op = fn_word(gsmport_read);
    p->write_op = fn_word(gsmport_write);
    p->control_op = fn_word(gsmport_control);
    g_created++;
    osEventPost("mailbox", "OSAdd", int(ptr_word(p)));
    return 1;
}

u32 gsmport_init() {
    gsmport_create(5);
    gsmport_create(6);
    gsmport_create(8);
    return 0;
}

GsmPort* gsmport_at(u32 index) {
    return index < g_created ? &g_ports[index] : nullptr;
}

GsmPort* gsmport_lookup(const char* name) {
    for (u32 i = 0; i < g_created; i++)
        if (!strcmp(g_ports[i].name, name)) return &g_ports[i];
    return nullptr;
}

// In the channel's monitor: the AT console checks and reads channel 0 in one step in it, so
// once the port is open every answer the channel receives is the port's.
void gsmport_open(GsmPort* p) {
    mon_enter(&gsm.channel[p->channel].monitor);
    p->open = 1;
    mon_exit(&gsm.channel[p->channel].monitor);
}

void gsmport_close(GsmPort* p) {
    mon_enter(&gsm.channel[p->channel].monitor);
    p->open = 0;
    mon_exit(&gsm.channel[p->channel].monitor);
}

u32 gsmport_control(GsmPort* p, u32 command, u32) {
    if (command == 1) {
        gsmport_open(p);
        return 1;
    }
    if (command == 2) gsmport_close(p);
    return 0;
}

u32 gsmport_read(GsmPort* p, void* buffer, u32 max) {
    if (closed(p)) return UART_E_CLOSED;
    if (!p->staging) p->staging = ptr_word(emalloc(GSM_PORT_STAGING));
    if (!p->staging) return u32(gsm_chan_read_atleast(p->channel, buffer, max, 1));
    if (p->read_pos == p->end_pos) {
        s32 r = gsm_chan_read(p->channel, word_ptr<u8>(p->staging), s32(GSM_PORT_STAGING));
        if (r <= 0 || is_error(u32(r))) return u32(r);
        p->read_pos = 0;
        p->end_pos = u32(r);
    }
    u32 n = p->end_pos - p->read_pos;
    if (n > max) n = max;
    memcpy(buffer, word_ptr<u8>(p->staging) + p->read_pos, n);
    p->read_pos += n;
    return n;
}

u32 gsmport_write(GsmPort* p, const void* bytes, u32 count) {
    if (closed(p)) return UART_E_CLOSED;
    return u32(gsm_chan_write(p->channel, bytes, count));
}

u32 gsmport_txspace(GsmPort* p) {
    return gsm_chan_txspace(p->channel);
}

const char* gsmport_name(GsmPort* p) {
    return p->name;
}

GsmPort* gsmport_events_enable(GsmPort* p, u32) {
    return p;
}

GsmPort* gsmport_events_disable(GsmPort* p, u32) {
    return p;
}

u32 gsmport_get_event(GsmPort*, SerialEvent*) {
    return 0;
}

u32 gsmport_lines(u32 first, ...) {
    return first;
}

s32 gsm_chan_puts(u32 channel, const char* text) {
    return gsm_chan_write(channel, text, u32(strlen(text)));
}
