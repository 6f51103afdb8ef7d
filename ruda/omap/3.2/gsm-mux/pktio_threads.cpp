// The multiplexer's threads: the writer (control frames and datagrams to the modem), the
// receive thread (frames from the modem), the flow poll, and per data channel the delivery
// thread (to the IP stack), the transmit thread (from the interface's output queue) and, after
// an unexpected DM, the reopen thread.
#include <cstring>

#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/omap/3.2/gsm-mux/mux_frame.h"
#include "ruda/omap/3.2/gsm-mux/pktio.h"
#include "ruda/omap/3.2/gsm-omap/gsm.h"
#include "ruda/port/queue/osevent.h"
#include "ruda/port/time/timer.h"

namespace {

constexpr u64 kPollTicks = 650000; // 100 ms
const u8 kLogPrefix[3] = {0xFF, 0x03, 0x21};

Semaphore* S(u32 w) {
    return word_ptr<Semaphore>(w);
}

PktioChannel* C(u32 w) {
    return word_ptr<PktioChannel>(w);
}

// One datagram as a UIH frame: the header goes in front of the payload when the buffer has
// room there, else the frame is put together in a copy.
void send_packet(PktioChannel* ch, Netbuf* b) {
    NetworkIf* ifc = word_ptr<NetworkIf>(ch->owner);
    u8* data = netbuf_data(b);
    u32 length = b->length > 0 ? u32(b->length) : 0;
    if (length > NETBUF_PAYLOAD) length = NETBUF_PAYLOAD;
    if (ip_log_flags) ether_log_packet(ifc, data, length, kLogPrefix, 3);
    bool cr = ch->initiator;
    if (data >= b->payload + MUX_HEADER) {
        mux_build_control(u8(ch->dlci), cr, MUX_UIH, data - MUX_HEADER);
        data[-2] = 0x00;
        data[-1] = 0x21;
        pktio_send_frame(data - MUX_HEADER, length + MUX_HEADER);
    } else {
        static u8 frame[NETBUF_PAYLOAD + MUX_HEADER];
        u32 n = mux_build_uih(u8(ch->dlci), cr, data, length, frame);
        pktio_send_frame(frame, n);
    }
    if (b->counted && ifc && (ifc->flags & NETIF_FLAG_COUNT_QUEUED)) {
        lock_acquire(&ifc->output.lock);
        ifc->queued--;
        lock_release(&ifc->output.lock);
    }
    netbuf_free(b);
    lock_acquire(&pktio.flow_lock);
    if (ch->tx_stopped) {
        ch->tx_waits = 1;
    } else {
        ch->tx_waits = 0;
        sem_signal(S(ch->tx_done_sem));
    }
    lock_release(&pktio.flow_lock);
}

void unlink_pending(PktioChannel* ch) {
    PktioChannel* prev = nullptr;
    for (PktioChannel* at = pktio.pending_head; at; at = C(at->next_pending)) {
        if (at == ch) {
            if (prev)
                prev->next_pending = ch->next_pending;
            else
                pktio.pending_head = C(ch->next_pending);
            break;
        }
        prev = at;
    }
    ch->next_pending = 0;
    ch->queued = 0;
}

void queue_datagram(PktioChannel* ch, Netbuf* b, u32 frame_length) {
    b->data += MUX_HEADER;
    b->length = s32(frame_length - MUX_HEADER);
    b->interface = ch->owner;
    b->link = 0;
    lock_acquire(&ch->rx_lock);
    if (ch->rx_tail)
        word_ptr<Netbuf>(ch->rx_tail)->link = ptr_word(b);
    else
        ch->rx_head = ptr_word(b);
    ch->rx_tail = ptr_word(b);
    ch->buffered += u32(b->length);
    pktio_flow_check(ch);
    lock_release(&ch->rx_lock);
    // One reader waits on it: a signal, so that a datagram queued just before its wait counts.
    sem_signal(S(ch->data_sem));
}

// Stops a channel's delivery and transmit threads and clears its interface's addresses.
u32 stop_channel_thread(u32 channel) {
    PktioChannel* ch = C(channel);
    pktio_stop_thread(&ch->delivery_thread);
    pktio_stop_thread(&ch->transmit_thread);
    if (NetworkIf* ifc = word_ptr<NetworkIf>(ch->owner)) ifc->address = ifc->dns1 = ifc->dns2 = 0;
    return 0;
}

} // namespace

u32 pktio_writer_thread(u32) {
    for (;;) {
        if (sem_wait(pktio.writer_sem) != 0) return 0;
        lock_acquire(&pktio.pending_lock);
        while (PktioChannel* ch = pktio.pending_head) {
            // One piece of work per pass, the lowest bit first, then the packet: whatever is
            // left stays pending and the channel stays queued.
            u32 work = ch->work & (PKTIO_WORK_SABM | PKTIO_WORK_UA | PKTIO_WORK_DM);
            u32 take = work & (~work + 1);
            Netbuf* packet = nullptr;
            ch->work &= ~take;
            if (!take) {
                packet = word_ptr<Netbuf>(ch->pending_packet);
                ch->pending_packet = 0;
            }
            lock_release(&pktio.pending_lock);
            if (take == PKTIO_WORK_SABM)
                send_sabm(ch, 1);
            else if (take == PKTIO_WORK_UA)
                pktio_send_control(ch, MUX_UA | MUX_PF, false);
            else if (take == PKTIO_WORK_DM)
                pktio_send_control(ch, MUX_DM, true);
            else if (packet)
                send_packet(ch, packet);
            lock_acquire(&pktio.pending_lock);
            if (!ch->pending_packet && !ch->work && ch->queued) unlink_pending(ch);
        }
        lock_release(&pktio.pending_lock);
    }
}

