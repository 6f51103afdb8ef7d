// The SLIP link: attach, bring up with fixed addresses, detach; the output thread frames each
// IP packet of the output queue, the input thread collects packets for ip_input.
#include <cstring>

#include "ruda/arm/sched/thread.h"
#include "ruda/ip/ip.h"
#include "ruda/ip/slip/slip.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"
#include "ruda/port/queue/osevent.h"
#include "ruda/port/time/timer.h"

namespace {

PppSerialPort* port_of(SlipIf* s) {
    return word_ptr<PppSerialPort>(s->port);
}

void write_all(SlipIf* s, const u8* d, u32 n) {
    PppSerialPort* port = port_of(s);
    auto write = word_fn<u32(PppSerialPort*, const void*, u32)>(port->write_op);
    for (u32 at = 0, idle = 0; at < n && idle < 200;) {
        u32 r = write(port, d + at, n - at);
        if (is_error(r)) return;
        if (r == 0) {
            idle++;
            if (sleep_ticks(TICKS_PER_MS) != 0) return;
            continue;
        }
        at += r;
    }
}

u32 output_thread(u32 arg) {
    auto* s = word_ptr<SlipIf>(arg);
    u8 chunk[2 * SLIP_MAX + 2];
    while (s->running) {
        Netbuf* b = pktq_get(&s->base.output, 1);
        if (b == word_ptr<Netbuf>(NET_E_INTERRUPTED)) break;
        if (!b) continue;
        if (ip_log_flags) {
            static const u8 kHeader[1] = {0xC0};
            ether_log_packet(&s->base, netbuf_data(b), u32(b->length), kHeader, 0);
        }
        const u8* d = netbuf_data(b);
        u32 n = 0, len = u32(b->length) > SLIP_MAX ? SLIP_MAX : u32(b->length);
        chunk[n++] = SLIP_END;
        for (u32 i = 0; i < len; i++) {
            if (d[i] == SLIP_END)
                chunk[n++] = SLIP_ESC, chunk[n++] = SLIP_ESC_END;
            else if (d[i] == SLIP_ESC)
                chunk[n++] = SLIP_ESC, chunk[n++] = SLIP_ESC_ESC;
            else
                chunk[n++] = d[i];
        }
        chunk[n++] = SLIP_END;
        write_all(s, chunk, n);
        netbuf_free(b);
    }
    return 0;
}

// Waits for a buffer rather than end for good when the pool is empty; null when stopped.
Netbuf* take_buffer(SlipIf* s) {
    while (s->running) {
        if (Netbuf* b = netbuf_alloc()) return b;
        if (sleep_ticks(5 * TICKS_PER_MS) != 0) return nullptr;
    }
    return nullptr;
}

u32 input_thread(u32 arg) {
    auto* s = word_ptr<SlipIf>(arg);
    PppSerialPort* port = port_of(s);
    auto read = word_fn<u32(PppSerialPort*, void*, u32)>(port->read_op);
    Netbuf* b = take_buffer(s);
    u32 count = 0;
    u8 esc = 0;
    u8 chunk[64];
    while (b && s->running) {
        u32 r = read(port, chunk, sizeof chunk);
        if (is_error(r)) break;
        if (r == 0) {
            if (sleep_ticks(TICKS_PER_MS) != 0) break;
            continue;
        }
        for (u32 i = 0; i < r && b; i++) {
            if (!slip_take(chunk[i], netbuf_data(b), &count, &esc)) continue;
            b->length = s32(count);
            b->interface = ptr_word(&s->base);
            if (ip_log_flags) ether_log_packet(&s->base, netbuf_data(b), count, nullptr, 0);
            ip_input(b);
            count = 0;
            b = take_buffer(s);
        }
    }
    if (b) netbuf_free(b);
    return 0;
}

KernelThread* start(ThreadEntry entry, SlipIf* s) {
    KernelThread* t = thr_create(tcpip_group, entry, ptr_word(s));
    if (!t || is_error_ptr(t)) return nullptr;
    thr_joinable(t);
    thr_set_priority(t, SLIP_THREAD_PRIORITY);
    return t;
}

void stop(u32* slot) {
    auto* t = word_ptr<KernelThread>(*slot);
    *slot = 0;
    if (!t) return;
    thr_interrupt(t);
    thr_join(t);
}

} // namespace

u32 slip_take(u8 c, u8* out, u32* count, u8* esc) {
    if (c == SLIP_END && !*esc) {
        if (*count == 0) return 0;
        return 1;
    }
    if (c == SLIP_ESC && !*esc) {
        *esc = 1;
        return 0;
    }
    if (*esc) {
        *esc = 0;
        if (c == SLIP_ESC_END)
            c = SLIP_END;
        else if (c == SLIP_ESC_ESC)
            c = SLIP_ESC;
    }
    if (*count < SLIP_MAX) out[(*count)++] = c; // the rest of a longer packet is dropped
    return 0;
}

SlipIf* slip_attach(PppSerialPort* port) {
    auto* s = static_cast<SlipIf*>(emallocz(sizeof(SlipIf)));
    if (!s || is_error_ptr(s)) return nullptr;
    s->base.name = ptr_word(port->name);
    s->base.description = ptr_word("Serial line IP interface");
    s->base.short_name = ptr_word("slip");
    s->base.close_op = fn_word(slip_detach);
    s->port = ptr_word(port);
    netif_add(&s->base);
    return s;
}

u32 netif_up(SlipIf* s, u32 address, u32 dns1, u32 dns2) {
    s->base.address = address;
    s->base.netmask = 0xFFFFFFFFu;
    s->base.dns1 = dns1;
    s->base.dns2 = dns2;
    s->base.kind = SLIP_KIND;
    s->base.config_flags = 0;
    s->running = 1;
    s->input_thread = ptr_word(start(input_thread, s));
    s->output_thread = ptr_word(start(output_thread, s));
    osEventPost("NetworkIf", "up", int(ptr_word(&s->base)));
    return 0;
}

u32 slip_detach(SlipIf* s) {
    s->running = 0;
    osEventPost("NetworkIf", "down", int(ptr_word(&s->base)));
    netif_remove(&s->base);
    if (s->input_thread) {
        stop(&s->input_thread);
        stop(&s->output_thread);
    }
    efree(s);
    return 0;
}
