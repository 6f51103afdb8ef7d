// Channel records, frame writes with the flow bitmaps, the local flow check, and the writer's
// pending list.
#include <cstring>
#include <initializer_list>

#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/omap/3.2/gsm-mux/mux_frame.h"
#include "ruda/omap/3.2/gsm-mux/pktio.h"
#include "ruda/omap/3.2/gsm-omap/gsm.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"

PktioMux pktio;

namespace {

Semaphore* S(u32 w) {
    return word_ptr<Semaphore>(w);
}

// A changed remote bitmap: channels it stops are marked, channels it frees are released, and
// the flow poll starts when anything stopped. Under the flow lock word.
void apply_remote(u64 bits) {
    bool stopped = false;
    for (u32 d = 1; d <= 2; d++) {
        PktioChannel* ch = pktio.table[d];
        if (!ch) continue;
        bool bit = (bits >> d) & 1;
        if (bit && !ch->tx_stopped) {
            ch->tx_stopped = 1;
            stopped = true;
        } else if (!bit && ch->tx_stopped) {
            ch->tx_stopped = 0;
            if (ch->tx_waits) {
                ch->tx_waits = 0;
                sem_signal(S(ch->tx_done_sem));
            }
        }
    }
    pktio.last_remote = bits;
    if (stopped && pktio.poll_sem) sem_signal(pktio.poll_sem);
}

void send_local_flow() {
    static const u8 kFlow[2] = {0x01, MUX_UIH};
    pktio_send_frame(kFlow, 2);
}

} // namespace

PktioChannel* pktio_chan_create(u32 dlci) {
    auto* ch = static_cast<PktioChannel*>(emallocz(sizeof(PktioChannel)));
    if (is_error_ptr(ch) || !ch) return nullptr;
    ch->dlci = dlci;
    ch->control = MUX_UIH;
    ch->priority = dlci | 7;
    Semaphore* s[3] = {sem_create(), sem_create(), sem_create()};
    ch->tx_done_sem = ptr_word(s[0]);
    ch->data_sem = ptr_word(s[1]);
    ch->open_sem = ptr_word(s[2]);
    pktio.table[dlci] = ch;
    return ch;
}

void pktio_chan_destroy(PktioChannel* ch) {
    for (u32 w : {ch->tx_done_sem, ch->data_sem, ch->open_sem})
        if (w && !is_error(w)) sem_destroy(S(w));
    if (pktio.table[ch->dlci] == ch) pktio.table[ch->dlci] = nullptr;
    while (ch->rx_head) {
        Netbuf* b = word_ptr<Netbuf>(ch->rx_head);
        ch->rx_head = b->link;
        netbuf_free(b);
    }
    if (ch->pending_packet) netbuf_free(word_ptr<Netbuf>(ch->pending_packet));
    efree(ch);
}

s32 pktio_send_frame(const u8* frame, u32 length) {
    lock_acquire(&pktio.tx_lock);
    pktio.scratch = pktio.local;
    s32 r = gsm_pktio_write(frame, length, &pktio.scratch);
    if (pktio.scratch != pktio.last_remote) {
        lock_acquire(&pktio.flow_lock);
        apply_remote(pktio.scratch);
        lock_release(&pktio.flow_lock);
    }
    lock_release(&pktio.tx_lock);
    return r;
}

s32 pktio_send_control(PktioChannel* ch, u8 control, bool command) {
    u8 f[2];
    bool ua = (control & ~MUX_PF) == MUX_UA;
    bool cr = ua ? ch->initiator : mux_cr(command, ch->initiator);
    mux_build_control(u8(ch->dlci), cr, control, f);
    return pktio_send_frame(f, 2);
}

u32 send_sabm(PktioChannel* ch, u32 command) {
    if (pktio_send_control(ch, MUX_SABM | MUX_PF, command != 0) < 0) {
        stdio_printf("send_sabm: CTRL Channel failed to start\n");
        return 0;
    }
    return 1;
}

u32 pktio_chan_open(PktioChannel* ch, bool reset) {
    if (reset) {
        pktio_send_control(ch, MUX_DM, true);
        ch->active = 0;
    }
    ch->state = PKTIO_OPENING;
    ch->initiator = 1;
    if (!send_sabm(ch, 1)) {
        ch->state = PKTIO_CLOSED;
        return 0;
    }
    while (sem_wait(S(ch->open_sem)) == ERR_INTERRUPTED) {
    }
    return ch->state == PKTIO_OPEN ? 1 : 0;
}

// Under the channel's receive lock word.
void pktio_flow_check(PktioChannel* ch) {
    u64 bit = u64(1) << ch->dlci;
    if (ch->rx_flow_state != 1 && ch->buffered >= PKTIO_STOP_BYTES) {
        ch->rx_stopped = 1;
        ch->rx_flow_state = 1;
        pktio.local |= bit;
        send_local_flow();
    } else if (ch->rx_flow_state == 1 && ch->buffered < PKTIO_GO_BYTES) {
        ch->rx_stopped = 0;
        ch->rx_flow_state = 0;
        pktio.local &= ~bit;
        send_local_flow();
    }
}

// A packet of null leaves the channel's pending packet as it is: control work scheduled while
// a packet waits must not lose that packet.
void pktio_schedule(PktioChannel* ch, u32 work, Netbuf* packet) {
    lock_acquire(&pktio.pending_lock);
    ch->work |= work;
    if (packet) ch->pending_packet = ptr_word(packet);
    if (!ch->queued) {
        // Before the first queued channel of equal or higher priority value: among equals
        // the newest is served first.
        PktioChannel* prev = nullptr;
        PktioChannel* at = pktio.pending_head;
        while (at && at->priority < ch->priority) {
            prev = at;
            at = word_ptr<PktioChannel>(at->next_pending);
        }
        ch->next_pending = ptr_word(at);
        if (prev)
            prev->next_pending = ptr_word(ch);
        else
            pktio.pending_head = ch;
        ch->queued = 1;
    }
    lock_release(&pktio.pending_lock);
    sem_signal(pktio.writer_sem);
}

KernelThread* pktio_thread(u32 (*body)(u32), u32 arg, s32 priority, bool joinable) {
    KernelThread* t = thr_create(pktio.group, body, arg);
    if (is_error_ptr(t)) return nullptr;
    if (joinable) thr_joinable(t);
    thr_set_priority(t, priority);
    return t;
}

void pktio_stop_thread(u32* handle) {
    auto* t = word_ptr<KernelThread>(*handle);
    if (!t) return;
    *handle = 0;
    thr_interrupt(t);
    thr_join(t);
}
