// The multiplexer's operations for the packet-interface natives: start with the control
// channel, open, attach, bind, activate, deactivate and close a data channel.
#include <cstring>

#include "ruda/arm/sched/group.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/omap/3.2/gsm-mux/mux_frame.h"
#include "ruda/omap/3.2/gsm-mux/pktio.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"
#include "ruda/port/queue/osevent.h"

namespace {

void group_ended(u32) {}

PktioChannel* channel(u32 dlci) {
    return dlci < PKTIO_SLOTS ? pktio.table[dlci] : nullptr;
}

void stop(KernelThread*& t) {
    if (!t) return;
    thr_interrupt(t);
    thr_join(t);
    t = nullptr;
}

u32 open_op(u32 dlci) {
    return pktio_open(dlci);
}

u32 close_op(u32 dlci) {
    return pktio_close(dlci);
}

} // namespace

void pktio_init() {
    ThreadGroup* parent = group_current();
    ThreadGroup* g = group_create(parent);
    if (is_error_ptr(g)) return;
    g->name = ptr_word("PKTIO");
    for (int i = 0; i < 3; i++)
        g->std_device[i] = parent->std_device[i];
    group_set_end_callback(g, group_ended, 0);
    pktio.group = g;
}

u32 pktio_start() {
    pktio.pending_lock = 0;
    pktio.tx_lock = 0;
    pktio.pending_head = nullptr;
    if (!pktio.writer_sem) pktio.writer_sem = sem_create();
    if (!pktio.poll_sem) pktio.poll_sem = sem_create();
    PktioChannel* ctl = pktio_chan_create(0);
    if (!ctl) return 0;
    ctl->initiator = 1;
    pktio.writer = pktio_thread(pktio_writer_thread, 0, PKTIO_PRIORITY, true);
    pktio.receive = pktio_thread(pktio_receive_thread, 0, PKTIO_PRIORITY, true);
    pktio.poll = pktio_thread(pktio_poll_thread, 0, PKTIO_PRIORITY, true);
    ctl->state = PKTIO_OPENING;
    if (!send_sabm(ctl, 1)) {
        stdio_printf("pktio-mux: Unable to communicate with GSM PktIO\n");
        stop(pktio.writer);
        stop(pktio.receive);
        stop(pktio.poll);
        ctl->state = PKTIO_CLOSED;
        return 0;
    }
    while (sem_wait(word_ptr<Semaphore>(ctl->open_sem)) == ERR_INTERRUPTED) {
    }
    return ctl->state == PKTIO_OPEN ? 1 : 0;
}

u32 pktio_available() {
    return 1;
}

u32 pktio_open(u32 dlci) {
    if (dlci == 0 || dlci > MUX_MAX_DLCI) return 0;
    PktioChannel* ch = pktio_chan_create(dlci);
    if (!ch) return 0;
    ch->active = 0;
    return pktio_chan_open(ch, false);
}

NetworkIf* pktio_attach(const char* name, u32 type) {
    auto* ifc = static_cast<NetworkIf*>(emallocz(sizeof(NetworkIf)));
    if (is_error_ptr(ifc) || !ifc) return nullptr;
    ifc->description = ptr_word("Packet IO interface");
    ifc->short_name = ptr_word("pktio");
    ifc->name = ptr_word(name);
    ifc->kind = type;
    ifc->open_op = fn_word(open_op);
    ifc->close_op = fn_word(close_op);
    ifc->flags |= NETIF_FLAG_COUNT_QUEUED;
    netif_add(ifc);
    return ifc;
}

u32 pktio_bind(NetworkIf* ifc, u32 dlci) {
    if (PktioChannel* ch = channel(dlci)) ch->owner = ptr_word(ifc);
    return 1;
}

u32 pktio_activate(u32 dlci, u32 address, u32 dns1, u32 dns2) {
    PktioChannel* ch = channel(dlci);
    NetworkIf* ifc = ch ? word_ptr<NetworkIf>(ch->owner) : nullptr;
    if (!ifc) return 0; // nothing to carry traffic for
    ch->tx_waits = 0;
    if (address) ifc->address = address;
    ch->active = 1;
    if (dns1 || dns2) {
        ifc->dns1 = dns1;
        ifc->dns2 = dns2;
    }
    ifc->netmask = 0xFFFFFFFFu;
    ch->delivery_thread =
        ptr_word(pktio_thread(pktio_delivery_thread, ptr_word(ch), PKTIO_CHANNEL_PRIORITY, true));
    ch->transmit_thread =
        ptr_word(pktio_thread(pktio_transmit_thread, ptr_word(ch), PKTIO_CHANNEL_PRIORITY, true));
    osEventPost("NetworkIf", "up", int(ptr_word(ifc)));
    return 1;
}

u32 pktio_deactivate(u32 dlci) {
    PktioChannel* ch = channel(dlci);
    if (!ch) return 0;
    ch->active = 0;
    if (ch->delivery_thread) {
        pktio_stop_thread(&ch->delivery_thread);
        pktio_stop_thread(&ch->transmit_thread);
    }
    NetworkIf* ifc = word_ptr<NetworkIf>(ch->owner);
    if (!ifc) return 0;
    ifc->netmask = ifc->address = ifc->dns1 = ifc->dns2 = 0;
    u32 r = pktio_chan_open(ch, true);
    osEventPost("NetworkIf", "down", int(ptr_word(ifc)));
    return r;
}

u32 pktio_close(u32 dlci) {
    PktioChannel* ch = channel(dlci);
    if (!ch) return 1;
    if (ch->active) pktio_deactivate(dlci);
    pktio_send_control(ch, MUX_DM, true);
    if (NetworkIf* ifc = word_ptr<NetworkIf>(ch->owner)) netif_remove(ifc);
    pktio_chan_destroy(ch);
    return 1;
}
