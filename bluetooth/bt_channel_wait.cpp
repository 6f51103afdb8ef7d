// What the L2CAP and RFCOMM channel records share: the wait for a connection outside the stack
// monitor, and accepting an incoming channel on a server registration.
#include "bluetooth/bt_channels.h"
#include "bluetooth/port/diziv_port.h"
#include "ruda/arm/sync/sem.h"

BtRequest* bt_channel_wait_connect(BtRequest* r, s32 queue, u32 endpoint) {
    sem_wait_prepare(word_ptr<Semaphore>(r->connect_sem));
    diziv_exit();
    u32 interrupted = sem_wait_complete();
    diziv_enter();
    BtRequest* again = btreq_find(queue, endpoint);
    if (interrupted && again) {
        btreq_remove(again);
        return nullptr;
    }
    return again;
}

u32 bt_channel_accept(s32 queue, u32 endpoint, u32 server_endpoint, u32 server_kind, u32 kind,
                      BtAddr* remote) {
    diziv_enter();
    BtRequest* srv = btreq_find(queue, server_endpoint);
    BtRequest* r = srv && srv->kind == server_kind ? btreq_create(queue, kind, endpoint) : nullptr;
    u32 status = 8;
    if (r) {
        r->psm_or_channel = srv->psm_or_channel;
        r->status_byte = srv->status_byte;
        r->pad = srv->pad;
        r->server = 1;
        r->state = 3;
        r = bt_channel_wait_connect(r, queue, endpoint);
        if (r && r->state == 4) {
            if (r->remote && remote) *remote = *word_ptr<BtAddr>(r->remote);
            status = 0;
        } else if (r) {
            btreq_remove(r);
        }
    }
    diziv_exit();
    return status;
}