u32 pktio_receive_thread(u32) {
    for (;;) {
        Netbuf* b = netbuf_alloc_wait();
        u8* data = netbuf_data(b);
        u64 flow = 0;
        s32 n = gsm_pktio_read(data, s32(MUX_MAX_FRAME), &flow);
        if (n < 0) { // interrupted, or the packet channel is gone
            netbuf_free(b);
            return 0;
        }
        MuxFrame f;
        MuxParse p = mux_parse(data, u32(n), &f);
        PktioChannel* ch = n >= 2 && f.dlci <= MUX_MAX_DLCI ? pktio.table[f.dlci] : nullptr;
        if (!ch || (p != MUX_OK && p != MUX_FLOW)) {
            if (p == MUX_SHORT && n >= 2 && f.control == MUX_UIH)
                pktio.short_frames++;
            else
                pktio.dropped_frames++;
            netbuf_free(b);
            continue;
        }
        if (!f.cr && f.pf) ch->final_seen = 1;
        bool queued = false;
        switch (f.control) {
        case MUX_SABM:
            if (f.pf) pktio_schedule(ch, PKTIO_WORK_UA, nullptr);
            break;
        case MUX_DM:
            if (ch->state == PKTIO_OPENING) {
                ch->state = PKTIO_CLOSED;
                sem_signal(S(ch->open_sem));
            } else {
                pktio_thread(pktio_reopen_thread, ptr_word(ch), PKTIO_CHANNEL_PRIORITY, false);
            }
            break;
        case MUX_UA:
            if (ch->state == PKTIO_OPENING) {
                ch->state = PKTIO_OPEN;
                sem_signal(S(ch->open_sem));
            }
            break;
        case MUX_UIH:
            if (p == MUX_OK && f.dlci != 0) {
                queue_datagram(ch, b, u32(n));
                queued = true;
            }
            break;
        default:
            break;
        }
        if (!queued) netbuf_free(b);
    }
}

u32 pktio_poll_thread(u32) {
    static const u8 kFlow[2] = {0x01, MUX_UIH};
    for (;;) {
        if (sem_wait(pktio.poll_sem) != 0) return 0;
        while (pktio.last_remote != 0) {
            if (sleep_ticks(kPollTicks) != 0) return 0;
            pktio_send_frame(kFlow, 2);
        }
    }
}

u32 pktio_delivery_thread(u32 channel) {
    PktioChannel* ch = C(channel);
    NetworkIf* ifc = word_ptr<NetworkIf>(ch->owner);
    while (ch->active) {
        if (sem_wait(S(ch->data_sem)) != 0) break;
        for (;;) {
            lock_acquire(&ch->rx_lock);
            Netbuf* b = word_ptr<Netbuf>(ch->rx_head);
            if (!b) {
                lock_release(&ch->rx_lock);
                break;
            }
            ch->rx_head = b->link;
            if (!ch->rx_head) ch->rx_tail = 0;
            b->link = 0;
            ch->buffered -= u32(b->length);
            pktio_flow_check(ch);
            lock_release(&ch->rx_lock);
            if (ip_log_flags) ether_log_packet(ifc, netbuf_data(b), u32(b->length), kLogPrefix, 3);
            ip_input(b);
        }
    }
    return 0;
}

u32 pktio_transmit_thread(u32 channel) {
    PktioChannel* ch = C(channel);
    NetworkIf* ifc = word_ptr<NetworkIf>(ch->owner);
    while (ch->active && ifc) {
        Netbuf* b = pktq_get(&ifc->output, 1);
        if (!b || is_error_ptr(b)) break;
        b->link = 0;
        pktio_schedule(ch, 0, b);
        if (sem_wait(S(ch->tx_done_sem)) != 0) break;
    }
    ch->tx_waits = 0;
    return 0;
}

// After an unexpected DM: open the channel again; when the modem refuses, take it down.
u32 pktio_reopen_thread(u32 channel) {
    PktioChannel* ch = C(channel);
    if (pktio_chan_open(ch, false)) return 0;
    NetworkIf* owner = word_ptr<NetworkIf>(ch->owner);
    if (KernelThread* t = pktio_thread(stop_channel_thread, channel, PKTIO_CHANNEL_PRIORITY, true))
        thr_join(t);
    ch->active = 0;
    if (owner) osEventPost("NetworkIf", "down", int(ptr_word(owner)));
    ch->owner = 0;
    return 0;
}
