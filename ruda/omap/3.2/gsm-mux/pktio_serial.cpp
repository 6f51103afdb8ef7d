#include "ruda/omap/3.2/gsm-mux/pktio_serial.h"

#include <cstdlib>
#include <cstring>

#include "ruda/arm/sync/sem.h"
#include "ruda/omap/3.2/gsm-mux/mux_frame.h"
#include "ruda/omap/3.2/gsm-mux/pktio.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/time/timer.h"
#include "ruda/port/time/ticks_convert.h"

namespace {

constexpr u32 kChunk = MUX_MAX_FRAME - MUX_HEADER;
// The code of a closed serial port, as the UART gives it.
constexpr u32 kClosed = 0x80100000u;
constexpr u32 kStoppedWaitMs = 10;
MuxSerialPort* g_ports[MUX_MAX_DLCI + 1];
u8 g_frame[MUX_MAX_FRAME]; // under the writers' lock
LockWord g_write_lock;

PktioChannel* channel_of(MuxSerialPort* p) {
    PktioChannel* ch = p && p->dlci <= MUX_MAX_DLCI ? pktio.table[p->dlci] : nullptr;
    return ch && ch->state == PKTIO_OPEN ? ch : nullptr;
}

bool dlci_of(const char* name, u32* dlci) {
    if (strncmp(name, "MUX", 3) != 0 || name[3] < '1' || name[3] > '9') return false;
    char* end = nullptr;
    unsigned long v = strtoul(name + 3, &end, 10);
    if (*end || v < 1 || v > MUX_MAX_DLCI) return false;
    *dlci = u32(v);
    return true;
}

} // namespace

MuxSerialPort* mux_serial_lookup(const char* name) {
    u32 dlci;
    if (!name || !dlci_of(name, &dlci)) return nullptr;
    if ((!pktio.table[0] || pktio.table[0]->state != PKTIO_OPEN) && pktio_start() != 1)
        return nullptr;
    PktioChannel* ch = pktio.table[dlci];
    if (ch && ch->owner) return nullptr; // a Packet IO interface carries its datagrams
    if ((!ch || ch->state != PKTIO_OPEN) && pktio_open(dlci) != 1) return nullptr;
    MuxSerialPort* p = g_ports[dlci];
    if (!p) {
        p = static_cast<MuxSerialPort*>(emallocz(sizeof(MuxSerialPort)));
        if (!p || is_error_ptr(p)) return nullptr;
        p->read_op = fn_word(mux_serial_read);
        p->write_op = fn_word(mux_serial_write);
        p->control_op = fn_word(mux_serial_control);
        strncpy(p->name, name, sizeof p->name - 1);
        p->dlci = dlci;
        g_ports[dlci] = p;
    }
    p->offset = 0;
    return p;
}

u32 mux_serial_read(MuxSerialPort* p, void* buffer, u32 max) {
    for (;;) {
        PktioChannel* ch = channel_of(p);
        if (!ch) return kClosed;
        lock_acquire(&ch->rx_lock);
        if (Netbuf* b = word_ptr<Netbuf>(ch->rx_head)) {
            u32 length = b->length > 0 ? u32(b->length) : 0;
            u32 n = length - p->offset < max ? length - p->offset : max;
            memcpy(buffer, netbuf_data(b) + p->offset, n);
            p->offset += n;
            if (p->offset >= length) {
                ch->rx_head = b->link;
                if (!ch->rx_head) ch->rx_tail = 0;
                ch->buffered -= length;
                pktio_flow_check(ch);
                p->offset = 0;
            } else {
                b = nullptr;
            }
            lock_release(&ch->rx_lock);
            if (b) netbuf_free(b);
            return n;
        }
        lock_release(&ch->rx_lock);
        u32 r = sem_wait(word_ptr<Semaphore>(ch->data_sem));
        if (r) return r;
    }
}

u32 mux_serial_write(MuxSerialPort* p, const void* bytes, u32 count) {
    const u8* at = static_cast<const u8*>(bytes);
    u32 done = 0;
    lock_acquire(&g_write_lock);
    while (done < count) {
        PktioChannel* ch = channel_of(p);
        if (!ch) break;
        if (ch->tx_stopped) {
            if (sleep_ticks(ticks_from_ms(kStoppedWaitMs)) != 0) break;
            continue;
        }
        u32 n = count - done < kChunk ? count - done : kChunk;
        u32 length = mux_build_uih(u8(p->dlci), ch->initiator, at + done, n, g_frame);
        if (pktio_send_frame(g_frame, length) < 0) break;
        done += n;
    }
    lock_release(&g_write_lock);
    if (!done && count) return channel_of(p) ? ERR_INTERRUPTED : kClosed;
    return done;
}

// The channel has no modem lines and no settings: every command is taken and changes nothing.
u32 mux_serial_control(MuxSerialPort*, u32, u32) {
    return 0;
}
