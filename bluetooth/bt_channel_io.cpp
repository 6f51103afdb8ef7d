// Data on the Java API's L2CAP and RFCOMM channel records, and closing channels and servers.
// Every call enters the stack monitor itself; a wait leaves it and finds its record again.
#include "bluetooth/bt_channels.h"
#include "bluetooth/port/diziv_port.h"
#include "kits/btstack/l2cap/l2cap.h"
#include "kits/btstack/rfcomm/rfcomm.h"
#include "ruda/arm/sync/sem.h"

namespace {

// The connected record of the kind for (queue, endpoint), or null.
BtRequest* open_record(s32 queue, u32 endpoint, u32 kind) {
    BtRequest* r = btreq_find(queue, endpoint);
    return r && r->kind == kind && r->state == 4 ? r : nullptr;
}

// Waits on one of the record's semaphores outside the monitor (held once by the caller); the
// record found again, still connected, or null.
BtRequest* wait_on(u32 sem_word, s32 queue, u32 endpoint, u32 kind) {
    sem_wait_prepare(word_ptr<Semaphore>(sem_word));
    diziv_exit();
    u32 interrupted = sem_wait_complete();
    diziv_enter();
    return interrupted ? nullptr : open_record(queue, endpoint, kind);
}

// Sends through start and waits for the record's send semaphore. The wait is prepared before
// the send, since the stack may report it sent before start returns. 0, or the failure.
s32 send_and_wait(BtRequest*& r, s32 queue, u32 endpoint, bool (*start)(BtRequest*, const u8*, u32),
                  const u8* data, u32 n) {
    Semaphore* sem = word_ptr<Semaphore>(r->send_sem);
    sem_wait_prepare(sem);
    if (!start(r, data, n)) {
        sem_set_count(sem, 0); // ends the prepared wait at once
        sem_wait_complete();
        return BT_IO_REFUSED;
    }
    diziv_exit();
    u32 interrupted = sem_wait_complete();
    diziv_enter();
    r = interrupted
            ? nullptr
            : open_record(queue, endpoint, r->kind == BTREQ_L2CAP ? BTREQ_L2CAP : BTREQ_RFCOMM);
    return r ? 0 : BT_IO_NO_CHANNEL;
}

bool l2cap_start(BtRequest* r, const u8* data, u32 n) {
    return l2cap_send_bytes(r->cid, data, n) == 0;
}

bool rfcomm_start(BtRequest* r, const u8* data, u32 n) {
    return rfcomm_write(r->handle, data, n) == 0;
}

// Asks the stack to disconnect a connected channel record; true when it accepted (the record
// is then removed).
bool disconnect(BtRequest* r) {
    if (r->state != 4) {
        btreq_remove(r);
        return true;
    }
    r->state = 5;
    u32 st = r->kind == BTREQ_L2CAP ? l2cap_disconnect(r->cid) : rfcomm_disconnect(r->handle);
    if (st != 0) {
        r->state = 4;
        return false;
    }
    btreq_remove(r);
    return true;
}

} // namespace

s32 bt_l2cap_send(s32 queue, u32 endpoint, const u8* data, u32 n) {
    diziv_enter();
    BtRequest* r = open_record(queue, endpoint, BTREQ_L2CAP);
    s32 result = r ? send_and_wait(r, queue, endpoint, l2cap_start, data, n) : BT_IO_NO_CHANNEL;
    diziv_exit();
    return result;
}

s32 bt_l2cap_receive(s32 queue, u32 endpoint, u8* out, u32 n) {
    diziv_enter();
    BtRequest* r = open_record(queue, endpoint, BTREQ_L2CAP);
    while (r && !r->rx_chains)
        r = wait_on(r->receive_sem, queue, endpoint, BTREQ_L2CAP);
    s32 result = r ? s32(l2cap_take(r, out, n)) : BT_IO_NO_CHANNEL;
    diziv_exit();
    return result;
}

s32 bt_l2cap_ready(s32 queue, u32 endpoint) {
    diziv_enter();
    BtRequest* r = open_record(queue, endpoint, BTREQ_L2CAP);
    s32 result = r ? (r->rx_chains ? 1 : 0) : BT_IO_NO_CHANNEL;
    diziv_exit();
    return result;
}

s32 bt_l2cap_mtu(s32 queue, u32 endpoint, bool outbound) {
    diziv_enter();
    BtRequest* r = open_record(queue, endpoint, BTREQ_L2CAP);
    s32 result = r ? s32(outbound ? r->out_mtu : r->in_mtu) : BT_IO_NO_CHANNEL;
    diziv_exit();
    return result;
}

