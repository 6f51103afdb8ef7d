// RFCOMM channel records of the Java API and the stack's RFCOMM callback.
#include <string.h>

#include "bluetooth/bt_channels.h"
#include "bluetooth/bt_request.h"
#include "bluetooth/port/diziv_port.h"
#include "kits/btstack/rfcomm/rfcomm.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/port/mem/heap.h"

namespace {

Semaphore* sem(u32 w) {
    return word_ptr<Semaphore>(w);
}

BtRequest* by_handle(u16 handle) {
    for (BtRequest* r = btreq_first(); r; r = word_ptr<BtRequest>(r->next))
        if (r->kind == BTREQ_RFCOMM && r->handle == handle && handle) return r;
    return nullptr;
}

// A record of the kind for the server channel with no connection yet.
BtRequest* by_channel(u32 kind, u8 channel, bool accepting) {
    for (BtRequest* r = btreq_first(); r; r = word_ptr<BtRequest>(r->next))
        if (r->kind == kind && r->psm_or_channel == channel && r->handle == 0 &&
            (!accepting || r->state == 3))
            return r;
    return nullptr;
}

void keep_address(BtRequest* r, const u8* bytes) {
    auto* a = static_cast<BtAddr*>(emallocz(sizeof(BtAddr) + 4));
    if (!a || is_error_ptr(a)) return;
    bt_addr_from_bytes(a, bytes);
    if (r->remote) efree(word_ptr<void>(r->remote));
    r->remote = ptr_word(a);
}

void rfcomm_callback(const RfcommMessage* m, u32) {
    diziv_enter();
    BtRequest* r;
    switch (m->kind) {
    case RFCOMM_INCOMING:
        if ((r = by_channel(BTREQ_RFCOMM, m->channel, true)) &&
            rfcomm_accept(m->handle, true) == 0) {
            r->handle = m->handle;
            keep_address(r, m->address);
            r->state = 4;
            sem_signal(sem(r->connect_sem));
        } else {
            rfcomm_accept(m->handle, false);
        }
        break;
    case RFCOMM_CONNECTED:
        if ((r = by_handle(m->handle))) {
            r->state = 2;
            sem_signal(sem(r->connect_sem));
        }
        break;
    case RFCOMM_DISCONNECTED:
        if ((r = by_handle(m->handle))) btreq_remove(r); // its waiters wake and find it gone
        break;
    case RFCOMM_DATA:
        if ((r = by_handle(m->handle))) sem_set_count(sem(r->receive_sem), 0);
        break;
    case RFCOMM_SENT:
        if ((r = by_handle(m->handle))) sem_set_count(sem(r->send_sem), 0);
        break;
    case RFCOMM_REGISTERED:
        if ((r = by_channel(BTREQ_RFCOMM_SERVER, m->channel, false))) {
            r->status_byte = m->status == 0 ? 1 : 0;
            sem_signal(sem(r->connect_sem));
        }
        break;
    default:
        break;
    }
    diziv_exit();
}

} // namespace

BtRequest* rfcomm_open(s32 queue, u32 endpoint, bool server, u32 flags, u32 channel) {
    diziv_enter();
    BtRequest* r = btreq_create(queue, server ? BTREQ_RFCOMM_SERVER : BTREQ_RFCOMM, endpoint);
    if (r) {
        r->server = server ? 1 : 0;
        r->psm_or_channel = u16(channel);
        u8 security = bt_security_options(flags);
        r->pad = security;
        if (server) {
            u8 assigned = 0;
            if (rfcomm_register(u8(channel), security, rfcomm_callback, 0, &assigned) != 0) {
                btreq_remove(r);
                r = nullptr;
            } else {
                r->psm_or_channel = assigned;
                r = bt_channel_wait_connect(r, queue, endpoint);
                if (r && !r->status_byte) {
                    rfcomm_unregister(assigned);
                    btreq_remove(r);
                    r = nullptr;
                }
            }
        }
    }
    diziv_exit();
    return r;
}

u32 rfcomm_close(BtRequest* r) {
    diziv_enter();
    if (r->kind == BTREQ_RFCOMM_SERVER) rfcomm_unregister(u8(r->psm_or_channel));
    if (r->kind == BTREQ_RFCOMM && r->handle) rfcomm_disconnect(r->handle);
    btreq_remove(r);
    diziv_exit();
    return 0;
}

u32 bt_rfcomm_connect(s32 queue, u32 endpoint, u32 channel, u32 flags, const BtAddr* address) {
    diziv_enter();
    BtRequest* r = rfcomm_open(queue, endpoint, false, flags, channel);
    u32 status = 0xcc01;
    if (r) {
        r->state = 1;
        auto* a = static_cast<BtAddr*>(emallocz(sizeof(BtAddr) + 4));
        if (a && !is_error_ptr(a)) {
            *a = *address;
            r->remote = ptr_word(a);
        }
        u8 bytes[6];
        bt_addr_to_bytes(address, bytes);
        u16 handle = 0;
        if (rfcomm_connect(bytes, u8(channel), bt_security_options(flags), rfcomm_callback, 0,
                           &handle) != 0) {
            btreq_remove(r);
        } else {
            r->handle = handle;
            r = bt_channel_wait_connect(r, queue, endpoint);
            if (r && r->state == 2) {
                r->state = 4;
                status = 0;
            } else if (r) {
                status = 0xcc02;
                rfcomm_close(r);
            }
        }
    }
    diziv_exit();
    return status;
}

u32 bt_rfcomm_accept(s32 queue, u32 endpoint, u32 server_endpoint, BtAddr* remote) {
    return bt_channel_accept(queue, endpoint, server_endpoint, BTREQ_RFCOMM_SERVER, BTREQ_RFCOMM, remote);
}