s32 bt_rfcomm_send(s32 queue, u32 endpoint, const u8* data, u32 n) {
    diziv_enter();
    BtRequest* r = open_record(queue, endpoint, BTREQ_RFCOMM);
    s32 result = r ? 0 : BT_IO_NO_CHANNEL;
    // The DLC's send queue takes what it has room for; the rest goes after the stack sent that.
    for (u32 done = 0; r && result == 0 && done < n;) {
        u32 room = rfcomm_send_room(r->handle);
        u32 chunk = n - done < room ? n - done : room;
        if (chunk == 0) {
            // Full: what is queued goes out first (its RFCOMM_SENT follows).
            r = wait_on(r->send_sem, queue, endpoint, BTREQ_RFCOMM);
            if (!r) result = BT_IO_NO_CHANNEL;
            continue;
        }
        result = send_and_wait(r, queue, endpoint, rfcomm_start, data + done, chunk);
        done += chunk;
    }
    diziv_exit();
    return result;
}

s32 bt_rfcomm_receive(s32 queue, u32 endpoint, u8* out, u32 n) {
    diziv_enter();
    BtRequest* r = open_record(queue, endpoint, BTREQ_RFCOMM);
    s32 result = BT_IO_NO_CHANNEL;
    u32 count = 0;
    while (r) {
        if (rfcomm_available(r->handle, &count) != 0) {
            result = BT_IO_REFUSED;
            break;
        }
        if (count || n == 0) {
            u32 got = 0;
            result = rfcomm_read(r->handle, out, n, &got) == 0 ? s32(got) : BT_IO_REFUSED;
            break;
        }
        r = wait_on(r->receive_sem, queue, endpoint, BTREQ_RFCOMM);
    }
    diziv_exit();
    return result;
}

s32 bt_rfcomm_buffered(s32 queue, u32 endpoint) {
    diziv_enter();
    BtRequest* r = open_record(queue, endpoint, BTREQ_RFCOMM);
    u32 count = 0;
    s32 result = !r                                         ? BT_IO_NO_CHANNEL
                 : rfcomm_available(r->handle, &count) == 0 ? s32(count)
                                                            : BT_IO_REFUSED;
    diziv_exit();
    return result;
}

s32 bt_rfcomm_drop(s32 queue, u32 endpoint, u32 n) {
    diziv_enter();
    BtRequest* r = open_record(queue, endpoint, BTREQ_RFCOMM);
    s32 result = BT_IO_NO_CHANNEL;
    u32 before = 0, after = 0, dropped = 0;
    if (r) {
        result = BT_IO_REFUSED;
        if (rfcomm_available(r->handle, &before) == 0 && rfcomm_skip(r->handle, n, &dropped) == 0 &&
            rfcomm_available(r->handle, &after) == 0)
            result = s32(before - after);
    }
    diziv_exit();
    return result;
}

s32 bt_rfcomm_check(s32 queue, u32 endpoint) {
    diziv_enter();
    BtRequest* r = open_record(queue, endpoint, BTREQ_RFCOMM);
    s32 result = r && rfcomm_is_open(r->handle) ? 0 : BT_IO_NO_CHANNEL;
    diziv_exit();
    return result;
}

u32 bt_channel_close(s32 queue, u32 endpoint) {
    diziv_enter();
    BtRequest* r = btreq_find(queue, endpoint);
    u32 result = 0;
    if (r && (r->kind == BTREQ_L2CAP || r->kind == BTREQ_RFCOMM) && !disconnect(r)) result = 8;
    diziv_exit();
    return result;
}

u32 bt_server_close(s32 queue, u32 endpoint) {
    diziv_enter();
    BtRequest* srv = btreq_find(queue, endpoint);
    u32 result = 0;
    if (srv && srv->kind != BTREQ_L2CAP_SERVER && srv->kind != BTREQ_RFCOMM_SERVER) {
        result = 0x7FFFFFFF;
    } else if (srv) {
        u32 kind = srv->kind == BTREQ_L2CAP_SERVER ? BTREQ_L2CAP : BTREQ_RFCOMM;
        bool all = true;
        BtRequest* r = btreq_first();
        while (r) {
            BtRequest* next = word_ptr<BtRequest>(r->next);
            if (r != srv && r->kind == kind && r->server && r->queue == srv->queue &&
                r->psm_or_channel == srv->psm_or_channel && !disconnect(r))
                all = false;
            r = next;
        }
        if (all)
            srv->kind == BTREQ_L2CAP_SERVER ? l2cap_close(srv) : rfcomm_close(srv);
        else
            result = 0x7FFFFFFF;
    }
    diziv_exit();
    return result;
}

bool bt_channel_exists(s32 queue, u32 endpoint) {
    diziv_enter();
    bool found = btreq_find(queue, endpoint) != nullptr;
    diziv_exit();
    return found;
}
